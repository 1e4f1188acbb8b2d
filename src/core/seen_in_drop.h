// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>

#include "os/file_system.h"

namespace blanqor {

// The files of one drop that were met before: handed over before under the
// same or another name (a hard link), the same path where it could not be
// looked up, or a file or folder that the walk of a folder dropped before it
// handed over. The walk decided those, wiped or kept, and they are neither
// asked about nor told again: a file kept by No there stays kept, even once
// All Files has been answered since, and one wiped there is no error.
class SeenInDrop {
  public:
    // Whether `file` comes up for the first time; remembers it.
    bool First(const DroppedFile& file) {
        if (file.Error != 0) return m_paths.insert(file.Path).second;
        return m_files.insert({file.File.Device, file.File.Inode}).second;
    }
    // Remembers a file or folder that a dropped folder's walk handed over.
    void Met(const FileIdentity& identity) { m_files.insert({identity.Device, identity.Inode}); }

  private:
    std::set<std::pair<std::uint64_t, std::uint64_t>> m_files;
    std::set<std::string> m_paths;
};

}  // namespace blanqor
