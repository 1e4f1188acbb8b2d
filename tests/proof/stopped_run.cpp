// SPDX-License-Identifier: GPL-3.0-or-later
#include "stopped_run.h"

#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace blanqor::test {
namespace {

using Clock = std::chrono::steady_clock;

// Must match strace's line exactly: CallBeforeLastStop compares whole lines with it.
const std::string kStopped = "--- stopped by SIGSTOP ---";

std::size_t CountStops(const std::string& log) {
    std::size_t count = 0;
    for (auto at = log.find(kStopped); at != std::string::npos; at = log.find(kStopped, at + 1)) {
        ++count;
    }
    return count;
}

// Still there and not yet a zombie.
bool IsAlive(pid_t pid) {
    // A state of '\0' counts as gone, like the zombie 'Z' and the dead 'X'.
    const char state = ProcessState(pid);
    return state != '\0' && state != 'Z' && state != 'X';
}

// Linux shows 't' for a stop under a tracer and 'T' for a plain one; either counts.
bool IsStopped(pid_t pid) {
    const char state = ProcessState(pid);
    return state == 't' || state == 'T';
}

// The log up to and including its `n`-th stop.
std::string LogUpToStop(const std::string& log, std::size_t n) {
    std::size_t at = 0;
    // Needs at least `n` stops in the log, with `n` from 1. For n = 2 the first search starts at 0
    // and the second one character past the first hit.
    for (std::size_t i = 0; i < n; ++i) at = log.find(kStopped, i == 0 ? 0 : at + 1);
    return log.substr(0, at + kStopped.size());
}

}  // namespace

// Polls strace's log about once a millisecond and calls `onStop` once for each new stop line, in
// order, while the driver stands still; SIGCONT then lets it run on to the next.
DriverRun RunStopped(DriverOptions options, const std::vector<std::string>& paths,
                     const std::function<void(const std::string& log)>& onStop,
                     milliseconds timeout) {
    // Only the stop is wanted in the log, not the driver's other signals.
    options.Strace.insert(options.Strace.begin(), {"-e", "signal=SIGSTOP"});
    const std::string logPath = NewLogPath();
    ChildProcess child(DriverCommand(options, paths, logPath),
                       {.Cwd = options.Cwd, .BeforeExec = options.BeforeExec});
    const auto deadline = Clock::now() + timeout;
    const std::optional<std::string> first = child.ReadLine(timeout);
    pid_t pid = 0;
    // "pid 4711" gives 4711. Without such a line pid stays 0 and the loop is skipped, which
    // matters because kill with pid 0 would signal the test's own process group.
    if (first && first->rfind("pid ", 0) == 0) pid = std::stoi(first->substr(4));
    std::size_t handled = 0;
    // A continue can reach the driver before strace has let it settle in the
    // stop, and is lost; a driver that then stays stopped is continued again.
    // Only then: a continue while a stop is pending would cancel that stop.
    constexpr Clock::time_point kNotStopped = Clock::time_point::max();
    Clock::time_point stoppedSince = kNotStopped;
    while (pid > 0 && IsAlive(pid) && Clock::now() < deadline) {
        const std::string log = ReadFile(logPath);
        // One stop is taken per round: with 3 in the log and 1 handled, this round takes the
        // second and the next round the third.
        if (CountStops(log) > handled) {
            ++handled;
            // If the wait fails, `onStop` is skipped, yet the stop counts as handled and the
            // driver is continued.
            if (WaitUntilStopped(pid, milliseconds(5000))) onStop(LogUpToStop(log, handled));
            ::kill(pid, SIGCONT);
            stoppedSince = kNotStopped;
        } else if (!IsStopped(pid)) {
            stoppedSince = kNotStopped;
        } else if (stoppedSince == kNotStopped) {
            // The 200 ms run from here, which leaves strace time to log a fresh stop; that line is
            // then handled above instead.
            stoppedSince = Clock::now();
        } else if (Clock::now() - stoppedSince > milliseconds(200)) {
            ::kill(pid, SIGCONT);
            stoppedSince = kNotStopped;
        }
        std::this_thread::sleep_for(milliseconds(1));
    }
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    // Past the deadline `left` is zero or negative, so Finish still gets 1 ms.
    return Finish(child, logPath, left.count() > 0 ? left : milliseconds(1));
}

// Works without strace: the driver's own "dialog " lines announce the stops, and questions are
// numbered from 1.
DriverRun RunPausedAtQuestions(DriverOptions options, const std::vector<std::string>& paths,
                               const std::function<void(int question)>& atQuestion,
                               milliseconds timeout) {
    options.StopAtDialogs = true;
    ChildProcess child(DriverCommand(options, paths, {}),
                       {.Cwd = options.Cwd, .BeforeExec = options.BeforeExec});
    const auto deadline = Clock::now() + timeout;
    const std::optional<std::string> first = child.ReadLine(timeout);
    const pid_t pid = first && first->rfind("pid ", 0) == 0 ? std::stoi(first->substr(4)) : 0;
    int questions = 0;
    while (pid > 0 && Clock::now() < deadline) {
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
        const std::optional<std::string> line = child.ReadLine(left);
        if (!line) break;
        if (line->rfind("dialog ", 0) != 0) continue;
        // The number advances only when the stop was confirmed.
        if (WaitUntilStopped(pid, milliseconds(5000))) atQuestion(++questions);
        ::kill(pid, SIGCONT);
    }
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    return Finish(child, {}, left.count() > 0 ? left : milliseconds(1));
}

// Searches backwards from the last stop, skipping signal lines, which also begin with "---". Lines
// after that stop are ignored; a log without a stop gives "".
std::string CallBeforeLastStop(const std::string& log) {
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    bool stopSeen = false;
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        if (*it == kStopped) stopSeen = true;
        if (stopSeen && it->rfind("---", 0) != 0) return *it;
    }
    return {};
}

}  // namespace blanqor::test
