// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>

#include "core/display_name.h"
#include "core/files_ahead.h"
#include "core/folder_texts.h"
#include "core/storage_caution.h"
#include "core/win_const.h"
#include "core/wipe_wnd.h"
#include "core/wstreams.h"
#include "desktop_api/dos_error.h"
#include "os/folder_walk.h"
#include "os/path.h"

namespace blanqor {

namespace {

AheadTarget TargetOf(const WalkEntry& entry) {
    return {{entry.DirFd, entry.Name, entry.Identity}, entry.DirIdentity, entry.Path, entry.State};
}

}  // namespace

// The folder is reached like a dropped file, through its directory as it was
// when it was handed over, and must still be the folder handed over. The
// first pass counts it for its question; the files are then handed over one
// at a time by the walk, each asked and wiped like a dropped file through
// the folder the walk holds. Nothing is collected first, so that a large
// folder is asked about at once and costs no more memory than a small one.
//
// Once All Files has answered, the files coming up are wiped ahead of their
// turn as a drop's are, FilesInFlight at a time, but never past the walk's
// leaving a folder: the walk removes a folder as it leaves it, so every file
// in it has had its turn by then, and the folder the walk holds for them
// stays open until then.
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
    // DELETED.XXX would be made in the folder being emptied.
    m_eraseInPlace = walk.HoldsCurrentDirectory();
    FolderLeftovers left;
    {
        // Ends before the walk: the files in flight are done with its folders.
        FilesAhead ahead(FilesInFlight,
                         [this](const AheadTarget& target) { return WipeAheadOfTurn(target); });
        FolderTurns turns;
        WalkEntry entry;
        while (Proceed()) {
            if (!Confirmation) FolderAhead(walk, ahead, turns, seen, left);
            if (turns.Coming.empty()) {
                // A folder left is removed: it must not hold the erases'
                // private directory by then.
                if (!walk.NextWithoutLeaving(entry)) {
                    m_files.LeaveEraseRoom();
                    if (!walk.Next(entry)) break;
                }
                TakeStep(entry, nullptr, turns, seen, left);
                if (turns.Coming.empty()) continue;
            }
            FolderFileTurn(ahead, turns, seen, left);
        }
    }
    m_folder = {};
    m_eraseInPlace = false;
    if (!Aborted()) FolderLeft(name, left);
    return true;
}

// Takes the walk's steps that stay in the folders it is in, until
// FilesInFlight files are in flight or coming, starting each file not met
// before in this walk's coming files nor kept.
void TWipeWnd::FolderAhead(FolderWalk& walk, FilesAhead& ahead, FolderTurns& turns,
                           SeenInDrop& seen, FolderLeftovers& left) const {
    if (FilesInFlight < 2) return;
    WalkEntry entry;
    while (turns.Coming.size() < FilesInFlight && walk.NextWithoutLeaving(entry)) {
        TakeStep(entry, &ahead, turns, seen, left);
    }
}

// One step of the walk: a file joins those coming, started ahead of its turn
// where `ahead` is given and it may be; what the walk leaves or removes is
// counted.
void TWipeWnd::TakeStep(const WalkEntry& entry, FilesAhead* ahead, FolderTurns& turns,
                        SeenInDrop& seen, FolderLeftovers& left) {
    switch (entry.Step) {
        case WalkEntry::Type::File: {
            seen.Met(entry.Identity);
            const std::uint64_t turn = turns.Taken++;
            // Another name of a file already coming waits for that one's turn.
            const bool again = std::any_of(turns.Coming.begin(), turns.Coming.end(),
                                           [&](const FolderTurns::File& coming) {
                                               return coming.Entry.Identity == entry.Identity;
                                           });
            if (ahead != nullptr && !again && !seen.WasKept(entry.Identity)) {
                ahead->Start(turn, TargetOf(entry));
            }
            turns.Coming.push_back({turn, entry});
            break;
        }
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

// The turn of the first file coming: finished where it was wiped ahead,
// wiped now where it was not or was left for its turn.
void TWipeWnd::FolderFileTurn(FilesAhead& ahead, FolderTurns& turns, SeenInDrop& seen,
                              FolderLeftovers& left) {
    const FolderTurns::File file = std::move(turns.Coming.front());
    turns.Coming.pop_front();
    const WalkEntry& entry = file.Entry;
    ++m_folder.File;
    FileState expected = entry.State;
    const bool finished =
        ahead.Holds(file.Turn) && FinishAhead(TargetOf(entry), ahead.Take(), seen, expected);
    // A file wiped ahead but changed meanwhile is kept by its turn.
    bool overwritten = finished && !seen.WasKept(entry.Identity);
    if (!finished && !seen.WasKept(entry.Identity)) {
        overwritten = WipeFileIn({entry.DirFd, entry.Name, entry.Identity}, entry.DirIdentity,
                                 entry.Path, expected);
    }
    if (!Aborted() && FolderWalk::StillHolds(entry)) {
        ++(overwritten ? left.NotRemoved : left.Files);
        seen.Kept(entry.Identity);
    }
    // A folder may take minutes: the names its files had are synced away as
    // often as a drop's, not only when the whole folder is done.
    m_unsynced.SyncIfDue(NameSyncDelay);
}

void TWipeWnd::FolderLeft(const std::string& name, const FolderLeftovers& left) {
    const std::string text = FolderLeftText(name, left);
    if (text.empty()) return;
    m_shell.MessageBox(HWindow, text, kAppName, MB_OK | MB_ICONINFORMATION);
}

}  // namespace blanqor
