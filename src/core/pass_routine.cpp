// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/pass_routine.h"

#include <array>

#include "core/win_const.h"
#include "core/wipe_passes.h"
#include "desktop_api/translation.h"

namespace blanqor {
namespace {

// The clock is read once per this many bytes of a pass, not once a block: a
// read per kilobyte was a sixth of the wipe's own CPU time outside the kernel.
constexpr std::int64_t kReportCheckBytes = std::int64_t{64} << 10;

}  // namespace

bool PassRoutine::Run(TBufStream& stream, const std::string& name, std::int64_t fileSize,
                      int passes) {
    bool overwritten = true;
    for (int k = 0; k < passes && !m_gate.Aborted(); ++k) {
        const bool passDone = Pass(stream, kPatterns[k], {name, fileSize, k + 1, passes});
        if (!passDone && !Tells()) return false;
        overwritten = passDone && overwritten;
    }
    return overwritten;
}

PassesEnd PassRoutine::Close(TBufStream& stream, const FileLayout& before, bool overwritten) {
    if (!m_gate.Proceed()) {
        stream.Discard();
        return PassesEnd::Stopped;
    }
    const bool changed = overwritten && ChangedSince(m_files, stream.Handle, before);
    stream.Close();
    if (!overwritten || stream.Status != stOk) return PassesEnd::NotOverwritten;
    return changed ? PassesEnd::Changed : PassesEnd::Overwritten;
}

// One pass of `pattern` over the file, ending with the data on the disk.
// Result: whether the file's whole original length was overwritten and synced.
bool PassRoutine::Pass(TBufStream& stream, unsigned char pattern, const PassPlace& pass) {
    std::array<unsigned char, kBlock> Buf;
    Buf.fill(pattern);
    stream.Reset();
    stream.Seek(0);
    std::int64_t Pos = 0;
    Report(pass, 0);
    for (;;) {
        while (Pos <= pass.FileSize) {
            if (!m_gate.Proceed()) return false;
            WriteBlock(stream, Buf, Pos, pass.FileSize);
            if (stream.Status == stOk) {
                Pos += kBlock;
                if (m_progress && Pos % kReportCheckBytes == 0 && m_progress->Due()) {
                    Report(pass, Pos);
                }
            } else if (!RetryWrite(stream, Pos)) {
                return GiveUpPass(stream, pass);
            }
        }
        if (!m_gate.Proceed()) return false;
        stream.Flush();
        if (stream.Status != stOk) {
            if (!RetryWrite(stream, Pos)) return GiveUpPass(stream, pass);
            continue;
        }
        if (!m_gate.Proceed()) return false;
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
bool PassRoutine::RetryWrite(TBufStream& stream, std::int64_t& Pos) {
    if (!AskContinue()) return false;
    stream.Reset();
    Pos = stream.GetPos() / kBlock * kBlock;
    stream.Seek(Pos);
    return true;
}

// The user gave up a pass after a failed write. Where the failure lay only in
// the growth past the original length (a full disk), the original content
// was overwritten, and counts once it is synced. Ahead of the turn, the turn
// decides.
bool PassRoutine::GiveUpPass(TBufStream& stream, const PassPlace& pass) {
    if (!Tells()) return false;
    stream.Reset();
    if (stream.GetPos() < pass.FileSize || !m_gate.Proceed()) return false;
    stream.Sync();
    return stream.Status == stOk;
}

bool PassRoutine::AskContinue() {
    if (!Tells() || m_gate.Aborted()) return false;
    return m_shell->MessageBox(m_owner, Tr("Error encountered: continue?"), kAppName,
                               MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void PassRoutine::Report(const PassPlace& pass, std::int64_t done) {
    if (m_progress) m_progress->Tell(pass, done);
}

}  // namespace blanqor
