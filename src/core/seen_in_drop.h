// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "desktop_api/drop.h"
#include "os/file_system.h"

namespace blanqor {

// What one drop has met so far. Each file of a drop is decided once:
// - a file handed over again, under the same or another name (a hard link),
//   or the same path where it could not be looked up, is passed by;
// - so is a file or folder that the walk of a folder dropped before it
//   handed over: the walk decided it, and one it wiped is no error;
// - a file kept (answered No, or not wiped) stays kept for the rest of the
//   drop, whatever name or folder brings it up again: a later All Files
//   does not reach it.
// What a walk met is remembered only where the drop names it, so that the
// walk of a folder of any size adds nothing here for the files in it.
class SeenInDrop {
  public:
    explicit SeenInDrop(HDrop drop) {
        for (unsigned k = 0; k < DragQueryFileCount(drop); ++k) {
            const DroppedFile& file = DragQueryFile(drop, k);
            if (file.Error == 0) m_dropped.push_back(file.File);
        }
        std::sort(m_dropped.begin(), m_dropped.end());
    }

    // Whether `file` comes up for the first time; remembers it.
    bool First(const DroppedFile& file) {
        if (file.Error != 0) return m_paths.insert(file.Path).second;
        return m_files.insert(file.File).second;
    }
    // Remembers a file or folder that a dropped folder's walk handed over.
    void Met(const FileIdentity& identity) {
        if (std::binary_search(m_dropped.begin(), m_dropped.end(), identity)) {
            m_files.insert(identity);
        }
    }
    // Remembers a file that was kept.
    void Kept(const FileIdentity& identity) { m_kept.insert(identity); }
    bool WasKept(const FileIdentity& identity) const { return m_kept.contains(identity); }

  private:
    std::vector<FileIdentity> m_dropped;  // sorted: every file the drop names
    std::set<FileIdentity> m_files;
    std::set<FileIdentity> m_kept;
    std::set<std::string> m_paths;
};

}  // namespace blanqor
