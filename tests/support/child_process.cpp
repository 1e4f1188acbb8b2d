// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

namespace blanqor::test {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::hours;

// A deadline already passed gives 0, so poll() only looks and returns; a negative count would make
// it wait forever. The upper clamp keeps a far deadline from overflowing the int poll() takes.
int RemainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<decltype(left)>(left, 0, INT_MAX));
}

// Runs in the forked child once stdout is the pipe, so the message reaches the parent as Output;
// with discarded output only status 127 is left. _exit skips the exit handlers and stdio buffers
// copied from the parent.
[[noreturn]] void FailInChild(const std::string& what) {
    const std::string line = "child: " + what + "\n";
    (void)!::write(STDOUT_FILENO, line.data(), line.size());
    ::_exit(127);
}

}  // namespace

std::string ChildExit::Describe() const {
    // Tested first because a child killed at its deadline normally has Signal set to SIGKILL as
    // well.
    if (TimedOut) return "was killed after its time ran out (a hang)";
    if (Signal != 0) return std::string("ended by signal ") + ::strsignal(Signal);
    return "exited with " + std::to_string(Code);
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const ChildSetup& setup) {
    // Built before the fork: the child only points at them.
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<char*> variables;
    if (setup.Environment) {
        for (const std::string& variable : *setup.Environment) {
            variables.push_back(const_cast<char*>(variable.c_str()));
        }
    }
    variables.push_back(nullptr);
    Start(
        [&] {
            if (!setup.Cwd.empty() && ::chdir(setup.Cwd.c_str()) != 0) {
                FailInChild("chdir " + setup.Cwd);
            }
            // After chdir, so relative paths in the hook start from Cwd, and before the
            // environment is replaced, so the hook still sees the caller's.
            if (setup.BeforeExec) {
                if (const std::string err = setup.BeforeExec(); !err.empty()) FailInChild(err);
            }
            // Must precede execvp, which looks the program up in the PATH of `environ`.
            if (setup.Environment) environ = variables.data();
            ::execvp(args[0], args.data());
            FailInChild("exec " + argv[0] + ": " + std::strerror(errno));
        },
        setup.DiscardOutput);
}

ChildProcess::ChildProcess(const std::function<std::string()>& body) {
    Start(
        [&] {
            const std::string result = body();
            // A short or failed write exits with 3, so that cut-off output does not pass for
            // success.
            const bool whole = ::write(STDOUT_FILENO, result.data(), result.size()) ==
                               static_cast<ssize_t>(result.size());
            ::_exit(whole ? 0 : 3);
        },
        false);
}

// `inChild` runs in the child with stdin on /dev/null and stdout on the
// pipe, or stdout and stderr on /dev/null when `discardOutput`; it must not
// return.
void ChildProcess::Start(const std::function<void()>& inChild, bool discardOutput) {
    // Both stay -1 when output is discarded, and so does m_out, which ReadMore takes as ended
    // output. O_CLOEXEC keeps the pipe's own descriptors out of executed programs; the dup2 copy
    // on stdout does not inherit the flag.
    int fds[2] = {-1, -1};
    if (!discardOutput && ::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    m_started = Clock::now();
    m_pid = ::fork();
    if (m_pid < 0) throw std::runtime_error("fork failed");
    // Child and parent both call setpgid, since either may run first: the group has to exist
    // before the program starts and before the parent signals -m_pid.
    if (m_pid == 0) {
        ::setpgid(0, 0);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDIN_FILENO);
        if (discardOutput) {
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
        } else {
            ::dup2(fds[1], STDOUT_FILENO);
        }
        inChild();
        ::_exit(127);
    }
    ::setpgid(m_pid, m_pid);
    // The parent must drop its write end, or reading would never reach end of file after the child
    // is gone.
    if (!discardOutput) {
        ::close(fds[1]);
        m_out = fds[0];
    }
    // Where the kernel cannot hand out a pidfd, the end is polled for. (The
    // call is made directly: glibc 2.36 declares pidfd_open for C only.)
    m_pidFd = static_cast<int>(::syscall(SYS_pidfd_open, m_pid, 0));
}

ChildProcess::~ChildProcess() {
    // Once m_exit is set the child has been reaped and its pid may belong to another process, so
    // it is neither signalled nor waited for.
    if (!m_exit) {
        Kill();
        ::waitpid(m_pid, nullptr, 0);
    }
    if (m_out >= 0) ::close(m_out);
    if (m_pidFd >= 0) ::close(m_pidFd);
}

void ChildProcess::Kill() {
    ::kill(-m_pid, SIGKILL);
    ::kill(m_pid, SIGKILL);
}

// Does one read, appending the bytes to m_pending, which ReadLine consumes, and to Output, which
// keeps everything. False means the deadline passed or the output ended; only an ended or failed
// read closes m_out, so after a timeout reading can go on.
bool ChildProcess::ReadMore(Clock::time_point deadline) {
    if (m_out < 0) return false;
    pollfd p{m_out, POLLIN, 0};
    if (::poll(&p, 1, RemainingMs(deadline)) <= 0) return false;
    char buffer[4096];
    const ssize_t n = ::read(m_out, buffer, sizeof buffer);
    if (n <= 0) {
        ::close(m_out);
        m_out = -1;
        return false;
    }
    m_pending.append(buffer, static_cast<std::size_t>(n));
    Output.append(buffer, static_cast<std::size_t>(n));
    return true;
}

std::optional<std::string> ChildProcess::ReadLine(milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        // Lines already buffered are served before any read, even with no time left. From "ab\ncd"
        // this returns "ab" and keeps "cd" until its newline arrives or Wait collects it.
        if (const auto newline = m_pending.find('\n'); newline != std::string::npos) {
            Lines.push_back(m_pending.substr(0, newline));
            m_pending.erase(0, newline + 1);
            return Lines.back();
        }
        if (!ReadMore(deadline)) return std::nullopt;
    }
}

// Reaps the child once it has ended, by `deadline` at the latest: false
// when it still runs.
bool ChildProcess::Reap(Clock::time_point deadline, int& status, long& peakKiB) {
    rusage usage{};
    for (;;) {
        const pid_t reaped = ::wait4(m_pid, &status, WNOHANG, &usage);
        if (reaped == m_pid || (reaped < 0 && errno != EINTR)) break;
        // Checked after wait4, so a child that has already ended is reaped even when the deadline
        // is past.
        if (Clock::now() >= deadline) return false;
        // A pidfd turns readable when its process ends, so this sleeps until then or the deadline.
        if (m_pidFd >= 0) {
            pollfd p{m_pidFd, POLLIN, 0};
            ::poll(&p, 1, RemainingMs(deadline));
        } else {
            std::this_thread::sleep_for(milliseconds(1));
        }
    }
    peakKiB = usage.ru_maxrss;
    return true;
}

ChildExit ChildProcess::Wait(milliseconds timeout) {
    // The child can be reaped only once, so later calls get the stored result.
    if (m_exit) return *m_exit;
    const auto deadline = Clock::now() + timeout;
    // Drained before reaping, because a child blocked on a full pipe would never end. A descendant
    // holding stdout open can use up the whole timeout, yet TimedOut is set only if the child
    // itself still runs.
    while (ReadLine(milliseconds(RemainingMs(deadline)))) {
    }
    // Keeps a last line that had no newline.
    if (!m_pending.empty()) Lines.push_back(std::exchange(m_pending, {}));
    ChildExit result;
    int status = 0;
    if (!Reap(deadline, status, result.PeakResidentKiB)) {
        result.TimedOut = true;
        Kill();
        Reap(Clock::now() + hours(1), status, result.PeakResidentKiB);
    }
    const std::chrono::duration<double> elapsed = Clock::now() - m_started;
    result.Seconds = elapsed.count();
    // A stopped descendant (a traced driver) would outlive its tracer.
    ::kill(-m_pid, SIGKILL);
    if (WIFEXITED(status)) result.Code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.Signal = WTERMSIG(status);
    m_exit = result;
    return result;
}

ChildExit ChildProcess::End(milliseconds timeout) {
    // One signal, to the group the child leads: a second one could arrive
    // after the program has handled the first and put back the default
    // action on its way out, and end it by the signal instead.
    if (!m_exit && ::kill(-m_pid, SIGTERM) != 0) ::kill(m_pid, SIGTERM);
    return Wait(timeout);
}

char ProcessState(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return '\0';
    // "pid (comm) state …": comm may hold anything, the state follows the
    // last parenthesis.
    const auto close = line.rfind(')');
    // For "7 (a) b) S 1" the last parenthesis is the one after b, and the state S stands two
    // characters on.
    if (close == std::string::npos || close + 2 >= line.size()) return '\0';
    return line[close + 2];
}

bool WaitUntilStopped(pid_t pid, milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    do {
        const char state = ProcessState(pid);
        if (state == 'T' || state == 't') return true;
        // Gone, zombie or dead: it can no longer stop, so waiting out the timeout is pointless.
        if (state == '\0' || state == 'Z' || state == 'X') return false;
        std::this_thread::sleep_for(milliseconds(1));
    } while (Clock::now() < deadline);
    return false;
}

std::string FindTool(const std::string& name) {
    const char* path = std::getenv("PATH");
    // The system directories come last, so PATH wins. Empty entries are skipped below rather than
    // taken as the current directory.
    std::istringstream dirs(std::string(path ? path : "") + ":/usr/sbin:/sbin:/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        std::string candidate = dir + "/" + name;
        if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

std::string RunAsUser(const std::function<std::string()>& body, uid_t uid) {
    ChildProcess child([&] {
        // Groups go first and the user id last, since without root the process could no longer
        // change its groups.
        if (::getuid() == 0 && uid != 0 &&
            (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 ||
             ::setresuid(uid, uid, uid) != 0)) {
            FailInChild("cannot become user " + std::to_string(uid));
        }
        return body();
    });
    const ChildExit exit = child.Wait(milliseconds(60000));
    if (!exit.Succeeded()) {
        // Output holds FailInChild's message when the child could not change user.
        throw std::runtime_error("the child " + exit.Describe() + ": " + child.Output);
    }
    return child.Output;
}

bool GiveToUser(const std::string& path, uid_t uid) {
    return ::getuid() != 0 || ::chown(path.c_str(), uid, uid) == 0;
}

}  // namespace blanqor::test
