// SPDX-License-Identifier: GPL-3.0-or-later
#include "child_process.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace blanqor::bench {
namespace {

std::string CommandLine(const std::vector<std::string>& argv) {
    std::string line;
    for (const std::string& arg : argv) {
        if (!line.empty()) line += ' ';
        line += arg;
        // Cuts after the argument that passes 200 bytes, so that a command with thousands of files
        // stays readable in the error.
        if (line.size() > 200) return line + " …";
    }
    return line;
}

}  // namespace

ChildCost RunChild(const std::vector<std::string>& argv, const std::string& directory) {
    std::vector<char*> args;
    // The pointers borrow from argv, and execvp does not change the strings. Filling the array
    // before the fork leaves the child nothing to allocate.
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // A failed chdir or exec falls through to _exit, which skips the exit handlers and stdio
        // buffers copied from the parent.
        if (::chdir(directory.c_str()) == 0) ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) throw std::runtime_error("wait4 failed");
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        // This is the raw wait status, not the exit code: a child that exits with 1 shows as 256.
        throw std::runtime_error("failed (status " + std::to_string(status) +
                                 "): " + CommandLine(argv));
    }
    return {elapsed.count(), usage.ru_maxrss};
}

}  // namespace blanqor::bench
