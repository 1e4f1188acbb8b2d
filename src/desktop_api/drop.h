// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "desktop_api/windows.h"
#include "os/file_system.h"

namespace blanqor {

// The files of one drop, as the desktop delivered them (full paths as byte
// strings, exactly as the filesystem names them), each with the file and
// directory it named at that moment. A WM_DROPFILES message carries its
// address in WParam (DropFilesMessage, DropFromMessage); the program itself
// hands a drop on by its type.
struct TDropFiles {
    std::vector<DroppedFile> Files;
    bool Finished = false;
};
using HDrop = TDropFiles*;

// Takes a drop of `paths`: each is looked up now, so that what is wiped
// later is what the user chose, not whatever the path leads to by then.
TDropFiles TakeDrop(FileSystem& files, const std::vector<std::string>& paths);

inline TMessage DropFilesMessage(HDrop drop) {
    return {WM_DROPFILES, reinterpret_cast<std::uintptr_t>(drop), 0};
}
inline HDrop DropFromMessage(const TMessage& message) {
    return reinterpret_cast<HDrop>(message.WParam);  // NOLINT(performance-no-int-to-ptr)
}
inline unsigned DragQueryFileCount(HDrop drop) {
    return static_cast<unsigned>(drop->Files.size());
}
inline const DroppedFile& DragQueryFile(HDrop drop, unsigned index) {
    return drop->Files[index];
}
inline void DragFinish(HDrop drop) {
    drop->Finished = true;
}

}  // namespace blanqor
