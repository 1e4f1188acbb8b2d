// SPDX-License-Identifier: GPL-3.0-or-later
// A folder dropped on the real window: the real question for the folder, the
// tile while its files are wiped, the real box for what was left.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QWindow>
#include <memory>

#include "app/desktop_app.h"
#include "core/resources.h"
#include "core/win_const.h"
#include "gated_file_system.h"
#include "gui_test.h"
#include "support/desktop_traces.h"
#include "support/temp_dir.h"

namespace blanqor::test {
namespace {

// Drives a complete DesktopApp through synthetic drag events and checks both what the user sees
// and what stays on disk. Each test builds a folder, registers its answers to the coming dialogs,
// starts listening for the idle signal and only then drops the folder. The fixture's file system
// holds writes back until opened, so a test can look at the window in the middle of a wipe or let
// the wipe run straight through. Hard links made outside the folder keep the overwritten bytes
// readable after the wiped names are gone.
constexpr int kWaitMs = 20000;

// The program with its writes held until the test lets them through.
class FolderDrop : public GuiTest {
  protected:
    FolderDrop() {
        app = std::make_unique<DesktopApp>(files);
        app->Start();
    }
    ~FolderDrop() override {
        // Writes may still be held if a test stopped early, so they are released before the
        // application is torn down, and the application goes while the file system it was given
        // still exists.
        files.Open();
        app.reset();
    }

    // Drops `path` on the icon as a file manager does.
    void Drop(const std::string& path) {
        QMimeData data;
        // Slashes stay as they are and other reserved bytes are escaped, so a space becomes %20;
        // each entry of a URI list ends in CR LF.
        data.setData(
            "text/uri-list",
            "file://" + QUrl::toPercentEncoding(QByteArray::fromStdString(path), "/") + "\r\n");
        QWindow* window = app->Window().windowHandle();
        const QPoint at = app->Window().rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &enter);
        // A failed ASSERT here leaves only this helper, not the test that called it.
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &drop);
        ASSERT_TRUE(drop.isAccepted());
    }

    TempDir dir;
    GatedFileSystem files;
    std::unique_ptr<DesktopApp> app;
};

TEST_F(FolderDrop, AsksForTheFolderShowsItOnTheTileAndTellsWhatWasLeft) {
    const std::size_t size = std::size_t{3} << 20;
    ASSERT_EQ(::mkdir((dir / "tree").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((dir / "tree/sub").c_str(), 0755), 0);
    WriteFile(dir / "tree/a.doc", std::string(size, 'a'));
    WriteFile(dir / "tree/sub/b.doc", "b");
    ASSERT_EQ(::symlink("../a.doc", (dir / "tree/sub/link").c_str()), 0);
    // These second names outlive the wipe of the tree and also bring up the question's sentence
    // about names outside the folder.
    ASSERT_EQ(::link((dir / "tree/a.doc").c_str(), (dir / "kept-a").c_str()), 0);
    ASSERT_EQ(::link((dir / "tree/sub/b.doc").c_str(), (dir / "kept-b").c_str()), 0);
    std::string question;
    std::string contents;
    bool contentsInside = false;
    answer.Dialog(kQuestionTemplate, [&](DesktopDialog& d) {
        question = d.GetItemText(id_Name);
        contents = d.GetItemText(id_Contents);
        const QWidget* line = d.Control(id_Contents);
        // Measured while the dialog exists; only the result is kept for the check after it has
        // closed.
        contentsInside = line != nullptr && d.rect().contains(line->geometry()) &&
                         !line->geometry().intersects(d.Control(IDYES)->geometry());
        QTest::mouseClick(d.Control(id_YesAll), Qt::LeftButton);
    });
    // The link stays, so sub is not empty and stays, and so does tree: one link and two folders
    // make three.
    const std::string left =
        "3 entries of tree were left:\n"
        "1 link: links are never followed\n"
        "2 folders: still holding some of these";
    answer.Box(left, QMessageBox::Ok);
    // Connected before the drop, so that the signal cannot be missed.
    QSignalSpy idle(app.get(), &DesktopApp::Idle);

    Drop(dir / "tree");

    // This title can be awaited reliably because the first write is still held, which keeps
    // progress at 0%.
    QTRY_COMPARE_WITH_TIMEOUT(app->Window().windowTitle(),
                              "Blanqor: tree, file 1 of 2: a.doc, pass 1 of 3, 0% of the file",
                              kWaitMs);
    EXPECT_EQ(question, "tree ?");
    // The sizes add up to 3,145,728 + 1 bytes, 3.1 MB in decimal units. Only the link is announced
    // here; the folders it keeps in place are counted in the closing box.
    EXPECT_EQ(contents,
              "The folder holds 2 files, 3.1 MB.\n1 entry will be left: 1 link.\n2 files also "
              "have names outside this folder; those names will show the overwritten content.");
    EXPECT_TRUE(contentsInside);
    files.Open();
    QTRY_COMPARE_WITH_TIMEOUT(idle.count(), 1, kWaitMs);

    EXPECT_EQ(answer.Boxes, (std::vector<SeenBox>{{.Text = left,
                                                   .Caption = "Blanqor",
                                                   .Icon = QMessageBox::Information,
                                                   .Buttons = QMessageBox::Ok,
                                                   .HasOwner = true}}));
    // A wiped file grows to the next multiple of 1024, and by a full 1024 if it is already on one:
    // 3,145,728 becomes 3,146,752, and the single byte of b.doc becomes 1024.
    EXPECT_EQ(ReadFile(dir / "kept-a"), std::string(size + 1024, '\xF6'));
    EXPECT_EQ(ReadFile(dir / "kept-b"), std::string(1024, '\xF6'));
    EXPECT_EQ(ListDir(dir / "tree"), std::vector<std::string>{"sub"});
    EXPECT_EQ(ListDir(dir / "tree/sub"), std::vector<std::string>{"link"});
}

TEST_F(FolderDrop, TakesTheDesktopsTracesOfItsFilesAndItsOwn) {
    DesktopTraces desktop;
    ASSERT_EQ(::mkdir((dir / "album").c_str(), 0755), 0);
    const std::string wiped = dir / "album/holiday photo.png";
    WriteFile(wiped, "secret");
    desktop.Plant(wiped);
    desktop.WriteList({UriOf(wiped), UriOf(dir / "album")});
    const std::string large = desktop.Thumbnail("large", UriOf(wiped));
    // Read now, since the thumbnail's own path is expected to be gone after the wipe.
    const std::size_t size = ReadFile(large).size();
    ASSERT_EQ(::link(large.c_str(), (desktop.Home + "/kept-thumbnail").c_str()), 0);
    answer.Dialog(kQuestionTemplate, [](DesktopDialog& d) {
        QTest::mouseClick(d.Control(id_YesAll), Qt::LeftButton);
    });
    QSignalSpy idle(app.get(), &DesktopApp::Idle);
    // Opened before the drop, so this wipe runs through without a pause.
    files.Open();

    Drop(dir / "album");

    QTRY_COMPARE_WITH_TIMEOUT(idle.count(), 1, kWaitMs);
    EXPECT_FALSE(Exists(dir / "album"));
    EXPECT_EQ(desktop.Remaining(wiped), std::vector<std::string>{});
    EXPECT_EQ(desktop.Remaining(dir / "album"), std::vector<std::string>{});
    // Unlike the dropped files, the thumbnail is overwritten at its exact length.
    EXPECT_EQ(ReadFile(desktop.Home + "/kept-thumbnail"), std::string(size, '\xF6'));
    EXPECT_TRUE(answer.Boxes.empty());
}

}  // namespace
}  // namespace blanqor::test
