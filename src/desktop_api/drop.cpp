// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop_api/drop.h"

namespace blanqor {

TDropFiles TakeDrop(FileSystem& files, const std::vector<std::string>& paths) {
    TDropFiles drop;
    drop.Files.reserve(paths.size());
    for (std::string path : paths) {
        // "folder/", as a shell completes it, names the folder itself.
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        DroppedFile file{.Path = path};
        file.Error = files.Identify(file);
        drop.Files.push_back(std::move(file));
    }
    return drop;
}

}  // namespace blanqor
