// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "desktop_api/windows.h"

namespace blanqor {

// The files of one drop, as the desktop delivered them: full paths as byte
// strings, exactly as the filesystem names them. A WM_DROPFILES message
// carries its address in WParam.
struct TDropFiles {
    std::vector<std::string> Paths;
    bool Finished = false;
};
using HDrop = TDropFiles*;

constexpr unsigned DragQueryCount = 0xFFFF;

inline HDrop DropFromMessage(const TMessage& message) {
    return reinterpret_cast<HDrop>(message.WParam);
}
inline unsigned DragQueryFileCount(HDrop drop) {
    return static_cast<unsigned>(drop->Paths.size());
}
inline const std::string& DragQueryFile(HDrop drop, unsigned index) {
    return drop->Paths[index];
}
inline void DragFinish(HDrop drop) {
    drop->Finished = true;
}

}  // namespace blanqor
