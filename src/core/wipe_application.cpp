// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/wipe_application.h"

#include "core/win_const.h"
#include "core/wipe_wnd.h"

namespace blanqor {

// Creates the main window from the shell, file system and desk the application was given.
void TWipeApplication::InitMainWindow() {
    MainWindow = std::make_unique<TWipeWnd>(kAppName, m_shell, m_files, m_desk);
}

}  // namespace blanqor
