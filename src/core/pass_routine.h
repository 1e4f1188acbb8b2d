// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "core/progress_report.h"
#include "core/wipe_gate.h"
#include "desktop_api/buf_stream.h"
#include "desktop_api/shell.h"
#include "os/file_system.h"

namespace blanqor {

// How the passes over one file ended.
enum class PassesEnd {
    Overwritten,     // every pass on the disk and the file closed
    Changed,         // overwritten, but another program changed it meanwhile
    NotOverwritten,  // a pass failed, or the close
    Stopped,         // the wipe was aborted: the file closed, the pending data dropped
};

// The passes over a file open on a stream, each ending with its data on the
// disk, the check that no other program changed the file meanwhile, and the
// close. Where a failure is told makes the two ways it is used:
// - at the file's turn (a Shell given) the stream's boxes are shown, a
//   failed write is retried at its place for as long as the user says so,
//   a failed sync rewrites the whole pass (the kernel may have dropped the
//   data that a second sync would then report as safe), and progress is
//   shown;
// - ahead of the file's turn nothing is told or asked: the first failure
//   ends the passes, and the file is left for its turn.
class PassRoutine {
  public:
    // Ahead of the file's turn.
    PassRoutine(FileSystem& files, WipeGate& gate) : m_files(files), m_gate(gate) {}
    // At the file's turn: asks in boxes owned by `owner`, shows progress on
    // `progress`.
    PassRoutine(FileSystem& files, WipeGate& gate, Shell& shell, HWnd owner,
                ProgressReport& progress)
        : m_files(files), m_gate(gate), m_shell(&shell), m_owner(owner), m_progress(&progress) {}

    // `passes` passes of the patterns in order over `stream`, open on the
    // file `name` (as shown) of `fileSize` bytes. Result: whether every pass
    // reached the disk. At the turn a failed pass is followed by the next
    // all the same; ahead of it the first failure ends the passes.
    bool Run(TBufStream& stream, const std::string& name, std::int64_t fileSize, int passes);
    // After Run (`overwritten` its result): the check against the layout
    // `before` the passes, then the close. Stopped leaves the stream
    // unclosed for its owner to drop, what was pending dropped.
    PassesEnd Close(TBufStream& stream, const FileLayout& before, bool overwritten);

  private:
    bool Tells() const { return m_shell != nullptr; }
    bool Pass(TBufStream& stream, unsigned char pattern, const PassPlace& pass);
    bool RetryWrite(TBufStream& stream, std::int64_t& pos);
    bool GiveUpPass(TBufStream& stream, const PassPlace& pass);
    bool AskContinue();
    void Report(const PassPlace& pass, std::int64_t done);

    FileSystem& m_files;
    WipeGate& m_gate;
    Shell* m_shell = nullptr;
    HWnd m_owner = kNoWindow;
    ProgressReport* m_progress = nullptr;
};

}  // namespace blanqor
