// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/hand_over.h"

#include <cerrno>

#include "desktop_api/translation.h"

namespace blanqor {

// Only ESTALE counts as replaced. Any other error from Check gives false, so false does not prove
// that the name still leads to the file.
bool ReplacedSinceHandOver(FileSystem& files, const FileInDirectory& file) {
    return files.Check(file) == ESTALE;
}

// Looks at the open file through `handle`, not through its name, so a rename alone does not send
// it to another file. With 4096 bytes handed over and 4097 found now the states differ and the
// result is true; when State fails, `now` is not compared and the result is false.
bool ChangedSinceHandOver(FileSystem& files, int handle, const FileState& handedOver) {
    FileState now;
    // What cannot be looked at is left to the passes, which tell any failure.
    return files.State(handle, now) == 0 && now != handedOver;
}

std::string ReplacedText(const std::string& name) {
    return Formatted(Tr("%s is not the file that was dropped: another file has taken its name "
                        "since. It was left alone. The dropped file was moved or deleted "
                        "meanwhile. If it was deleted, its content may remain in free space: "
                        "use Wipe Free Space… to overwrite it."),
                     {name});
}

std::string ChangedSinceDroppedText(const std::string& name) {
    return Formatted(Tr("%s was changed by another program since it was dropped, so it was left "
                        "alone; its old content may survive. Drop it again to wipe it as it is "
                        "now."),
                     {name});
}

std::string NameTakenText(const std::string& name) {
    return Formatted(Tr("%s was overwritten, but another file has taken its name meanwhile; that "
                        "file was left alone."),
                     {name});
}

}  // namespace blanqor
