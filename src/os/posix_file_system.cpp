// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/posix_file_system.h"

#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/uio.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "os/file_identity.h"
#include "os/filesystem_types.h"
#include "os/path.h"
#include "os/trace_files.h"
#include "os/unique_fd.h"

namespace blanqor {
namespace {

static_assert(kCurrentDirectory == AT_FDCWD);

// Makes a directory only this process uses (mode 0700, a random name) in the
// directory open on `dirFd`.
int MakePrivateDirectory(int dirFd, std::string& name) {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::array<char, 32> text{};
        std::snprintf(text.data(), text.size(), ".blanqor-%08x", random());
        if (::mkdirat(dirFd, text.data(), 0700) == 0) {
            name = text.data();
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

int CheckIn(int dirFd, const std::string& name, const FileIdentity& expected) {
    return name.empty() ? ENOENT : IsTheFileAt(dirFd, name, expected);
}

// Whether the descriptor `fd` is open on the file `expected`.
int CheckHeld(int fd, const FileIdentity& expected) {
    return IsTheFileAt(fd, "", expected);
}

// Moves `from` to `to` in the directory open on `toFd` while it is the file
// it must be; should it have been swapped at the last moment, the file that
// was moved goes back where it came from.
int RenameIn(const FileInDirectory& from, int toFd, const std::string& to) {
    if (int err = CheckIn(from.Directory, from.Name, from.Identity)) return err;
    if (::renameat2(from.Directory, from.Name.c_str(), toFd, to.c_str(), RENAME_NOREPLACE) != 0) {
        return errno;
    }
    if (CheckIn(toFd, to, from.Identity) != 0) {
        ::renameat2(toFd, to.c_str(), from.Directory, from.Name.c_str(), RENAME_NOREPLACE);
        return ESTALE;
    }
    return 0;
}

// Gives the file `from` the new name `to` in the directory open on `toFd` as
// a second link.
int LinkIn(const FileInDirectory& from, int toFd, const std::string& to) {
    if (::linkat(from.Directory, from.Name.c_str(), toFd, to.c_str(), 0) != 0) return errno;
    if (CheckIn(toFd, to, from.Identity) != 0) {
        ::unlinkat(toFd, to.c_str(), 0);
        return ESTALE;
    }
    return 0;
}

// Moves the name into the private directory open on `privateFd` as
// `parked`, where nobody else can swap it, and unlinks it there if it is
// the file, at once or, with `later`, on its threads; anything else is
// moved back. `stuck` tells a file that could neither be unlinked nor
// moved back: it stays in the private directory.
int ParkAndUnlink(int privateFd, const FileInDirectory& file, const std::string& parked,
                  DeferredUnlink* later, bool& stuck) {
    // A name already swapped is not moved at all.
    int err = CheckIn(file.Directory, file.Name, file.Identity);
    if (err == 0) {
        err = ::renameat2(file.Directory, file.Name.c_str(), privateFd, parked.c_str(),
                          RENAME_NOREPLACE) == 0
                  ? 0
                  : errno;
    }
    if (err != 0) return err;
    err = CheckIn(privateFd, parked, file.Identity);
    if (err == 0 && later != nullptr) {
        later->Unlink(privateFd, parked);
        return 0;
    }
    if (err == 0) err = ::unlinkat(privateFd, parked.c_str(), 0) == 0 ? 0 : errno;
    if (err != 0) {
        stuck = ::renameat2(privateFd, parked.c_str(), file.Directory, file.Name.c_str(),
                            RENAME_NOREPLACE) != 0;
    }
    return err;
}

// Whether a file erased in the directory open on `dirFd` may be unlinked
// later, on other threads: only on local filesystems, where nothing but
// this process can reach the private directory. A network or FUSE
// filesystem may answer an unlink late or not as asked, and its answer is
// wanted before the name counts as gone.
bool MayUnlinkLater(int dirFd) {
    struct statfs fs {};
    if (::fstatfs(dirFd, &fs) != 0) return false;
    const FilesystemType* type = FindFilesystemType(fs.f_type);
    return type != nullptr && !type->KernelWindow &&
           (type->Behaviour == Overwrite::InPlace || type->Behaviour == Overwrite::CopyOnWrite ||
            type->Behaviour == Overwrite::Memory);
}

// Unlinks the name if it is the file. Someone who may write the directory
// could swap the name between the check and the unlink; this is for where
// no private directory can be made, and then only the swapped-in name (not
// its file, which keeps its other names) would go.
int CheckAndUnlink(const FileInDirectory& file) {
    if (int err = CheckIn(file.Directory, file.Name, file.Identity)) return err;
    return ::unlinkat(file.Directory, file.Name.c_str(), 0) == 0 ? 0 : errno;
}

// Checks that the regular, non-pseudo file behind the O_PATH descriptor may be
// wiped. Result: 0, or EISDIR / EACCES for what must not be written.
int CheckWipeable(int pathFd, struct stat& st) {
    if (::fstat(pathFd, &st) != 0) return errno;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!S_ISREG(st.st_mode)) return EACCES;
    struct statfs fs {};
    if (::fstatfs(pathFd, &fs) != 0) return errno;
    const FilesystemType* type = FindFilesystemType(fs.f_type);
    if (type != nullptr && type->KernelWindow) return EACCES;
    return 0;
}

// Opens the very inode behind `pathFd` for writing. Reopening through
// /proc/self/fd leaves no moment in which the name could be swapped for a
// device or FIFO; without /proc the name is opened again without blocking and
// must still be the checked file.
int ReopenForWrite(int pathFd, const FileInDirectory& file, int& handle) {
    std::array<char, 64> link{};
    std::snprintf(link.data(), link.size(), "/proc/self/fd/%d", pathFd);
    UniqueFd fd(::open(link.data(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
    if (!fd && errno == ENOENT) {
        fd.Reset(::openat(file.Directory, file.Name.c_str(),
                          O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    }
    if (!fd) return errno;
    if (CheckHeld(fd.Get(), file.Identity) != 0) return EACCES;
    ::fcntl(fd.Get(), F_SETFL, ::fcntl(fd.Get(), F_GETFL) & ~O_NONBLOCK);
    handle = fd.Release();
    return 0;
}

// FIEMAP flags under which the physical offset does not say where the bytes
// lie, or where a write over them goes elsewhere by design.
constexpr std::uint32_t kUnlocated = FIEMAP_EXTENT_UNKNOWN | FIEMAP_EXTENT_DELALLOC |
                                     FIEMAP_EXTENT_ENCODED | FIEMAP_EXTENT_NOT_ALIGNED |
                                     FIEMAP_EXTENT_DATA_INLINE | FIEMAP_EXTENT_DATA_TAIL |
                                     FIEMAP_EXTENT_SHARED;

// The extents of [0, length) of the file open on `fd`. Data still waiting
// for allocation is not written out for it: it has no old blocks yet, and
// writing it would only put the old content on the disk. Result: 0, or the
// errno of the ioctl.
int MapExtents(int fd, std::int64_t length, std::vector<FileExtent>& extents) {
    constexpr std::size_t kBatch = 256;
    std::vector<unsigned char> buffer(sizeof(fiemap) + kBatch * sizeof(fiemap_extent));
    auto* map = reinterpret_cast<fiemap*>(buffer.data());
    std::uint64_t from = 0;
    const auto end = static_cast<std::uint64_t>(length);
    while (from < end) {
        std::memset(buffer.data(), 0, buffer.size());
        map->fm_start = from;
        map->fm_length = end - from;
        map->fm_extent_count = kBatch;
        if (::ioctl(fd, FS_IOC_FIEMAP, map) != 0) return errno;
        if (map->fm_mapped_extents == 0) break;
        bool last = false;
        for (std::uint32_t i = 0; i < map->fm_mapped_extents; ++i) {
            const fiemap_extent& e = map->fm_extents[i];
            extents.push_back(
                {static_cast<std::int64_t>(e.fe_logical), static_cast<std::int64_t>(e.fe_physical),
                 static_cast<std::int64_t>(e.fe_length), (e.fe_flags & kUnlocated) == 0});
            from = e.fe_logical + e.fe_length;
            last = last || (e.fe_flags & FIEMAP_EXTENT_LAST) != 0;
        }
        if (last) break;
    }
    return 0;
}

// What a filesystem without FIEMAP (tmpfs, many FUSE and network ones)
// answers.
bool NoFiemap(int err) {
    return err == EOPNOTSUPP || err == ENOTTY || err == EINVAL || err == ENOSYS;
}

// A directory of a drop, held for the files in it, and whether its
// filesystem keeps birth marks; Err where it cannot be held or identified.
struct DropDirectory {
    std::string Path;
    UniqueFd Fd;
    FileIdentity Identity;
    bool KeepsBirthMarks = true;
    int Err = 0;
};

DropDirectory HoldDropDirectory(const std::string& path) {
    DropDirectory held{.Path = path};
    held.Fd.Reset(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!held.Fd) {
        held.Err = errno;
        return held;
    }
    held.KeepsBirthMarks = KeepsBirthMarks(held.Fd.Get());
    held.Err = IdentityAt(held.Fd.Get(), "", held.KeepsBirthMarks, held.Identity);
    return held;
}

}  // namespace

// The files of a drop come mostly one directory after another: each
// directory is opened, identified and asked whether it keeps birth marks
// once for all of its files that follow one another.
void PosixFileSystem::Identify(std::span<DroppedFile> files) {
    std::optional<DropDirectory> held;
    for (DroppedFile& file : files) {
        const std::string directory = DirectoryOf(file.Path);
        if (!held || held->Path != directory) held = HoldDropDirectory(directory);
        file.Error = held->Err;
        if (file.Error != 0) continue;
        file.Directory = held->Identity;
        struct statx found {};
        file.Error = IdentityAt(held->Fd.Get(), BaseName(file.Path), held->KeepsBirthMarks,
                                file.File, &found);
        if (file.Error != 0) continue;
        file.Folder = S_ISDIR(found.stx_mode);
        file.State = StateOf(found);
    }
}

int PosixFileSystem::OpenDirectory(int at, const std::string& path, const FileIdentity& expected,
                                   int& handle) {
    UniqueFd fd(::openat(at, path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!fd) return errno;
    if (CheckHeld(fd.Get(), expected) != 0) return EACCES;
    handle = fd.Release();
    return 0;
}

int PosixFileSystem::OpenForWrite(const FileInDirectory& file, int& handle) {
    const UniqueFd pathFd(
        ::openat(file.Directory, file.Name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!pathFd) return errno;
    struct stat st {};
    int err = CheckWipeable(pathFd.Get(), st);
    if (err == 0 && CheckHeld(pathFd.Get(), file.Identity) != 0) err = EACCES;
    if (err == 0) err = ReopenForWrite(pathFd.Get(), file, handle);
    return err;
}

int PosixFileSystem::OpenForWrite(const std::string& path, int& handle) {
    DroppedFile dropped{.Path = path};
    Identify({&dropped, 1});
    if (dropped.Error != 0) return dropped.Error;
    FileInDirectory file{kCurrentDirectory, BaseName(path), dropped.File};
    if (int err = OpenDirectory(kCurrentDirectory, DirectoryOf(path), dropped.Directory,
                                file.Directory)) {
        return err;
    }
    const UniqueFd held(file.Directory);
    return OpenForWrite(file, handle);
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

int PosixFileSystem::State(int handle, FileState& state) {
    struct statx found {};
    if (::statx(handle, "", AT_EMPTY_PATH, STATX_BASIC_STATS, &found) != 0) return errno;
    state = StateOf(found);
    return 0;
}

int PosixFileSystem::Sync(int handle) {
    return ::fdatasync(handle) != 0 ? errno : 0;
}

int PosixFileSystem::StartWriteback(int handle, std::int64_t offset, std::int64_t length) {
    return ::sync_file_range(handle, offset, length, SYNC_FILE_RANGE_WRITE) != 0 ? errno : 0;
}

int PosixFileSystem::Close(int handle) {
    return UniqueFd(handle).Close();
}

int PosixFileSystem::Rename(const FileInDirectory& from, int toDirectory, const std::string& to) {
    int err = RenameIn(from, toDirectory, to);
    if (err == EINVAL || err == ENOSYS) {
        // No RENAME_NOREPLACE on this filesystem: a new hard link never
        // replaces an existing name either.
        err = LinkIn(from, toDirectory, to);
        if (err == 0) err = Erase(from);
    }
    return err;
}

PosixFileSystem::~PosixFileSystem() {
    LeaveEraseRoom();
}

int PosixFileSystem::Erase(const FileInDirectory& file) {
    int room = -1;
    if (RoomIn(file.Directory, room) != 0) return CheckAndUnlink(file);
    const int err = Park(room, file);
    if (err != EEXIST) return err;
    // A name an earlier erase could neither remove nor move back still
    // fills the room: it stays there, and this name goes through a new one.
    LeaveEraseRoom();
    if (RoomIn(file.Directory, room) != 0) return CheckAndUnlink(file);
    return Park(room, file);
}

int PosixFileSystem::Park(int room, const FileInDirectory& file) {
    const std::string parked = "x" + std::to_string(m_room.Moved++);
    bool stuck = false;
    const int err =
        ParkAndUnlink(room, file, parked, m_room.UnlinkLater ? &m_unlinks : nullptr, stuck);
    if (stuck) m_left.push_back({RoomPath() + "/" + parked, err});
    return err;
}

// The private directory in the directory open on `directory`: the one kept
// from the last erase where that was the same directory, else a new one.
int PosixFileSystem::RoomIn(int directory, int& room) {
    // By ".", which the current directory's handle (AT_FDCWD) has too.
    if (m_room.Handle && IsTheFileAt(directory, ".", m_room.Parent) == 0) {
        room = m_room.Handle.Get();
        return 0;
    }
    FileIdentity parent;
    if (int err = IdentityAt(directory, ".", parent)) return err;
    LeaveEraseRoom();
    EraseRoom made;
    made.Parent = parent;
    made.ParentHandle.Reset(::openat(directory, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!made.ParentHandle) return errno;
    if (int err = MakePrivateDirectory(made.ParentHandle.Get(), made.Name)) return err;
    made.Handle.Reset(::openat(made.ParentHandle.Get(), made.Name.c_str(),
                               O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!made.Handle) {
        const int err = errno;
        ::unlinkat(made.ParentHandle.Get(), made.Name.c_str(), AT_REMOVEDIR);
        return err;
    }
    made.UnlinkLater = MayUnlinkLater(made.Handle.Get());
    m_room = std::move(made);
    room = m_room.Handle.Get();
    return 0;
}

std::vector<ErasedButLeft> PosixFileSystem::EndErases() {
    LeaveEraseRoom();
    return std::exchange(m_left, {});
}

// The room is removed only once the names moved into it are unlinked; a
// name that could not be, and the room with it, stay.
void PosixFileSystem::LeaveEraseRoom() {
    if (!m_room.Handle) return;
    for (const DeferredUnlink::Failure& failure : m_unlinks.Wait()) {
        m_left.push_back({RoomPath() + "/" + failure.Name, failure.Err});
    }
    m_room.Handle.Reset();
    ::unlinkat(m_room.ParentHandle.Get(), m_room.Name.c_str(), AT_REMOVEDIR);
    m_room = {};
}

std::string PosixFileSystem::RoomPath() const {
    return HeldDirectoryPath(m_room.ParentHandle.Get()) + "/" + m_room.Name;
}

int PosixFileSystem::Check(const FileInDirectory& file) {
    return CheckIn(file.Directory, file.Name, file.Identity);
}

int PosixFileSystem::SyncDirectory(int directory) {
    // The held descriptor only finds the directory; syncing takes one that
    // may read it.
    const UniqueFd fd(::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) return errno;
    return ::fsync(fd.Get()) == 0 ? 0 : errno;
}

int PosixFileSystem::Layout(int handle, std::int64_t length, FileLayout& layout) {
    layout = {};
    std::vector<FileExtent> extents;
    const int err = MapExtents(handle, length, extents);
    if (err != 0 && !NoFiemap(err)) return err;
    struct stat st {};
    if (::fstat(handle, &st) != 0) return errno;
    layout.Size = st.st_size;
    layout.Mapped = err == 0;
    if (layout.Mapped) layout.Extents = std::move(extents);
    return 0;
}

}  // namespace blanqor
