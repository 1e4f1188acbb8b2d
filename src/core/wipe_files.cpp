// SPDX-License-Identifier: GPL-3.0-or-later
#include <array>

#include "core/confirm_dialog.h"
#include "core/display_name.h"
#include "core/storage_caution.h"
#include "core/win_const.h"
#include "core/wipe_wnd.h"
#include "desktop_api/drop.h"
#include "os/path.h"

namespace blanqor {
namespace {

constexpr std::int64_t kBlock = 1024;
constexpr std::array<unsigned char, 3> kPatterns = {0xFF, 0x00, 0xF6};
constexpr auto kReportInterval = std::chrono::milliseconds(100);

// Every pass writes whole blocks while the position is at most the size, so a
// file of n bytes receives n div 1024 + 1 blocks.
std::int64_t PassLength(std::int64_t fileSize) {
    return (fileSize / kBlock + 1) * kBlock;
}

// Adds, below the question and the buttons and across the dialog, why the
// overwrite may not destroy the old content of the file open on `fd`; the
// dialog stays as it was when nothing does. Each line is given room to wrap
// once in the dialog's font.
void AddCaution(TDialog& dialog, int fd) {
    const std::vector<std::string> lines = CautionLines(ClassifyStorage(fd));
    if (lines.empty()) return;
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    TControl caution =
        CenteredText(id_Caution, text, 12, 0, 0, 36 * static_cast<int>(lines.size()));
    caution.BelowTemplate = true;
    dialog.Add(std::move(caution));
}

}  // namespace

void TWipeWnd::WipeFiles(TMessage& message) {
    const HDrop drop = DropFromMessage(message);
    Confirmation = true;
    const unsigned count = DragQueryFileCount(drop);
    for (unsigned index = 0; index < count && !Aborted(); ++index) {
        Wiping = true;
        WipeFile(DragQueryFile(drop, index));
        Wiping = false;
    }
    DragFinish(drop);
}

void TWipeWnd::WipeFile(const std::string& fileName) {
    FileToWipe = std::make_unique<TBufStr2>(m_shell, m_files, fileName, stOpenWrite, CacheSize);
    const std::int64_t fileSize = FileToWipe->GetSize();
    FileIdentity identity;
    if (FileToWipe->Status != stOk || m_files.Identify(FileToWipe->Handle, identity) != 0) {
        DisposeAll();
        return;
    }
    const std::string name = DisplayName(BaseName(fileName));
    if (Confirmation && !Confirm(name)) {
        DisposeAll();
        return;
    }
    const int passes = SecureWipe ? 3 : 1;
    bool overwritten = true;
    for (int k = 0; k < passes && !Aborted(); ++k) {
        const bool passDone = OverwritePass(kPatterns[k], {name, fileSize, k + 1, passes});
        overwritten = passDone && overwritten;
    }
    if (Aborted()) {
        DisposeAll();
        return;
    }
    FileToWipe->Close();
    overwritten = overwritten && FileToWipe->Status == stOk;
    DisposeAll();
    if (overwritten) {
        RenameAndErase(fileName, identity);
    } else {
        NotWiped(name);
    }
}

bool TWipeWnd::Confirm(const std::string& name) {
    if (!Mute) m_shell.MessageBeep(MB_ICONQUESTION);
    TConfirmDialog dialog(m_shell, HWindow, "DIALOG_1");
    dialog.Add(CenteredText(id_Name, name + " ?", 75, 75, 165, 15));
    AddCaution(dialog, FileToWipe->Handle);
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
            if (Aborted()) return false;
            stream.Write(Buf.data(), Buf.size());
            if (stream.Status == stOk) {
                Pos += kBlock;
                if (std::chrono::steady_clock::now() - m_lastReport >= kReportInterval) {
                    Report(pass, Pos);
                }
            } else if (!RetryWrite(Pos)) {
                return GiveUpPass(pass);
            }
        }
        stream.Flush();
        if (stream.Status != stOk) {
            if (!RetryWrite(Pos)) return GiveUpPass(pass);
            continue;
        }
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
    if (stream.GetPos() < pass.FileSize) return false;
    stream.Sync();
    return stream.Status == stOk;
}

bool TWipeWnd::AskContinue() {
    if (Aborted()) return false;
    return m_shell.MessageBox(HWindow, "Error encountered: continue?", AppName,
                              MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void TWipeWnd::Report(const Pass& pass, std::int64_t done) {
    m_lastReport = std::chrono::steady_clock::now();
    if (OnProgress)
        OnProgress({pass.Name, pass.Number, pass.Count, done, PassLength(pass.FileSize)});
}

// The new name carries no directory, so it lands in the current directory;
// where that fails (another filesystem, a name already taken) the file is
// erased under its own name. Neither failure is told: the content is gone.
void TWipeWnd::RenameAndErase(const std::string& fileName, const FileIdentity& identity) {
    static const std::string kDeleted = "DELETED.XXX";
    const bool renamed = m_files.Rename(fileName, kDeleted, identity) == 0;
    m_files.Erase(renamed ? kDeleted : fileName, identity);
}

void TWipeWnd::NotWiped(const std::string& name) {
    m_shell.MessageBeep(MB_ICONHAND);
    m_shell.MessageBox(HWindow, name + " was not wiped.", AppName, MB_OK | MB_ICONSTOP);
}

}  // namespace blanqor
