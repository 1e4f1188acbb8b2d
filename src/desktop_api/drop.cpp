// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop_api/drop.h"

namespace blanqor {

TDropFiles TakeDrop(FileSystem& files, const std::vector<std::string>& paths) {
    TDropFiles drop;
    drop.Files.reserve(paths.size());
    for (std::string path : paths) {
        // "folder/", as a shell completes it, names the folder itself.
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        drop.Files.push_back({.Path = std::move(path)});
    }
    files.Identify(drop.Files);
    return drop;
}

}  // namespace blanqor
