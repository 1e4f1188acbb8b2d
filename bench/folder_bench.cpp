// SPDX-License-Identifier: GPL-3.0-or-later
// Measures the walk of a dropped folder: how long the first pass takes that
// counts it for the question, how long the walk takes that hands over and
// erases every file, and how much memory the process holds at its peak.
//
//   folder_bench [--files N] DIR
//
// Each layout runs in a child process of its own, so that the peak resident
// size is that of one walk alone.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "os/folder_walk.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Figures {
    double CountSeconds = 0;
    double WalkSeconds = 0;
    long PeakKiB = 0;
    unsigned long long Files = 0;
};

void MakeTree(const std::string& root, int files, int perFolder) {
    std::filesystem::create_directories(root);
    std::string folder = root;
    for (int i = 0; i < files; ++i) {
        if (i % perFolder == 0) {
            folder = root + "/folder-" + std::to_string(i / perFolder);
            ::mkdir(folder.c_str(), 0755);
        }
        const std::string path = folder + "/file-" + std::to_string(i);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0 || ::write(fd, "x", 1) != 1) std::exit(2);
        ::close(fd);
    }
}

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs in the child: count, then walk erasing every file, as a wipe would.
Figures Measure(const std::string& root) {
    Figures figures;
    const auto start = Clock::now();
    blanqor::FolderWalk walk;
    blanqor::FolderCount count;
    if (walk.Open(root) != 0 || walk.Count(count) != 0) std::exit(3);
    figures.CountSeconds = Since(start);
    figures.Files = count.Files;
    const auto walking = Clock::now();
    blanqor::WalkEntry entry;
    while (walk.Next(entry)) {
        if (entry.Step == blanqor::WalkEntry::Type::File) {
            ::unlinkat(entry.DirFd, entry.Name.c_str(), 0);
        }
    }
    figures.WalkSeconds = Since(walking);
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    figures.PeakKiB = usage.ru_maxrss;
    return figures;
}

void Run(const std::string& dir, const char* layout, int files, int perFolder) {
    const std::string root = dir + "/folder-bench";
    MakeTree(root, files, perFolder);
    int fds[2];
    if (::pipe(fds) != 0) std::exit(2);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const Figures figures = Measure(root);
        ::_exit(::write(fds[1], &figures, sizeof figures) == sizeof figures ? 0 : 4);
    }
    ::close(fds[1]);
    Figures figures;
    const bool read = ::read(fds[0], &figures, sizeof figures) == sizeof figures;
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::filesystem::remove_all(root);
    if (!read) {
        std::fprintf(stderr, "folder_bench: the walk of %s failed\n", layout);
        std::exit(1);
    }
    std::printf("| %-28s | %7llu | %9.3f | %9.3f | %8ld |\n", layout, figures.Files,
                figures.CountSeconds, figures.WalkSeconds, figures.PeakKiB);
}

}  // namespace

int main(int argc, char* argv[]) {
    int files = 100000;
    std::string dir;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--files" && i + 1 < argc) {
            files = std::atoi(argv[++i]);
        } else {
            dir = argument;
        }
    }
    if (dir.empty() || files <= 0) {
        std::fprintf(stderr, "usage: folder_bench [--files N] DIR\n");
        return 2;
    }
    std::printf("| %-28s | %7s | %9s | %9s | %8s |\n", "layout", "files", "count s", "walk s",
                "peak KiB");
    std::printf("|%s|%s|%s|%s|%s|\n", std::string(30, '-').c_str(), std::string(9, '-').c_str(),
                std::string(11, '-').c_str(), std::string(11, '-').c_str(),
                std::string(10, '-').c_str());
    Run(dir, "1 folder", files / 10, files);
    Run(dir, "1 folder", files, files);
    Run(dir, "folders of 100", files / 10, 100);
    Run(dir, "folders of 100", files, 100);
    return 0;
}
