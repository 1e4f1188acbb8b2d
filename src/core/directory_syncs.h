// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <vector>

#include "os/file_system.h"

namespace blanqor {

// Directories whose renames and removals by the wipe are not yet synced.
// Every pass of a file reaches the disk before its rename; the names, which
// only a power cut could bring back (and then over overwritten content),
// are synced for all the files of a directory wiped within a short while in
// one go, instead of a journal commit or three per file.
class DirectorySyncs {
  public:
    explicit DirectorySyncs(FileSystem& files) : m_files(files) {}
    DirectorySyncs(const DirectorySyncs&) = delete;
    DirectorySyncs& operator=(const DirectorySyncs&) = delete;
    // Closes what it holds; names still pending are the kernel's to write.
    ~DirectorySyncs();

    // Names changed in the directory `identity` held open on `handle` (which
    // stays the caller's), and in the current directory where `current`.
    void Changed(int handle, const FileIdentity& identity, bool current);
    // Syncs every pending directory once the oldest change is `delay` old.
    void SyncIfDue(std::chrono::milliseconds delay);
    void SyncAll();

  private:
    struct Held {
        FileIdentity Identity;
        int Handle = -1;
    };
    void CloseAll();

    FileSystem& m_files;
    std::vector<Held> m_held;
    bool m_current = false;
    std::chrono::steady_clock::time_point m_since;
};

}  // namespace blanqor
