// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/storage_probe.h"

#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <array>
#include <fstream>
#include <optional>

#include "os/mount_info.h"

namespace blanqor {
namespace {

// The first line of a sysfs attribute of the disk behind block device `dev`.
// A partition has no queue or removable flag of its own; its disk is the
// directory above it.
std::optional<std::string> DiskAttribute(dev_t dev, const std::string& name) {
    const std::string base =
        "/sys/dev/block/" + std::to_string(major(dev)) + ":" + std::to_string(minor(dev));
    for (const char* up : {"/", "/../"}) {
        std::ifstream in(base + up + name);
        std::string value;
        if (std::getline(in, value)) return value;
    }
    return std::nullopt;
}

// The device's own rotational flag decides, for loop, device-mapper and md
// devices too: the kernel derives it from the devices beneath, and an
// administrator may set it. Removable disks are USB sticks and card readers
// far more often than spinning ones.
bool IsFlash(dev_t dev) {
    return DiskAttribute(dev, "queue/rotational") == "0" || DiskAttribute(dev, "removable") == "1";
}

// The block device holding the filesystem. Filesystems such as btrfs give
// their files an anonymous device number; their mount source names the disk.
std::optional<dev_t> BlockDevice(dev_t fileDevice, const std::optional<MountInfo>& mount) {
    if (DiskAttribute(fileDevice, "dev")) return fileDevice;
    struct stat source {};
    if (mount && ::stat(mount->Source.c_str(), &source) == 0 && S_ISBLK(source.st_mode)) {
        return source.st_rdev;
    }
    return std::nullopt;
}

// Whether any extent of the file is marked as shared with another file.
bool HasSharedBlocks(int fd) {
    constexpr unsigned kBatch = 32;
    alignas(fiemap) std::array<unsigned char, sizeof(fiemap) + kBatch * sizeof(fiemap_extent)> buf;
    auto* map = reinterpret_cast<fiemap*>(buf.data());
    std::uint64_t start = 0;
    for (;;) {
        buf.fill(0);
        map->fm_start = start;
        map->fm_length = FIEMAP_MAX_OFFSET - start;
        map->fm_extent_count = kBatch;
        if (::ioctl(fd, FS_IOC_FIEMAP, map) != 0 || map->fm_mapped_extents == 0) return false;
        for (unsigned i = 0; i < map->fm_mapped_extents; ++i) {
            const fiemap_extent& extent = map->fm_extents[i];
            if (extent.fe_flags & FIEMAP_EXTENT_SHARED) return true;
            if (extent.fe_flags & FIEMAP_EXTENT_LAST) return false;
        }
        const fiemap_extent& last = map->fm_extents[map->fm_mapped_extents - 1];
        start = last.fe_logical + last.fe_length;
    }
}

// The file's attribute flags (chattr): 0 where the filesystem has none.
int FileFlags(int fd) {
    int flags = 0;
    return ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 ? flags : 0;
}

// btrfs overwrites a "no copy-on-write" file in place, except where its
// blocks are shared, which the extents tell.
Overwrite BehaviourOf(const FilesystemType& type, int flags) {
    if (type.Behaviour == Overwrite::CopyOnWrite && (flags & FS_NOCOW_FL))
        return Overwrite::InPlace;
    return type.Behaviour;
}

}  // namespace

Overwrite OverwriteOf(int fd) {
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0) return Overwrite::InPlace;
    const FilesystemType* type = FindFilesystemType(fs.f_type);
    return type ? BehaviourOf(*type, FileFlags(fd)) : Overwrite::InPlace;
}

StorageFindings ClassifyStorage(int fd) {
    StorageFindings findings;
    struct stat st {};
    struct statfs fs {};
    if (::fstat(fd, &st) != 0 || ::fstatfs(fd, &fs) != 0) return findings;
    const int flags = FileFlags(fd);
    if (const FilesystemType* type = FindFilesystemType(fs.f_type)) {
        findings.Filesystem = BehaviourOf(*type, flags);
        if (type->Behaviour != Overwrite::InPlace) findings.FilesystemName = type->Name;
    }
    const std::optional<MountInfo> mount = FindMount(fd);
    findings.DataJournal = (flags & FS_JOURNAL_DATA_FL) ||
                           (mount && HasMountOption(mount->SuperOptions, "data=journal"));
    findings.SharedBlocks = HasSharedBlocks(fd);
    const std::optional<dev_t> device = BlockDevice(st.st_dev, mount);
    findings.Flash = device && IsFlash(*device);
    findings.OtherNames = st.st_nlink > 1 ? st.st_nlink - 1 : 0;
    return findings;
}

}  // namespace blanqor
