// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/filesystem_types.h"

#include <linux/magic.h>

#include <array>

namespace blanqor {
namespace {

// Magic numbers that linux/magic.h does not name.
constexpr std::uint32_t kZfsMagic = 0x2FC12FC1;
constexpr std::uint32_t kBcachefsMagic = 0xCA451A4E;
constexpr std::uint32_t kConfigfsMagic = 0x62656570;

constexpr std::array<FilesystemType, 31> kTypes = {{
    {EXT4_SUPER_MAGIC, "ext2/3/4", Overwrite::InPlace},
    {XFS_SUPER_MAGIC, "XFS", Overwrite::InPlace},
    {MSDOS_SUPER_MAGIC, "FAT", Overwrite::InPlace},
    {OVERLAYFS_SUPER_MAGIC, "overlayfs", Overwrite::InPlace, false, true},
    {RAMFS_MAGIC, "ramfs", Overwrite::InPlace},  // never swapped out
    {BTRFS_SUPER_MAGIC, "btrfs", Overwrite::CopyOnWrite},
    {kZfsMagic, "ZFS", Overwrite::CopyOnWrite},
    {kBcachefsMagic, "bcachefs", Overwrite::CopyOnWrite},
    {NILFS_SUPER_MAGIC, "NILFS", Overwrite::CopyOnWrite},
    {F2FS_SUPER_MAGIC, "F2FS", Overwrite::CopyOnWrite},  // log-structured: writes go elsewhere
    {NFS_SUPER_MAGIC, "NFS", Overwrite::Network},
    {SMB_SUPER_MAGIC, "SMB", Overwrite::Network},
    {CIFS_SUPER_MAGIC, "SMB", Overwrite::Network},
    {SMB2_SUPER_MAGIC, "SMB", Overwrite::Network},
    {CEPH_SUPER_MAGIC, "Ceph", Overwrite::Network},
    {AFS_SUPER_MAGIC, "AFS", Overwrite::Network},
    {AFS_FS_MAGIC, "AFS", Overwrite::Network},
    {V9FS_MAGIC, "9p", Overwrite::Network},
    {FUSE_SUPER_MAGIC, "FUSE", Overwrite::UserSpace},
    {TMPFS_MAGIC, "tmpfs", Overwrite::Memory},
    {PROC_SUPER_MAGIC, "proc", Overwrite::InPlace, true},
    {SYSFS_MAGIC, "sysfs", Overwrite::InPlace, true},
    {DEVPTS_SUPER_MAGIC, "devpts", Overwrite::InPlace, true},
    {DEBUGFS_MAGIC, "debugfs", Overwrite::InPlace, true},
    {TRACEFS_MAGIC, "tracefs", Overwrite::InPlace, true},
    {SECURITYFS_MAGIC, "securityfs", Overwrite::InPlace, true},
    {kConfigfsMagic, "configfs", Overwrite::InPlace, true},
    {EFIVARFS_MAGIC, "efivarfs", Overwrite::InPlace, true},
    {CGROUP_SUPER_MAGIC, "cgroup", Overwrite::InPlace, true},
    {CGROUP2_SUPER_MAGIC, "cgroup2", Overwrite::InPlace, true},
    {BPF_FS_MAGIC, "bpf", Overwrite::InPlace, true},
}};

}  // namespace

// The result points into the constant table, so it stays valid for the whole run and the caller
// must not free it.
const FilesystemType* FindFilesystemType(decltype(statfs::f_type) magic) {
    // f_type is a signed word, which sign-extends the magic numbers with the
    // high bit set; the types themselves are 32 bits wide.
    const auto type = static_cast<std::uint32_t>(magic);
    for (const FilesystemType& known : kTypes) {
        // With a 64-bit f_type, bcachefs may arrive as 0xFFFFFFFFCA451A4E; the cast keeps the low
        // 32 bits, 0xCA451A4E, which equals the table's entry. Compared uncast, the two would
        // differ.
        if (known.Magic == type) return &known;
    }
    return nullptr;
}

}  // namespace blanqor
