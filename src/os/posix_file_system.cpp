// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/posix_file_system.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/uio.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "os/path.h"

namespace blanqor {
namespace {

// Not in every kernel's <linux/magic.h>.
constexpr long kConfigfsMagic = 0x62656570;

FileIdentity IdentityOf(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// Makes a directory only this process uses (mode 0700, a random name) in the
// directory open on `dirFd`.
int MakePrivateDirectory(int dirFd, std::string& name) {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::array<char, 32> text{};
        std::snprintf(text.data(), text.size(), ".blanqor-%08x", static_cast<unsigned>(random()));
        if (::mkdirat(dirFd, text.data(), 0700) == 0) {
            name = text.data();
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

// Whether `name` in the directory open on `dirFd` is the file `expected`:
// 0, ESTALE, or the errno of fstatat(2).
int CheckIn(int dirFd, const std::string& name, const FileIdentity& expected) {
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    return IdentityOf(st) == expected ? 0 : ESTALE;
}

// Moves `name` from the directory open on `dirFd` to `to` while it is the
// file `expected`; should it have been swapped at the last moment, the file
// that was moved goes back where it came from.
int RenameIn(int dirFd, const std::string& name, const std::string& to,
             const FileIdentity& expected) {
    if (int err = CheckIn(dirFd, name, expected)) return err;
    if (::renameat2(dirFd, name.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        return errno;
    }
    if (CheckIn(AT_FDCWD, to, expected) != 0) {
        ::renameat2(AT_FDCWD, to.c_str(), dirFd, name.c_str(), RENAME_NOREPLACE);
        return ESTALE;
    }
    return 0;
}

// Gives the file `expected`, `name` in the directory open on `dirFd`, the
// new name `to` as a second link.
int LinkIn(int dirFd, const std::string& name, const std::string& to,
           const FileIdentity& expected) {
    if (::linkat(dirFd, name.c_str(), AT_FDCWD, to.c_str(), 0) != 0) return errno;
    if (CheckIn(AT_FDCWD, to, expected) != 0) {
        ::unlink(to.c_str());
        return ESTALE;
    }
    return 0;
}

// Moves `name` into the private directory, where nobody else can swap it,
// and unlinks it there if it is `expected`; anything else is moved back.
int ParkAndUnlink(int dirFd, const std::string& privateName, const std::string& name,
                  const FileIdentity& expected) {
    const int privateFd =
        ::openat(dirFd, privateName.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (privateFd < 0) return errno;
    // A name already swapped is not moved at all.
    int err = CheckIn(dirFd, name, expected);
    if (err == 0) {
        err = ::renameat2(dirFd, name.c_str(), privateFd, "x", RENAME_NOREPLACE) == 0 ? 0 : errno;
    }
    if (err == 0) {
        err = CheckIn(privateFd, "x", expected);
        if (err == 0) err = ::unlinkat(privateFd, "x", 0) == 0 ? 0 : errno;
        if (err != 0) ::renameat2(privateFd, "x", dirFd, name.c_str(), RENAME_NOREPLACE);
    }
    ::close(privateFd);
    return err;
}

// Checks that the regular, non-pseudo file behind the O_PATH descriptor may be
// wiped. Result: 0, or EISDIR / EACCES for what must not be written.
int CheckWipeable(int pathFd, struct stat& st) {
    if (::fstat(pathFd, &st) != 0) return errno;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!S_ISREG(st.st_mode)) return EACCES;
    struct statfs fs {};
    if (::fstatfs(pathFd, &fs) != 0) return errno;
    if (IsPseudoFilesystem(static_cast<long>(fs.f_type))) return EACCES;
    return 0;
}

// Opens the very inode behind `pathFd` for writing. Reopening through
// /proc/self/fd leaves no moment in which the name could be swapped for a
// device or FIFO; without /proc the name is opened again without blocking and
// must still be the checked file.
int ReopenForWrite(int pathFd, const std::string& path, const struct stat& checked, int& handle) {
    std::array<char, 64> link{};
    std::snprintf(link.data(), link.size(), "/proc/self/fd/%d", pathFd);
    int fd = ::open(link.data(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    }
    if (fd < 0) return errno;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || IdentityOf(st) != IdentityOf(checked)) {
        ::close(fd);
        return EACCES;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    handle = fd;
    return 0;
}

}  // namespace

bool IsPseudoFilesystem(long filesystemType) {
    static constexpr std::array<long, 11> kPseudo = {
        PROC_SUPER_MAGIC,   SYSFS_MAGIC,         DEVPTS_SUPER_MAGIC, DEBUGFS_MAGIC,
        TRACEFS_MAGIC,      SECURITYFS_MAGIC,    kConfigfsMagic,     EFIVARFS_MAGIC,
        CGROUP_SUPER_MAGIC, CGROUP2_SUPER_MAGIC, BPF_FS_MAGIC,
    };
    for (long type : kPseudo) {
        if (static_cast<std::uint32_t>(type) == static_cast<std::uint32_t>(filesystemType)) {
            return true;
        }
    }
    return false;
}

int PosixFileSystem::OpenForWrite(const std::string& path, int& handle) {
    const int pathFd = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (pathFd < 0) return errno;
    struct stat st {};
    int err = CheckWipeable(pathFd, st);
    if (err == 0) err = ReopenForWrite(pathFd, path, st, handle);
    ::close(pathFd);
    return err;
}

int PosixFileSystem::Write(int handle, const void* data, std::size_t count, std::size_t& written) {
    ssize_t n;
    do {
        n = ::write(handle, data, count);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return errno;
    written = static_cast<std::size_t>(n);
    return 0;
}

int PosixFileSystem::WriteRepeated(int handle, const void* chunk, std::size_t size,
                                   std::size_t times, std::size_t& written) {
    std::vector<iovec> chunks(times, iovec{const_cast<void*>(chunk), size});
    ssize_t n;
    do {
        n = ::writev(handle, chunks.data(), static_cast<int>(chunks.size()));
    } while (n < 0 && errno == EINTR);
    if (n < 0) return errno;
    written = static_cast<std::size_t>(n);
    return 0;
}

int PosixFileSystem::Seek(int handle, std::int64_t position) {
    return ::lseek(handle, position, SEEK_SET) < 0 ? errno : 0;
}

int PosixFileSystem::Size(int handle, std::int64_t& size) {
    struct stat st {};
    if (::fstat(handle, &st) != 0) return errno;
    size = st.st_size;
    return 0;
}

int PosixFileSystem::Sync(int handle) {
    return ::fdatasync(handle) != 0 ? errno : 0;
}

int PosixFileSystem::StartWriteback(int handle, std::int64_t offset, std::int64_t length) {
    return ::sync_file_range(handle, offset, length, SYNC_FILE_RANGE_WRITE) != 0 ? errno : 0;
}

int PosixFileSystem::Close(int handle) {
    // Linux releases the descriptor even when close reports an error, so a
    // retry could close a descriptor opened meanwhile by someone else.
    return ::close(handle) != 0 ? errno : 0;
}

int PosixFileSystem::Identify(int handle, FileIdentity& identity) {
    struct stat st {};
    if (::fstat(handle, &st) != 0) return errno;
    identity = IdentityOf(st);
    return 0;
}

int PosixFileSystem::Rename(const std::string& from, const std::string& to,
                            const FileIdentity& expected) {
    // The directory is opened once and every step works in it, so that a
    // swap of it (or of one above it) after the check can neither make the
    // rename take a file from another directory nor send a file it moves
    // back into another one.
    const int dirFd = ::open(DirectoryOf(from).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return errno;
    const std::string name = BaseName(from);
    int err = RenameIn(dirFd, name, to, expected);
    if (err == EINVAL || err == ENOSYS) {
        // No RENAME_NOREPLACE on this filesystem: a new hard link never
        // replaces an existing name either.
        err = LinkIn(dirFd, name, to, expected);
        if (err == 0) err = Erase(from, expected);
    }
    ::close(dirFd);
    return err;
}

int PosixFileSystem::Erase(const std::string& path, const FileIdentity& expected) {
    // Every step works in the directory as it is opened here, so that a swap
    // of the directory itself cannot send a later step elsewhere, nor leave
    // the private directory behind in the moved one.
    const int dirFd = ::open(DirectoryOf(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return errno;
    std::string privateName;
    // Without room for the private directory (a full disk, say) the name is
    // left as it is: removing it unchecked would remove whatever file was
    // swapped in after the last check, and the content is overwritten anyway.
    int err = MakePrivateDirectory(dirFd, privateName);
    if (err == 0) {
        err = ParkAndUnlink(dirFd, privateName, BaseName(path), expected);
        ::unlinkat(dirFd, privateName.c_str(), AT_REMOVEDIR);
    }
    ::close(dirFd);
    return err;
}

}  // namespace blanqor
