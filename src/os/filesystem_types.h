// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/statfs.h>

#include <cstdint>

namespace blanqor {

// What the filesystem does with a write over data a file already holds.
enum class Overwrite {
    InPlace,      // the new data lands on the old blocks (ext4, XFS, FAT …)
    CopyOnWrite,  // the new data goes to new blocks; the old ones stay as they were
    Network,      // a server stores the file and decides
    UserSpace,    // a FUSE program stores the file and decides
    Memory,       // pages in memory, which swap or a hibernation image may have copied
};

// A filesystem type the program knows by its statfs f_type.
struct FilesystemType {
    std::uint32_t Magic;
    const char* Name;  // as the user knows it
    Overwrite Behaviour;
    // Its "files" are windows into the running kernel (proc, sysfs, cgroup
    // …): writing a pattern there changes the system.
    bool KernelWindow = false;
    // A file may take on another birth time and generation when it is first
    // written (overlayfs copies a file of a lower layer up).
    bool NewBirthOnWrite = false;
};

// The known type of `magic` (statfs f_type), or nullptr: a type the program
// does not know is taken to overwrite in place.
const FilesystemType* FindFilesystemType(decltype(statfs::f_type) magic);

}  // namespace blanqor
