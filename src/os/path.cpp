// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/path.h"

namespace blanqor {

// Both functions split at the last slash and normalise nothing, so "a/b/" gives the directory
// "a/b" and an empty base name.
std::string DirectoryOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace blanqor
