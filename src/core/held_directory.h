// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <utility>

#include "os/file_system.h"

namespace blanqor {

// The directory a file is wiped in, held from the check of its identity to
// the erase, and closed on every way out. It moves with a file wiped ahead
// of its turn to the thread that renames it.
class HeldDirectory {
  public:
    explicit HeldDirectory(FileSystem& files) : m_files(&files) {}
    HeldDirectory(HeldDirectory&& other) noexcept
        : Handle(std::exchange(other.Handle, -1)), m_files(other.m_files) {}
    HeldDirectory(const HeldDirectory&) = delete;
    HeldDirectory& operator=(const HeldDirectory&) = delete;
    HeldDirectory& operator=(HeldDirectory&&) = delete;
    ~HeldDirectory() {
        if (Handle >= 0) m_files->Close(Handle);
    }

    int Handle = -1;

  private:
    FileSystem* m_files;
};

}  // namespace blanqor
