// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

namespace blanqor {

// Shows `window` and asks the window system to make it the active one; when
// a dialog of the program is open, that dialog is raised instead, since it is
// what waits for the user. Window systems may refuse to hand over the focus
// (Wayland compositors always decide themselves): they then mark the window
// as wanting attention.
void BringToFront(QWidget& window);

}  // namespace blanqor
