// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/folder_wipe.h"

#include <algorithm>
#include <cerrno>

#include "core/display_name.h"
#include "core/win_const.h"
#include "core/wstreams.h"
#include "desktop_api/dos_error.h"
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
// at a time by the walk. Nothing is collected first, so that a large folder
// is asked about at once and costs no more memory than a small one.
bool FolderWipe::Wipe(const DroppedFile& file, SeenInDrop& seen) {
    FolderWalk walk;
    int err = walk.Open(file.Path, &file.File, &file.Directory);
    // What is no longer a folder, or not the one handed over, is the file
    // code's to refuse.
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
    if (m_turns.Asking() &&
        !m_turns.Confirm(name, DisplayName(file.Path), storage, FolderQuestionLines(count))) {
        return true;
    }
    m_ahead.Progress.EnterFolder(name, count.Files);
    // DELETED.XXX would be made in the folder being emptied.
    m_ahead.End.EraseInPlace(walk.HoldsCurrentDirectory());
    Walked walked{seen, {}, {}};
    Walk(walk, walked);
    m_ahead.End.EraseInPlace(false);
    m_ahead.Progress.LeaveFolder();
    if (!m_ahead.Gate.Aborted()) Left(name, DisplayName(file.Path), walked.Left);
    return true;
}

// Once All Files has answered, the files coming up are wiped ahead of their
// turn as a drop's are, but never past the walk's leaving a folder: the walk
// removes a folder as it leaves it, so every file in it has had its turn by
// then, and the folder the walk holds for them stays open until then.
void FolderWipe::Walk(FolderWalk& walk, Walked& walked) {
    // Ends before the walk: the files in flight are done with its folders.
    AheadOfTurn ahead(m_ahead);
    WalkEntry entry;
    while (m_ahead.Gate.Proceed()) {
        if (!m_turns.Asking()) TakeAhead(walk, ahead, walked);
        if (walked.Turns.Files.empty()) {
            // A folder left is removed: it must not hold the erases' private
            // directory by then.
            if (!walk.NextWithoutLeaving(entry)) {
                m_ahead.Files.LeaveEraseRoom();
                if (!walk.Next(entry)) break;
            }
            TakeStep(entry, nullptr, walked);
            if (walked.Turns.Files.empty()) continue;
        }
        FileTurn(ahead, walked);
    }
}

// Takes the walk's steps that stay in the folders it is in, until Depth
// files are started or coming, starting each file not met before in this
// walk's coming files nor kept.
void FolderWipe::TakeAhead(FolderWalk& walk, AheadOfTurn& ahead, Walked& walked) {
    if (ahead.InFlight() < 2) return;
    WalkEntry entry;
    while (walked.Turns.Files.size() < ahead.Depth() && walk.NextWithoutLeaving(entry)) {
        TakeStep(entry, &ahead, walked);
    }
}

// One step of the walk: a file joins those coming, started ahead of its turn
// where `ahead` is given and it may be; what the walk leaves or removes is
// counted, and a folder removed takes the desktop's traces of it along.
void FolderWipe::TakeStep(const WalkEntry& entry, AheadOfTurn* ahead, Walked& walked) {
    FolderLeftovers& left = walked.Left;
    switch (entry.Step) {
        case WalkEntry::Type::File: {
            walked.Seen.Met(entry.Identity);
            const std::uint64_t turn = walked.Turns.Taken++;
            // Another name of a file already coming waits for that one's turn.
            const bool again = std::any_of(walked.Turns.Files.begin(), walked.Turns.Files.end(),
                                           [&](const Coming::File& coming) {
                                               return coming.Entry.Identity == entry.Identity;
                                           });
            if (ahead != nullptr && !again && !walked.Seen.WasKept(entry.Identity)) {
                ahead->Start(turn, TargetOf(entry));
            }
            walked.Turns.Files.push_back({turn, entry, again});
            break;
        }
        case WalkEntry::Type::Left:
            ++left.Left[entry.Kind];
            break;
        case WalkEntry::Type::FolderDone:
            walked.Seen.Met(entry.Identity);
            if (entry.RemoveError == ENOTEMPTY) {
                ++left.FoldersHolding;
            } else if (entry.RemoveError != 0) {
                ++left.FoldersNotRemoved;
            } else {
                m_ahead.End.FolderRemoved(entry.DirFd, entry.Name, entry.Path);
            }
            break;
    }
}

// The turn of the first file coming: finished where it was wiped ahead,
// wiped now where it was not or was left for its turn.
void FolderWipe::FileTurn(AheadOfTurn& ahead, Walked& walked) {
    const Coming::File file = std::move(walked.Turns.Files.front());
    walked.Turns.Files.pop_front();
    const WalkEntry& entry = file.Entry;
    m_ahead.Progress.NextFolderFile();
    FileState expected = entry.State;
    const bool finished =
        ahead.Holds(file.Turn) && ahead.Finish(TargetOf(entry), walked.Seen, expected);
    // A file wiped ahead but changed meanwhile is kept by its turn.
    bool overwritten = finished && !walked.Seen.WasKept(entry.Identity);
    if (!finished && !walked.Seen.WasKept(entry.Identity)) {
        overwritten =
            m_turns.Wipe({entry.DirFd, entry.Name, entry.Identity}, entry.DirIdentity, entry.Path,
                         file.Again ? std::nullopt : std::optional<FileState>(expected));
    }
    if (!m_ahead.Gate.Aborted() && FolderWalk::StillHolds(entry)) {
        ++(overwritten ? walked.Left.NotRemoved : walked.Left.Files);
        walked.Seen.Kept(entry.Identity);
    }
    // A folder may take minutes: the names its files had are synced away as
    // often as a drop's, not only when the whole folder is done.
    m_ahead.End.SyncIfDue();
}

void FolderWipe::Left(const std::string& name, const std::string& path,
                      const FolderLeftovers& left) {
    const std::string text = FolderLeftText(name, left);
    if (text.empty()) return;
    m_shell.FileMessageBox(m_owner, text, kAppName, MB_OK | MB_ICONINFORMATION,
                           {.Path = path, .Named = name});
}

}  // namespace blanqor
