// SPDX-License-Identifier: GPL-3.0-or-later
// What the real program says when it starts: nothing on an ordinary start,
// even where the session names no runtime directory, and one plain line with
// status 1 where there is no display to show its window on, after a line of
// warning when it runs as root.
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QProcess>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/row_name.h"
#include "support/temp_dir.h"

namespace blanqor::test {
namespace {

struct NoDisplay {
    const char* Name;
    QStringList Set;  // NAME=VALUE
    std::string Says;
};

class StartWithoutADisplay : public ::testing::TestWithParam<NoDisplay> {};

TEST_P(StartWithoutADisplay, SaysSoInOneLineAndLeavesTheFile) {
    TempDir dir;
    WriteFile(dir / "keep.txt", "precious");
    const std::string run = dir / "run";
    ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(name);
    }
    for (const QString& pair : GetParam().Set) {
        environment.insert(pair.section('=', 0, 0), pair.section('=', 1));
    }
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(run));
    QProcess start;
    start.setProcessEnvironment(environment);
    start.start(BLANQOR_PROGRAM, {"keep.txt"});
    ASSERT_TRUE(start.waitForFinished(60000));

    EXPECT_EQ(start.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(start.exitCode(), 1);
    const std::string warning =
        IsRoot() ? "blanqor: running as root: it can wipe any file of the system\n" : "";
    EXPECT_EQ(start.readAllStandardError().toStdString(), warning + GetParam().Says);
    EXPECT_EQ(start.readAllStandardOutput().toStdString(), "");
    EXPECT_EQ(ReadFile(dir / "keep.txt"), "precious");
}

INSTANTIATE_TEST_SUITE_P(
    Desktop, StartWithoutADisplay,
    ::testing::Values(
        NoDisplay{"NoneSet",
                  {},
                  "blanqor: cannot show its window: no display is set (DISPLAY or "
                  "WAYLAND_DISPLAY)\n"},
        // No X server listens on so high a display number.
        NoDisplay{"X11Unreachable",
                  {"DISPLAY=:64999"},
                  "blanqor: cannot show its window: the display DISPLAY=:64999 cannot be "
                  "reached\n"},
        NoDisplay{"UnknownPlatform",
                  {"QT_QPA_PLATFORM=nonesuch"},
                  "blanqor: cannot show its window: the window system QT_QPA_PLATFORM=nonesuch "
                  "cannot be started\n"}),
    RowName());

// Whether the process has a handler of its own for SIGTERM: the kernel
// lists the caught signals as a hexadecimal mask in /proc/PID/status.
bool CatchesSigterm(qint64 pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigCgt:", 0) == 0) {
            return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1U;
        }
    }
    return false;
}

// Without XDG_RUNTIME_DIR the program keeps its socket, and Qt its own
// files, in /tmp/blanqor-UID. That directory is shared by every Blanqor of
// the user, so the program runs under a user id of this test's own.
TEST(StartWithoutRuntimeDirectory, SaysNothingAndServesFromItsOwnDirectory) {
    if (!IsRoot()) {
        GTEST_SKIP() << "needs root to start the program under a user of its own, where it "
                        "meets no other Blanqor in /tmp/blanqor-UID";
    }
    const uid_t user = 50000 + static_cast<uid_t>(getpid() % 10000);
    const std::string directory = "/tmp/blanqor-" + std::to_string(user);
    std::filesystem::remove_all(directory);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("XDG_RUNTIME_DIR");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("HOME", "/");
    QProcess start;
    start.setProcessEnvironment(environment);
    start.setWorkingDirectory("/");
    start.setChildProcessModifier([user] {
        if (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0) _exit(99);
    });
    start.start(BLANQOR_PROGRAM, QStringList{});
    if (!start.waitForStarted(30000)) {
        GTEST_SKIP() << "user " << user << " may not run " << BLANQOR_PROGRAM
                     << " (a directory above it is closed to others): "
                     << start.errorString().toStdString();
    }

    QTRY_VERIFY_WITH_TIMEOUT(
        Exists(directory + "/blanqor.socket") || start.state() == QProcess::NotRunning, 30000);
    // The socket is made before the program takes SIGTERM as its own.
    QTRY_VERIFY_WITH_TIMEOUT(
        CatchesSigterm(start.processId()) || start.state() == QProcess::NotRunning, 30000);
    // processId() is 0 once it has ended, and kill(0) would hit this whole
    // process group.
    if (start.state() != QProcess::NotRunning) {
        ::kill(static_cast<pid_t>(start.processId()), SIGTERM);
    }
    ASSERT_TRUE(start.waitForFinished(30000));
    EXPECT_EQ(start.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(start.exitCode(), 0);
    EXPECT_EQ(start.readAllStandardError().toStdString(), "");
    std::filesystem::remove_all(directory);
}

}  // namespace
}  // namespace blanqor::test
