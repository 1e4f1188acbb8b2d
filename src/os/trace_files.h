// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "os/unique_fd.h"

namespace blanqor {

// The careful file work on what the desktop keeps about a file elsewhere
// (thumbnails, entries of recently-used lists): every name is reached
// through a directory held open, no link is ever followed, and only what
// belongs to the user running the program is written.

// A directory opened without following a link, and whether the user running
// the program owns it (only then is anything in it written or removed).
struct TraceDirectory {
    int Handle() const { return Fd.Get(); }

    UniqueFd Fd;
    bool Own = false;
    std::string Path;  // for the user
};

// Opens the directory `name` in the one held on `at`, known to the user as
// `atPath`, never following `name` if it is a symbolic link. Result: 0,
// ELOOP where `name` is a link, ENOTDIR, or the errno of the open.
int OpenTraceDirectory(int at, const std::string& atPath, const std::string& name,
                       TraceDirectory& opened);
// Opens the directory at the absolute `path`, links on the way followed:
// where the user keeps a cache or data directory is the user's own setting.
int OpenHomeDirectory(const std::string& path, TraceDirectory& opened);

// The names in `directory`, without "." and "..".
std::vector<std::string> NamesIn(const TraceDirectory& directory);
// The names of the folders in `directory` (no link among them).
std::vector<std::string> FoldersIn(const TraceDirectory& directory);

// The path of the directory held on `handle`, as the kernel knows it (links
// resolved), or empty where it cannot tell.
std::string HeldDirectoryPath(int handle);

enum class TraceEnd {
    Absent,   // there is no such name
    Removed,  // overwritten with every pattern, each synced, and removed
    Stayed,   // it is there and was left: a link, no regular file, another's, or a failure
};

// fsync(2) on the directory, so that the names removed in it stay gone
// after a power cut.
int SyncTraceDirectory(const TraceDirectory& directory);

// Whether there is anything under `name` in `directory`.
bool Present(const TraceDirectory& directory, const std::string& name);

// Overwrites the regular file `name` in `directory` with each of `patterns`
// in turn over its whole length, each pass synced before the next, then
// removes the name while it still refers to that file. `pause` is called
// before each write, sync and the removal, and may wait there.
TraceEnd WipeTrace(const TraceDirectory& directory, const std::string& name,
                   std::span<const unsigned char> patterns, const std::function<void()>& pause);

}  // namespace blanqor
