// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ahead_of_turn.h"

#include <algorithm>

#include "core/display_name.h"
#include "core/hand_over.h"
#include "core/pass_routine.h"
#include "core/wipe_passes.h"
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

AheadTarget TargetOf(const DroppedFile& file) {
    return {{kCurrentDirectory, file.Path, file.File}, file.Directory, file.Path, file.State};
}

AheadOfTurn::AheadOfTurn(const AheadParts& parts)
    : m_parts(parts),
      m_inFlight(parts.InFlight > 1 && parts.SecureWipe ? 2 * parts.InFlight : parts.InFlight),
      m_threads(m_inFlight, [this](const AheadTarget& target) { return Wipe(target); }) {}

void AheadOfTurn::StartDropped(HDrop drop, SeenInDrop& seen, unsigned index, unsigned& next) {
    if (m_inFlight < 2) return;
    const unsigned count = DragQueryFileCount(drop);
    for (next = std::max(next, index); next < count && Count() < Depth(); ++next) {
        const DroppedFile& file = DragQueryFile(drop, next);
        if (file.Folder || file.Error != 0) return;
        if (seen.First(file)) Start(next, TargetOf(file));
    }
}

// The same steps as the file's turn takes after All Files, through the
// directory held from the same identity check, on a stream that tells
// nothing; the rename is left to the turn.
AheadOutcome AheadOfTurn::Wipe(const AheadTarget& target) {
    AheadOutcome outcome(m_parts.Files);
    if (!m_parts.Gate.Proceed()) return outcome;
    if (m_parts.Files.OpenDirectory(target.File.Directory, DirectoryOf(target.File.Name),
                                    target.Directory, outcome.Directory.Handle) != 0) {
        return outcome;
    }
    const std::string base = BaseName(target.File.Name);
    QuietStream stream(m_parts.Files, {outcome.Directory.Handle, base, target.File.Identity},
                       m_parts.CacheSize);
    outcome.Size = stream.GetSize();
    // A large file keeps the disk busy on its own: its turn writes it alone.
    if (stream.Status != stOk || outcome.Size >= kLargeFile) return outcome;
    // A file changed since is told at its turn.
    if (ChangedSinceHandOver(m_parts.Files, stream.Handle, target.State)) return outcome;
    const FileLayout before = LayoutBefore(m_parts.Files, stream.Handle, outcome.Size);
    outcome.Passes = m_parts.SecureWipe ? 3 : 1;
    PassRoutine passes(m_parts.Files, m_parts.Gate);
    const bool overwritten = passes.Run(stream, DisplayName(base), outcome.Size, outcome.Passes);
    // Where its turn wipes it again, it finds it as the passes left it.
    FileState left;
    if (m_parts.Files.State(stream.Handle, left) == 0) outcome.LeftAs = left;
    if (!overwritten) return outcome;
    switch (passes.Close(stream, before, overwritten)) {
        case PassesEnd::Overwritten:
            outcome.Result = AheadOutcome::End::Overwritten;
            break;
        case PassesEnd::Changed:
            outcome.Result = AheadOutcome::End::Changed;
            break;
        case PassesEnd::NotOverwritten:
        case PassesEnd::Stopped:
            break;
    }
    return outcome;
}

bool AheadOfTurn::Finish(const AheadTarget& target, SeenInDrop& seen, FileState& expected) {
    AheadOutcome outcome = m_threads.Take();
    if (!m_parts.Gate.Proceed()) return true;
    if (outcome.Result == AheadOutcome::End::Redo) {
        expected = outcome.LeftAs.value_or(expected);
        return false;
    }
    const std::string base = BaseName(target.File.Name);
    const std::string name = DisplayName(base);
    if (outcome.Result == AheadOutcome::End::Changed) {
        seen.Kept(target.File.Identity);
        m_parts.End.ChangedByAnother(name, DisplayName(target.Path));
        return true;
    }
    m_parts.Progress.Tell({name, outcome.Size, 1, outcome.Passes}, 0);
    m_parts.Progress.Tell({name, outcome.Size, outcome.Passes, outcome.Passes},
                          PassLength(outcome.Size));
    m_parts.End.RenameAndErase({outcome.Directory.Handle, base, target.File.Identity},
                               target.Directory, target.Path);
    return true;
}

}  // namespace blanqor
