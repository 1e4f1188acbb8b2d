// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace blanqor {

// What one start of the program asks for: files to wipe as one drop, or the
// free space of the filesystem holding a folder. Paths are absolute byte
// strings; neither: only the window.
struct StartRequest {
    std::vector<std::string> Files;
    std::string FreeSpace;
    bool operator==(const StartRequest&) const = default;
};

}  // namespace blanqor
