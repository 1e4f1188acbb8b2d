// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/folder_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include "os/file_identity.h"
#include "os/path.h"
#include "os/unique_fd.h"

namespace blanqor {
namespace {

// Walks a directory tree through held descriptors, hands its entries to the caller and removes
// each folder once its entries are done. OpenIn pins the root and its parent and records the
// device and mount that Classify later compares entries with. Count streams the tree for totals,
// while Step keeps a stack of Levels, lists a folder on entering it and classifies a name only at
// its turn. Leave pops a Level and removes that folder through the one above. Opening comes first
// and works once per object; Count needs the root descriptor, which Leave gives up at the end.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;

// What one entry of a folder is, as the walk sees it.
struct Found {
    enum class What { File, Folder, Left, Gone };
    What Is = What::Gone;
    LeftKind Kind = LeftKind::Link;
    FileIdentity Identity;
    FileState State;
    std::uint64_t Links = 1;
};

struct MountOf {
    std::uint64_t Device = 0;
    std::uint64_t MountId = 0;
    bool MountRoot = false;
};

MountOf MountFrom(const struct statx& sx) {
    return {makedev(sx.stx_dev_major, sx.stx_dev_minor),
            (sx.stx_mask & STATX_MNT_ID) != 0 ? sx.stx_mnt_id : 0,
            (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
                (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0};
}

// Whether the entry lies on another mount than the walk's folder: another
// device, another mount of the same device (a bind mount), or the root of a
// mount of its own (a file bound over another).
bool OnOtherMount(const struct statx& sx, std::uint64_t device, std::uint64_t mountId) {
    const MountOf mount = MountFrom(sx);
    if (mount.Device != device || mount.MountRoot) return true;
    // An id of 0 on either side is unknown and proves nothing: ids 31 and 29 mean another mount,
    // but 0 and 29 leave the decision to the device and the mount root above.
    return mount.MountId != 0 && mountId != 0 && mount.MountId != mountId;
}

Found Classify(int dirFd, const char* name, std::uint64_t device, std::uint64_t mountId) {
    struct statx sx {};
    Found found;
    const int err = IdentityAt(dirFd, name, found.Identity, &sx);
    if (err == ENOENT) return found;
    found.Is = Found::What::Left;
    if (err != 0) {
        found.Kind = LeftKind::Unreadable;
        return found;
    }
    found.State = StateOf(sx);
    found.Links = sx.stx_nlink;
    const mode_t mode = sx.stx_mode;
    if (S_ISLNK(mode)) {
        found.Kind = LeftKind::Link;
    } else if (!S_ISREG(mode) && !S_ISDIR(mode)) {
        found.Kind = LeftKind::Special;
    } else if (OnOtherMount(sx, device, mountId)) {
        found.Kind = LeftKind::OtherFilesystem;
    } else {
        found.Is = S_ISREG(mode) ? Found::What::File : Found::What::Folder;
    }
    return found;
}

bool IsDotOrDotDot(const char* name) {
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// A directory stream of its own on the folder open on `fd`, leaving `fd` and
// its position as they are; nullptr with errno set on failure.
DIR* OpenStream(int fd) {
    UniqueFd own(::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!own) return nullptr;
    DIR* stream = ::fdopendir(own.Get());
    if (stream == nullptr) {
        const int err = errno;
        own.Reset();
        errno = err;
        return nullptr;
    }
    own.Release();
    return stream;
}

// Opens the folder `name` in `dirFd` while it is the folder `expected`.
// Result: the descriptor, or none with errno set.
UniqueFd OpenFolderAt(int dirFd, const std::string& name, const FileIdentity& expected) {
    UniqueFd fd(::openat(dirFd, name.c_str(), kFolderFlags));
    if (fd && IsTheFileAt(fd.Get(), "", expected) != 0) {
        fd.Reset();
        errno = ESTALE;
    }
    return fd;
}

// Reads the names of the folder open on `fd` into `names` and `order`,
// sorted. Result: 0 or errno.
int ListNames(int fd, std::string& names, std::vector<std::uint32_t>& order) {
    DIR* stream = OpenStream(fd);
    if (stream == nullptr) return errno;
    int err = 0;
    for (;;) {
        // readdir returns null both at the end and on an error; only an errno cleared beforehand
        // tells them apart.
        errno = 0;
        const dirent* entry = ::readdir(stream);
        if (entry == nullptr) {
            err = errno;
            break;
        }
        if (IsDotOrDotDot(entry->d_name)) continue;
        // Offsets are kept, not pointers, because names may move as it grows. Entries "b" and
        // "a10" are stored at offsets 0 and 2, and sorting then gives the order 2, 0.
        order.push_back(static_cast<std::uint32_t>(names.size()));
        names.append(entry->d_name);
        names.push_back('\0');
    }
    ::closedir(stream);
    // Taken only after the last append, when the buffer no longer moves.
    const char* base = names.data();
    std::sort(order.begin(), order.end(), [base](std::uint32_t a, std::uint32_t b) {
        return std::strcmp(base + a, base + b) < 0;
    });
    // After an error the names read so far remain in the lists; Step clears the root's order and
    // Enter gives up the level, so a partial list is never walked.
    return err;
}

// Removes the empty folder `name` from `parentFd` while it is `expected`,
// and makes the removal durable. Result: 0, ENOTEMPTY, ESTALE or errno.
int RemoveFolderAt(int parentFd, const std::string& name, const FileIdentity& expected) {
    if (int err = IsTheFileAt(parentFd, name, expected)) return err;
    if (::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) != 0) {
        return errno == EEXIST ? ENOTEMPTY : errno;
    }
    // The parent may be held only to find it; syncing takes a descriptor that
    // may read it. Where the user may not, the removal reaches the disk with
    // the next journal commit.
    const UniqueFd readable(::openat(parentFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (readable) ::fsync(readable.Get());
    return 0;
}

// The files with more than one name that a count met, and how many of
// their names it met.
class LinkedFiles {
  public:
    void Met(const FileIdentity& identity, std::uint64_t links) {
        if (links < 2) return;
        Names& names = m_files[identity];
        ++names.Met;
        names.All = links;
    }
    // How many have names the count did not meet.
    std::uint64_t NamedElsewhere() const {
        return static_cast<std::uint64_t>(
            std::count_if(m_files.begin(), m_files.end(),
                          [](const auto& file) { return file.second.Met < file.second.All; }));
    }

  private:
    struct Names {
        std::uint64_t Met = 0;
        std::uint64_t All = 0;
    };
    std::map<FileIdentity, Names> m_files;
};

// Counts `entry` of the folder open on `dirFd`, in the walk's `mount`, and
// the file it is among `linked`. Result: the stream of the folder it is, to
// be counted next, or nullptr.
DIR* CountEntry(int dirFd, const dirent& entry, const MountOf& mount, FolderCount& count,
                LinkedFiles& linked) {
    // The type the directory gives spares the lookup for what is never
    // wiped; files need their length and folders their mount anyway.
    if (entry.d_type == DT_LNK) {
        ++count.Left[LeftKind::Link];
        return nullptr;
    }
    if (entry.d_type == DT_FIFO || entry.d_type == DT_SOCK || entry.d_type == DT_CHR ||
        entry.d_type == DT_BLK) {
        ++count.Left[LeftKind::Special];
        return nullptr;
    }
    const Found found = Classify(dirFd, entry.d_name, mount.Device, mount.MountId);
    switch (found.Is) {
        case Found::What::Gone:
            break;
        case Found::What::Left:
            ++count.Left[found.Kind];
            break;
        case Found::What::File:
            ++count.Files;
            count.Bytes += static_cast<std::uint64_t>(found.State.Size);
            linked.Met(found.Identity, found.Links);
            break;
        case Found::What::Folder: {
            UniqueFd fd = OpenFolderAt(dirFd, entry.d_name, found.Identity);
            DIR* below = fd ? ::fdopendir(fd.Get()) : nullptr;
            if (below == nullptr) {
                ++count.Left[LeftKind::Unreadable];
                return nullptr;
            }
            fd.Release();
            return below;
        }
    }
    return nullptr;
}

}  // namespace

std::uint64_t LeftCounts::Total() const {
    std::uint64_t total = 0;
    for (std::uint64_t n : ByKind) total += n;
    return total;
}

int FolderWalk::Open(const std::string& path, const FileIdentity* expected,
                     const FileIdentity* expectedParent) {
    std::string folder = path;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    const UniqueFd parentFd(::open(DirectoryOf(folder).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!parentFd) return errno;
    int err = expectedParent != nullptr ? IsTheFileAt(parentFd.Get(), "", *expectedParent) : 0;
    if (err == 0) err = OpenIn(parentFd.Get(), BaseName(folder), folder, expected);
    return err;
}

int FolderWalk::OpenIn(int parentFd, const std::string& name, const std::string& path,
                       const FileIdentity* expected) {
    if (m_opened) return EBUSY;
    m_opened = true;
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        return EINVAL;
    }
    m_parentFd.Reset(::fcntl(parentFd, F_DUPFD_CLOEXEC, 0));
    if (!m_parentFd) return errno;
    if (int err = IdentityAt(m_parentFd.Get(), "", m_parentIdentity)) return err;
    struct stat st {};
    if (::fstatat(m_parentFd.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    UniqueFd fd(::openat(m_parentFd.Get(), name.c_str(), kFolderFlags));
    if (!fd) return errno == ELOOP ? ENOTDIR : errno;
    struct statx sx {};
    FileIdentity identity;
    if (int err = IdentityAt(fd.Get(), "", identity, &sx)) return err;
    const MountOf mount = MountFrom(sx);
    if (expected != nullptr && *expected != identity) return ESTALE;
    m_mount = {mount.Device, mount.MountId};
    m_root.Fd = std::move(fd);
    m_root.Identity = identity;
    m_root.Name = name;
    m_root.Path = path;
    return 0;
}

int FolderWalk::Count(FolderCount& count) const {
    count = {};
    if (Handle() < 0) return EBADF;
    std::vector<DIR*> stack;
    if (DIR* root = OpenStream(Handle())) {
        stack.push_back(root);
    } else {
        return errno;
    }
    const MountOf mount{m_mount.Device, m_mount.MountId};
    LinkedFiles linked;
    while (!stack.empty()) {
        DIR* stream = stack.back();
        const dirent* entry = ::readdir(stream);
        if (entry == nullptr) {
            ::closedir(stream);
            stack.pop_back();
        } else if (!IsDotOrDotDot(entry->d_name)) {
            if (DIR* below = CountEntry(::dirfd(stream), *entry, mount, count, linked)) {
                stack.push_back(below);
            }
        }
    }
    count.NamedOutside = linked.NamedElsewhere();
    return 0;
}

bool FolderWalk::HoldsCurrentDirectory() const {
    UniqueFd at(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    FileIdentity here;
    while (at && IdentityAt(at.Get(), "", here) == 0) {
        if (here == Identity()) return true;
        UniqueFd up(::openat(at.Get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        FileIdentity above;
        // The root is its own parent.
        if (!up || IdentityAt(up.Get(), "", above) != 0 || above == here) return false;
        at = std::move(up);
    }
    return false;
}

bool FolderWalk::StillHolds(const WalkEntry& entry) {
    return IsTheFileAt(entry.DirFd, entry.Name, entry.Identity) == 0;
}

bool FolderWalk::Enter(Level& level, int dirFd, const std::string& name,
                       const FileIdentity& identity) {
    level.Fd = OpenFolderAt(dirFd, name, identity);
    if (!level.Fd) return false;
    if (ListNames(level.Fd.Get(), level.Names, level.Order) != 0) {
        level.Fd.Reset();
        return false;
    }
    return true;
}

bool FolderWalk::Step(WalkEntry& entry, bool leave) {
    if (m_root.Fd) {
        // The folder itself is listed only now, after the question about it,
        // so that the list is as fresh as it can be.
        if (ListNames(m_root.Fd.Get(), m_root.Names, m_root.Order) != 0) m_root.Order.clear();
        m_levels.push_back(std::move(m_root));
    }
    if (m_levels.empty()) return false;
    for (;;) {
        Level& top = m_levels.back();
        if (top.Next == top.Order.size()) {
            if (!leave) return false;
            Leave(entry);
            return true;
        }
        const char* name = top.Names.data() + top.Order[top.Next++];
        const Found found = Classify(top.Fd.Get(), name, m_mount.Device, m_mount.MountId);
        if (found.Is == Found::What::Gone) continue;
        entry = {};
        entry.DirFd = top.Fd.Get();
        entry.DirIdentity = top.Identity;
        entry.Name = name;
        entry.Path = top.Path + "/" + entry.Name;
        entry.Identity = found.Identity;
        entry.State = found.State;
        entry.Kind = found.Kind;
        if (found.Is == Found::What::Folder) {
            Level below;
            below.Name = entry.Name;
            below.Path = entry.Path;
            below.Identity = found.Identity;
            if (Enter(below, top.Fd.Get(), below.Name, found.Identity)) {
                m_levels.push_back(std::move(below));
                continue;
            }
            entry.Step = WalkEntry::Type::Left;
            entry.Kind = LeftKind::Unreadable;
            return true;
        }
        entry.Step = found.Is == Found::What::File ? WalkEntry::Type::File : WalkEntry::Type::Left;
        return true;
    }
}

void FolderWalk::Leave(WalkEntry& entry) {
    Level done = std::move(m_levels.back());
    m_levels.pop_back();
    done.Fd.Reset();
    const int parentFd = m_levels.empty() ? m_parentFd.Get() : m_levels.back().Fd.Get();
    entry = {};
    entry.Step = WalkEntry::Type::FolderDone;
    entry.DirFd = parentFd;
    entry.DirIdentity = m_levels.empty() ? m_parentIdentity : m_levels.back().Identity;
    entry.Name = done.Name;
    entry.Path = done.Path;
    entry.Identity = done.Identity;
    entry.RemoveError = RemoveFolderAt(parentFd, done.Name, done.Identity);
}

}  // namespace blanqor
