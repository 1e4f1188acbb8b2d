// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QString>

class QPaintDevice;

namespace blanqor {

// A text as it is shown in the room it has.
struct FittedText {
    QString Shown;  // its lines, joined by '\n'
    bool Shortened = false;
};

// `text` in at most `lines` lines of `width` pixels of `font` on `device`:
// '\n' starts a new line, the words wrap, and a word longer than the line
// breaks where it must. What still does not fit is shortened in the middle:
// of `name` where the text holds it, since that is what the text is about
// and a name's start and end tell it apart, and otherwise of the last line.
FittedText FitText(const QString& text, const QFont& font, QPaintDevice* device, int width,
                   int lines, const QString& name = {});

// How many lines `text` takes at `width` pixels.
int LinesOf(const QString& text, const QFont& font, QPaintDevice* device, int width);

}  // namespace blanqor
