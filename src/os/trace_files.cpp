// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/trace_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <utility>
#include <vector>

namespace blanqor {
namespace {

constexpr std::size_t kChunk = std::size_t{64} << 10;

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// One pass of `pattern` over the first `size` bytes, on the disk when it
// returns true; `pause` before each write and the sync.
bool OverwriteWith(int fd, unsigned char pattern, off_t size, const std::function<void()>& pause) {
    // Thumbnails are mostly a few kilobytes: only what one write takes is filled.
    std::vector<unsigned char> chunk(static_cast<std::size_t>(std::min<off_t>(size, kChunk)),
                                     pattern);
    for (off_t at = 0; at < size;) {
        pause();
        const auto count = static_cast<std::size_t>(std::min<off_t>(size - at, kChunk));
        const ssize_t n = ::pwrite(fd, chunk.data(), count, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += n;
    }
    pause();
    return ::fdatasync(fd) == 0;
}

// Opens `name` for writing only if it is the regular file `found`, owned by
// the user: a link is never followed and a FIFO never waited on.
int OpenFound(const TraceDirectory& directory, const std::string& name, const struct stat& found) {
    const int fd =
        ::openat(directory.Handle(), name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !SameFile(st, found)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Holds the directory open on `fd`, known to the user as `path`.
int Hold(int fd, std::string path, TraceDirectory& opened) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return err;
    }
    opened = {};
    opened.Fd.Reset(fd);
    opened.Own = st.st_uid == ::geteuid();
    opened.Path = std::move(path);
    return 0;
}

}  // namespace

int OpenTraceDirectory(int at, const std::string& atPath, const std::string& name,
                       TraceDirectory& opened) {
    const int fd = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        struct stat st {};
        // A link is refused as "not a directory" by O_NOFOLLOW with O_DIRECTORY.
        const int err = errno;
        const bool link = err == ENOTDIR &&
                          ::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                          S_ISLNK(st.st_mode);
        return link ? ELOOP : err;
    }
    return Hold(fd, atPath + "/" + name, opened);
}

int OpenHomeDirectory(const std::string& path, TraceDirectory& opened) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    return Hold(fd, path, opened);
}

std::vector<std::string> NamesIn(const TraceDirectory& directory) {
    std::vector<std::string> names;
    const int fd = ::openat(directory.Handle(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return names;
    DIR* listing = ::fdopendir(fd);
    if (listing == nullptr) {
        ::close(fd);
        return names;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(listing);
    return names;
}

std::vector<std::string> FoldersIn(const TraceDirectory& directory) {
    std::vector<std::string> folders;
    for (std::string& name : NamesIn(directory)) {
        struct stat st {};
        if (::fstatat(directory.Handle(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(st.st_mode)) {
            folders.push_back(std::move(name));
        }
    }
    return folders;
}

std::string HeldDirectoryPath(int handle) {
    if (handle == AT_FDCWD) {
        std::array<char, PATH_MAX> path{};
        return ::getcwd(path.data(), path.size()) != nullptr ? path.data() : "";
    }
    std::array<char, PATH_MAX> path{};
    const std::string link = "/proc/self/fd/" + std::to_string(handle);
    const ssize_t n = ::readlink(link.c_str(), path.data(), path.size() - 1);
    if (n <= 0 || path[0] != '/') return {};
    return {path.data(), static_cast<std::size_t>(n)};
}

int SyncTraceDirectory(const TraceDirectory& directory) {
    return ::fsync(directory.Handle()) != 0 ? errno : 0;
}

bool Present(const TraceDirectory& directory, const std::string& name) {
    struct stat st {};
    return ::fstatat(directory.Handle(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ||
           errno != ENOENT;
}

TraceEnd WipeTrace(const TraceDirectory& directory, const std::string& name,
                   std::span<const unsigned char> patterns, const std::function<void()>& pause) {
    struct stat found {};
    if (::fstatat(directory.Handle(), name.c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT ? TraceEnd::Absent : TraceEnd::Stayed;
    }
    if (!directory.Own || !S_ISREG(found.st_mode) || found.st_uid != ::geteuid()) {
        return TraceEnd::Stayed;
    }
    const int fd = OpenFound(directory, name, found);
    if (fd < 0) return TraceEnd::Stayed;
    bool overwritten = true;
    for (const unsigned char pattern : patterns) {
        overwritten = overwritten && OverwriteWith(fd, pattern, found.st_size, pause);
    }
    overwritten = ::close(fd) == 0 && overwritten;
    pause();
    struct stat now {};
    // The name is removed only while it is still the file overwritten: a
    // thumbnailer may have put a new file under it meanwhile.
    if (!overwritten ||
        ::fstatat(directory.Handle(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
        !SameFile(now, found) || ::unlinkat(directory.Handle(), name.c_str(), 0) != 0) {
        return TraceEnd::Stayed;
    }
    return TraceEnd::Removed;
}

}  // namespace blanqor
