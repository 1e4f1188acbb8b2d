// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "os/file_system.h"

namespace blanqor {

// A file is identified when it is handed over (dropped, named on the command
// line, or met by the walk of a dropped folder), and at its turn it must
// still be that file: between the two, other programs go on working.

// Whether the name of `file` now leads to another file than `file.Identity`,
// such as one made in its place under the same inode number.
bool ReplacedSinceHandOver(FileSystem& files, const FileInDirectory& file);

// The box that says why a file was left alone at its turn.
std::string ReplacedText(const std::string& name);
// The box for a file overwritten whose name another file took meanwhile.
std::string NameTakenText(const std::string& name);

}  // namespace blanqor
