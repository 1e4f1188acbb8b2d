// SPDX-License-Identifier: GPL-3.0-or-later
#include <cerrno>

#include "core/display_name.h"
#include "core/held_directory.h"
#include "core/win_const.h"
#include "core/wipe_wnd.h"
#include "desktop_api/translation.h"

namespace blanqor {

// Asked from the system menu on the desktop's thread; the wipe itself waits
// its turn behind the drops before it.
void TWipeWnd::ChooseFreeSpace() {
    const std::string folder = m_shell.ChooseFolder(HWindow, Tr("Wipe Free Space"));
    if (!folder.empty() && m_freeSpaceChosen) m_freeSpaceChosen(folder);
}

// The folder is reached like a dropped one: the path must still lead to the
// folder chosen, and the fill works through the folder held from that check.
void TWipeWnd::WipeFreeSpace(const FreeSpaceRequest& request) {
    const DroppedFile& folder = request.Folder;
    HeldDirectory directory(m_files);
    int err = folder.Error;
    if (err == 0 && !folder.Folder) err = ENOTDIR;
    if (err == 0) {
        err = m_files.OpenDirectory(kCurrentDirectory, folder.Path, folder.File, directory.Handle);
    }
    if (err != 0) {
        const std::string shown = DisplayName(folder.Path);
        m_shell.FileMessageBox(HWindow,
                               Formatted(Tr("The free space of %s cannot be wiped."), {shown}),
                               kAppName, MB_OK | MB_ICONHAND, {shown, err});
        return;
    }
    Wiping = true;
    FreeSpaceWipe wipe(m_shell, HWindow, {.Passes = SecureWipe ? 3 : 1, .Mute = Mute}, m_gate,
                       m_progress);
    wipe.Run(directory.Handle, folder.Path);
    Wiping = false;
}

}  // namespace blanqor
