// SPDX-License-Identifier: GPL-3.0-or-later
// The program on the desktop, end to end: real files dropped on the real
// window, the real dialogs and boxes answered, the files on disk checked.
#include "app/desktop_app.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTest>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <memory>

#include "core/author.h"
#include "core/option_dlg.h"
#include "core/resources.h"
#include "core/win_const.h"
#include "desktop_api/buf_stream.h"
#include "gated_file_system.h"
#include "gui_test.h"
#include "modal_answerer.h"
#include "support/desktop_traces.h"
#include "support/row_name.h"
#include "support/temp_dir.h"

namespace blanqor::test {
namespace {

// The longest any wait below may last, 20 seconds. The waits poll and return as soon as their
// condition holds, so a passing test doesn't spend this time; it bounds how long a broken one
// hangs.
constexpr int kWaitMs = 20000;

QByteArray UriList(const std::vector<std::string>& paths) {
    QByteArray list;
    for (const std::string& path : paths) {
        list += "file://" + QUrl::toPercentEncoding(QByteArray::fromStdString(path), "/") + "\r\n";
    }
    return list;
}

// Whether this process still has `path` open.
bool IsOpen(const std::string& path) {
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        // Each entry under /proc/self/fd is a symbolic link to what the descriptor has open. The
        // wipe's thread may close one between the listing and this read; the error then goes into
        // `ignored` and an empty path comes back, which matches nothing.
        std::error_code ignored;
        if (std::filesystem::read_symlink(fd.path(), ignored) == path) return true;
    }
    return false;
}

// The program in a fresh current directory, its writes let through unless
// the test holds them.
class Desktop : public GuiTest {
  protected:
    // With `holdWrites` the gate stays shut, so a wipe begun by the test stops at its first write
    // until the test calls Allow or Open. Without it the gate is opened before the program exists,
    // and no write waits.
    explicit Desktop(bool holdWrites = false) {
        if (!holdWrites) files.Open();
        app = std::make_unique<DesktopApp>(files);
        app->Start();
    }
    // A wipe held at the gate ends before the program does.
    ~Desktop() override { files.Open(); }

    // Drags `uriList` onto the icon and drops it there, as a file manager
    // does; whether the window took it.
    bool Drop(const QByteArray& uriList) {
        QMimeData data;
        data.setData("text/uri-list", uriList);
        // The events go to the native window behind the widget, so Qt hands them on by the route a
        // real drag takes. The call is synchronous, which is why `data` can live on the stack
        // here.
        QWindow* window = app->Window().windowHandle();
        const QPoint at = app->Window().rect().center();
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &enter);
        // A source whose drag was refused never delivers a drop, so a refusal ends here with a
        // leave event. Sending the drop regardless would test a case the desktop doesn't produce.
        if (!enter.isAccepted()) {
            QDragLeaveEvent leave;
            QApplication::sendEvent(window, &leave);
            return false;
        }
        QDropEvent drop(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &drop);
        // Move is offered as well as copy, but the window has to settle on copy: a source told
        // that its files were moved may go on to delete them itself, while their wipe is still
        // waiting or under way.
        return drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
    }

    // Finds an item by its exact text, mnemonic ampersand included: "&Close" matches, "Close"
    // doesn't. ADD_FAILURE stands here because the ASSERT macros need a function that returns
    // void.
    QAction* MenuItem(const QString& text) {
        for (QAction* action : app->Window().SystemMenu()->actions()) {
            if (action->text() == text) return action;
        }
        ADD_FAILURE() << "no menu item " << text.toStdString();
        return nullptr;
    }

    // The order of these members matters. They are destroyed from the last to the first, so the
    // program goes while the file system it works through still exists, and the directory goes
    // after both.
    TempDir dir;
    GatedFileSystem files;
    std::unique_ptr<DesktopApp> app;
};

// The ways a test answers the confirmation dialog. Escape is a key press rather than a button, and
// the rows below expect it to keep the file as No does.
enum class Answer { Yes, No, AllFiles, Escape };

// Answers by a real click or key press, so the dialog's own handling of its controls is part of
// what the tests cover. It is called from a handler, while the dialog is open.
void Give(DesktopDialog& dialog, Answer answer) {
    switch (answer) {
        case Answer::Yes:
            QTest::mouseClick(dialog.Control(IDYES), Qt::LeftButton);
            break;
        case Answer::No:
            QTest::mouseClick(dialog.Control(IDNO), Qt::LeftButton);
            break;
        case Answer::AllFiles:
            QTest::mouseClick(dialog.Control(id_YesAll), Qt::LeftButton);
            break;
        case Answer::Escape:
            QTest::keyClick(&dialog, Qt::Key_Escape);
            break;
    }
}

// One row of the confirmation test. `Files` and the number of `Answers` may differ: after All
// Files no further question comes, so AllFilesAsksOnce has three files and one answer. `Kept` is
// compared with the whole directory listing, so it must name each file left behind.
struct DropCase {
    const char* Name;
    int Files;
    std::vector<Answer> Answers;  // one per question, in order
    std::vector<std::string> Kept;
};

class Confirmation : public Desktop, public ::testing::WithParamInterface<DropCase> {};

TEST_P(Confirmation, AsksForEachFileAndDoesWhatTheAnswerSays) {
    const DropCase& c = GetParam();
    std::vector<std::string> paths;
    for (int i = 0; i < c.Files; ++i) {
        const std::string name = "file " + std::to_string(i) + ".doc";
        WriteFile(dir / name, std::string(1500, 'x'));
        paths.push_back(dir / name);
    }
    std::vector<std::string> questions;
    for (Answer a : c.Answers) {
        // The handler runs later, when the dialog opens, so the answer is captured by value: the
        // loop variable is gone by then. `questions` outlives the wait below and can be captured
        // by reference.
        answer.Dialog(kQuestionTemplate, [&questions, a](DesktopDialog& d) {
            questions.push_back(d.GetItemText(id_Name));
            Give(d, a);
        });
    }
    // The spies are connected before the drop, since a signal sent earlier than its spy is lost.
    // Idle is expected once for the whole drop, however many files it holds, which makes it the
    // point after which the disk can be checked.
    QSignalSpy idle(app.get(), &DesktopApp::Idle);
    QSignalSpy beeps(&app->Shell(), &QtShell::Beeped);

    ASSERT_TRUE(Drop(UriList(paths)));

    QTRY_COMPARE_WITH_TIMEOUT(idle.count(), 1, kWaitMs);
    std::vector<std::string> expectedQuestions;
    for (std::size_t i = 0; i < c.Answers.size(); ++i) {
        expectedQuestions.push_back("file " + std::to_string(i) + ".doc ?");
    }
    EXPECT_EQ(questions, expectedQuestions);
    EXPECT_EQ(beeps.count(), static_cast<qsizetype>(c.Answers.size()));
    EXPECT_EQ(ListDir(dir.Path()), c.Kept);
    // A name that is still listed doesn't prove that the file was left alone, so the bytes are
    // compared too: an overwritten file would keep its name and its length.
    for (const std::string& kept : c.Kept) EXPECT_EQ(ReadFile(dir / kept), std::string(1500, 'x'));
}

INSTANTIATE_TEST_SUITE_P(
    Desktop, Confirmation,
    ::testing::Values(
        DropCase{.Name = "YesWipes", .Files = 1, .Answers = {Answer::Yes}, .Kept = {}},
        DropCase{.Name = "NoKeeps", .Files = 1, .Answers = {Answer::No}, .Kept = {"file 0.doc"}},
        DropCase{
            .Name = "EscapeKeeps", .Files = 1, .Answers = {Answer::Escape}, .Kept = {"file 0.doc"}},
        DropCase{.Name = "AllFilesAsksOnce", .Files = 3, .Answers = {Answer::AllFiles}, .Kept = {}},
        DropCase{.Name = "NoGoesOnWithTheNext",
                 .Files = 2,
                 .Answers = {Answer::No, Answer::Yes},
                 .Kept = {"file 0.doc"}}),
    RowName());

// Two files with the same kinds of planted traces are dropped together, one answered Yes and one
// No. That shows in a single run that the traces of the wiped file go and that those of the other,
// in the same places, stay complete.
TEST_F(Desktop, YesTakesTheDesktopsTracesOfItsFileAndNoKeepsThoseOfTheOther) {
    DesktopTraces desktop;
    const std::string wiped = dir / "holiday photo.png";
    const std::string kept = dir / "kept.png";
    WriteFile(wiped, "secret");
    WriteFile(kept, "other");
    desktop.Plant(wiped);
    desktop.Plant(kept);
    const std::string large = desktop.Thumbnail("large", UriOf(wiped));
    const std::size_t size = ReadFile(large).size();
    // A second hard link to the thumbnail keeps its data reachable once the program has removed
    // the first name. Reading through it later tells an overwrite from a mere unlink: the bytes
    // must all have become 0xF6, at the size noted before the drop.
    ASSERT_EQ(::link(large.c_str(), (desktop.Home + "/kept-thumbnail").c_str()), 0);
    answer.Dialog(kQuestionTemplate, [](DesktopDialog& d) { Give(d, Answer::Yes); });
    answer.Dialog(kQuestionTemplate, [](DesktopDialog& d) { Give(d, Answer::No); });
    QSignalSpy idle(app.get(), &DesktopApp::Idle);

    ASSERT_TRUE(Drop(UriList({wiped, kept})));

    QTRY_COMPARE_WITH_TIMEOUT(idle.count(), 1, kWaitMs);
    EXPECT_EQ(desktop.Remaining(wiped), std::vector<std::string>{});
    EXPECT_EQ(desktop.Remaining(kept), DesktopTraces::All());
    EXPECT_EQ(ReadFile(desktop.Home + "/kept-thumbnail"), std::string(size, '\xF6'));
    EXPECT_TRUE(answer.Boxes.empty());
}

// Neither URI is local: one is http, the other a file URI with a foreign host. The path in the
// second does exist on this machine, so a program that ignored the host would take the drop and go
// for the file made here.
TEST_F(Desktop, TakesOnlyLocalFiles) {
    WriteFile(dir / "a", "secret");
    EXPECT_FALSE(Drop("http://example.org/a\r\nfile://elsewhere.example.org" +
                      QByteArray::fromStdString(dir / "a") + "\r\n"));
    EXPECT_EQ(ReadFile(dir / "a"), "secret");
}

// One row of the failure test. `File` is relative to the test's directory, `Box` is the exact text
// of the box, line break included, and `Reason` is the system's message as the C library words it.
struct FailureCase {
    const char* Name;
    const char* File;
    const char* Box;
    const char* Reason;  // beneath the box's text, after the file's path
};

class FailingFile : public Desktop, public ::testing::WithParamInterface<FailureCase> {};

// The box keeps the stream's text and tells beneath it which file, by its
// whole path, and the system's reason.
TEST_P(FailingFile, ShowsTheStreamsBoxWithItsExactTextTheFileAndTheReason) {
    // The rows hold the English messages of the C library. One known message is checked first, and
    // under another wording the test is skipped rather than failed, since the difference would say
    // nothing about the program.
    if (std::string(std::strerror(ENOENT)) != "No such file or directory") {
        GTEST_SKIP() << "the C library tells its reasons in another language";
    }
    // Both rows get the same folder and link; the row Missing relies on nothing being made under
    // its name. The link's target is relative, so it resolves inside the test's own directory.
    std::filesystem::create_directory(dir / "folder");
    std::filesystem::create_directory_symlink("folder", dir / "link");
    // No answer for the question dialog is queued, because the file fails when it is opened,
    // before there is anything to confirm. The box is the sole window expected from this drop.
    answer.Box(GetParam().Box, QMessageBox::Ok);
    QSignalSpy idle(app.get(), &DesktopApp::Idle);
    QSignalSpy beeps(&app->Shell(), &QtShell::Beeped);

    ASSERT_TRUE(Drop(UriList({dir / GetParam().File})));

    QTRY_COMPARE_WITH_TIMEOUT(idle.count(), 1, kWaitMs);
    // The whole list is compared, so a second box would fail the test as well. In `.Detail` the
    // slash binds before the plus signs: the full path comes first, then a line break, then the
    // reason.
    EXPECT_EQ(answer.Boxes, (std::vector<SeenBox>{{
                                .Text = GetParam().Box,
                                .Caption = "Blanqor",
                                .Icon = QMessageBox::Critical,
                                .Buttons = QMessageBox::Ok,
                                .HasOwner = false,
                                .Detail = dir / GetParam().File + "\n" + GetParam().Reason,
                            }}));
    ASSERT_EQ(beeps.count(), 1);
    EXPECT_EQ(beeps.at(0).at(0).toUInt(), MB_ICONHAND);
    EXPECT_EQ(ListDir(dir.Path()), (std::vector<std::string>{"folder", "link"}));
}

INSTANTIATE_TEST_SUITE_P(
    Desktop, FailingFile,
    ::testing::Values(FailureCase{"Missing", "missing", "Cannot initialize stream\nDos error n.2",
                                  "No such file or directory"},
                      FailureCase{"LinkToAFolder", "link",
                                  "Cannot initialize stream\nDos error n.5", "Permission denied"}),
    RowName());

// With no wipe running the close asks nothing about aborting: the About box is the one dialog, and
// the program ends after it is answered. The beep carries the icon value of an information box,
// not that of an error.
TEST_F(Desktop, CloseWhileIdleShowsTheAboutBoxAndThenEnds) {
    QSignalSpy ended(app.get(), &DesktopApp::Ended);
    QSignalSpy beeps(&app->Shell(), &QtShell::Beeped);
    std::string credit;
    answer.Dialog(kAboutTemplate, [&](DesktopDialog& d) {
        credit = d.GetItemText(id_Name);
        QTest::mouseClick(d.Control(IDOK), Qt::LeftButton);
    });

    MenuItem("&Close")->trigger();

    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kWaitMs);
    EXPECT_EQ(credit, MyName() + " ");
    ASSERT_EQ(beeps.count(), 1);
    EXPECT_EQ(beeps.at(0).at(0).toUInt(), MB_ICONASTERISK);
    EXPECT_FALSE(app->Window().isVisible());
}

// Walks through the menu in one program run. Each dialog is waited for with Done before the next
// answer is queued, so that an answer can't be taken by a dialog it wasn't meant for.
TEST_F(Desktop, SystemMenuRunsAboutAndOptionsAndItsStandardItemsStillWork) {
    std::vector<QString> items;
    for (QAction* action : app->Window().SystemMenu()->actions()) items.push_back(action->text());
    EXPECT_EQ(items, (std::vector<QString>{"&Move", "&Close", "", "&About", "&Options",
                                           "Wipe Free &Space…"}));
    QSignalSpy ended(app.get(), &DesktopApp::Ended);
    answer.Dialog(kAboutTemplate, [](DesktopDialog& d) { QTest::keyClick(&d, Qt::Key_Return); });
    MenuItem("&About")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(answer.Done(), kWaitMs);
    answer.Dialog(kOptionsTemplate, [](DesktopDialog& d) {
        EXPECT_NE(d.Control(id_SecureWipe), nullptr);
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    MenuItem("&Options")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(answer.Done(), kWaitMs);

    MenuItem("&Move")->trigger();
    // The position is read only once the window reports that it is moving. One press of Right then
    // shifts it by 8 pixels, and Return ends the move and leaves it there, hence the expected
    // offset of (8, 0).
    QTRY_VERIFY(app->Window().Moving());
    const QPoint before = app->Window().pos();
    QTest::keyClick(&app->Window(), Qt::Key_Right);
    QTest::keyClick(&app->Window(), Qt::Key_Return);
    EXPECT_FALSE(app->Window().Moving());
    EXPECT_EQ(app->Window().pos(), before + QPoint(8, 0));

    answer.Dialog(kAboutTemplate, [](DesktopDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); });
    MenuItem("&Close")->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kWaitMs);
}

// One way of opening the tile's menu. The act gets the window itself, so a row can send a click as
// well as a key.
struct MenuCase {
    const char* Name;
    std::function<void(IconWindow&)> Act;
};

class SystemMenuOpens : public Desktop, public ::testing::WithParamInterface<MenuCase> {};

// The menu may appear a turn of the event loop after the act, so its visibility is polled. It is
// hidden again at the end because an open popup would otherwise still be up when the fixture is
// taken down.
TEST_P(SystemMenuOpens, OnTheIcon) {
    QMenu* menu = app->Window().SystemMenu();
    GetParam().Act(app->Window());
    QTRY_VERIFY(menu->isVisible());
    menu->hide();
}

INSTANTIATE_TEST_SUITE_P(
    Desktop, SystemMenuOpens,
    ::testing::Values(
        MenuCase{"Click", [](IconWindow& w) { QTest::mouseClick(&w, Qt::LeftButton); }},
        MenuCase{"RightClick", [](IconWindow& w) { QTest::mouseClick(&w, Qt::RightButton); }},
        MenuCase{"AltSpace",
                 [](IconWindow& w) { QTest::keyClick(&w, Qt::Key_Space, Qt::AltModifier); }}),
    RowName());

// A wipe held at its first write, with the file's original bytes all 'x'.
// The stream hands a large file's pass over a batch per write, so the file
// is several.
class HeldWipe : public Desktop {
  protected:
    static constexpr std::size_t kBatch = TBufStream::kBatchBytes;
    // Four batches leave room to see where a wipe stopped: even after three full writes the last
    // quarter still holds its 'x' bytes. A file of one batch would be overwritten whole by the
    // write under way.
    static constexpr std::size_t kSize = 4 * kBatch;

    // Returns with the wipe's thread blocked at its first write. The answer is queued before the
    // drop because the question may come as soon as events are handled. EXPECT_TRUE is used since
    // gtest's ASSERT macros can't stand in a constructor. `path` is already set here: its
    // initializer runs before this body and after the base has made `dir`.
    HeldWipe() : Desktop(true) {
        WriteFile(path, std::string(kSize, 'x'));
        answer.Dialog(kQuestionTemplate, [](DesktopDialog& d) { Give(d, Answer::Yes); });
        EXPECT_TRUE(Drop(UriList({path})));
        QTRY_VERIFY_WITH_TIMEOUT(answer.Done(), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(app->Window().windowTitle(),
                                  "Blanqor: held.doc, pass 1 of 3, 0% of the file", kWaitMs);
        // The title is set before the wipe's thread reaches its first write;
        // a stop that comes earlier rightly writes nothing at all.
        QTRY_VERIFY_WITH_TIMEOUT(files.Blocked(), kWaitMs);
    }

    // The file was left under its name, closed, its start overwritten and
    // the rest as it was: the wipe stopped within the write under way.
    void ExpectStoppedAndKept() {
        EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"held.doc"});
        EXPECT_FALSE(IsOpen(path));
        const std::string content = ReadFile(path);
        ASSERT_EQ(content.size(), kSize);
        // The first pass writes 0xFF, and the original bytes are 'x', so the first byte that
        // differs from 0xFF marks exactly how far the wipe came. It must have got past zero, and
        // no farther than one batch for each write let through.
        const std::size_t wiped = content.find_first_not_of('\xFF');
        EXPECT_GT(wiped, 0u);
        EXPECT_LE(wiped, static_cast<std::size_t>(files.Writes()) * kBatch);
        EXPECT_EQ(content.substr(wiped), std::string(kSize - wiped, 'x'));
    }

    // Built from `dir`, which belongs to the base class and so exists before this initializer
    // runs.
    std::string path = dir / "held.doc";
};

// Closes twice during one wipe. After No the window is still there and two more writes are let
// through, which proves that the wipe really goes on. After Yes the gate is opened, since the
// write held there has to return before the wipe's thread can notice the stop and end.
TEST_F(HeldWipe, CloseAsksNoKeepsWipingYesStopsWithTheFileClosedAndKept) {
    QSignalSpy ended(app.get(), &DesktopApp::Ended);
    answer.Box("Do you want to abort the operation?", QMessageBox::No);
    app->Window().close();
    QTRY_VERIFY_WITH_TIMEOUT(answer.Done(), kWaitMs);
    EXPECT_EQ(ended.count(), 0);
    EXPECT_TRUE(app->Window().isVisible());
    files.Allow(2);
    QTRY_COMPARE_WITH_TIMEOUT(files.Writes(), 2, kWaitMs);

    answer.Box("Do you want to abort the operation?", QMessageBox::Yes);
    MenuItem("&Close")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(answer.Done(), kWaitMs);
    files.Open();
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kWaitMs);

    const SeenBox abort{.Text = "Do you want to abort the operation?",
                        .Caption = "Blanqor",
                        .Icon = QMessageBox::Question,
                        .Buttons = QMessageBox::Yes | QMessageBox::No,
                        .HasOwner = true};
    // The two ways of closing, the window's own close and the menu item, must lead to the same
    // box. It has an owner, unlike the stream's error box.
    EXPECT_EQ(answer.Boxes, (std::vector<SeenBox>{abort, abort}));
    ExpectStoppedAndKept();
}

TEST_F(HeldWipe, ATerminationSignalStopsItWithoutAQuestion) {
    QSignalSpy ended(app.get(), &DesktopApp::Ended);
    ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
    // kill returns before the program's event loop has dealt with the signal. This turn of the
    // loop lets it order the stop while the write is still held; with the gate opened first, the
    // wipe could run on before it hears of it.
    QTest::qWait(0);
    files.Open();
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kWaitMs);
    EXPECT_TRUE(answer.Boxes.empty());
    ExpectStoppedAndKept();
}

// The second file must not be asked about while the first is being wiped. The turn of the event
// loop before the check gives a premature question the chance to show itself. Idle comes once,
// after both files, and by then the title has lost its progress text.
TEST_F(HeldWipe, ADropDuringTheWipeWaitsForIt) {
    WriteFile(dir / "next.doc", "next");
    std::string question;
    answer.Dialog(kQuestionTemplate, [&](DesktopDialog& d) {
        question = d.GetItemText(id_Name);
        Give(d, Answer::Yes);
    });
    QSignalSpy idle(app.get(), &DesktopApp::Idle);
    ASSERT_TRUE(Drop(UriList({dir / "next.doc"})));
    QTest::qWait(0);
    EXPECT_TRUE(question.empty());
    files.Open();
    QTRY_COMPARE_WITH_TIMEOUT(idle.count(), 1, kWaitMs);
    EXPECT_EQ(question, "next.doc ?");
    EXPECT_TRUE(ListDir(dir.Path()).empty());
    EXPECT_EQ(app->Window().windowTitle(), "Blanqor");
}

// A file dropped while another is wiped is looked up when it is dropped: its
// directory swapped for a link to another one meanwhile, it is refused at
// its turn, and the file of the same name there is not asked about.
TEST_F(HeldWipe, AFileDroppedDuringTheWipeIsLookedUpWhenItIsDropped) {
    std::filesystem::create_directory(dir / "sub");
    std::filesystem::create_directory(dir / "decoy");
    WriteFile(dir / "sub/next.doc", "dropped");
    WriteFile(dir / "decoy/next.doc", "never dropped");
    QSignalSpy idle(app.get(), &DesktopApp::Idle);
    ASSERT_TRUE(Drop(UriList({dir / "sub/next.doc"})));
    // Lets the program take in the drop, and so look the file up, before its directory is swapped
    // below. Without this turn the swap could come first, and the test would no longer show which
    // of the two moments counts.
    QTest::qWait(0);
    std::filesystem::rename(dir / "sub", dir / "sub.moved");
    // The target is relative, so "sub" now leads to "decoy" beside it. The dropped path exists
    // again, but names another file than the one that was dropped.
    std::filesystem::create_directory_symlink("decoy", dir / "sub");
    answer.Box("Cannot initialize stream\nDos error n.5", QMessageBox::Ok);

    files.Open();

    QTRY_COMPARE_WITH_TIMEOUT(idle.count(), 1, kWaitMs);
    EXPECT_TRUE(answer.Done());
    EXPECT_EQ(ReadFile(dir / "sub.moved/next.doc"), "dropped");
    EXPECT_EQ(ReadFile(dir / "decoy/next.doc"), "never dropped");
    EXPECT_EQ(ListDir(dir.Path()), (std::vector<std::string>{"decoy", "sub", "sub.moved"}));
}

// Another program adds to the file while it is held in its first pass: once
// the passes are done it keeps its name, and the user is told, in a box of
// the main window, that its old content may survive.
TEST_F(HeldWipe, AFileGrownByAnotherProgramMeanwhileIsKeptAndTold) {
    // The file grows from four batches to six directly on disk, past the gate, while the first
    // pass is held. The passes cover the length known at the start, which is why the check at the
    // end compares just the first `kSize` bytes with 0xF6, the byte the last pass leaves.
    std::filesystem::resize_file(path, kSize + 2 * kBatch);
    const std::string text =
        "held.doc was changed by another program while it was wiped; its old content may "
        "survive.";
    answer.Box(text, QMessageBox::Ok);
    QSignalSpy idle(app.get(), &DesktopApp::Idle);
    QSignalSpy beeps(&app->Shell(), &QtShell::Beeped);

    files.Open();

    QTRY_COMPARE_WITH_TIMEOUT(idle.count(), 1, kWaitMs);
    EXPECT_EQ(answer.Boxes, (std::vector<SeenBox>{{.Text = text,
                                                   .Caption = "Blanqor",
                                                   .Icon = QMessageBox::Critical,
                                                   .Buttons = QMessageBox::Ok,
                                                   .HasOwner = true}}));
    ASSERT_EQ(beeps.count(), 1);
    EXPECT_EQ(beeps.at(0).at(0).toUInt(), MB_ICONHAND);
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"held.doc"});
    EXPECT_TRUE(ReadFile(path).substr(0, kSize) == std::string(kSize, '\xF6'))
        << "the passes were written";
}

const std::string kAbort = "Do you want to abort the operation?";

// How the user asks the program to close.
enum class Closing { Menu, AltF4, WindowManager };

// Asks as the user would, through the window system where the window system
// would refuse an icon that a dialog blocks.
void AskToClose(IconWindow& icon, Closing how) {
    // The click and the key go to the native window, so that a dialog's modality can block them as
    // it would for a user. C is the mnemonic of "&Close", and the tile has to be active before
    // Alt+F4 is sent. A wait that fails returns from this function alone, so the caller has to
    // notice that no question came.
    QWindow* window = icon.windowHandle();
    switch (how) {
        case Closing::Menu:
            QTest::mouseClick(window, Qt::LeftButton);
            QTRY_VERIFY(icon.SystemMenu()->isVisible());
            QTest::keyClick(icon.SystemMenu(), Qt::Key_C);
            break;
        case Closing::AltF4:
            icon.activateWindow();
            QTRY_VERIFY(icon.isActiveWindow());
            QTest::keyClick(window, Qt::Key_F4, Qt::AltModifier);
            break;
        case Closing::WindowManager:
            window->close();
            break;
    }
}

// A drop of four files answered with All Files, its wipe held at the gate in
// the first write of the first file. That file is several of the largest
// writes the stream makes (a batch); the others are small.
class FourFileWipe : public Desktop {
  protected:
    static constexpr std::size_t kBatch = TBufStream::kBatchBytes;
    static constexpr std::size_t kSize = 4 * kBatch;
    static constexpr std::size_t kSmall = 1500;
    const std::vector<std::string> kNames = {"1.doc", "2.doc", "3.doc", "4.doc"};

    // The first file gets the large size because `paths` is still empty at that point; the other
    // three get 1500 bytes. One All Files answer covers the four, so from here on no question
    // about a file is due. As in HeldWipe, the constructor waits until the first write is really
    // held.
    FourFileWipe() : Desktop(true) {
        std::vector<std::string> paths;
        for (const std::string& name : kNames) {
            WriteFile(dir / name, std::string(paths.empty() ? kSize : kSmall, 'x'));
            paths.push_back(dir / name);
        }
        answer.Dialog(kQuestionTemplate, [](DesktopDialog& d) { Give(d, Answer::AllFiles); });
        EXPECT_TRUE(Drop(UriList(paths)));
        QTRY_VERIFY_WITH_TIMEOUT(answer.Done(), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(files.Blocked(), kWaitMs);
    }
};

// Whether a write is followed by a start of writeback depends on how far the stream has come, so
// these entries are dropped before a log is compared exactly. The list is taken by value, which
// leaves the caller's copy whole.
std::vector<std::string> WithoutWriteback(std::vector<std::string> calls) {
    std::erase(calls, "writeback");
    return calls;
}

struct QuestionCase {
    const char* Name;
    QMessageBox::StandardButton Button;
};

class AbortQuestion : public FourFileWipe, public ::testing::WithParamInterface<QuestionCase> {};

// From the moment the question is up the wipe may finish the write under
// way and nothing more: it waits, the gate open, until the answer.
TEST_P(AbortQuestion, HoldsTheWipeUntilItIsAnswered) {
    bool held = false;
    std::vector<std::string> whileAsked;
    answer.Box(kAbort, [&](QMessageBox& box) {
        // The log is measured before the gate opens, so the slice taken below holds just what the
        // wipe did while the question was up. The write held at the gate isn't logged yet and
        // shows up as the one "write" expected.
        const std::size_t before = files.Calls().size();
        files.Open();
        // Waits until the wipe's thread is seen waiting at the hold, and keeps handling events
        // meanwhile. The calls are copied after that and before the click: a copy made later could
        // include work done after the answer.
        held = QTest::qWaitFor([&] { return app->MainWindow().Hold().Waiting() > 0; }, kWaitMs);
        const std::vector<std::string> calls = files.Calls();
        whileAsked.assign(calls.begin() + static_cast<std::ptrdiff_t>(before), calls.end());
        QTest::mouseClick(box.button(GetParam().Button), Qt::LeftButton);
    });
    QSignalSpy ended(app.get(), &DesktopApp::Ended);
    QSignalSpy idle(app.get(), &DesktopApp::Idle);

    AskToClose(app->Window(), Closing::Menu);
    QTRY_VERIFY_WITH_TIMEOUT(answer.Done(), kWaitMs);

    EXPECT_TRUE(held);
    // The write under way, with the start of writeback it ends with, when
    // it crossed the point where the stream asks for one.
    EXPECT_EQ(WithoutWriteback(whileAsked), std::vector<std::string>{"write"});
    // After Yes the log of the entire run is still that one write, with no erase in it, so the
    // four names remain. After No the wipe picks up where it stood, and each of the four files
    // ends with an "erase".
    if (GetParam().Button == QMessageBox::Yes) {
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kWaitMs);
        // The start of the file, from the write under way, and nothing
        // after it; no other file touched.
        EXPECT_EQ(WithoutWriteback(files.Calls()), std::vector<std::string>{"write"});
        EXPECT_EQ(ListDir(dir.Path()), kNames);
        const std::string first = ReadFile(dir / "1.doc");
        ASSERT_EQ(first.size(), kSize);
        // One write was let through, so the overwritten start is at least one byte and at most one
        // batch long. From there to the end of the file nothing but 'x' may follow.
        const std::size_t wiped = first.find_first_not_of('\xFF');
        EXPECT_GT(wiped, 0u);
        EXPECT_LE(wiped, kBatch);
        EXPECT_EQ(first.find_first_not_of('x', wiped), std::string::npos);
        for (std::size_t i = 1; i < kNames.size(); ++i) {
            EXPECT_EQ(ReadFile(dir / kNames[i]), std::string(kSmall, 'x')) << kNames[i];
        }
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(idle.count(), 1, kWaitMs);
        EXPECT_EQ(ended.count(), 0);
        EXPECT_TRUE(ListDir(dir.Path()).empty());
        const std::vector<std::string> calls = files.Calls();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "erase"), 4);
    }
}

INSTANTIATE_TEST_SUITE_P(Desktop, AbortQuestion,
                         ::testing::Values(QuestionCase{"YesAbandonsTheDrop", QMessageBox::Yes},
                                           QuestionCase{"NoGoesOnWhereItStopped", QMessageBox::No}),
                         RowName());

// What of the wipe is open when the user asks to close.
enum class OpenBox { Confirmation, StreamError, Continue };

// One row of the test below: which box of the wipe is open, how the close is asked for, and how
// the abort question is answered. `Kept` holds both files wherever the writes fail or the drop is
// abandoned; ConfirmationByAltF4No keeps just b.doc, since a.doc is then wiped.
struct CloseCase {
    const char* Name;
    OpenBox Open;
    Closing How;
    QMessageBox::StandardButton Abort;
    std::vector<std::string> Kept;
};

class CloseOverTheWipesBox : public Desktop, public ::testing::WithParamInterface<CloseCase> {};

// A drop of a.doc and b.doc, one pass each; where the wipe's box is to be
// the stream's error or the question after it, every write fails.
TEST_P(CloseOverTheWipesBox, AsksOverItAndYesEndsTheDropThere) {
    const CloseCase& c = GetParam();
    WriteFile(dir / "a.doc", std::string(1500, 'x'));
    WriteFile(dir / "b.doc", std::string(1500, 'x'));
    app->MainWindow().SecureWipe = false;
    if (c.Open != OpenBox::Confirmation) files.FailWrites(EIO);
    // A QPointer turns null when its widget is destroyed. If the wipe's box were closed under the
    // question, the check below would find null instead of following a stale pointer.
    QPointer<QWidget> open;
    bool asked = false;
    bool askedOverIt = false;
    // Runs inside the handler of the wipe's box and doesn't answer that box. The wait handles
    // events, so the abort question opens and is answered within it, and `asked` is set by the
    // question's own handler.
    const auto closeOverIt = [&](QWidget& widget) {
        open = &widget;
        AskToClose(app->Window(), c.How);
        // A close that never reaches the question would leave the box open
        // for ever: the program is ended instead, and the test fails.
        if (!QTest::qWaitFor([&] { return asked; }, kWaitMs)) {
            ADD_FAILURE() << "the close did not reach the question";
            app->Shell().EndAll();
        }
    };
    const auto yes = [](DesktopDialog& d) { Give(d, Answer::Yes); };
    const auto no = [](DesktopDialog& d) { Give(d, Answer::No); };
    const std::string stream = "Access error\nDos error n.29";
    const std::string cont = "Error encountered: continue?";
    switch (c.Open) {
        case OpenBox::Confirmation:
            answer.Dialog(kQuestionTemplate, closeOverIt);
            break;
        case OpenBox::StreamError:
            answer.Dialog(kQuestionTemplate, yes);
            answer.Box(stream, [&](QMessageBox& box) { closeOverIt(box); });
            break;
        case OpenBox::Continue:
            answer.Dialog(kQuestionTemplate, yes);
            answer.Box(stream, QMessageBox::Ok);
            answer.Box(cont, [&](QMessageBox& box) { closeOverIt(box); });
            break;
    }
    // Queued after the answers that lead up to the close, because this question comes on top of
    // the last of them. The wipe's box has to be visible still, with the question as the active
    // modal window above it.
    answer.Box(kAbort, [&](QMessageBox& box) {
        asked = true;
        QWidget* const left = open.data();
        askedOverIt =
            left != nullptr && left->isVisible() && QApplication::activeModalWidget() == &box;
        QTest::mouseClick(box.button(c.Abort), Qt::LeftButton);
    });
    if (c.Abort == QMessageBox::No) {
        // The box left open has the focus again, is answered as it stood,
        // and the drop goes on.
        if (c.Open == OpenBox::Confirmation) {
            answer.Dialog(kQuestionTemplate, yes);
        } else {
            // This branch fits the question "continue?", the one box besides the confirmation that
            // a row combines with No. A row that leaves the stream's error open and answers No
            // would need that error answered here first.
            answer.Box(cont, QMessageBox::No);
            answer.Box("a.doc was not wiped.", QMessageBox::Ok);
        }
        // After a.doc the drop goes on to b.doc, whose question is answered No. That is why b.doc
        // is kept in each row that doesn't abandon the drop.
        answer.Dialog(kQuestionTemplate, no);
    }
    QSignalSpy ended(app.get(), &DesktopApp::Ended);
    QSignalSpy idle(app.get(), &DesktopApp::Idle);

    ASSERT_TRUE(Drop(UriList({dir / "a.doc", dir / "b.doc"})));

    QTRY_VERIFY_WITH_TIMEOUT(answer.Done(), kWaitMs);
    EXPECT_TRUE(askedOverIt);
    if (c.Abort == QMessageBox::Yes) {
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kWaitMs);
        const std::vector<std::string> calls = files.Calls();
        // Each logged call must be a failed write, so nothing was written, and no file was erased
        // after the drop was abandoned. Where the confirmation was still open the log is empty and
        // both sides are zero.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "failed write"),
                  static_cast<std::ptrdiff_t>(calls.size()));
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(idle.count(), 1, kWaitMs);
        EXPECT_EQ(ended.count(), 0);
    }
    EXPECT_EQ(ListDir(dir.Path()), c.Kept);
    for (const std::string& kept : c.Kept) EXPECT_EQ(ReadFile(dir / kept), std::string(1500, 'x'));
}

INSTANTIATE_TEST_SUITE_P(Desktop, CloseOverTheWipesBox,
                         ::testing::Values(CloseCase{"ConfirmationByMenuYes",
                                                     OpenBox::Confirmation,
                                                     Closing::Menu,
                                                     QMessageBox::Yes,
                                                     {"a.doc", "b.doc"}},
                                           CloseCase{"ConfirmationByAltF4No",
                                                     OpenBox::Confirmation,
                                                     Closing::AltF4,
                                                     QMessageBox::No,
                                                     {"b.doc"}},
                                           CloseCase{"StreamErrorByWindowManagerYes",
                                                     OpenBox::StreamError,
                                                     Closing::WindowManager,
                                                     QMessageBox::Yes,
                                                     {"a.doc", "b.doc"}},
                                           CloseCase{"ContinueByAltF4Yes",
                                                     OpenBox::Continue,
                                                     Closing::AltF4,
                                                     QMessageBox::Yes,
                                                     {"a.doc", "b.doc"}},
                                           CloseCase{"ContinueByMenuNo",
                                                     OpenBox::Continue,
                                                     Closing::Menu,
                                                     QMessageBox::No,
                                                     {"a.doc", "b.doc"}}),
                         RowName());

// The About box of a close means the program is ending: a drop offered
// meanwhile is refused rather than begun and then cut off.
TEST_F(Desktop, CloseWhileIdleRefusesDropsUntilItEnds) {
    WriteFile(dir / "late.doc", "late");
    bool refused = false;
    answer.Dialog(kAboutTemplate, [&](DesktopDialog& d) {
        // The drop is tried while the About box is open, that is, after the close was asked for
        // and before the program has ended. It has to be turned down there, and the file is found
        // unchanged once the program is gone.
        refused = !Drop(UriList({dir / "late.doc"}));
        QTest::mouseClick(d.Control(IDOK), Qt::LeftButton);
    });
    QSignalSpy ended(app.get(), &DesktopApp::Ended);

    AskToClose(app->Window(), Closing::Menu);

    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kWaitMs);
    EXPECT_TRUE(refused);
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"late.doc"});
    EXPECT_EQ(ReadFile(dir / "late.doc"), "late");
}

// Keys and clicks as the window system delivers them, so that modality has
// its say (a widget's own events pass by it).
void KeyToWindow(QWidget& window, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(window.windowHandle(), key, modifiers);
}

void ClickInWindow(QWidget& control) {
    QWidget* window = control.window();
    // The window receives the click and finds the control by position, so the centre of the
    // control is translated into the window's coordinates. A dialog blocked by another would not
    // get this click.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      control.mapTo(window, control.rect().center()));
}

// One row: the tile's own dialog that is open, the way the question over it is answered, and
// whether that answer wipes the file. `Template` must be the dialog that `Item` opens, as the
// handlers are matched by it.
struct OverCase {
    const char* Name;
    const char* Item;  // in the tile's menu
    const char* Template;
    std::function<void(DesktopDialog&)> Answer;
    bool Wiped;
};

class QuestionOverADialog : public Desktop, public ::testing::WithParamInterface<OverCase> {};

// A file handed over while About or Options is open: its question answers
// from the keyboard and the mouse, and the dialog beneath answers after it.
TEST_P(QuestionOverADialog, AnswersAndTheDialogBeneathAnswersAfterIt) {
    const OverCase& c = GetParam();
    WriteFile(dir / "a.doc", "secret");
    QSignalSpy idle(app.get(), &DesktopApp::Idle);
    // This handler leaves its dialog open and queues two more answers: the row's answer for the
    // question that comes up over it, then Escape for the same dialog once the question is gone.
    // If the lower dialog stayed blocked, that Escape would have no effect and the waits below
    // would time out.
    answer.Dialog(c.Template, [&](DesktopDialog&) {
        app->Wipe({dir / "a.doc"});
        answer.Dialog(kQuestionTemplate, c.Answer);
        answer.Dialog(c.Template, [](DesktopDialog& d) { KeyToWindow(d, Qt::Key_Escape); });
    });

    MenuItem(c.Item)->trigger();

    QTRY_VERIFY_WITH_TIMEOUT(answer.Done(), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(idle.count(), 1, kWaitMs);
    // Just the tile may be left on the screen: neither the question nor the dialog beneath it
    // lingers.
    QTRY_COMPARE_WITH_TIMEOUT(VisibleWindows().size(), 1u, kWaitMs);
    EXPECT_EQ(ListDir(dir.Path()),
              c.Wiped ? std::vector<std::string>{} : std::vector<std::string>{"a.doc"});
}

// The answers differ in kind as well as in outcome: Alt+N, Escape and a click on No keep the file,
// while Return on the freshly opened question wipes it, so Yes is the default there.
INSTANTIATE_TEST_SUITE_P(
    Desktop, QuestionOverADialog,
    ::testing::Values(OverCase{"OptionsAltN", "&Options", kOptionsTemplate,
                               [](DesktopDialog& q) { KeyToWindow(q, Qt::Key_N, Qt::AltModifier); },
                               false},
                      OverCase{"OptionsEscape", "&Options", kOptionsTemplate,
                               [](DesktopDialog& q) { KeyToWindow(q, Qt::Key_Escape); }, false},
                      OverCase{"AboutReturn", "&About", kAboutTemplate,
                               [](DesktopDialog& q) { KeyToWindow(q, Qt::Key_Return); }, true},
                      OverCase{"AboutClickOnNo", "&About", kAboutTemplate,
                               [](DesktopDialog& q) { ClickInWindow(*q.Control(IDNO)); }, false}),
    RowName());

// The tile tells nothing more of a drop that has ended, also when the next
// drop, handed over meanwhile, asks its question.
TEST_F(Desktop, TheNextDropsQuestionFindsTheProgressCleared) {
    WriteFile(dir / "a.doc", "a");
    WriteFile(dir / "b.doc", "b");
    std::string title;
    // The second file is handed over before the first question is answered, so it is waiting when
    // the wipe of a.doc ends. The title is read while its question is open: it must be the bare
    // program name, with no progress of a.doc left in it. Idle comes once for the two.
    answer.Dialog(kQuestionTemplate, [&](DesktopDialog& d) {
        app->Wipe({dir / "b.doc"});
        Give(d, Answer::Yes);
    });
    answer.Dialog(kQuestionTemplate, [&](DesktopDialog& d) {
        title = app->Window().windowTitle().toStdString();
        Give(d, Answer::No);
    });
    QSignalSpy idle(app.get(), &DesktopApp::Idle);

    app->Wipe({dir / "a.doc"});

    QTRY_COMPARE_WITH_TIMEOUT(idle.count(), 1, kWaitMs);
    EXPECT_EQ(title, "Blanqor");
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"b.doc"});
}

// The order of a box's buttons, as a platform theme gives it.
class ButtonOrder : public QProxyStyle {
  public:
    // Fusion is the base whatever style the desktop has, so the rows differ in the button order
    // alone. QProxyStyle takes ownership of the style it is given.
    explicit ButtonOrder(QDialogButtonBox::ButtonLayout layout)
        : QProxyStyle(QStyleFactory::create("Fusion")), m_layout(layout) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        // Just the hint that orders the buttons of a dialog box is replaced; every other one is
        // answered by the base style.
        if (hint == SH_DialogButtonLayout) return m_layout;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }

  private:
    QDialogButtonBox::ButtonLayout m_layout;
};

struct LayoutCase {
    const char* Name;
    QDialogButtonBox::ButtonLayout Layout;
};

class AbortDefault : public Desktop, public ::testing::WithParamInterface<LayoutCase> {
  protected:
    // The name of the current style is noted before the new one is set. QApplication owns its
    // style and deletes the old object on the change, so what can be kept for the destructor is
    // the name, from which Qt creates the style anew.
    AbortDefault() : m_style(QApplication::style()->name()) {
        QApplication::setStyle(new ButtonOrder(GetParam().Layout));
    }
    ~AbortDefault() override { QApplication::setStyle(m_style); }

  private:
    QString m_style;
};

// Whatever order the theme gives Yes and No, Yes is the default of the
// question before a close and Enter answers it.
TEST_P(AbortDefault, IsYesInEveryButtonOrder) {
    WriteFile(dir / "a.doc", "secret");
    QSignalSpy ended(app.get(), &DesktopApp::Ended);
    std::string focused;
    // The handler asks for the close and leaves the confirmation itself unanswered; the abort
    // question then opens over it. Yes there ends the program, so a.doc is never confirmed and
    // keeps its content.
    answer.Dialog(kQuestionTemplate,
                  [&](DesktopDialog&) { AskToClose(app->Window(), Closing::WindowManager); });
    answer.Box(kAbort, [&](QMessageBox& box) {
        const QAbstractButton* yes = box.button(QMessageBox::Yes);
        // What was seen is put into words here and compared after the program has ended, so a
        // failure names the part that was wrong. If the question never came, the string stays
        // empty and the comparison fails too. The cast makes both sides the same pointer type.
        focused = std::string(static_cast<const QAbstractButton*>(box.defaultButton()) == yes
                                  ? "default Yes"
                                  : "default not Yes") +
                  (box.focusWidget() == yes ? ", focus on Yes" : ", focus elsewhere");
        // Return goes to the window and from there to whichever control has the focus, so the
        // program ends only if Enter really answers Yes; the default flag alone wouldn't show
        // that.
        KeyToWindow(box, Qt::Key_Return);
    });

    app->Wipe({dir / "a.doc"});

    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kWaitMs);
    EXPECT_EQ(focused, "default Yes, focus on Yes");
    EXPECT_EQ(ReadFile(dir / "a.doc"), "secret");
}

INSTANTIATE_TEST_SUITE_P(Desktop, AbortDefault,
                         ::testing::Values(LayoutCase{"Windows", QDialogButtonBox::WinLayout},
                                           LayoutCase{"Mac", QDialogButtonBox::MacLayout},
                                           LayoutCase{"Kde", QDialogButtonBox::KdeLayout},
                                           LayoutCase{"Gnome", QDialogButtonBox::GnomeLayout},
                                           LayoutCase{"Android", QDialogButtonBox::AndroidLayout}),
                         RowName());

}  // namespace
}  // namespace blanqor::test
