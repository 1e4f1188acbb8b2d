// SPDX-License-Identifier: GPL-3.0-or-later
// A program left running in the background is asked to end and given the
// time to clean up, and killed only when it does not; what it prints is
// discarded when nobody reads it.
#include "support/child_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace blanqor::test {
namespace {

using namespace std::chrono_literals;

TEST(ChildProcessEnd, AsksWithSigtermAndWaitsForTheCleanUp) {
    ChildProcess child({"sh", "-c",
                        "trap 'echo cleaned up; exit 0' TERM; echo ready; "
                        "while :; do sleep 0.1; done"});
    ASSERT_EQ(child.ReadLine(10s), "ready");

    const ChildExit exit = child.End(10s);

    EXPECT_TRUE(exit.Succeeded()) << exit.Describe();
    EXPECT_EQ(child.Lines, (std::vector<std::string>{"ready", "cleaned up"}));
}

TEST(ChildProcessEnd, KillsWhatIgnoresSigtermOnceTheTimeRanOut) {
    ChildProcess child({"sh", "-c", "trap '' TERM; echo ready; exec sleep 60"});
    ASSERT_EQ(child.ReadLine(10s), "ready");

    const ChildExit exit = child.End(200ms);

    EXPECT_TRUE(exit.TimedOut);
    EXPECT_EQ(exit.Signal, SIGKILL);
    EXPECT_LT(exit.Seconds, 30);
}

TEST(ChildProcessSetup, RunsInItsDirectoryWithExactlyItsEnvironment) {
    ChildProcess child({"sh", "-c", "pwd; env"},
                       {.Cwd = "/usr", .Environment = std::vector<std::string>{"ONLY=this"}});

    EXPECT_TRUE(child.Wait(10s).Succeeded());
    ASSERT_FALSE(child.Lines.empty());
    EXPECT_EQ(child.Lines.front(), "/usr");
    EXPECT_NE(child.Output.find("ONLY=this\n"), std::string::npos) << child.Output;
    EXPECT_EQ(child.Output.find("HOME="), std::string::npos) << child.Output;
}

// Run from a child whose stderr is its output, so that whatever the
// discarding child let through to the caller's stderr would show there.
TEST(ChildProcessSetup, DiscardedOutputReachesNeitherThePipeNorTheCallersStderr) {
    ChildProcess caller([] {
        ::dup2(STDOUT_FILENO, STDERR_FILENO);
        ChildProcess child({"sh", "-c", "echo out; echo err >&2; exit 3"}, {.DiscardOutput = true});
        const bool nothingRead = !child.ReadLine(10s);
        const ChildExit exit = child.Wait(10s);
        if (nothingRead && exit.Code == 3 && child.Output.empty()) return std::string();
        return "read \"" + child.Output + "\", " + exit.Describe();
    });

    EXPECT_TRUE(caller.Wait(20s).Succeeded());
    EXPECT_EQ(caller.Output, "");
}

}  // namespace
}  // namespace blanqor::test
