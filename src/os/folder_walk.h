// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "os/file_system.h"
#include "os/unique_fd.h"

namespace blanqor {

// Why a walk leaves an entry where it is.
enum class LeftKind {
    Link,             // a symbolic link: never followed, never removed
    Special,          // a FIFO, socket or device
    OtherFilesystem,  // a mount point (or a file bound over one): never crossed
    Unreadable,       // a folder that could not be opened or listed
};
inline constexpr std::size_t kLeftKindCount = 4;

// How many entries a walk leaves, by kind.
struct LeftCounts {
    std::array<std::uint64_t, kLeftKindCount> ByKind{};

    std::uint64_t& operator[](LeftKind kind) { return ByKind[static_cast<std::size_t>(kind)]; }
    std::uint64_t operator[](LeftKind kind) const { return ByKind[static_cast<std::size_t>(kind)]; }
    std::uint64_t Total() const;
};

// What a folder holds, as a first pass over it finds it.
struct FolderCount {
    std::uint64_t Files = 0;  // regular files the walk will hand over
    std::uint64_t Bytes = 0;  // their lengths added up
    // Those of them that also have names outside the folder (hard links),
    // which the overwrite reaches too.
    std::uint64_t NamedOutside = 0;
    LeftCounts Left;
};

// One step of a walk.
struct WalkEntry {
    enum class Type {
        File,        // a regular file to wipe: DirFd, Name, Identity, State
        Left,        // an entry left in place: Kind, and Name in DirFd
        FolderDone,  // a folder whose entries have all been handed over: Removed
    };
    Type Step = Type::File;
    // The held directory the entry is in, open until the walk leaves it
    // (the step FolderDone for it); open files by Name in it with openat,
    // never by Path.
    int DirFd = -1;
    FileIdentity DirIdentity;  // the directory held on DirFd
    std::string Name;
    // The path it was reached by, from the folder's own path, for messages.
    std::string Path;
    FileIdentity Identity;
    FileState State;  // as the walk found it; at its turn it must still be so
    LeftKind Kind = LeftKind::Link;
    // For FolderDone: 0 when the folder was removed, ENOTEMPTY when it still
    // holds something, ESTALE when its name no longer leads to it, or the
    // errno of rmdir.
    int RemoveError = 0;
};

// A walk of the tree under one folder, depth first and in byte order of the
// names in each folder, handing over its regular files one at a time and
// removing each folder it has emptied.
//
// It never follows a symbolic link and never enters another filesystem, and
// every step works in a directory it holds open from the moment it checked
// it: a folder renamed or swapped for a link once the walk is inside cannot
// send it anywhere else. The walk is lazy: it holds the names of the folders
// it is in (to hand them over in order while their entries are renamed and
// erased), never the tree's.
class FolderWalk {
  public:
    FolderWalk() = default;
    FolderWalk(const FolderWalk&) = delete;
    FolderWalk& operator=(const FolderWalk&) = delete;
    ~FolderWalk() = default;

    // Opens the folder `path` (its last component never followed if it is a
    // link), and the folder holding it, through which it is removed at the
    // end. Result: 0, ENOTDIR for anything but a folder (a link to one
    // included), ESTALE when `expected` is given and the folder is another
    // one or `expectedParent` is given and the folder holding it is another
    // one, or the errno of open(2). Once only.
    int Open(const std::string& path, const FileIdentity* expected = nullptr,
             const FileIdentity* expectedParent = nullptr);

    // The first pass: counts what the walk will find, from the folder as
    // opened, streaming (no names are kept). Result: 0 or the errno of
    // reading the folder itself; folders below that cannot be read are
    // counted as left.
    int Count(FolderCount& count) const;

    // The next step, or false at the end of the walk. After the step for the
    // folder itself (the last one) the walk holds nothing.
    bool Next(WalkEntry& entry) { return Step(entry, true); }
    // The next step as Next takes it, unless that step leaves a folder (and
    // removes it): then false, with the walk still before that step, so that
    // the files it handed over in the folder may be wiped and erased before
    // Next goes on.
    bool NextWithoutLeaving(WalkEntry& entry) { return Step(entry, false); }

    // The folder as opened, and its descriptor while the walk holds it.
    const FileIdentity& Identity() const { return m_root.Identity; }
    int Handle() const { return m_levels.empty() ? m_root.Fd.Get() : m_levels.front().Fd.Get(); }

    // Whether the program's current directory is the folder opened or lies
    // below it, on any filesystem.
    bool HoldsCurrentDirectory() const;

    // Whether the name of the file handed over in `entry` still leads to that
    // file; while the walk has not left the folder it is in.
    static bool StillHolds(const WalkEntry& entry);

  private:
    struct Level {
        UniqueFd Fd;  // O_RDONLY | O_DIRECTORY, held while the walk is inside
        FileIdentity Identity;
        std::string Name;  // in the level above (or in m_parentFd)
        std::string Path;
        std::string Names;                 // its entries, each ending in '\0'
        std::vector<std::uint32_t> Order;  // offsets into Names, sorted
        std::size_t Next = 0;
    };
    struct Mount {
        std::uint64_t Device = 0;
        std::uint64_t MountId = 0;  // 0 where the kernel does not tell it
    };

    int OpenIn(int parentFd, const std::string& name, const std::string& path,
               const FileIdentity* expected);
    bool Step(WalkEntry& entry, bool leave);
    bool Enter(Level& level, int dirFd, const std::string& name, const FileIdentity& identity);
    void Leave(WalkEntry& entry);

    UniqueFd m_parentFd;
    FileIdentity m_parentIdentity;
    Mount m_mount;
    Level m_root;  // until the first step moves it into m_levels
    std::vector<Level> m_levels;
    bool m_opened = false;
};

}  // namespace blanqor
