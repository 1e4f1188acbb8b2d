// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/hand_over.h"

#include <cerrno>

namespace blanqor {

bool ReplacedSinceHandOver(FileSystem& files, const FileInDirectory& file) {
    return files.Check(file) == ESTALE;
}

std::string ReplacedText(const std::string& name) {
    return name +
           " is not the file that was dropped: another file has taken its name since. It was "
           "left alone. The dropped file was moved or deleted meanwhile; its content may "
           "remain on the disk.";
}

std::string NameTakenText(const std::string& name) {
    return name +
           " was overwritten, but another file has taken its name meanwhile; that file was left "
           "alone.";
}

}  // namespace blanqor
