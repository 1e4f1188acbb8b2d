// SPDX-License-Identifier: GPL-3.0-or-later
#include <cerrno>
#include <string>

#include "core/display_name.h"
#include "core/folder_texts.h"
#include "core/storage_caution.h"
#include "core/win_const.h"
#include "core/wipe_wnd.h"
#include "core/wstreams.h"
#include "desktop_api/dos_error.h"
#include "os/path.h"

namespace blanqor {

// The folder is reached like a dropped file, through its directory as it was
// when it was handed over, and must still be the folder handed over. The
// first pass counts it for its question; the files are then handed over one
// at a time by the walk, each asked and wiped like a dropped file through
// the folder the walk holds. Nothing is collected first, so that a large
// folder is asked about at once and costs no more memory than a small one.
bool TWipeWnd::WipeFolder(const DroppedFile& file, SeenInDrop& seen) {
    if (file.Error != 0) return false;
    FolderWalk walk;
    int err = walk.Open(file.Path, &file.File, &file.Directory);
    // What is no folder, or not the one handed over, is the file code's to
    // wipe or refuse.
    if (err == ENOTDIR || err == ENOENT || err == ESTALE) return false;
    FolderCount count;
    if (err == 0) err = walk.Count(count);
    if (err != 0) {
        ShowStreamError(m_shell, stInitError, DosErrorCode(err, IoDirection::Write),
                        {DisplayName(file.Path), err});
        return true;
    }
    const std::string name = DisplayName(BaseName(file.Path));
    // The link count of a folder counts its subfolders, not other names of it.
    StorageFindings storage = ClassifyStorage(walk.Handle());
    storage.OtherNames = 0;
    if (Confirmation && !Confirm(name, DisplayName(file.Path), storage, FolderQuestionLines(count)))
        return true;
    m_folder = {name, 0, count.Files};
    FolderLeftovers left;
    WalkEntry entry;
    while (Proceed() && walk.Next(entry)) {
        switch (entry.Step) {
            case WalkEntry::Type::File:
                ++m_folder.File;
                seen.Met(entry.Identity);
                if (!seen.WasKept(entry.Identity)) {
                    WipeFileIn({entry.DirFd, entry.Name, entry.Identity}, entry.DirIdentity,
                               entry.Path);
                }
                if (!Aborted() && FolderWalk::StillHolds(entry)) {
                    ++left.Files;
                    seen.Kept(entry.Identity);
                }
                break;
            case WalkEntry::Type::Left:
                ++left.Left[entry.Kind];
                break;
            case WalkEntry::Type::FolderDone:
                seen.Met(entry.Identity);
                if (entry.RemoveError == ENOTEMPTY) {
                    ++left.FoldersHolding;
                } else if (entry.RemoveError != 0) {
                    ++left.FoldersNotRemoved;
                }
                break;
        }
    }
    m_folder = {};
    if (!Aborted()) FolderLeft(name, left);
    return true;
}

void TWipeWnd::FolderLeft(const std::string& name, const FolderLeftovers& left) {
    const std::string text = FolderLeftText(name, left);
    if (text.empty()) return;
    m_shell.MessageBox(HWindow, text, kAppName, MB_OK | MB_ICONINFORMATION);
}

}  // namespace blanqor
