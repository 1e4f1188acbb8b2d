// SPDX-License-Identifier: GPL-3.0-or-later
#include <span>
#include <utility>

#include "core/confirm_dialog.h"
#include "core/display_name.h"
#include "core/hand_over.h"
#include "core/pass_routine.h"
#include "core/resources.h"
#include "core/seen_in_drop.h"
#include "core/storage_caution.h"
#include "core/win_const.h"
#include "core/wipe_passes.h"
#include "core/wipe_wnd.h"
#include "desktop_api/dos_error.h"
#include "desktop_api/drop.h"
#include "desktop_api/translation.h"
#include "os/path.h"

namespace blanqor {

// Once All Files has answered, the files coming up are wiped ahead of their
// turn, FilesInFlight at a time, up to the next folder: the walk of a folder
// at its turn may come upon any of them under another name. Each turn still
// comes in order and finishes its file (or wipes it now, where the file was
// left) before the next. A folder that is no longer one at its turn is
// refused as a file.
void TWipeWnd::WipeDrop(HDrop drop) {
    Confirmation = true;
    m_end.StartDrop(std::span(kPatterns).first(SecureWipe ? kPatterns.size() : 1));
    const unsigned count = DragQueryFileCount(drop);
    SeenInDrop seen(drop);
    {
        AheadOfTurn ahead(m_ahead);
        unsigned next = 0;  // the first file not yet looked at for starting ahead
        for (unsigned index = 0; index < count && m_gate.Proceed(); ++index) {
            const DroppedFile& file = DragQueryFile(drop, index);
            if (!Confirmation) ahead.StartDropped(drop, seen, index, next);
            const bool started = ahead.Holds(index);
            if (!started && (index < next || !seen.First(file))) continue;
            Wiping = true;
            FileState expected = file.State;
            const bool finished = started && ahead.Finish(TargetOf(file), seen, expected);
            const bool walked = !finished && file.Folder && m_folders.Wipe(file, seen);
            if (!finished && !walked && !WipeFile(file, expected) && file.Error == 0) {
                seen.Kept(file.File);
            }
            Wiping = false;
            m_end.SyncIfDue();
        }
    }
    m_end.ErasesEnded(m_files.EndErases());
    m_end.SyncAll();
    m_end.EndDrop();
    DragFinish(drop);
}

// The file is reached through its directory as it was when the file was
// handed over: the path must still lead to that directory, and the name in
// it to that file, or the file is refused like one that cannot be opened.
// Everything after works in the directory held from that check, so that a
// swap of the directory or of one above it after the check changes nothing.
bool TWipeWnd::WipeFile(const DroppedFile& file, const FileState& expected) {
    HeldDirectory directory(m_files);
    int err = file.Error;
    if (err == 0) {
        err = m_files.OpenDirectory(kCurrentDirectory, DirectoryOf(file.Path), file.Directory,
                                    directory.Handle);
    }
    if (err != 0) {
        ShowStreamError(m_shell, stInitError, DosErrorCode(err, IoDirection::Write),
                        {DisplayName(file.Path), err});
        return false;
    }
    return WipeFileIn({directory.Handle, BaseName(file.Path), file.File}, file.Directory, file.Path,
                      expected);
}

// Everything from the open on works in `target.Directory` and only on the
// file `target.Identity`, in the directory `directory`; `path` is the whole
// path the user knows it by.
bool TWipeWnd::WipeFileIn(const FileInDirectory& target, const FileIdentity& directory,
                          const std::string& path, const std::optional<FileState>& expected) {
    const std::string name = DisplayName(target.Name);
    const std::string shown = DisplayName(path);
    if (ReplacedSinceHandOver(m_files, target)) {
        m_end.Replaced(name, shown);
        return false;
    }
    FileToWipe = std::make_unique<TBufStr2>(m_shell, m_files, target, stOpenWrite, CacheSize, path);
    const std::int64_t fileSize = FileToWipe->GetSize();
    if (FileToWipe->Status != stOk) {
        DisposeAll();
        return false;
    }
    if (expected && ChangedSinceHandOver(m_files, FileToWipe->Handle, *expected)) {
        DisposeAll();
        m_end.ChangedSinceDropped(name, shown);
        return false;
    }
    // Its passes take a while: the names of the files before it do not
    // wait for them.
    if (fileSize >= kLargeFile) m_end.SyncAll();
    const FileLayout before = LayoutBefore(m_files, FileToWipe->Handle, fileSize);
    if (Confirmation && !Confirm(name, shown, ClassifyStorage(FileToWipe->Handle))) {
        DisposeAll();
        return false;
    }
    PassRoutine passes(m_files, m_gate, m_shell, HWindow, m_progress);
    const bool overwritten = passes.Run(*FileToWipe, name, fileSize, SecureWipe ? 3 : 1);
    const PassesEnd end = passes.Close(*FileToWipe, before, overwritten);
    DisposeAll();
    switch (end) {
        case PassesEnd::Overwritten:
            if (m_gate.Proceed()) m_end.RenameAndErase(target, directory, path);
            return true;
        case PassesEnd::Changed:
            m_end.ChangedByAnother(name, shown);
            return false;
        case PassesEnd::NotOverwritten:
            m_end.NotWiped(name, shown);
            return false;
        case PassesEnd::Stopped:
            return false;
    }
    return false;
}

// The question for a file or folder whose storage is `storage`, with
// `contents` (what a folder holds) and then why the overwrite may not destroy
// the old content there, both under the question; the dialog stays as it was
// when neither has anything to say. `path` is the whole path shown with the
// question.
bool TWipeWnd::Confirm(const std::string& name, const std::string& path,
                       const StorageFindings& storage, const std::vector<std::string>& contents) {
    if (!Mute) m_shell.MessageBeep(MB_ICONQUESTION);
    TConfirmDialog dialog(m_shell, HWindow, kQuestionTemplate);
    dialog.Add(CenteredText({.Id = id_Name,
                             .Text = Formatted(Tr("%s ?"), {name}),
                             .X = 75,
                             .Y = 75,
                             .W = 165,
                             .H = 15,
                             .Description = path}));
    const int top = AddBelow(dialog, id_Contents, contents, 0);
    AddBelow(dialog, id_Caution, CautionLines(storage), top);
    switch (m_shell.ExecDialog(dialog)) {
        case id_YesAll:
            Confirmation = false;
            return true;
        case IDYES:
            return true;
        default:
            return false;
    }
}

}  // namespace blanqor
