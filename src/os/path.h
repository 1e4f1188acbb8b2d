// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace blanqor {

// The parts of a path as byte strings, without touching the filesystem.
// The directory holding the last component: "." for a bare name, "/" at the
// root.
std::string DirectoryOf(const std::string& path);
// The last component: the file's name and extension.
std::string BaseName(const std::string& path);

}  // namespace blanqor
