// SPDX-License-Identifier: GPL-3.0-or-later
// Measures what removing the desktop's traces adds to a drop of many small
// files answered All Files: the same drop with no desktop homes to search,
// with homes whose thumbnail folders and recently-used list hold other
// files only, and with a thumbnail in two sizes and a list entry for every
// file. Prints seconds, CPU seconds (every thread of the drop's) and peak
// memory per row, each the median of the rounds; a round runs every row
// once, so that a machine busy for a while weighs on all rows alike, and
// starts with the next row each time. The CPU seconds tell the traces' own
// work where the disk's waits vary.
//
//   traces_bench [--rounds R] [--files N ...] DIR
//
// Each drop runs in a child process of its own, so that the peak resident
// size is that of one drop alone.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/win_const.h"
#include "core/wipe_wnd.h"
#include "desktop_api/drop.h"
#include "os/posix_file_system.h"
#include "support/desktop_traces.h"
#include "support/scripted_shell.h"
#include "support/temp_dir.h"

namespace blanqor::test {
namespace {

using Clock = std::chrono::steady_clock;

enum class Homes { None, Empty, Thumbnails };

constexpr const char* kRowNames[] = {"no homes", "homes, no traces", "thumbnails and entries"};

struct Figures {
    double Seconds = 0;
    double CpuSeconds = 0;  // of all the drop's threads, user and system
    long PeakKiB = 0;
};

double CpuSeconds(const rusage& usage) {
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::vector<std::string> MakeFiles(const std::string& root, int count) {
    std::filesystem::create_directories(root);
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        paths.push_back(root + "/IMG_" + std::to_string(i) + ".jpg");
        WriteFile(paths.back(), std::string(4096, 'x'));
    }
    return paths;
}

// Runs in the child: the drop itself, on the real files.
Figures Measure(const std::string& root, int count, Homes homes) {
    const std::vector<std::string> paths = MakeFiles(root + "/files", count);
    DesktopTraces desktop;
    std::vector<std::string> uris;
    for (const std::string& path : paths) {
        uris.push_back(UriOf(homes == Homes::Thumbnails ? path : path + ".other"));
        if (homes != Homes::Thumbnails) continue;
        for (const char* size : {"normal", "large"}) {
            WriteFile(desktop.Thumbnail(size, uris.back()), std::string(20000, 'p'));
        }
    }
    desktop.WriteList(uris);
    if (homes == Homes::None) {
        for (const char* name : {"HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) ::unsetenv(name);
    }
    ScriptedShell shell;
    PosixFileSystem files;
    TWipeWnd window("Blanqor", shell, files);
    shell.AnswerDialog(id_YesAll);
    TDropFiles drop = TakeDrop(files, paths);
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    const auto start = Clock::now();
    window.WipeDrop(&drop);
    Figures figures;
    figures.Seconds = std::chrono::duration<double>(Clock::now() - start).count();
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    figures.CpuSeconds = CpuSeconds(usage) - CpuSeconds(before);
    figures.PeakKiB = usage.ru_maxrss;
    if (!shell.Boxes.empty()) std::fprintf(stderr, "box: %s\n", shell.Boxes[0].Text.c_str());
    return figures;
}

Figures Run(const std::string& dir, int count, Homes homes) {
    const std::string root = dir + "/traces-bench-" + std::to_string(::getpid());
    int fds[2];
    if (::pipe(fds) != 0) std::exit(2);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        // The homes lie on the filesystem measured, beside the files.
        if (::chdir(dir.c_str()) != 0 || ::setenv("TMPDIR", dir.c_str(), 1) != 0) std::_Exit(2);
        const Figures figures = Measure(root, count, homes);
        if (::write(fds[1], &figures, sizeof figures) != sizeof figures) std::_Exit(2);
        std::_Exit(0);
    }
    ::close(fds[1]);
    Figures figures;
    const bool read = ::read(fds[0], &figures, sizeof figures) == sizeof figures;
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) std::exit(3);
    return figures;
}

}  // namespace
}  // namespace blanqor::test

namespace blanqor::test {
namespace {

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Rows(const std::string& dir, int count, int rounds) {
    std::array<std::vector<double>, 3> seconds;
    std::array<std::vector<double>, 3> cpu;
    std::array<long, 3> peak{};
    for (int round = 0; round < rounds; ++round) {
        // Each round starts with the next row, so that no row always runs
        // while the frees and trims of the same one before it go on.
        for (std::size_t k = 0; k < seconds.size(); ++k) {
            const std::size_t row = (k + static_cast<std::size_t>(round)) % seconds.size();
            const Figures figures = Run(dir, count, static_cast<Homes>(row));
            seconds[row].push_back(figures.Seconds);
            cpu[row].push_back(figures.CpuSeconds);
            peak[row] = std::max(peak[row], figures.PeakKiB);
        }
    }
    const double base = Median(seconds[0]);
    const double baseCpu = Median(cpu[0]);
    for (std::size_t row = 0; row < seconds.size(); ++row) {
        const double median = Median(seconds[row]);
        const double medianCpu = Median(cpu[row]);
        std::printf("| %d | %s | %.2f | %+.1f %% | %.2f | %+.1f %% | %ld |\n", count,
                    kRowNames[row], median, (median / base - 1) * 100, medianCpu,
                    (medianCpu / baseCpu - 1) * 100, peak[row]);
    }
    std::fflush(stdout);
}

}  // namespace
}  // namespace blanqor::test

int main(int argc, char** argv) {
    std::vector<int> counts;
    int rounds = 3;
    int at = 1;
    for (; at + 1 < argc && argv[at][0] == '-'; at += 2) {
        if (std::strcmp(argv[at], "--files") == 0) counts.push_back(std::atoi(argv[at + 1]));
        if (std::strcmp(argv[at], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[at + 1]));
    }
    if (at + 1 != argc) {
        std::fprintf(stderr, "usage: traces_bench [--rounds R] [--files N ...] DIR\n");
        return 1;
    }
    if (counts.empty()) counts = {1000, 10000};
    std::printf(
        "| files | homes | seconds | against no homes | CPU seconds | against no homes | peak KiB "
        "|\n|---|---|---|---|---|---|---|\n");
    for (const int count : counts) blanqor::test::Rows(argv[at], count, rounds);
    return 0;
}
