// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <unordered_set>

#include "os/trace_files.h"

namespace blanqor {

// GTK's list of the files recently used (recently-used.xbel, an XBEL file
// as GLib's GBookmarkFile writes it), read as it streams by, so that a list
// of any size costs a few kilobytes, not its length.

// Reads the list `name` in `directory`: the local path each entry names (its
// href, made a path) goes into `paths`. Result: 0; ENOENT where there is no
// list; EBADMSG where it is no XBEL that GLib could read (one that declares
// entities among them); or the errno of the read.
int ReadRecentPaths(const TraceDirectory& directory, const std::string& name,
                    std::unordered_set<std::string>& paths);

// Removes from the list every entry whose href names a path in `gone`, with
// every other byte kept, as GLib saves it: the new list is written and
// synced beside the old one and renamed over it, and the directory synced.
// `removed` counts the entries removed. Result: as ReadRecentPaths, or
// EPERM where the list or its directory is another user's, EAGAIN where the
// list kept changing under the rewrite, or the errno of the write.
int RemoveRecentEntries(const TraceDirectory& directory, const std::string& name,
                        const std::unordered_set<std::string>& gone, int& removed);

}  // namespace blanqor
