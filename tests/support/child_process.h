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

// How a child process ended, and what it cost.
struct ChildExit {
    bool TimedOut = false;  // killed after its time ran out
    int Code = -1;          // exit status; -1 when ended by a signal
    int Signal = 0;
    double Seconds = 0;        // wall time from the fork to the end
    long PeakResidentKiB = 0;  // the child's ru_maxrss

    bool Succeeded() const { return !TimedOut && Code == 0; }
    std::string Describe() const;
};

// How a program is started, besides its arguments.
struct ChildSetup {
    std::string Cwd;  // where it runs; empty: the caller's directory
    // Its whole environment, NAME=VALUE each, whose PATH finds the program
    // too; none: the caller's.
    std::optional<std::vector<std::string>> Environment;
    // Its stdout and stderr go to /dev/null, as for a program left to run
    // in the background: output that nobody reads would fill the pipe and
    // stop it.
    bool DiscardOutput = false;
    // Runs in the child after the fork (limits, privileges, where stderr
    // goes); it answers an error text, empty to go on.
    std::function<std::string()> BeforeExec;
};

// A program, or a function, run in a process group of its own with its
// stdout read line by line (stderr stays the caller's) unless its output is
// discarded. Nothing it does may hang the caller: every wait has a deadline,
// after which the whole group is killed. The destructor kills what still
// runs without asking; End asks first.
class ChildProcess {
  public:
    // Starts `argv`, its program looked up in PATH unless it holds a slash,
    // and returns at once.
    explicit ChildProcess(const std::vector<std::string>& argv, const ChildSetup& setup = {});
    // Runs `body` in the forked child; what it answers is the child's output.
    explicit ChildProcess(const std::function<std::string()>& body);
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
    // Asks the group to end with SIGTERM, so that a program that cleans up
    // on its way out (Xvfb removes its lock) can, then waits as Wait does,
    // killing the group once `timeout` has passed.
    ChildExit End(milliseconds timeout);

    // Every line read so far, in order, and every byte.
    std::vector<std::string> Lines;
    std::string Output;

  private:
    using Clock = std::chrono::steady_clock;

    void Start(const std::function<void()>& inChild, bool discardOutput);
    bool ReadMore(Clock::time_point deadline);
    bool Reap(Clock::time_point deadline, int& status, long& peakKiB);
    void Kill();

    Clock::time_point m_started;
    pid_t m_pid = -1;
    int m_pidFd = -1;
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

// The full path of an executable found in PATH or in the system directories
// that a non-login root shell may lack; empty when missing.
std::string FindTool(const std::string& name);

// Runs `body` in a forked child under `uid` (nobody by default; 0 keeps the
// caller's user, for per-process limits) and answers what it returned, so
// that a test means the same for root and for users. Throws
// std::runtime_error when the child could not drop to `uid` or did not end
// well.
std::string RunAsUser(const std::function<std::string()>& body, uid_t uid = 65534);

// Gives `path` to the user that RunAsUser(body, uid) runs `body` as: `uid`
// when the test runs as root; an ordinary user's child stays that user, who
// owns the path already. False when the owner could not be changed.
bool GiveToUser(const std::string& path, uid_t uid = 65534);

}  // namespace blanqor::test
