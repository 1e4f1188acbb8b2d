// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

namespace blanqor {

// The mount a file or directory open on a descriptor was reached through,
// from its line of /proc/self/mountinfo.
struct MountInfo {
    std::string MountPoint;  // as the kernel names it, escapes undone
    std::string Type;        // "ext4", "vfat" …
    std::string Source;      // "/dev/sda2", or what the filesystem calls it
    std::string SuperOptions;
};

// The mount of the file open on `fd`, found by its mount id, not its device
// number: btrfs gives each subvolume a device number of its own.
std::optional<MountInfo> FindMount(int fd);

// Whether `option` is one of the comma-separated `options`.
bool HasMountOption(const std::string& options, const std::string& option);

}  // namespace blanqor
