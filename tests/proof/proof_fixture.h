// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "event_line.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace blanqor::test {

// A wipe in a process of its own: the driver, optionally under strace.
struct DriverOptions {
    int Passes = 1;
    unsigned Cache = 4096;
    std::string Dialogs = "Y";   // answers to the dialogs, in turn
    std::string Boxes;           // answers to the Yes/No boxes, in turn
    bool Options = false;        // open the options dialog before the drop
    bool StopAtDialogs = false;  // stop at every dialog until continued (RunPausedAtQuestions)
    bool FreeSpace = false;      // wipe the free space of the one path's filesystem
    int AbortAt = -1;            // abort the free-space wipe at this percent of a pass
    // strace's own arguments (what to trace, inject or stop); empty: no strace.
    std::vector<std::string> Strace;
    std::string Cwd;  // where the driver runs; empty: the test's directory
    std::function<std::string()> BeforeExec;
};

struct DriverRun {
    ChildExit Exit;
    std::vector<std::string> Events;  // the driver's lines without "pid" and "done"
    bool Done = false;                // the driver finished its drop
    std::string Trace;                // strace's log

    // How the driver ended and what it printed, for a failure message.
    std::string Describe() const;
};

// The command line for `paths`: strace and its log first when asked for.
std::vector<std::string> DriverCommand(const DriverOptions& options,
                                       const std::vector<std::string>& paths,
                                       const std::string& traceLog);

// Runs the driver to its end, within `timeout`.
DriverRun RunDriver(const DriverOptions& options, const std::vector<std::string>& paths,
                    milliseconds timeout = milliseconds(60000));

// Collects what the driver printed once it has ended.
DriverRun Finish(ChildProcess& child, const std::string& traceLog, milliseconds timeout);

// The texts of the boxes among `events`, as the driver printed them.
std::vector<std::string> BoxTexts(const std::vector<std::string>& events);
// The question line of the first confirmation dialog, or "(no dialog)".
std::string Question(const std::vector<std::string>& events);

// Why a driver dropped to nobody could not run here; empty when it can.
std::string NobodySkipReason();

// Why strace cannot be used here; empty when it can.
std::string StraceSkipReason();

// A unique path for a log outside the test's directory; removed by RunDriver.
std::string NewLogPath();

// Everything below a directory, by relative path: what each entry is, which
// inode, and its content (the target for a symlink).
struct Entry {
    char Kind = '?';  // f regular, d directory, l symlink, o other
    ino_t Inode = 0;
    std::string Content;
    bool operator==(const Entry&) const = default;
};
void PrintTo(const Entry& entry, std::ostream* os);
using Tree = std::map<std::string, Entry>;
Tree Snapshot(const std::string& root);
// The differences between two trees, one per line, for a failure message.
std::string TreeDifference(const Tree& before, const Tree& after);

ino_t InodeOf(const std::string& path);
// Writes `size` bytes repeating `marker` and syncs them to the disk.
void WriteMarked(const std::string& path, std::size_t size, const std::string& marker);

// How often `marker` occurs in the file at `path` (a raw image), read in
// chunks.
std::size_t CountInImage(const std::string& path, const std::string& marker);

// Whether `bytes` is exactly `size` bytes of `pattern`; otherwise where not.
::testing::AssertionResult IsPattern(const std::string& bytes, std::size_t size, char pattern);

// A test in a fresh directory that is also its current directory.
// The lines of an strace -y log that change something: opens for writing,
// writes other than to anonymous pipes, renames, removals, truncations.
std::string ChangingCalls(const std::string& trace);

class ProofTest : public ::testing::Test {
  protected:
    TempDir dir;
};

}  // namespace blanqor::test
