// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "os/file_system.h"

namespace blanqor {

// A file is identified when it is handed over (dropped, named on the command
// line, or met by the walk of a dropped folder), and at its turn it must
// still be that file, unchanged: between the two, other programs go on
// working.

// Whether the name of `file` now leads to another file than `file.Identity`,
// such as one made in its place under the same inode number.
bool ReplacedSinceHandOver(FileSystem& files, const FileInDirectory& file);

// Whether the file open on `handle` is no longer as `handedOver` says: longer,
// shorter, or written or touched since. A change of its times alone counts
// too: a rewrite of the same length looks no different, and the change
// time, which no program can set back, is the one sign of a file made in
// place of the old one where the filesystem keeps no birth mark.
bool ChangedSinceHandOver(FileSystem& files, int handle, const FileState& handedOver);

// The boxes that say why a file was left alone at its turn.
std::string ReplacedText(const std::string& name);
std::string ChangedSinceDroppedText(const std::string& name);
// The box for a file overwritten whose name another file took meanwhile.
std::string NameTakenText(const std::string& name);

}  // namespace blanqor
