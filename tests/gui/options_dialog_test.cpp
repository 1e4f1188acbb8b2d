// SPDX-License-Identifier: GPL-3.0-or-later
// The real options dialog on the desktop, opened from the icon's system menu:
// what it shows, the range check with the real box, and what OK, Save and
// Escape leave in the running program and in BLANQOR.OPT.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>

#include "app/desktop_app.h"
#include "core/option_dlg.h"
#include "core/resources.h"
#include "core/win_const.h"
#include "gui_test.h"
#include "modal_answerer.h"
#include "support/faulty_file_system.h"
#include "support/row_name.h"
#include "support/temp_dir.h"

namespace blanqor::test {
namespace {

constexpr int kWaitMs = 20000;
const std::string kRangeBox = "Value is not in the range 1 to 63.";
const std::string kOldFile("\x00\x00\x20", 3);

QCheckBox* Check(DesktopDialog& d, int id) {
    return qobject_cast<QCheckBox*>(d.Control(id));
}
QLineEdit* SizeEdit(DesktopDialog& d) {
    return qobject_cast<QLineEdit*>(d.Control(id_CacheSize));
}

// Types `text` over what the size edit holds, as the user would.
void TypeSize(DesktopDialog& d, const char* text) {
    QLineEdit* edit = SizeEdit(d);
    QTest::mouseClick(edit, Qt::LeftButton);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

void Press(DesktopDialog& d, int id) {
    QTest::mouseClick(d.Control(id), Qt::LeftButton);
}

// Runs `act` once the current step has returned: what opens a box must not
// run inside a step, or the steps that answer the box could not run.
void Later(DesktopDialog& d, std::function<void()> act) {
    QMetaObject::invokeMethod(&d, std::move(act), Qt::QueuedConnection);
}

// Both boxes checked with the mouse, from the defaults.
void CheckBoth(DesktopDialog& d) {
    if (!Check(d, id_SecureWipe)->isChecked()) Press(d, id_SecureWipe);
    if (!Check(d, id_NoBeep)->isChecked()) Press(d, id_NoBeep);
}

// The program in a fresh current directory, on the logged file services.
class OptionsOnDesktop : public GuiTest {
  protected:
    OptionsOnDesktop() {
        app = std::make_unique<DesktopApp>(files);
        app->Start();
    }

    // Chooses Options in the system menu and waits until every step given
    // to `answer` was taken and the dialog has gone.
    void RunOptions() {
        QAction* options = nullptr;
        for (QAction* action : app->Window().SystemMenu()->actions()) {
            if (action->text() == "&Options") options = action;
        }
        ASSERT_NE(options, nullptr);
        options->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(answer.Done(), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(VisibleWindows().size(), 1u, kWaitMs);
    }

    std::string Settings() {
        const TWipeWnd& w = app->MainWindow();
        return std::string(w.SecureWipe ? "secure" : "single") + (w.Mute ? " mute " : " beep ") +
               std::to_string(w.CacheSize);
    }

    TempDir dir;
    FaultyFileSystem files;
    std::unique_ptr<DesktopApp> app;
};

TEST_F(OptionsOnDesktop, OpensWithTheCurrentValues) {
    answer.Dialog(kOptionsTemplate, [](DesktopDialog& d) {
        EXPECT_TRUE(Check(d, id_SecureWipe)->isChecked());
        EXPECT_FALSE(Check(d, id_NoBeep)->isChecked());
        EXPECT_EQ(Check(d, id_SecureWipe)->text(), "&Secure Wipe");
        EXPECT_EQ(SizeEdit(d)->text(), "4");
        EXPECT_EQ(d.windowTitle(), "Blanqor");
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    RunOptions();
}

struct RefusedCase {
    const char* Name;
    const char* Typed;
    int Button;
};

class RefusedOnDesktop : public OptionsOnDesktop,
                         public ::testing::WithParamInterface<RefusedCase> {};

// The range check is proved here, on the real widgets and the real box,
// rather than also on the scripted dialog.
TEST_P(RefusedOnDesktop, ShowsTheRangeBoxAndKeepsTheDialogWithNothingChanged) {
    WriteFile(dir / "BLANQOR.OPT", kOldFile);
    QSignalSpy beeps(&app->Shell(), &QtShell::Beeped);
    bool openAfterBox = false;
    bool focusInEdit = false;
    bool bothChecked = false;
    answer.Dialog(kOptionsTemplate, [&](DesktopDialog& d) {
        CheckBoth(d);
        TypeSize(d, GetParam().Typed);
        answer.Box(kRangeBox, QMessageBox::Ok);
        Later(d, [&] {
            Press(d, GetParam().Button);
            openAfterBox = d.isVisible();
            focusInEdit = d.focusWidget() == SizeEdit(d);
            bothChecked = Check(d, id_SecureWipe)->isChecked() && Check(d, id_NoBeep)->isChecked();
            QTest::keyClick(&d, Qt::Key_Escape);
        });
    });

    RunOptions();

    EXPECT_TRUE(openAfterBox);
    EXPECT_TRUE(focusInEdit);
    EXPECT_TRUE(bothChecked);
    EXPECT_EQ(answer.Boxes, (std::vector<SeenBox>{{.Text = kRangeBox,
                                                   .Caption = "Validator",
                                                   .Icon = QMessageBox::Warning,
                                                   .Buttons = QMessageBox::Ok,
                                                   .HasOwner = false}}));
    EXPECT_EQ(beeps.count(), 0);
    EXPECT_EQ(Settings(), "secure beep 4096");
    EXPECT_EQ(ReadFile(dir / "BLANQOR.OPT"), kOldFile);
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedOnDesktop,
                         ::testing::Values(RefusedCase{"ZeroOk", "0", IDOK},
                                           RefusedCase{"ZeroSave", "0", id_Save},
                                           RefusedCase{"SixtyFourOk", "64", IDOK},
                                           RefusedCase{"SixtyFourSave", "64", id_Save},
                                           RefusedCase{"EmptyOk", "", IDOK},
                                           RefusedCase{"PlusOnlySave", "+", id_Save},
                                           RefusedCase{"PlusAfterDigitOk", "5+", IDOK},
                                           RefusedCase{"ZeroThenACheckBox", "0", id_NoBeep}),
                         RowName());

// The key that a button's mnemonic is, with Alt.
void PressMnemonic(DesktopDialog& d, int id) {
    const auto* button = qobject_cast<QAbstractButton*>(d.Control(id));
    const QKeySequence key = QKeySequence::mnemonic(button->text());
    ASSERT_FALSE(key.isEmpty()) << button->text().toStdString();
    QTest::keyClick(&d, key[0].key(), Qt::AltModifier);
}

struct MoveCase {
    const char* Name;
    std::function<void(DesktopDialog&)> Move;  // out of the size edit
};

class RefusedMove : public OptionsOnDesktop, public ::testing::WithParamInterface<MoveCase> {};

// However the focus leaves a refused size, the box comes once and nothing
// else happens: no box is toggled, no button pressed. (A click that leaves
// it is in the rows above; Tab goes on to OK, which checks the size itself.)
TEST_P(RefusedMove, ChangesNothingButTellsTheRange) {
    WriteFile(dir / "BLANQOR.OPT", kOldFile);
    std::string after;
    answer.Dialog(kOptionsTemplate, [&](DesktopDialog& d) {
        TypeSize(d, "0");
        answer.Box(kRangeBox, QMessageBox::Ok);
        Later(d, [&] {
            GetParam().Move(d);
            after = std::string(Check(d, id_SecureWipe)->isChecked() ? "secure" : "single") +
                    (Check(d, id_NoBeep)->isChecked() ? " mute" : " beep") +
                    (d.focusWidget() == SizeEdit(d) ? ", in the edit" : ", focus moved") +
                    (d.isVisible() ? ", open" : ", closed");
            QTest::keyClick(&d, Qt::Key_Escape);
        });
    });

    RunOptions();

    EXPECT_EQ(after, "secure beep, in the edit, open");
    EXPECT_EQ(answer.Boxes.size(), 1u);
    EXPECT_EQ(Settings(), "secure beep 4096");
    EXPECT_EQ(ReadFile(dir / "BLANQOR.OPT"), kOldFile);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedMove,
    ::testing::Values(
        MoveCase{"SecureWipesMnemonic", [](DesktopDialog& d) { PressMnemonic(d, id_SecureWipe); }},
        MoveCase{"NoBeepsMnemonic", [](DesktopDialog& d) { PressMnemonic(d, id_NoBeep); }},
        MoveCase{"SavesMnemonic", [](DesktopDialog& d) { PressMnemonic(d, id_Save); }},
        MoveCase{"ShiftTab",
                 [](DesktopDialog& d) {
                     QTest::keyClick(d.focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
                 }}),
    RowName());

TEST_F(OptionsOnDesktop, SixteenWithOkIsForThisRunOnly) {
    WriteFile(dir / "BLANQOR.OPT", kOldFile);
    answer.Dialog(kOptionsTemplate, [](DesktopDialog& d) {
        TypeSize(d, "16");
        Press(d, IDOK);
    });

    RunOptions();

    EXPECT_EQ(Settings(), "secure beep 16384");
    EXPECT_EQ(ReadFile(dir / "BLANQOR.OPT"), kOldFile);
}

TEST_F(OptionsOnDesktop, SixteenWithBothBoxesAndSaveWritesTheFile) {
    answer.Dialog(kOptionsTemplate, [](DesktopDialog& d) {
        CheckBoth(d);
        TypeSize(d, "16");
        Press(d, id_Save);
    });

    RunOptions();

    EXPECT_EQ(Settings(), "secure mute 16384");
    EXPECT_EQ(ReadFile(dir / "BLANQOR.OPT"), std::string("\x01\x01\x10", 3));
}

TEST_F(OptionsOnDesktop, EscapeChangesNothing) {
    answer.Dialog(kOptionsTemplate, [](DesktopDialog& d) {
        Press(d, id_SecureWipe);
        Press(d, id_NoBeep);
        TypeSize(d, "16");
        QTest::keyClick(&d, Qt::Key_Escape);
    });

    RunOptions();

    EXPECT_EQ(Settings(), "secure beep 4096");
    EXPECT_FALSE(Exists(dir / "BLANQOR.OPT"));
}

// The disk is full for this process alone while the dialog is open.
TEST_F(OptionsOnDesktop, AFailedSaveIsToldAndTheProgramGoesOn) {
    WriteFile(dir / "BLANQOR.OPT", kOldFile);
    answer.Dialog(kOptionsTemplate, [](DesktopDialog& d) {
        TypeSize(d, "16");
        Later(d, [&d] { Press(d, id_Save); });
    });
    const std::string failed = "Runtime error 101 at 0001:0002.";
    answer.Box(failed, QMessageBox::Ok);
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit full{0, limit.rlim_max};
    const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &full), 0);

    RunOptions();
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previousSignal);

    // No caption of its own, so the program's name, and the file and the
    // reason beneath.
    EXPECT_EQ(answer.Boxes, (std::vector<SeenBox>{{
                                .Text = failed,
                                .Caption = "Blanqor",
                                .Icon = QMessageBox::Critical,
                                .Buttons = QMessageBox::Ok,
                                .HasOwner = false,
                                .Detail = dir / "BLANQOR.OPT" + "\n" + std::strerror(EFBIG),
                            }}));
    EXPECT_EQ(Settings(), "secure beep 16384");
    EXPECT_EQ(ReadFile(dir / "BLANQOR.OPT"), kOldFile);
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"BLANQOR.OPT"});
}

TEST_F(OptionsOnDesktop, AWipeAfterOkUsesTheNewSettings) {
    QSignalSpy beeps(&app->Shell(), &QtShell::Beeped);
    answer.Dialog(kOptionsTemplate, [](DesktopDialog& d) {
        Press(d, id_SecureWipe);
        Press(d, id_NoBeep);
        TypeSize(d, "2");
        Press(d, IDOK);
    });
    RunOptions();
    WriteFile(dir / "a", std::string(3000, 'A'));
    QSignalSpy idle(app.get(), &DesktopApp::Idle);
    answer.Dialog(kQuestionTemplate, [](DesktopDialog& d) { Press(d, IDYES); });

    app->Wipe({dir / "a"});
    QTRY_COMPARE_WITH_TIMEOUT(idle.count(), 1, kWaitMs);

    // One pass, no question beep, and the pass reaching the file in chunks
    // of the 2 KB buffer, the original 3000 bytes apart from the growth.
    EXPECT_EQ(beeps.count(), 0);
    std::vector<std::string> writes;
    std::copy_if(files.Log.begin(), files.Log.end(), std::back_inserter(writes),
                 [](const std::string& e) { return e.rfind("write ", 0) == 0; });
    EXPECT_EQ(writes,
              (std::vector<std::string>{"write 0+2048", "write 2048+952", "write 3000+72"}));
    EXPECT_TRUE(ListDir(dir.Path()).empty());
}

}  // namespace
}  // namespace blanqor::test
