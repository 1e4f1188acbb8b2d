// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/window_flags.h"

namespace blanqor {

// CustomizeWindowHint: only the buttons named here, not those Qt adds by
// default to a window of its type.
Qt::WindowFlags FixedDialogFlags(bool closeBox) {
    Qt::WindowFlags flags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint |
                            Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (closeBox) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    return flags;
}

}  // namespace blanqor
