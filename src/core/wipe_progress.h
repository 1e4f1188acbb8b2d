// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace blanqor {

// Where the wipe of one file stands, for the desktop to show.
struct WipeProgress {
    std::string FileName;  // as shown to the user
    int Pass = 0;          // 1-based
    int Passes = 0;
    std::int64_t Done = 0;   // bytes of this pass written
    std::int64_t Total = 0;  // bytes this pass writes
    // Within a dropped folder: its name as shown, and which of its files
    // this is (1-based) of how many; empty and 0 otherwise.
    std::string Folder;
    std::uint64_t FolderFile = 0;
    std::uint64_t FolderFiles = 0;
    // FileName names the free space of a filesystem, which the passes fill.
    bool FreeSpace = false;
};

}  // namespace blanqor
