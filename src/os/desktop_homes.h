// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace blanqor {

// Where the desktop keeps what it knows about the user's files: the XDG
// base directories. A variable that is unset, empty or not an absolute
// path is ignored, as freedesktop.org's rules for them say; an empty member
// means there is no such directory to look in (no HOME either).
struct DesktopHomes {
    std::string Cache;  // $XDG_CACHE_HOME, else $HOME/.cache
    std::string Data;   // $XDG_DATA_HOME, else $HOME/.local/share
    std::string Home;   // $HOME, which KDE's entries may name as "$HOME"

    static DesktopHomes FromEnvironment();
};

}  // namespace blanqor
