#pragma once

#include "platform/file_system.h"
#include "platform/window.h"

namespace blanqor {

class TWipeApplication : public TApplication {
  public:
    TWipeApplication(std::string name, Shell& shell, FileSystem& files)
        : TApplication(std::move(name)), m_shell(shell), m_files(files) {}

    void InitMainWindow() override;

  private:
    Shell& m_shell;
    FileSystem& m_files;
};

}  // namespace blanqor
