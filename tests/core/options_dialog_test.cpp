// SPDX-License-Identifier: GPL-3.0-or-later
// The options dialog as the user drives it: what it opens with, which keys
// get into the size edit and when it is checked, and what OK, Save and Escape
// leave behind. The range box, and a wipe with the new settings, are proved
// on the real widgets.
#include "core/option_dlg.h"
#include "core/resources.h"
#include "core/win_const.h"
#include "support/row_name.h"
#include "support/wipe_fixture.h"

namespace blanqor::test {
namespace {

// Opens the dialog through the window, by system command or SetOptions, while a script set
// beforehand plays the user. The script types, clicks, moves the focus and closes the dialog; only
// then does the call return and the test look at the window's settings, the shell's events and the
// settings file. What can be seen only while the dialog is open is copied by the script into
// locals of the test. The size is typed in units of 1024 bytes but kept in bytes, so 16 becomes
// 16384.
const std::string kRangeBox = "box Value is not in the range 1 to 63.";
// The length is given because the text starts with a zero byte, where a plain C string would end.
// The bytes are secure wipe off, no beep off and size 0x20, that is 32, none of which a save in
// these tests would leave as a whole.
const std::string kOldFile("\x00\x00\x20", 3);

class OptionsDialog : public WipeFixture {
  protected:
    // Puts the three settings into one text, such as "secure beep 4096", so that one comparison
    // also catches a setting that changed when it shouldn't have.
    std::string Settings() const {
        return std::string(window.SecureWipe ? "secure" : "single") +
               (window.Mute ? " mute " : " beep ") + std::to_string(window.CacheSize);
    }
    // Both boxes checked and `size` typed.
    static void Fill(ScriptedDialog& d, const std::string& size) {
        // Sets the state outright, whereas a click would turn a box that is already checked off.
        d.CheckDlgButton(id_SecureWipe, 1);
        d.CheckDlgButton(id_NoBeep, 1);
        d.Type(id_CacheSize, size);
    }
};

TEST_F(OptionsDialog, SystemMenuOpensItWithTheCurrentValues) {
    std::map<int, std::uint16_t> checks;
    std::string size;
    shell.ScriptDialog([&](ScriptedDialog& d) {
        checks = d.Checks;
        size = d.GetItemText(id_CacheSize);
        d.Press(IDCANCEL);
    });

    TMessage options{WM_SYSCOMMAND, cm_SetOptions, 0};
    window.Dispatch(options);

    // Comparing the whole map also proves that no other box has a state.
    EXPECT_EQ(checks, (std::map<int, std::uint16_t>{{id_SecureWipe, 1}, {id_NoBeep, 0}}));
    EXPECT_EQ(size, "4");
    EXPECT_EQ(shell.DefaultMessages, std::vector<unsigned>{WM_SYSCOMMAND});
    ASSERT_EQ(shell.Dialogs.size(), 1u);
    EXPECT_EQ(shell.Dialogs[0].TemplateName, kOptionsTemplate);
    EXPECT_EQ(shell.Dialogs[0].Parent, kMainWindowHandle);
}

TEST_F(OptionsDialog, AddsTheTwoCheckBoxesAndTheSizeEditInOrder) {
    shell.AnswerDialog(IDCANCEL);
    window.SetOptions();

    const std::vector<TControl>& added = shell.Dialogs.at(0).Added;
    ASSERT_EQ(added.size(), 3u);
    // The flags are added only when set, so an expected text without "validated" proves that the
    // control has no validator.
    const auto describe = [](const TControl& c) {
        return std::to_string(c.Id) + " " + c.ClassName + " " + c.Text + " " + std::to_string(c.X) +
               "," + std::to_string(c.Y) + "," + std::to_string(c.W) + "," + std::to_string(c.H) +
               " len " + std::to_string(c.TextLen) + (c.Transfer ? " transfer" : "") +
               (c.Validator ? " validated" : "");
    };
    EXPECT_EQ(describe(added[0]), "10000 BorCheck &Secure Wipe 118,55,110,15 len 0 transfer");
    EXPECT_EQ(describe(added[1]), "10001 BorCheck &No Beep 118,85,110,15 len 0 transfer");
    // A TextLen of 3 is two characters and the terminating zero.
    EXPECT_EQ(describe(added[2]), "10002 Edit 0 158,103,30,22 len 3 transfer validated");
    EXPECT_FALSE(added[0].Style & WS_GROUP);
    EXPECT_FALSE(added[1].Style & WS_GROUP);
}

TEST_F(OptionsDialog, OkAppliesForThisRunAndLeavesTheFileAlone) {
    // The window was built before this file existed, so it still runs on the defaults. The
    // "secure" expected below comes from them, not from the file's first byte.
    WriteFile(dir / "BLANQOR.OPT", kOldFile);
    shell.ScriptDialog([](ScriptedDialog& d) {
        d.Type(id_CacheSize, "16");
        d.Press(IDOK);
    });

    window.SetOptions();

    EXPECT_EQ(shell.Dialogs[0].Result, IDOK);
    EXPECT_EQ(Settings(), "secure beep 16384");
    EXPECT_EQ(ReadFile(dir / "BLANQOR.OPT"), kOldFile);
    EXPECT_TRUE(shell.Boxes.empty());
}

TEST_F(OptionsDialog, SaveAppliesAndWritesTheFile) {
    shell.ScriptDialog([](ScriptedDialog& d) {
        Fill(d, "16");
        d.Press(id_Save);
    });

    window.SetOptions();

    EXPECT_EQ(shell.Dialogs[0].Result, id_Save);
    EXPECT_EQ(Settings(), "secure mute 16384");
    // The size goes into the file as typed, 16 or 0x10, since 16384 wouldn't fit into one byte.
    EXPECT_EQ(ReadFile(dir / "BLANQOR.OPT"), std::string("\x01\x01\x10", 3));
    EXPECT_TRUE(shell.Boxes.empty());
}

TEST_F(OptionsDialog, EscapeChangesNothing) {
    shell.ScriptDialog([](ScriptedDialog& d) {
        // Both boxes really change before the cancel, so settings copied too early would show up
        // below.
        d.Click(id_SecureWipe);
        d.Click(id_NoBeep);
        d.Type(id_CacheSize, "16");
        d.Press(IDCANCEL);
    });

    window.SetOptions();

    EXPECT_EQ(shell.Dialogs[0].Result, IDCANCEL);
    EXPECT_EQ(Settings(), "secure beep 4096");
    EXPECT_FALSE(Exists(dir / "BLANQOR.OPT"));
}

TEST_F(OptionsDialog, OnlyDigitsAndPlusGetInAndSilently) {
    std::string typed;
    shell.ScriptDialog([&](ScriptedDialog& d) {
        d.Type(id_CacheSize, "+a-1");
        typed = d.GetItemText(id_CacheSize);
        d.Press(IDOK);
    });

    window.SetOptions();

    // The letter and the minus are dropped one by one and the rest is kept; "+1" then reads as 1,
    // which gives 1024 bytes.
    EXPECT_EQ(typed, "+1");
    EXPECT_EQ(shell.Events, std::vector<std::string>{"dialog DIALOG_3"});
    EXPECT_EQ(window.CacheSize, 1024);
}

TEST_F(OptionsDialog, TheEditTakesTwoCharacters) {
    shell.ScriptDialog([](ScriptedDialog& d) {
        // The third digit doesn't get in, so OK sees 16 and not 163, which would be out of range.
        d.Type(id_CacheSize, "163");
        d.Press(IDOK);
    });

    window.SetOptions();

    EXPECT_EQ(window.CacheSize, 16 * 1024);
}

// One control the focus moves to, and whether leaving the size edit for it must run the range
// check.
struct FocusCase {
    const char* Name;
    int To;
    bool Checked;
};

// OptionsDialog already is a test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class OptionsFocus : public OptionsDialog, public ::testing::WithParamInterface<FocusCase> {};

TEST_P(OptionsFocus, LeavingTheEditChecksItExceptForOkAndCancel) {
    bool left = false;
    int focus = 0;
    shell.ScriptDialog([&](ScriptedDialog& d) {
        // One above the upper limit of 63, so a check that runs is bound to fail and show its box.
        d.Type(id_CacheSize, "64");
        left = d.MoveFocus(id_CacheSize, GetParam().To);
        focus = d.Focus;
        // Cancel closes the dialog although the edit still holds 64.
        d.Press(IDCANCEL);
    });

    window.SetOptions();

    EXPECT_EQ(left, !GetParam().Checked);
    if (GetParam().Checked) {
        EXPECT_EQ(shell.Events, (std::vector<std::string>{"dialog DIALOG_3", kRangeBox}));
        EXPECT_EQ(focus, id_CacheSize);
    } else {
        EXPECT_EQ(shell.Events, std::vector<std::string>{"dialog DIALOG_3"});
    }
}

// Save closes the dialog as OK does, yet moving to it checks the edit just as moving to a check
// box does.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionsFocus,
    ::testing::Values(FocusCase{.Name = "SecureWipe", .To = id_SecureWipe, .Checked = true},
                      FocusCase{.Name = "NoBeep", .To = id_NoBeep, .Checked = true},
                      FocusCase{.Name = "Save", .To = id_Save, .Checked = true},
                      FocusCase{.Name = "Ok", .To = IDOK, .Checked = false},
                      FocusCase{.Name = "Cancel", .To = IDCANCEL, .Checked = false}),
    RowName());

}  // namespace
}  // namespace blanqor::test
