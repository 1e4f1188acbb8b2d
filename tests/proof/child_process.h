// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace blanqor::test {

using std::chrono::milliseconds;

// How a child process ended.
struct ChildExit {
    bool TimedOut = false;  // killed after its time ran out
    int Code = -1;          // exit status; -1 when ended by a signal
    int Signal = 0;

    std::string Describe() const;
};

// A program run in a process group of its own with its stdout read line by
// line. Nothing it does may hang the test: every wait has a deadline, after
// which the whole group is killed. The destructor kills what still runs.
class ChildProcess {
  public:
    // `beforeExec` runs in the child after the fork (limits, privileges);
    // it answers an error text, empty to go on.
    ChildProcess(const std::vector<std::string>& argv, const std::string& cwd,
                 const std::function<std::string()>& beforeExec = {});
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    pid_t Pid() const { return m_pid; }
    // The next line of output, or nothing when the output ended or `timeout`
    // passed.
    std::optional<std::string> ReadLine(milliseconds timeout);
    // Reads the rest of the output and waits for the end, killing the group
    // once `timeout` has passed.
    ChildExit Wait(milliseconds timeout);

    // Every line read so far, in order.
    std::vector<std::string> Lines;

  private:
    bool ReadMore(std::chrono::steady_clock::time_point deadline);
    void Kill();

    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_pending;
    std::optional<ChildExit> m_exit;
};

// The state letter of process `pid` as /proc shows it (R, S, T, t, Z …);
// '\0' when it is gone.
char ProcessState(pid_t pid);

// Waits until process `pid` is stopped (by a signal or at a trace stop):
// false when it ended or `timeout` passed first.
bool WaitUntilStopped(pid_t pid, milliseconds timeout);

// The full path of an executable found in PATH or the system directories;
// empty when missing.
std::string FindTool(const std::string& name);

}  // namespace blanqor::test
