// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "desktop_api/window.h"
#include "os/file_system.h"

namespace blanqor {

// Keeps the shell and file system by reference and hands them to the main window, so both must
// outlive the application.
class TWipeApplication : public TApplication {
  public:
    TWipeApplication(Shell& shell, FileSystem& files) : m_shell(shell), m_files(files) {}

    void InitMainWindow() override;

  private:
    Shell& m_shell;
    FileSystem& m_files;
};

}  // namespace blanqor
