// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "os/filesystem_types.h"
#include "os/free_space_fill.h"
#include "os/storage_probe.h"

namespace blanqor {

// What the question about a filesystem's free space tells beneath it.
struct FreeSpaceFacts {
    std::string Filesystem;  // "ext4"
    std::string Device;      // "/dev/sda2"
    std::uint64_t Free = 0;  // the bytes the fill can reach
    int Passes = 1;
    std::optional<double> BytesPerSecond;  // measured just before
    StorageFindings Storage;
};

// What the filesystem does with the fill, for the refusal: nullptr when it
// is a filesystem whose free space may be filled.
struct FreeSpaceTarget {
    std::string MountPoint;  // as shown
    const FilesystemType* Type = nullptr;
    bool ReadOnly = false;
};

// How the wipe of the free space ended, for the box at its end.
struct FreeSpaceOutcome {
    std::string MountPoint;         // as shown
    std::uint64_t Overwritten = 0;  // written and synced by some pass
    int PassesDone = 0;             // passes that reached the end of the free space
    int Passes = 1;
    FillEnd End = FillEnd::Full;
    int Error = 0;  // for Failed
    std::chrono::steady_clock::duration Took{};
    std::optional<std::chrono::steady_clock::duration> FullFor;
    // Left free at the end, before the fill was freed.
    FreeSpace Left;
    bool Root = false;  // the process could have the blocks reserved for root
};

// "0.4 s", "12 s", "4 min 10 s", "2 h 5 min".
std::string DurationText(std::chrono::steady_clock::duration duration);

// The lines under the question: filesystem, device and free space, how long
// the passes should take, that other programs may find the disk full, and
// what the overwrite cannot reach on this storage.
std::vector<std::string> FreeSpaceQuestionLines(const FreeSpaceFacts& facts);

// Why the free space of `target` is not wiped, or empty where it may be:
// network, FUSE, memory and the kernel's own filesystems, and read-only ones.
std::string FreeSpaceRefusal(const FreeSpaceTarget& target);

// The box at the end: what was overwritten, in how many passes, how long it
// took and how long the disk was full, then what was not reached and why.
std::string FreeSpaceEndText(const FreeSpaceOutcome& outcome);

}  // namespace blanqor
