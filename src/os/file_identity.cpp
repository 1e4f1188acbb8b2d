// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/file_identity.h"

#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>

#include "os/filesystem_types.h"
#include "os/unique_fd.h"

namespace blanqor {
namespace {

constexpr unsigned kWanted = STATX_BASIC_STATS | STATX_BTIME | STATX_MNT_ID;
constexpr std::uint64_t kNanosecondsPerSecond = 1000000000;

// A descriptor that may be asked for the generation of the file that
// `name` in `dirFd` (or `dirFd` itself) names; -1 where none may be had.
int OpenForGeneration(int dirFd, const std::string& name, const struct statx& sx) {
    constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
    if (!name.empty()) return ::openat(dirFd, name.c_str(), kFlags);
    // A descriptor of our own (O_PATH ones answer no ioctl) on the very
    // inode: a directory by ".", anything else through /proc.
    if (S_ISDIR(sx.stx_mode)) return ::openat(dirFd, ".", kFlags | O_DIRECTORY);
    std::array<char, 64> link{};
    std::snprintf(link.data(), link.size(), "/proc/self/fd/%d", dirFd);
    return ::open(link.data(), kFlags & ~O_NOFOLLOW);
}

// The inode generation of what `sx` describes, or false. The file opened
// must be the one statx found.
bool GenerationOf(int dirFd, const std::string& name, const struct statx& sx,
                  std::uint64_t& generation) {
    if (!S_ISREG(sx.stx_mode) && !S_ISDIR(sx.stx_mode)) return false;
    const UniqueFd fd(OpenForGeneration(dirFd, name, sx));
    struct stat st {};
    long value = 0;
    if (!fd || ::fstat(fd.Get(), &st) != 0 || st.st_ino != sx.stx_ino ||
        st.st_dev != makedev(sx.stx_dev_major, sx.stx_dev_minor) ||
        ::ioctl(fd.Get(), FS_IOC_GETVERSION, &value) != 0) {
        return false;
    }
    generation = static_cast<unsigned long>(value);
    return true;
}

FileTime TimeOf(const struct statx_timestamp& t) {
    return {t.tv_sec, t.tv_nsec};
}

// The statx of `name` in `dirFd` (or of `dirFd` itself with an empty name),
// a link never followed: 0 or the errno of the lookup.
int StatxAt(int dirFd, const std::string& name, struct statx& sx) {
    const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (name.empty() ? AT_EMPTY_PATH : 0);
    return ::statx(dirFd, name.c_str(), flags, kWanted, &sx) == 0 ? 0 : errno;
}

std::uint64_t BirthTimeOf(const struct statx& sx) {
    return static_cast<std::uint64_t>(sx.stx_btime.tv_sec) * kNanosecondsPerSecond +
           sx.stx_btime.tv_nsec;
}

}  // namespace

bool KeepsBirthMarks(int fd) {
    struct statfs fs {};
    if ((fd == AT_FDCWD ? ::statfs(".", &fs) : ::fstatfs(fd, &fs)) != 0) return true;
    const FilesystemType* type = FindFilesystemType(fs.f_type);
    return type == nullptr || !type->NewBirthOnWrite;
}

int IdentityAt(int dirFd, const std::string& name, FileIdentity& identity, struct statx* found) {
    return IdentityAt(dirFd, name, KeepsBirthMarks(dirFd), identity, found);
}

int IdentityAt(int dirFd, const std::string& name, bool keepsBirthMarks, FileIdentity& identity,
               struct statx* found) {
    struct statx sx {};
    if (int err = StatxAt(dirFd, name, sx)) return err;
    identity = {makedev(sx.stx_dev_major, sx.stx_dev_minor), sx.stx_ino, BirthMark::None, 0};
    if (found != nullptr) *found = sx;
    if (!keepsBirthMarks) return 0;
    std::uint64_t generation = 0;
    if ((sx.stx_mask & STATX_BTIME) != 0) {
        identity.MarkFrom = BirthMark::Time;
        identity.Birth = BirthTimeOf(sx);
    } else if (GenerationOf(dirFd, name, sx, generation)) {
        identity.MarkFrom = BirthMark::Generation;
        identity.Birth = generation;
    }
    return 0;
}

int IsTheFileAt(int dirFd, const std::string& name, const FileIdentity& expected) {
    struct statx sx {};
    if (int err = StatxAt(dirFd, name, sx)) return err;
    if (makedev(sx.stx_dev_major, sx.stx_dev_minor) != expected.Device ||
        sx.stx_ino != expected.Inode) {
        return ESTALE;
    }
    std::uint64_t generation = 0;
    bool same = false;
    switch (expected.MarkFrom) {
        case BirthMark::None:
            same = true;
            break;
        case BirthMark::Time:
            same = (sx.stx_mask & STATX_BTIME) != 0 && BirthTimeOf(sx) == expected.Birth;
            break;
        case BirthMark::Generation:
            same = GenerationOf(dirFd, name, sx, generation) && generation == expected.Birth;
            break;
    }
    return same ? 0 : ESTALE;
}

FileState StateOf(const struct statx& found) {
    return {static_cast<std::int64_t>(found.stx_size), TimeOf(found.stx_mtime),
            TimeOf(found.stx_ctime)};
}

}  // namespace blanqor
