// SPDX-License-Identifier: GPL-3.0-or-later
// Runs one contender and tells what it cost: its wall time and its peak
// resident memory, written to REPORT as "SECONDS PEAK_KIB".
//
//   blanqor_bench_launcher REPORT PROGRAM [ARG...]
//
// A process's ru_maxrss starts from the memory of the process it was forked
// from, even across exec: a contender forked by the benchmark, which holds
// the lists of many thousand files, would be charged with them. Forked from
// this small program instead, it starts from next to nothing. The launcher
// ends as the contender did, with its exit status or its signal.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>

namespace {

double Now() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: blanqor_bench_launcher REPORT PROGRAM [ARG...]\n");
        return 2;
    }
    const double start = Now();
    const pid_t pid = ::fork();
    if (pid < 0) {
        std::perror("fork");
        return 127;
    }
    if (pid == 0) {
        ::execvp(argv[2], argv + 2);
        std::perror(argv[2]);
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    pid_t reaped;
    do {
        reaped = ::wait4(pid, &status, 0, &usage);
    } while (reaped < 0 && errno == EINTR);
    // Without its end there is nothing true to report.
    if (reaped < 0) {
        std::perror("wait4");
        return 125;
    }
    const double seconds = Now() - start;
    std::FILE* report = std::fopen(argv[1], "w");
    if (report == nullptr || std::fprintf(report, "%.6f %ld\n", seconds, usage.ru_maxrss) < 0 ||
        std::fclose(report) != 0) {
        std::perror(argv[1]);
        return 126;
    }
    if (WIFSIGNALED(status)) {
        std::signal(WTERMSIG(status), SIG_DFL);
        ::raise(WTERMSIG(status));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 125;
}
