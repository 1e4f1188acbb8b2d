// SPDX-License-Identifier: GPL-3.0-or-later
#include "real_program.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/x_session.h"

extern char** environ;

namespace blanqor::bench {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
// A run of many files may take minutes on a slow disk; a question that does
// not come within this time never will.
constexpr auto kQuestionTimeout = 60s;
constexpr auto kWipeTimeout = std::chrono::hours(2);
// Short, so that the poll adds little to a wipe of a few milliseconds.
constexpr auto kFilesPoll = 2ms;
constexpr auto kWindowPoll = 5ms;

std::vector<std::string> Environment() {
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        environment.emplace_back(*variable);
    }
    return environment;
}

// The program's own: a runtime directory of this run, so that it starts as
// the only Blanqor, and the display's own platform.
std::vector<std::string> ProgramEnvironment(const std::string& runtime) {
    std::vector<std::string> environment;
    for (const std::string& pair : Environment()) {
        if (!pair.starts_with("XDG_RUNTIME_DIR=") && !pair.starts_with("QT_QPA_PLATFORM=")) {
            environment.push_back(pair);
        }
    }
    environment.push_back("XDG_RUNTIME_DIR=" + runtime);
    return environment;
}

std::optional<std::string> Xdotool(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "xdotool");
    return test::Capture(arguments, Environment());
}

std::vector<std::string> BlanqorWindows() {
    std::vector<std::string> windows;
    std::stringstream ids(Xdotool({"search", "--onlyvisible", "--name", "^Blanqor"}).value_or(""));
    for (std::string id; ids >> id;) windows.push_back(id);
    return windows;
}

// The question is the second window named Blanqor: the tile comes first.
// Where both were seen at once, the question is the one that took the
// focus, as a new dialog does.
std::string WaitForQuestion() {
    const auto until = Clock::now() + kQuestionTimeout;
    std::string tile;
    while (Clock::now() < until) {
        const std::vector<std::string> windows = BlanqorWindows();
        if (tile.empty() && windows.size() == 1) tile = windows.front();
        for (const std::string& window : windows) {
            if (!tile.empty() && window != tile) return window;
        }
        if (tile.empty() && windows.size() > 1) {
            std::string active = Xdotool({"getactivewindow"}).value_or("");
            while (!active.empty() && active.back() == '\n') active.pop_back();
            if (std::find(windows.begin(), windows.end(), active) != windows.end()) return active;
        }
        std::this_thread::sleep_for(kWindowPoll);
    }
    return {};
}

// Whether the tile of a program with no files to ask about showed within
// the question's time.
bool WaitForTile() {
    const auto until = Clock::now() + kQuestionTimeout;
    while (Clock::now() < until) {
        if (!BlanqorWindows().empty()) return true;
        std::this_thread::sleep_for(kWindowPoll);
    }
    return false;
}

bool AllGone(const std::vector<std::string>& files) {
    struct stat status {};
    for (const std::string& file : files) {
        if (::lstat(file.c_str(), &status) == 0) return false;
    }
    return true;
}

bool WriteOptions(int passes) {
    std::ofstream options("BLANQOR.OPT", std::ios::binary);
    options << static_cast<char>(passes == 3 ? 1 : 0) << '\x01' << '\x04';
    return static_cast<bool>(options.flush());
}

int Fail(const char* what) {
    std::fprintf(stderr, "blanqor_bench --real: %s\n", what);
    return 1;
}

}  // namespace

int RealProgramMain(int argc, char** argv) {
    const bool handOver = argc >= 2 && std::string(argv[1]) == "--real-hand-over";
    if (argc < 5 || std::getenv("DISPLAY") == nullptr) return Fail("usage, or no DISPLAY");
    const int passes = std::atoi(argv[2]);
    const std::vector<std::string> files(argv + 4, argv + argc);
    if (!WriteOptions(passes)) return Fail("cannot write BLANQOR.OPT");
    const std::string runtime = "runtime";
    if (::mkdir(runtime.c_str(), 0700) != 0) return Fail("cannot make the runtime directory");
    const test::ChildSetup setup{
        .Environment = ProgramEnvironment(std::filesystem::absolute(runtime)),
        .DiscardOutput = true};
    std::vector<std::string> command = {argv[3], "--"};
    command.insert(command.end(), files.begin(), files.end());
    // Handed over, the files go from a second start to the program already
    // running, whose tile is up before the second start begins; the time is
    // the second start's on.
    std::optional<test::ChildProcess> running;
    if (handOver) {
        running.emplace(std::vector<std::string>{argv[3]}, setup);
        if (!WaitForTile()) return Fail("the running program showed no tile");
    }
    const auto start = Clock::now();
    test::ChildProcess program(command, setup);

    const std::string question = WaitForQuestion();
    if (question.empty()) return Fail("the program asked nothing");
    // One xdotool for both steps: each start of it costs some 17 ms.
    if (!Xdotool({"windowactivate", "--sync", question, "key", "alt+a"})) {
        return Fail("xdotool could not answer the question");
    }
    const auto until = Clock::now() + kWipeTimeout;
    while (!AllGone(files)) {
        if (Clock::now() > until) return Fail("the files were not wiped in time");
        std::this_thread::sleep_for(kFilesPoll);
    }
    if (running) running->End(10s);
    program.End(10s);
    if (running) {
        std::ofstream(kOwnSecondsFile)
            << std::chrono::duration<double>(Clock::now() - start).count();
    }
    std::remove("BLANQOR.OPT");
    ::rmdir(runtime.c_str());
    return 0;
}

}  // namespace blanqor::bench
