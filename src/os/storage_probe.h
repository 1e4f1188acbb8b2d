// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "os/filesystem_types.h"

namespace blanqor {

// Where an open file lives, as far as it decides whether overwriting it in
// place destroys the old content, and what else the overwrite reaches.
struct StorageFindings {
    Overwrite Filesystem = Overwrite::InPlace;
    std::string FilesystemName;    // how the user knows it ("btrfs"); empty if unremarkable
    bool DataJournal = false;      // file data also goes through the journal
    bool SharedBlocks = false;     // some blocks belong to another file too (reflink, snapshot)
    bool Flash = false;            // the device remaps writes (SSD, SD card, USB stick)
    std::uint64_t OtherNames = 0;  // hard links besides the name being wiped

    bool operator==(const StorageFindings&) const = default;
};

// What a write over the data of the file open on `fd` does, from its
// filesystem alone (and, on btrfs, its "no copy-on-write" attribute): a
// cheap look, without the mounts, extents and device.
Overwrite OverwriteOf(int fd);

// Looks at the file open on `fd`: its filesystem, mount options, extents,
// device and links. What cannot be found out counts as unremarkable.
StorageFindings ClassifyStorage(int fd);

}  // namespace blanqor
