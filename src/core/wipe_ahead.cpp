// SPDX-License-Identifier: GPL-3.0-or-later
// Files wiped ahead of their turn, once All Files has answered the rest of a
// drop: several small files are in flight at once, so that their syncs wait
// for the disk together instead of one after the other. Only the file's turn
// may show a box or ask, rename or erase, so a file ahead of its turn goes no
// further than its passes: where anything would have to be told it is left,
// and wiped again at its turn as if it were the first time (more overwriting,
// every pass still on the disk before the next).
#include <array>

#include "core/display_name.h"
#include "core/hand_over.h"
#include "core/wipe_passes.h"
#include "core/wipe_wnd.h"
#include "os/path.h"

namespace blanqor {
namespace {

// The stream of a file wiped ahead of its turn: it records its failures
// and tells none of them. Left unclosed, it closes the file with whatever
// was still pending dropped.
class QuietStream : public TBufStream {
  public:
    QuietStream(FileSystem& files, const FileInDirectory& file, std::uint16_t size)
        : TBufStream(files) {
        Init(file, stOpenWrite, size);
    }
};

}  // namespace

// The same steps as the file's turn takes after All Files, through the
// directory held from the same identity check, on a stream that tells
// nothing; the rename is left to the turn.
AheadOutcome TWipeWnd::WipeAheadOfTurn(const AheadTarget& target) {
    AheadOutcome outcome(m_files);
    if (!Proceed()) return outcome;
    if (m_files.OpenDirectory(target.File.Directory, DirectoryOf(target.File.Name),
                              target.Directory, outcome.Directory.Handle) != 0) {
        return outcome;
    }
    QuietStream stream(m_files,
                       {outcome.Directory.Handle, BaseName(target.File.Name), target.File.Identity},
                       CacheSize);
    outcome.Size = stream.GetSize();
    // A large file keeps the disk busy on its own: its turn writes it alone.
    if (stream.Status != stOk || outcome.Size >= kLargeFile) return outcome;
    // A file changed since is told at its turn.
    if (ChangedSinceHandOver(m_files, stream.Handle, target.State)) return outcome;
    const FileLayout before = LayoutBefore(m_files, stream.Handle, outcome.Size);
    outcome.Passes = SecureWipe ? 3 : 1;
    int done = 0;
    while (done < outcome.Passes && QuietPass(stream, kPatterns[done], outcome.Size)) ++done;
    // Where its turn wipes it again, it finds it as the passes left it.
    FileState left;
    if (m_files.State(stream.Handle, left) == 0) outcome.LeftAs = left;
    if (done < outcome.Passes || !Proceed()) return outcome;
    const bool changed = ChangedSince(m_files, stream.Handle, before);
    stream.Close();
    if (stream.Status != stOk) return outcome;
    outcome.Result = changed ? AheadOutcome::End::Changed : AheadOutcome::End::Overwritten;
    return outcome;
}

// The blocks of OverwritePass, without its retries. Result: whether the
// pass is on the disk.
bool TWipeWnd::QuietPass(TBufStream& stream, unsigned char pattern, std::int64_t fileSize) {
    std::array<unsigned char, kBlock> Buf;
    Buf.fill(pattern);
    stream.Seek(0);
    for (std::int64_t Pos = 0; Pos <= fileSize && stream.Status == stOk; Pos += kBlock) {
        if (!Proceed()) return false;
        WriteBlock(stream, Buf, Pos, fileSize);
    }
    if (stream.Status != stOk || !Proceed()) return false;
    stream.Flush();
    if (stream.Status != stOk || !Proceed()) return false;
    stream.Sync();
    return stream.Status == stOk;
}

// At the turn of a file wiped ahead: what is left of it. Result: false where
// it is to be wiped now as if for the first time, then to be found as
// `expected` says (as the passes ahead left it, where they wrote it). A file
// changed meanwhile is kept, as at its turn.
bool TWipeWnd::FinishAhead(const AheadTarget& target, AheadOutcome outcome, SeenInDrop& seen,
                           FileState& expected) {
    if (!Proceed()) return true;
    if (outcome.Result == AheadOutcome::End::Redo) {
        expected = outcome.LeftAs.value_or(expected);
        return false;
    }
    const std::string base = BaseName(target.File.Name);
    const std::string name = DisplayName(base);
    if (outcome.Result == AheadOutcome::End::Changed) {
        seen.Kept(target.File.Identity);
        ChangedByAnother(name);
        return true;
    }
    Report({name, outcome.Size, 1, outcome.Passes}, 0);
    Report({name, outcome.Size, outcome.Passes, outcome.Passes}, PassLength(outcome.Size));
    RenameAndErase({outcome.Directory.Handle, base, target.File.Identity}, target.Directory);
    return true;
}

}  // namespace blanqor
