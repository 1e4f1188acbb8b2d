// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

#include "os/file_system.h"

namespace blanqor {

// The identity of `name` in the directory open on `dirFd` (a link is never
// followed), or, with an empty name, of the file or directory open on
// `dirFd` itself; what statx found besides goes to `found` where given.
// Result: 0 or the errno of the lookup.
//
// The birth mark is the birth time where the filesystem keeps one. Else it
// is the inode generation, which only an open file tells: a regular file or
// directory is opened for reading for it, never following a link, blocking
// or taking a terminal, and where that is refused the identity has no mark.
// Nor has it on a filesystem whose files take on a new birth time when
// first written (overlayfs copies a lower file up): there the mark would
// make the file written by the wipe another file.
int IdentityAt(int dirFd, const std::string& name, FileIdentity& identity,
               struct statx* found = nullptr);
// The same, where whether the filesystem of `dirFd` keeps birth marks
// (KeepsBirthMarks) is known already: many names looked up in one
// directory ask the filesystem once.
int IdentityAt(int dirFd, const std::string& name, bool keepsBirthMarks, FileIdentity& identity,
               struct statx* found = nullptr);
// Whether files on the filesystem of `fd` keep their birth mark when they
// are written.
bool KeepsBirthMarks(int fd);

// Whether `name` in the directory open on `dirFd` (or, with an empty name,
// what `dirFd` is open on) is the file `expected`: 0, ESTALE, or the errno
// of the lookup. Only the mark `expected` carries is read: the same inode on
// the same device is on the same filesystem, which keeps (or does not keep)
// its birth marks as it did when `expected` was taken, so the filesystem is
// not asked again.
int IsTheFileAt(int dirFd, const std::string& name, const FileIdentity& expected);

// What the file's content is like now, from what statx found.
FileState StateOf(const struct statx& found);

}  // namespace blanqor
