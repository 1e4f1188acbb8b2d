// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's own logic: its creation, system menu, About box and the
// question before closing.
#include "core/win_const.h"
#include "support/wipe_fixture.h"

namespace blanqor::test {
namespace {

using MainWindow = WipeFixture;

// Drives the window object directly, with the fixture's scripted shell standing in for the
// desktop. A test sets the user's answers first, then calls the window or sends it a message
// through Dispatch. Afterwards the shell's records of events, dialogs, boxes and default messages
// show what the window asked for, and files left in the temporary directory show whether a wipe
// took place. To act in the middle of a wipe, a test scripts the dialog that the wipe opens.
TEST_F(MainWindow, StartsAsAnIconWithTheProgramsClassAndDefaults) {
    EXPECT_EQ(window.Attr.Title, "Blanqor");
    EXPECT_EQ(window.Attr.X, 10);
    EXPECT_EQ(window.Attr.Y, 400);
    TWndClass windowClass;
    window.GetWindowClass(windowClass);
    EXPECT_EQ(windowClass.Icon, "ICON_1");
    EXPECT_EQ(windowClass.ClassName, window.GetClassName());
    EXPECT_TRUE(window.SecureWipe);
    EXPECT_FALSE(window.Mute);
    // Held in bytes: 4096 is the 4 that the options dialog shows.
    EXPECT_EQ(window.CacheSize, 4096);
    EXPECT_FALSE(window.Wiping);
    EXPECT_EQ(window.FileToWipe, nullptr);
}

TEST_F(MainWindow, SetupAcceptsDropsAndExtendsTheSystemMenu) {
    window.SetupWindow();
    EXPECT_TRUE(shell.DropsAccepted);
    EXPECT_EQ(shell.MenuItems,
              (std::vector<std::string>{"-", "1 &About", "2 &Options", "3 Wipe Free &Space…"}));
}

// The chooser is asked on the thread of the menu; the folder chosen goes to
// the desktop to wait its turn, and Cancel hands nothing on.
TEST_F(MainWindow, WipeFreeSpaceAsksForAFolderAndHandsTheChosenOneOn) {
    std::vector<std::string> chosen;
    freeSpaceChosen = [&](const std::string& folder) { chosen.push_back(folder); };
    shell.AnswerFolder("/media/stick");
    TMessage command{WM_SYSCOMMAND, cm_WipeFreeSpace, 0};
    window.Dispatch(command);
    window.Dispatch(command);
    EXPECT_EQ(shell.Events,
              (std::vector<std::string>{"folder Wipe Free Space", "folder Wipe Free Space"}));
    EXPECT_EQ(chosen, (std::vector<std::string>{"/media/stick"}));
    EXPECT_EQ(shell.DefaultMessages, (std::vector<unsigned>{WM_SYSCOMMAND, WM_SYSCOMMAND}));
}

TEST_F(MainWindow, AboutBeepsAndShowsTheCreditLine) {
    shell.AnswerDialog(IDOK);
    window.About();
    EXPECT_EQ(shell.Events, (std::vector<std::string>{"beep 0x40", "dialog DIALOG_2"}));
    EXPECT_EQ(shell.Dialogs[0].Parent, kMainWindowHandle);
    ASSERT_EQ(shell.Dialogs[0].Added.size(), 1u);
    const TControl& credit = shell.Dialogs[0].Added[0];
    EXPECT_EQ(credit.Id, id_Name);
    // The trailing blank counts towards the 25 characters, so a trimmed credit line would fail
    // here.
    EXPECT_EQ(credit.Text.size(), 25u);
    EXPECT_EQ(credit.Text.back(), ' ');
    EXPECT_EQ(credit.Text.find_first_not_of(' '), 0u);
    EXPECT_EQ(std::tie(credit.X, credit.Y, credit.W, credit.H), std::make_tuple(110, 28, 165, 15));
    EXPECT_TRUE(credit.Style & SS_CENTER);
}

TEST_F(MainWindow, SystemCommandsRunTheirActionAndThenTheDefault) {
    shell.AnswerDialog(IDOK);
    TMessage about{WM_SYSCOMMAND, cm_About, 0};
    window.Dispatch(about);
    TMessage move{WM_SYSCOMMAND, SC_MOVE, 0};
    window.Dispatch(move);
    // Two commands but one dialog: SC_MOVE opens none. Both messages still reach the default
    // handling, the one that About has already served included.
    EXPECT_EQ(shell.Dialogs.size(), 1u);
    EXPECT_EQ(shell.DefaultMessages, (std::vector<unsigned>{WM_SYSCOMMAND, WM_SYSCOMMAND}));
}

// The desktop's way in: a WM_DROPFILES message with the drop's address,
// dispatched by its number, wipes that drop like the program's own call.
TEST_F(MainWindow, DropMessageWipesTheDropItCarries) {
    WriteFile(dir / "a", "secret");
    shell.AnswerDialog(IDYES);
    TDropFiles drop = TakeDrop(files, {dir / "a"});
    // The message holds only the address of the local drop, so the drop has to outlive Dispatch.
    TMessage message = DropFilesMessage(&drop);

    window.Dispatch(message);

    EXPECT_TRUE(drop.Finished);
    EXPECT_EQ(shell.Events, (std::vector<std::string>{"beep 0x20", "dialog DIALOG_1"}));
    ASSERT_FALSE(shell.Dialogs[0].Added.empty());
    EXPECT_EQ(shell.Dialogs[0].Added[0].Text, "a ?");
    EXPECT_TRUE(ListDir(dir.Path()).empty());
    // Unlike a system command, a drop message ends with the window and isn't passed on.
    EXPECT_TRUE(shell.DefaultMessages.empty());
}

TEST_F(MainWindow, CloseWhileIdleShowsTheAboutBoxFirst) {
    shell.AnswerDialog(IDOK);
    EXPECT_TRUE(window.CanClose());
    EXPECT_EQ(shell.Events, (std::vector<std::string>{"beep 0x40", "dialog DIALOG_2"}));
}

// Between two files, or before a drop's turn, nothing is being wiped, but a
// drop the desktop has taken would be abandoned all the same.
TEST_F(MainWindow, CloseAsksWhileTheDesktopHoldsDropsNotYetWiped) {
    dropsWaiting = [] { return true; };
    shell.AnswerBox(IDNO);

    EXPECT_FALSE(window.CanClose());

    EXPECT_EQ(shell.Events, std::vector<std::string>{"box Do you want to abort the operation?"});
    EXPECT_FALSE(window.Aborted());
}

TEST_F(MainWindow, CloseDuringAWipeAsksAndNoKeepsWiping) {
    WriteFile(dir / "a", "secret");
    // The script runs while the wipe's dialog is open, inside Drop, which is how CanClose gets
    // called during a wipe.
    shell.ScriptDialog([&](ScriptedDialog& d) {
        shell.AnswerBox(IDNO);
        EXPECT_FALSE(window.CanClose());
        // The No above answered the abort box; this Yes answers the wipe's own dialog, so the file
        // does go.
        d.Press(IDYES);
    });

    Drop({dir / "a"});

    ASSERT_EQ(shell.Boxes.size(), 1u);
    EXPECT_EQ(shell.Boxes[0].Text, "Do you want to abort the operation?");
    EXPECT_EQ(shell.Boxes[0].Caption, "Blanqor");
    EXPECT_EQ(shell.Boxes[0].Style, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(shell.Boxes[0].Owner, kMainWindowHandle);
    EXPECT_TRUE(ListDir(dir.Path()).empty());
}

TEST_F(MainWindow, CloseDuringAWipeAnsweredYesEndsTheDropUntouched) {
    WriteFile(dir / "a", "secret");
    WriteFile(dir / "b", "secret");
    shell.ScriptDialog([&](ScriptedDialog&) {
        shell.AnswerBox(IDYES);
        EXPECT_TRUE(window.CanClose());
        // The desktop then dismisses the open dialog.
    });

    Drop({dir / "a", dir / "b"});

    EXPECT_TRUE(window.Aborted());
    // One dialog for two files: the abort ends the whole drop, and b is never asked about.
    EXPECT_EQ(shell.Dialogs.size(), 1u);
    EXPECT_EQ(ListDir(dir.Path()), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(ReadFile(dir / "a"), "secret");
}

}  // namespace
}  // namespace blanqor::test
