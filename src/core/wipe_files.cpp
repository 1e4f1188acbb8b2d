// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

#include "core/confirm_dialog.h"
#include "core/display_name.h"
#include "core/files_ahead.h"
#include "core/hand_over.h"
#include "core/resources.h"
#include "core/seen_in_drop.h"
#include "core/storage_caution.h"
#include "core/win_const.h"
#include "core/wipe_passes.h"
#include "core/wipe_wnd.h"
#include "desktop_api/dos_error.h"
#include "desktop_api/drop.h"
#include "os/path.h"

namespace blanqor {
namespace {

constexpr auto kReportInterval = std::chrono::milliseconds(100);
// The clock is read once per this many bytes of a pass, not once a block: a
// read per kilobyte was a sixth of the wipe's own CPU time outside the kernel.
constexpr std::int64_t kReportCheckBytes = std::int64_t{64} << 10;

constexpr int kLineRoom = 36;

// Adds `lines` below the question and the buttons (and below the `top`
// pixels added there before) and across the dialog. Each line is given room
// to wrap once in the dialog's font. Result: the room taken.
int AddBelow(TDialog& dialog, int id, const std::vector<std::string>& lines, int top) {
    if (lines.empty()) return 0;
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    const int height = kLineRoom * static_cast<int>(lines.size());
    dialog.Add(CenteredText({.Id = id,
                             .Text = std::move(text),
                             .X = 12,
                             .Y = top,
                             .W = 0,
                             .H = height,
                             .BelowTemplate = true}));
    return height;
}

AheadTarget TargetOf(const DroppedFile& file) {
    return {{kCurrentDirectory, file.Path, file.File}, file.Directory, file.Path, file.State};
}

}  // namespace

// Once All Files has answered, the files coming up are wiped ahead of their
// turn, FilesInFlight at a time, up to the next folder: the walk of a folder
// at its turn may come upon any of them under another name. Each turn still
// comes in order and finishes its file (or wipes it now, where the file was
// left) before the next.
void TWipeWnd::WipeDrop(HDrop drop) {
    Confirmation = true;
    const unsigned count = DragQueryFileCount(drop);
    SeenInDrop seen(drop);
    {
        FilesAhead ahead(FilesInFlight,
                         [this](const AheadTarget& target) { return WipeAheadOfTurn(target); });
        unsigned next = 0;  // the first file not yet looked at for starting ahead
        for (unsigned index = 0; index < count && Proceed(); ++index) {
            const DroppedFile& file = DragQueryFile(drop, index);
            if (!Confirmation) StartAhead(ahead, drop, seen, index, next);
            const bool started = ahead.Holds(index);
            if (!started && (index < next || !seen.First(file))) continue;
            Wiping = true;
            FileState expected = file.State;
            const bool finished =
                started && FinishAhead(TargetOf(file), ahead.Take(), seen, expected);
            if (!finished && !WipeFolder(file, seen) && !WipeFile(file, expected) &&
                file.Error == 0) {
                seen.Kept(file.File);
            }
            Wiping = false;
            m_unsynced.SyncIfDue(NameSyncDelay);
        }
    }
    m_files.EndErases();
    m_unsynced.SyncAll();
    DragFinish(drop);
}

// Starts the files of `drop` from `index` on that were not looked at yet
// (from `next` on, which moves past them), until FilesInFlight are in
// flight or the next folder, or a file that could not be looked up, comes
// up; a file met before is passed by.
void TWipeWnd::StartAhead(FilesAhead& ahead, HDrop drop, SeenInDrop& seen, unsigned index,
                          unsigned& next) const {
    if (FilesInFlight < 2) return;
    const unsigned count = DragQueryFileCount(drop);
    for (next = std::max(next, index); next < count && ahead.Count() < FilesInFlight; ++next) {
        const DroppedFile& file = DragQueryFile(drop, next);
        if (file.Folder || file.Error != 0) return;
        if (seen.First(file)) ahead.Start(next, TargetOf(file));
    }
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
                          const std::string& path, const FileState& expected) {
    const std::string name = DisplayName(target.Name);
    if (ReplacedSinceHandOver(m_files, target)) {
        Stop(ReplacedText(name));
        return false;
    }
    FileToWipe = std::make_unique<TBufStr2>(m_shell, m_files, target, stOpenWrite, CacheSize, path);
    const std::int64_t fileSize = FileToWipe->GetSize();
    if (FileToWipe->Status != stOk) {
        DisposeAll();
        return false;
    }
    if (ChangedSinceHandOver(m_files, FileToWipe->Handle, expected)) {
        DisposeAll();
        Stop(ChangedSinceDroppedText(name));
        return false;
    }
    // Its passes take a while: the names of the files before it do not
    // wait for them.
    if (fileSize >= kLargeFile) m_unsynced.SyncAll();
    const FileLayout before = LayoutBefore(m_files, FileToWipe->Handle, fileSize);
    if (Confirmation && !Confirm(name, DisplayName(path), ClassifyStorage(FileToWipe->Handle))) {
        DisposeAll();
        return false;
    }
    const int passes = SecureWipe ? 3 : 1;
    bool overwritten = true;
    for (int k = 0; k < passes && !Aborted(); ++k) {
        const bool passDone = OverwritePass(kPatterns[k], {name, fileSize, k + 1, passes});
        overwritten = passDone && overwritten;
    }
    if (!Proceed()) {
        FileToWipe->Discard();
        DisposeAll();
        return false;
    }
    const bool changed = overwritten && ChangedSince(m_files, FileToWipe->Handle, before);
    FileToWipe->Close();
    overwritten = overwritten && FileToWipe->Status == stOk;
    DisposeAll();
    if (!overwritten) {
        NotWiped(name);
    } else if (changed) {
        ChangedByAnother(name);
    } else if (Proceed()) {
        RenameAndErase(target, directory);
    }
    return overwritten && !changed;
}

bool TWipeWnd::Proceed() {
    Hold.Wait();
    return !Aborted();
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
                             .Text = name + " ?",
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

// One pass of `pattern` over the file, ending with the data on the disk.
// Result: whether the file's whole original length was overwritten and synced.
// A failed write is retried at its place for as long as the user says so; a
// failed sync rewrites the whole pass, since the kernel may have dropped the
// data that a second sync would then report as safe.
bool TWipeWnd::OverwritePass(unsigned char pattern, const Pass& pass) {
    TBufStr2& stream = *FileToWipe;
    std::array<unsigned char, kBlock> Buf;
    Buf.fill(pattern);
    stream.Reset();
    stream.Seek(0);
    std::int64_t Pos = 0;
    Report(pass, 0);
    for (;;) {
        while (Pos <= pass.FileSize) {
            if (!Proceed()) return false;
            WriteBlock(stream, Buf, Pos, pass.FileSize);
            if (stream.Status == stOk) {
                Pos += kBlock;
                if (Pos % kReportCheckBytes == 0 &&
                    std::chrono::steady_clock::now() - m_lastReport >= kReportInterval) {
                    Report(pass, Pos);
                }
            } else if (!RetryWrite(Pos)) {
                return GiveUpPass(pass);
            }
        }
        if (!Proceed()) return false;
        stream.Flush();
        if (stream.Status != stOk) {
            if (!RetryWrite(Pos)) return GiveUpPass(pass);
            continue;
        }
        if (!Proceed()) return false;
        stream.Sync();
        if (stream.Status == stOk) break;
        if (!AskContinue()) return false;
        stream.Reset();
        stream.Seek(0);
        Pos = 0;
    }
    Report(pass, PassLength(pass.FileSize));
    return true;
}

// After a failed write: whether the user wants it retried. If so, the stream
// is cleared and `Pos` moved back to the block holding the first byte that
// did not reach the file.
bool TWipeWnd::RetryWrite(std::int64_t& Pos) {
    if (!AskContinue()) return false;
    TBufStr2& stream = *FileToWipe;
    stream.Reset();
    Pos = stream.GetPos() / kBlock * kBlock;
    stream.Seek(Pos);
    return true;
}

// The user gave up a pass after a failed write. Where the failure lay only in
// the growth past the original length (a full disk), the original content
// was overwritten, and counts once it is synced.
bool TWipeWnd::GiveUpPass(const Pass& pass) {
    TBufStr2& stream = *FileToWipe;
    stream.Reset();
    if (stream.GetPos() < pass.FileSize || !Proceed()) return false;
    stream.Sync();
    return stream.Status == stOk;
}

bool TWipeWnd::AskContinue() {
    if (Aborted()) return false;
    return m_shell.MessageBox(HWindow, "Error encountered: continue?", kAppName,
                              MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void TWipeWnd::Report(const Pass& pass, std::int64_t done) {
    m_lastReport = std::chrono::steady_clock::now();
    if (OnProgress)
        OnProgress({pass.Name, pass.Number, pass.Count, done, PassLength(pass.FileSize),
                    m_folder.Name, m_folder.File, m_folder.Files});
}

// The new name carries no directory, so it lands in the current directory;
// where that fails (another filesystem, a name already taken), or would be
// made inside the dropped folder being emptied, the file is erased under
// its own name. Neither failure is told: the content is gone.
// A name that another file took meanwhile is told, since it still shows.
// The directories changed are synced soon after (DirectorySyncs), so that a
// power cut cannot bring a name back. A name that stays is told, the one it
// has now, since the user would otherwise take the file for gone.
void TWipeWnd::RenameAndErase(const FileInDirectory& file, const FileIdentity& directory) {
    static const std::string kDeleted = "DELETED.XXX";
    FileInDirectory current = file;
    const bool renamed = !m_eraseInPlace && m_files.Rename(file, kCurrentDirectory, kDeleted) == 0;
    if (renamed) current = {kCurrentDirectory, kDeleted, file.Identity};
    const int erased = m_files.Erase(current);
    m_unsynced.Changed(file.Directory, directory, renamed);
    const int left = m_files.Check(current);
    if (left == 0) {
        m_shell.MessageBox(HWindow,
                           DisplayName(current.Name) + " was overwritten but could not be removed.",
                           kAppName, MB_OK | MB_ICONINFORMATION);
    } else if (left == ESTALE && erased == ESTALE) {
        m_shell.MessageBox(HWindow, NameTakenText(DisplayName(current.Name)), kAppName,
                           MB_OK | MB_ICONINFORMATION);
    }
}

void TWipeWnd::NotWiped(const std::string& name) {
    Stop(name + " was not wiped.");
}

void TWipeWnd::ChangedByAnother(const std::string& name) {
    Stop(name + " was changed by another program while it was wiped; its old content may survive.");
}

void TWipeWnd::Stop(const std::string& text) {
    m_shell.MessageBeep(MB_ICONHAND);
    m_shell.MessageBox(HWindow, text, kAppName, MB_OK | MB_ICONSTOP);
}

}  // namespace blanqor
