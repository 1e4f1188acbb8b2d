// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace blanqor::bench {

// The child side of the real program's rows, as a user runs it:
//
//   blanqor_bench --real PASSES PROGRAM FILE...
//
// on the X display of DISPLAY: writes BLANQOR.OPT for PASSES (1 or 3, No
// Beep on) in the current directory, starts PROGRAM with the files on its
// command line, answers its first question with Alt+A (All Files) through
// xdotool as a person at the keyboard would, waits until every file is
// gone and ends the program. 0 when all went so; anything else is told on
// stderr and fails the run.
//
//   blanqor_bench --real-hand-over PASSES PROGRAM FILE...
//
// does the same with the files handed over: PROGRAM started first without
// files, then, once its tile shows, a second start with the files on its
// command line, which hands them to the first; the first asks. The time
// from the second start to the end of the running program is left in
// kOwnSecondsFile, since the first start is none of it.
int RealProgramMain(int argc, char** argv);

// Where a contender that times itself leaves its seconds, in its directory.
inline constexpr const char* kOwnSecondsFile = "own-seconds";

}  // namespace blanqor::bench
