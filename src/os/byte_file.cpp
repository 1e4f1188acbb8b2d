// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/byte_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "os/posix_file_system.h"
#include "os/unique_fd.h"

namespace blanqor {
namespace {

constexpr int kTempNameTries = 100;
// Group and others may read what the program writes, never write it.
constexpr mode_t kCreateMode = 0644;

// A file that someone other than this user (or root) owns or may write could
// have been planted to change how this user's files are wiped: it is not
// taken as this user's, as ssh does with its files.
bool Trusted(const struct stat& st) {
    return (st.st_uid == ::geteuid() || st.st_uid == 0) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The mode and owner an existing file hands on to its replacement; nullopt
// when there is none. The check is the one the wipe makes before writing. A
// regular file that is not Trusted hands on nothing and refuses nothing: it
// is replaced like a missing one.
int ExistingFile(const std::string& name, std::optional<struct stat>& existing) {
    struct stat named {};
    if (::lstat(name.c_str(), &named) != 0) return errno == ENOENT ? 0 : errno;
    if (S_ISREG(named.st_mode) && !Trusted(named)) return 0;
    int handle = -1;
    PosixFileSystem files;
    const int err = files.OpenForWrite(name, handle);
    if (err == ENOENT) return 0;
    if (err != 0) return err;
    const UniqueFd fd(handle);
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) return errno;
    existing = st;
    return 0;
}

// Creates a fresh file named `name` plus a random suffix, with kCreateMode
// less the umask.
int CreateBeside(const std::string& name, std::string& tempName, UniqueFd& fd) {
    std::random_device random;
    for (int i = 0; i < kTempNameTries; ++i) {
        tempName = name + "." + std::to_string(random() % 1000000);
        fd.Reset(::open(tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        kCreateMode));
        if (fd) return 0;
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

// Gives the new file the old one's owner (where the caller may) and mode.
int TakeOver(int fd, const struct stat& old) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 && errno != EPERM) return errno;
    return ::fchmod(fd, old.st_mode & 07777) == 0 ? 0 : errno;
}

int WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return ENOSPC;
        done += static_cast<std::size_t>(n);
    }
    return ::fsync(fd) == 0 ? 0 : errno;
}

}  // namespace

std::optional<std::string> TByteFile::ReadExactly(std::size_t size) const {
    const UniqueFd fd(::open(Name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) return std::nullopt;
    struct stat st {};
    std::string bytes(size, '\0');
    const bool sound = ::fstat(fd.Get(), &st) == 0 && S_ISREG(st.st_mode) && Trusted(st) &&
                       st.st_size == static_cast<off_t>(size) &&
                       ::pread(fd.Get(), bytes.data(), size, 0) == static_cast<ssize_t>(size);
    if (!sound) return std::nullopt;
    return bytes;
}

FileFailure TByteFile::Replace(const std::string& bytes) const {
    std::optional<struct stat> existing;
    if (int err = ExistingFile(Name, existing)) return {err, FileStep::Create};
    std::string tempName;
    UniqueFd fd;
    if (int err = CreateBeside(Name, tempName, fd)) return {err, FileStep::Create};
    FileFailure failure;
    if (int err = existing ? TakeOver(fd.Get(), *existing) : 0) {
        failure = {err, FileStep::Create};
    } else if (int writeErr = WriteAll(fd.Get(), bytes)) {
        failure = {writeErr, FileStep::Write};
    }
    if (int err = fd.Close(); err != 0 && failure.Err == 0) failure = {err, FileStep::Close};
    if (failure.Err == 0 && ::rename(tempName.c_str(), Name.c_str()) != 0) {
        failure = {errno, FileStep::Close};
    }
    if (failure.Err != 0) ::unlink(tempName.c_str());
    return failure;
}

}  // namespace blanqor
