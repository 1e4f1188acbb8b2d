// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <QWidget>
#include <vector>

namespace blanqor {

// Makes the controls of a dialog, placed from its template, readable in the
// font the dialog has: each takes at least the room its content needs,
// growing from its place into the free room around it, never over another
// control, out of the frame that holds it or out of `client`. A text that
// still lacks room wraps onto the free lines below it and is shortened in the
// middle where even those are too few. `client` is the room for controls
// outside frames, `gap` the room kept between neighbours and inside frames,
// `textInset` the room kept between a text and the edges of its frame (wider
// and taller, as letters that run up to a drawn edge read as cut).
void FitControls(const std::vector<QWidget*>& controls, const QRect& client, int gap,
                 const QSize& textInset);

// Gives the push buttons with a text, and the text that labels an edit,
// a mnemonic where they have none: the first letter of a word, or else any
// letter, that no other control of the dialog uses. The label becomes the
// edit's buddy, which also names the edit to screen readers.
void GiveMnemonics(const std::vector<QWidget*>& controls);

}  // namespace blanqor
