// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <utility>

#include "core/wipe_desk.h"
#include "desktop_api/window.h"
#include "os/file_system.h"

namespace blanqor {

class TWipeApplication : public TApplication {
  public:
    // The main window is made with `desk`.
    TWipeApplication(Shell& shell, FileSystem& files, WipeDesk desk = {})
        : m_shell(shell), m_files(files), m_desk(std::move(desk)) {}

    void InitMainWindow() override;

  private:
    Shell& m_shell;
    FileSystem& m_files;
    WipeDesk m_desk;
};

}  // namespace blanqor
