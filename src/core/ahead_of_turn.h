// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/file_end.h"
#include "core/files_ahead.h"
#include "core/progress_report.h"
#include "core/seen_in_drop.h"
#include "core/wipe_gate.h"
#include "desktop_api/drop.h"
#include "os/file_system.h"

namespace blanqor {

// What the files wiped ahead of their turn are wiped and finished with.
struct AheadParts {
    FileSystem& Files;
    WipeGate& Gate;
    ProgressReport& Progress;
    FileEnd& End;
    // Read as each file begins: the options may change them between two.
    const std::atomic<bool>& SecureWipe;
    const std::atomic<std::uint16_t>& CacheSize;
    // How many small files are wiped at once once All Files has answered,
    // at one pass: their syncs then wait for the disk together. Three
    // passes keep twice as many in flight, since each file holds its thread
    // three times as long and the disk gains from more syncs waiting
    // together. 1: one after the other.
    std::size_t InFlight = 1;
};

// The dropped file as a file to wipe ahead of its turn.
AheadTarget TargetOf(const DroppedFile& file);

// The files of one drop or one dropped folder wiped ahead of their turn,
// once All Files has answered, InFlight() at a time on threads of their own.
// Only the file's turn may show a box or ask, rename or erase, so a file
// ahead of its turn goes no further than its passes: where anything would
// have to be told it is left, and wiped again at its turn as if it were the
// first time (more overwriting, every pass still on the disk before the
// next).
class AheadOfTurn {
  public:
    explicit AheadOfTurn(const AheadParts& parts);

    // As many as the passes of the wipe as it begins want.
    std::size_t InFlight() const { return m_inFlight; }
    // How many files may be started and not yet finished: several for each
    // thread at one pass, so that a file slow to reach the disk, whose turn
    // the others wait for, leaves no thread idle meanwhile. Three passes,
    // with twice the threads, start no more: each file started holds a
    // descriptor until its turn.
    std::size_t Depth() const { return m_parts.InFlight * kStartedPerThread; }
    // Starts `target`, whose turn (a number that grows from one start to the
    // next) is `turn`.
    void Start(std::uint64_t turn, AheadTarget target) { m_threads.Start(turn, std::move(target)); }
    // How many files were started and not yet finished.
    std::size_t Count() const { return m_threads.Count(); }
    // Whether the oldest file started and not yet finished is that of `turn`.
    bool Holds(std::uint64_t turn) const { return m_threads.Holds(turn); }

    // Starts the files of `drop` from `index` on that were not looked at yet
    // (from `next` on, which moves past them), until Depth are started
    // or the next folder, or a file that could not be looked up, comes up; a
    // file met before is passed by.
    void StartDropped(HDrop drop, SeenInDrop& seen, unsigned index, unsigned& next);
    // At the turn of `target`, the oldest file started: what is left of it,
    // its rename and erase. Result: false where it is to be wiped now as if
    // for the first time, then to be found as `expected` says (as the passes
    // ahead left it, where they wrote it). A file changed meanwhile is kept,
    // as at its turn.
    bool Finish(const AheadTarget& target, SeenInDrop& seen, FileState& expected);

  private:
    static constexpr std::size_t kStartedPerThread = 4;

    AheadOutcome Wipe(const AheadTarget& target);

    AheadParts m_parts;
    std::size_t m_inFlight;
    FilesAhead m_threads;
};

}  // namespace blanqor
