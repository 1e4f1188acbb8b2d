// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/desktop_start.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <cstring>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "core/resources.h"
#include "core/win_const.h"
#include "gui_test.h"
#include "modal_answerer.h"
#include "os/posix_file_system.h"
#include "support/desktop_traces.h"
#include "support/temp_dir.h"

namespace blanqor::test {
namespace {

// Answers the confirmation of each file in turn with `answers` (IDYES, IDNO
// or id_YesAll) and notes the question it asked.
void AnswerConfirmations(ModalAnswerer& answerer, std::vector<std::string>& asked,
                         const std::vector<int>& answers) {
    for (int answer : answers) {
        answerer.Dialog(kQuestionTemplate, [&asked, answer](DesktopDialog& dialog) {
            asked.push_back(dialog.GetItemText(id_Name));
            QTest::mouseClick(static_cast<QAbstractButton*>(dialog.Control(answer)),
                              Qt::LeftButton);
        });
    }
}

// A runtime directory of this test's own, so that no test talks to a
// Blanqor that runs for real.
class RuntimeDir {
  public:
    explicit RuntimeDir(const TempDir& dir) : m_path(dir / "run") { ::mkdir(m_path.c_str(), 0700); }
    const std::string& Path() const { return m_path; }
    std::string Socket() const { return m_path + "/blanqor.socket"; }

  private:
    std::string m_path;
};

// The desktop program of this process, started as the one instance with the
// files of `arguments`, the way the program's entry does it.
class DesktopStartTest : public GuiTest {
  protected:
    void Start(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "blanqor");
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        const StartRequest request =
            RequestFromCommandLine(static_cast<int>(arguments.size()), argv.data());
        ASSERT_EQ(instance.Start(request), SingleInstance::Role::Serving);
        StartDesktop(desktop, instance, request);
    }

    // Starts the real program again, as a file manager would, with `arguments`.
    void StartAgain(QProcess& start, const QStringList& arguments,
                    QProcess::ProcessChannelMode channels = QProcess::ForwardedChannels) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(run.Path()));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        // So that a start that let Qt pick a window system would fail.
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        start.setProcessEnvironment(environment);
        start.setWorkingDirectory(QString::fromStdString(dir.Path()));
        start.setProcessChannelMode(channels);
        start.start(BLANQOR_PROGRAM, arguments);
    }

    static void ExpectEndedWithSuccess(QProcess& start) {
        QTRY_COMPARE_WITH_TIMEOUT(start.state(), QProcess::NotRunning, 20000);
        EXPECT_EQ(start.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(start.exitCode(), 0);
    }

    // Waits until the questions are answered and the drop is through.
    void WaitUntilWiped() {
        QTRY_VERIFY_WITH_TIMEOUT(answer.Done(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!idle.isEmpty(), 20000);
    }

    TempDir dir;
    RuntimeDir run{dir};
    SingleInstance instance{run.Path()};
    PosixFileSystem files;
    DesktopApp desktop{files};
    QSignalSpy idle{&desktop, &DesktopApp::Idle};
    std::vector<std::string> asked;
};

TEST_F(DesktopStartTest, FilesOfTheCommandLineAreAskedAboutOneByOneLikeOneDrop) {
    WriteFile(dir / "first.txt", "first");
    WriteFile(dir / "second.txt", "second");
    AnswerConfirmations(answer, asked, {IDYES, IDNO});
    Start({"first.txt", "second.txt"});
    WaitUntilWiped();

    EXPECT_EQ(asked, (std::vector<std::string>{"first.txt ?", "second.txt ?"}));
    EXPECT_EQ(ListDir(dir.Path()), (std::vector<std::string>{"run", "second.txt"}));
    EXPECT_EQ(ReadFile(dir / "second.txt"), "second");
}

TEST_F(DesktopStartTest, FilesOfTheCommandLineTakeTheDesktopsTracesOnlyWhenWiped) {
    DesktopTraces traces;
    WriteFile(dir / "holiday photo.png", "secret");
    WriteFile(dir / "kept.png", "other");
    traces.Plant(dir / "holiday photo.png");
    traces.Plant(dir / "kept.png");
    const std::string large = traces.Thumbnail("large", UriOf(dir / "holiday photo.png"));
    const std::size_t size = ReadFile(large).size();
    ASSERT_EQ(::link(large.c_str(), (traces.Home + "/kept-thumbnail").c_str()), 0);
    AnswerConfirmations(answer, asked, {IDYES, IDNO});
    Start({"holiday photo.png", "kept.png"});
    WaitUntilWiped();

    EXPECT_EQ(traces.Remaining(dir / "holiday photo.png"), std::vector<std::string>{});
    EXPECT_EQ(traces.Remaining(dir / "kept.png"), DesktopTraces::All());
    EXPECT_EQ(ReadFile(traces.Home + "/kept-thumbnail"), std::string(size, '\xF6'));
    EXPECT_TRUE(answer.Boxes.empty());
}

TEST_F(DesktopStartTest, SecondStartHandsItsFileToTheRunningWindowAndEnds) {
    WriteFile(dir / "later.txt", "later");
    Start({});
    desktop.Window().hide();

    QProcess second;
    bool endedBeforeTheAnswer = false;
    bool iconShownWhenAsked = false;
    answer.Dialog(kQuestionTemplate, [&](DesktopDialog& dialog) {
        iconShownWhenAsked = desktop.Window().isVisible();
        // It only hands the file over; it does not wait for the wipe.
        second.waitForFinished(20000);
        endedBeforeTheAnswer = second.state() == QProcess::NotRunning;
        asked.push_back(dialog.GetItemText(id_Name));
        QTest::mouseClick(static_cast<QAbstractButton*>(dialog.Control(IDYES)), Qt::LeftButton);
    });
    StartAgain(second, {"later.txt"});
    WaitUntilWiped();

    EXPECT_TRUE(endedBeforeTheAnswer);
    EXPECT_TRUE(iconShownWhenAsked);
    ExpectEndedWithSuccess(second);
    EXPECT_EQ(asked, std::vector<std::string>{"later.txt ?"});
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"run"});
}

TEST_F(DesktopStartTest, SecondStartWithoutFilesBringsTheIconBack) {
    Start({});
    desktop.Window().hide();

    QProcess second;
    StartAgain(second, {});
    ExpectEndedWithSuccess(second);
    QTRY_VERIFY(desktop.Window().isVisible());
}

// Names after "--" are files even where Qt would take them as its own
// options: "-platform xcb" given to Qt would end the second start without a
// display instead of handing the two files over.
TEST_F(DesktopStartTest, NamesLikeQtsOptionsAreFilesToWipe) {
    WriteFile(dir / "-platform", "a");
    WriteFile(dir / "xcb", "b");
    Start({});

    QProcess second;
    AnswerConfirmations(answer, asked, {IDYES, IDYES});
    StartAgain(second, {"--", "-platform", "xcb"});
    WaitUntilWiped();
    ExpectEndedWithSuccess(second);
    EXPECT_EQ(asked, (std::vector<std::string>{"-platform ?", "xcb ?"}));
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"run"});
}

// A close while idle shows the About box and then ends the program: a later
// start meanwhile is refused, told so and ended with 1, its file untouched,
// instead of being begun and then cut off when the box is dismissed.
TEST_F(DesktopStartTest, SecondStartWhileTheClosingAboutBoxIsOpenIsRefused) {
    WriteFile(dir / "late.txt", "late");
    Start({});
    QSignalSpy ended(&desktop, &DesktopApp::Ended);
    QProcess second;
    answer.Dialog(kAboutTemplate, [&](DesktopDialog& dialog) {
        StartAgain(second, {"late.txt"}, QProcess::MergedChannels);
        QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 20000);
        QTest::mouseClick(static_cast<QAbstractButton*>(dialog.Control(IDOK)), Qt::LeftButton);
    });

    desktop.RequestClose();

    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 20000);
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 1);
    const std::string warning =
        IsRoot() ? "blanqor: running as root: it can wipe any file of the system\n" : "";
    EXPECT_EQ(second.readAll().toStdString(),
              warning + "blanqor: the running Blanqor is closing; nothing was wiped\n");
    EXPECT_EQ(ListDir(dir.Path()), (std::vector<std::string>{"late.txt", "run"}));
    EXPECT_EQ(ReadFile(dir / "late.txt"), "late");
}

// What a Blanqor that crashed leaves behind: a socket that nobody listens on.
void LeaveStaleSocket(const std::string& path) {
    ASSERT_TRUE(MakeSocketFile(path)) << path;
}

TEST_F(DesktopStartTest, StaleSocketOfACrashedInstanceIsTakenOver) {
    LeaveStaleSocket(run.Socket());
    WriteFile(dir / "after_crash.txt", "x");
    Start({});

    QProcess second;
    AnswerConfirmations(answer, asked, {IDYES});
    StartAgain(second, {"after_crash.txt"});
    WaitUntilWiped();
    ExpectEndedWithSuccess(second);
    EXPECT_EQ(asked, std::vector<std::string>{"after_crash.txt ?"});
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"run"});
}

}  // namespace
}  // namespace blanqor::test
