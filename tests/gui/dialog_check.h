// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPalette>
#include <string>
#include <vector>

#include "gui/desktop_dialog.h"

namespace blanqor::test {

// A light and a dark palette as desktops ship them.
QPalette LightPalette();
QPalette DarkPalette();

// What is wrong with the layout of `dialog` as it stands: controls that
// overlap a sibling (a frame may hold others), leave the client area, or cut
// a text that is not shortened on purpose; and colours that do not stand out
// enough from what they are drawn on. Empty when all is well.
std::vector<std::string> LayoutFaults(const DesktopDialog& dialog);

// Whether `window`, with the room of a title bar of two lines of text and
// thin borders, fits the available area of its screen: a fault for each way
// it does not. Empty when it fits.
std::vector<std::string> ScreenFaults(const QWidget& window);

}  // namespace blanqor::test
