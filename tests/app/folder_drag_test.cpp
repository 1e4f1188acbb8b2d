// SPDX-License-Identifier: GPL-3.0-or-later
// A folder dragged with the mouse out of pcmanfm onto the real program's
// tile, on a headless X display: the drag and drop between the file manager
// and the program is the desktop's own (XDND), the question is the real
// program's, answered with the keyboard, and the files tell the outcome.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "screen_shot.h"
#include "support/child_process.h"
#include "support/row_name.h"
#include "support/temp_dir.h"
#include "support/x_session.h"

namespace blanqor::test {
namespace {

using namespace std::chrono_literals;

constexpr auto kWindowTimeout = 60s;
constexpr auto kPollInterval = 50ms;

std::string Text(int n) {
    return std::to_string(n);
}

// Presses the first button at `from`, moves the pointer to `to` in steps as
// a hand does, lingers there a little, and lets go. GTK begins a drag only
// after the pointer has moved some pixels with the button held, and offers
// the drop to the window under the pointer at each motion.
bool Drag(const XSession& session, int fromX, int fromY, int toX, int toY) {
    std::vector<std::string> moves = {"mousemove", Text(fromX), Text(fromY), "mousedown", "1"};
    constexpr int kSteps = 25;
    for (int step = 1; step <= kSteps; ++step) {
        moves.insert(moves.end(),
                     {"sleep", "0.03", "mousemove", Text(fromX + (toX - fromX) * step / kSteps),
                      Text(fromY + (toY - fromY) * step / kSteps)});
    }
    // Over the tile until the program has had time to accept what is offered.
    for (int wiggle = 0; wiggle < 10; ++wiggle) {
        moves.insert(moves.end(),
                     {"sleep", "0.05", "mousemove", Text(toX + wiggle % 2), Text(toY)});
    }
    moves.insert(moves.end(), {"sleep", "0.1", "mouseup", "1"});
    return session.Xdotool(moves).has_value();
}

bool Shows(const XSession& session, const std::string& name, const std::string& window) {
    for (const std::string& shown : session.Windows(name)) {
        if (shown == window) return true;
    }
    return false;
}

// Answers the question shown as `window` with `keys`; whether it closed.
bool Answered(const XSession& session, const std::string& window, const std::string& keys) {
    if (!session.Activate(window) || !session.Key({keys})) return false;
    const auto until = std::chrono::steady_clock::now() + kWindowTimeout;
    while (Shows(session, "^Blanqor", window)) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(kPollInterval);
    }
    return true;
}

struct Answer {
    const char* Name;
    const char* Keys;  // xdotool keys on the folder's question
    bool SecureWipe;
    bool Wiped;
};

class PcmanfmDrag : public ::testing::TestWithParam<Answer> {};

// The folder's icon is found where pcmanfm draws its selection when the
// keyboard selects it, pressed there, and dragged onto the tile: the real
// program asks about the folder, and the answer alone decides the fate of
// the files in it; nothing beside the folder changes.
TEST_P(PcmanfmDrag, AFolderDraggedOntoTheTileIsAskedAboutAndTheAnswerDecides) {
    if (FindTool("pcmanfm").empty()) GTEST_SKIP() << "pcmanfm is not installed (in .ci/packages)";
    XSession session;
    if (!session.SkipReason().empty()) GTEST_SKIP() << session.SkipReason();
    const Answer& answer = GetParam();

    TempDir dir;
    const std::string files = dir / "files";
    const std::string folder = files + "/my folder";
    ASSERT_EQ(mkdir(files.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((folder + "/sub").c_str(), 0755), 0);
    WriteFile(folder + "/report.txt", "secret\n");
    WriteFile(folder + "/sub/notes.txt", "more secret\n");
    // Second names outside the folder show the bytes the wipe left.
    ASSERT_EQ(link((folder + "/report.txt").c_str(), (dir / "report-kept").c_str()), 0);
    ASSERT_EQ(link((folder + "/sub/notes.txt").c_str(), (dir / "notes-kept").c_str()), 0);
    WriteFile(dir / "beside.txt", "not dropped\n");
    // The program's settings file in its working directory: the row's
    // Secure Wipe, No Beep, 8 kB.
    const std::string program = dir / "program";
    ASSERT_EQ(mkdir(program.c_str(), 0755), 0);
    WriteFile(program + "/BLANQOR.OPT", std::string{answer.SecureWipe ? '\1' : '\0', '\1', '\x08'});
    const std::string run = dir / "run";
    ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
    const std::vector<std::string> environment = session.Environment({
        "HOME=" + (dir / "home"),
        "XDG_CONFIG_HOME=" + (dir / "home/.config"),
        "XDG_CACHE_HOME=" + (dir / "home/.cache"),
        "XDG_RUNTIME_DIR=" + run,
        // No session bus: the display has none and neither program needs
        // one; looking for it, the D-Bus library that Qt loads for the
        // desktop keeps memory that LeakSanitizer reports at the end.
        "DBUS_SESSION_BUS_ADDRESS=disabled:",
    });

    ChildProcess blanqor({BLANQOR_PROGRAM}, {.Cwd = program, .Environment = environment});
    const std::string tileWindow = session.WaitForWindow("^Blanqor$", kWindowTimeout);
    if (tileWindow.empty()) {
        const ChildExit exit = blanqor.End(kWindowTimeout);
        FAIL() << "Blanqor showed no tile; it " << exit.Describe() << ", saying:\n"
               << blanqor.Output;
    }
    ChildProcess pcmanfm({"pcmanfm", files}, {.Environment = environment, .DiscardOutput = true});
    const std::string view = session.WaitForWindow("^files$", kWindowTimeout);
    ASSERT_FALSE(view.empty()) << "pcmanfm showed no window for the folder";
    // Clear of the tile, which the window manager placed at the left.
    ASSERT_TRUE(session.Xdotool({"windowmove", "--sync", view, "320", "40"}).has_value());
    ASSERT_TRUE(session.Activate(view));
    const std::optional<ScreenArea> tile = Geometry(session, tileWindow);
    const std::optional<ScreenArea> window = Geometry(session, view);
    ASSERT_TRUE(tile && window);

    // Home selects the first (and only) entry: what it draws anew is the
    // icon, topmost, then its name and, at the bottom, the status line.
    const std::optional<ScreenShot> unselected = Settled(session, *window);
    ASSERT_TRUE(unselected) << "pcmanfm's window did not settle";
    ASSERT_TRUE(session.Key({"Home"}));
    const std::optional<ScreenShot> selected = Settled(session, *window, unselected);
    ASSERT_TRUE(selected) << "Home selected nothing that shows";
    const std::optional<ScreenArea> icon = FirstChange(*unselected, *selected);
    ASSERT_TRUE(icon);

    ASSERT_TRUE(Drag(session, icon->CentreX(), icon->CentreY(), tile->CentreX(), tile->CentreY()));
    const std::string question = session.WaitForWindow("^Blanqor", kWindowTimeout, {tileWindow});
    ASSERT_FALSE(question.empty()) << "nothing was asked after dragging from (" << icon->CentreX()
                                   << ", " << icon->CentreY() << ") to the tile";
    ASSERT_TRUE(Answered(session, question, answer.Keys));
    // A later start hands a file over as a drop of its own, asked about only
    // once the program is done with the folder's.
    ChildProcess later({BLANQOR_PROGRAM, dir / "beside.txt"},
                       {.Cwd = program, .Environment = environment});
    EXPECT_TRUE(later.Wait(kWindowTimeout).Succeeded()) << "the later start handed nothing over";
    const std::string next = session.WaitForWindow("^Blanqor", kWindowTimeout, {tileWindow});
    ASSERT_FALSE(next.empty()) << "the handed-over file was not asked about";
    ASSERT_TRUE(Answered(session, next, "alt+n"));
    // Ended as the session's end ends it.
    const ChildExit ended = blanqor.End(kWindowTimeout);
    EXPECT_TRUE(ended.Succeeded()) << "Blanqor " << ended.Describe();

    if (answer.Wiped) {
        EXPECT_EQ(ListDir(files), std::vector<std::string>{});
        const char pattern = answer.SecureWipe ? '\xF6' : '\xFF';
        EXPECT_EQ(ReadFile(dir / "report-kept"), std::string(1024, pattern));
        EXPECT_EQ(ReadFile(dir / "notes-kept"), std::string(1024, pattern));
    } else {
        EXPECT_EQ(ListDir(files), std::vector<std::string>{"my folder"});
        EXPECT_EQ(ListDir(folder), (std::vector<std::string>{"report.txt", "sub"}));
        EXPECT_EQ(ListDir(folder + "/sub"), std::vector<std::string>{"notes.txt"});
        EXPECT_EQ(ReadFile(folder + "/report.txt"), "secret\n");
        EXPECT_EQ(ReadFile(folder + "/sub/notes.txt"), "more secret\n");
    }
    EXPECT_EQ(ReadFile(dir / "beside.txt"), "not dropped\n");
}

INSTANTIATE_TEST_SUITE_P(
    FileManagers, PcmanfmDrag,
    ::testing::Values(
        Answer{.Name = "NoKeepsTheFolder", .Keys = "alt+n", .SecureWipe = true, .Wiped = false},
        Answer{
            .Name = "AllFilesWipesItSecurely", .Keys = "alt+a", .SecureWipe = true, .Wiped = true},
        Answer{.Name = "AllFilesWipesItOnce", .Keys = "alt+a", .SecureWipe = false, .Wiped = true}),
    RowName());

}  // namespace
}  // namespace blanqor::test
