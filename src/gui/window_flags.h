// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <Qt>

namespace blanqor {

// The flags of a box or dialog of fixed size: a title bar, a close box and
// the window menu where `closeBox`, and neither minimise nor maximise, which
// the window manager is told (_MOTIF_WM_HINTS on X11) so that it draws and
// offers neither.
Qt::WindowFlags FixedDialogFlags(bool closeBox);

}  // namespace blanqor
