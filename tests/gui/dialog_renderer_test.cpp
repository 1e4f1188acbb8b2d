// SPDX-License-Identifier: GPL-3.0-or-later
// The dialogs and boxes as the desktop shows them: layout from the templates,
// keyboard, close box, results, and the ending of everything open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <thread>

#include "core/confirm_dialog.h"
#include "core/option_dlg.h"
#include "core/resources.h"
#include "core/win_const.h"
#include "gui/dialog_units.h"
#include "gui/qt_shell.h"
#include "gui_test.h"
#include "modal_answerer.h"
#include "support/row_name.h"

namespace blanqor::test {
namespace {

// Drives the shell's dialogs and message boxes with simulated keys and clicks, and checks what
// they show and return. A test first tells `answer` how to treat the dialog or box it expects,
// then calls ExecDialog or MessageBox, which returns only once that window has been answered. The
// handler therefore runs inside the call, while the window is open, and results are compared after
// it. The unit conversion cases need no window. The last two tests call the shell from a second
// thread while the test thread keeps the event loop running.
class Renderer : public GuiTest {
  protected:
    // Built anew for each test, so a test that calls EndAll, which also answers later requests,
    // does not pass that state on with its shell.
    QtShell shell;
};

// Serves both to announce the box to `answer` and to compare what was seen, so it must match the
// validator's wording to the letter.
const std::string kRangeBox = "Value is not in the range 1 to 63.";

// Reads the id back from the object name, which holds it as a decimal number. Gives 0 when nothing
// has the focus or the name is not a number, so 0 must not be taken for a control.
int FocusedId(const DesktopDialog& dialog) {
    const QWidget* focus = dialog.focusWidget();
    return focus != nullptr ? focus->objectName().toInt() : 0;
}

// Three tabs from the first button must come round to it again, so four ids are recorded: the
// focus at opening and the one after each tab.
TEST_F(Renderer, TabGoesYesNoAllFilesAndEnterMeansYes) {
    TConfirmDialog dialog(shell, kNoWindow, kQuestionTemplate);
    std::vector<int> focus;
    answer.Dialog(kQuestionTemplate, [&](DesktopDialog& d) {
        focus.push_back(FocusedId(d));
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(d.focusWidget(), Qt::Key_Tab);
            focus.push_back(FocusedId(d));
        }
        // The focus is back on Yes here, so Enter ends the dialog with IDYES.
        QTest::keyClick(d.focusWidget(), Qt::Key_Return);
    });
    EXPECT_EQ(shell.ExecDialog(dialog), IDYES);
    EXPECT_EQ(focus, (std::vector<int>{IDYES, IDNO, id_YesAll, IDYES}));
}

// Act gets the open dialog and has to end it, since ExecDialog waits for that; Result is what
// ExecDialog then returns.
struct KeyCase {
    const char* Name;
    std::function<void(DesktopDialog&)> Act;
    int Result;
};

// Takes the parameter through WithParamInterface because Renderer already brings in the test base
// class; TestWithParam would bring in a second one.
class ConfirmationKeys : public Renderer, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ConfirmationKeys, EndTheDialogWithTheirResult) {
    TConfirmDialog dialog(shell, kNoWindow, kQuestionTemplate);
    answer.Dialog(kQuestionTemplate, GetParam().Act);
    EXPECT_EQ(shell.ExecDialog(dialog), GetParam().Result);
}

// The id must belong to a control of the dialog, as the click goes to whatever Control returns,
// unchecked.
void Click(DesktopDialog& d, int id) {
    QTest::mouseClick(d.Control(id), Qt::LeftButton);
}

INSTANTIATE_TEST_SUITE_P(
    Renderer, ConfirmationKeys,
    ::testing::Values(
        KeyCase{"EscapeIsCancel", [](DesktopDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); },
                IDCANCEL},
        KeyCase{"ClickOnNo", [](DesktopDialog& d) { Click(d, IDNO); }, IDNO},
        KeyCase{"ClickOnAllFiles", [](DesktopDialog& d) { Click(d, id_YesAll); }, id_YesAll},
        KeyCase{"SpacePressesTheFocusedButton",
                [](DesktopDialog& d) {
                    // The dialog opens with Yes focused, so one tab reaches No and Space then
                    // gives IDNO.
                    QTest::keyClick(d.focusWidget(), Qt::Key_Tab);
                    QTest::keyClick(d.focusWidget(), Qt::Key_Space);
                },
                IDNO},
        KeyCase{"ThePictureButtonDoesNothing",
                [](DesktopDialog& d) {
                    // The click on the picture must neither end the dialog nor move the focus: the
                    // Enter that follows still finds Yes and gives IDYES.
                    Click(d, 103);
                    QTest::keyClick(d.focusWidget(), Qt::Key_Return);
                },
                IDYES}),
    RowName());

// The question has no close box and is left by Escape; the About dialog has one, and closing it
// must give the same IDCANCEL that Escape gives elsewhere.
TEST_F(Renderer, OnlyADialogWithASystemMenuHasACloseBoxWhichCancels) {
    TConfirmDialog confirmation(shell, kNoWindow, kQuestionTemplate);
    answer.Dialog(kQuestionTemplate, [](DesktopDialog& d) {
        EXPECT_FALSE(d.windowFlags() & Qt::WindowCloseButtonHint);
        // The blank at the end belongs to the expected title.
        EXPECT_EQ(d.windowTitle(), "Blanqor ");
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    shell.ExecDialog(confirmation);
    TDialog about(shell, kNoWindow, kAboutTemplate);
    answer.Dialog(kAboutTemplate, [](DesktopDialog& d) {
        EXPECT_TRUE(d.windowFlags() & Qt::WindowCloseButtonHint);
        d.close();
    });
    EXPECT_EQ(shell.ExecDialog(about), IDCANCEL);
}

// Base is the width of the font in pixels; the test uses twice that as its height, so one Pixels
// value serves both directions.
struct UnitCase {
    const char* Name;
    int Base;
    int Units;
    int Pixels;
};

class DialogUnitsTest : public ::testing::TestWithParam<UnitCase> {};

// A horizontal unit is a quarter of the base width, a vertical one an eighth
// of the base height, rounded to the nearest pixel, halves away from zero.
TEST_P(DialogUnitsTest, ConvertWithRounding) {
    const UnitCase& c = GetParam();
    // Only the base in the measured direction is set. With Base 7 and 10 units, the width gives 7
    // * 10 / 4 = 17.5 and the height 14 * 10 / 8 = 17.5, both 18 after rounding.
    EXPECT_EQ((DialogUnits{c.Base, 0}.ToPixelsX(c.Units)), c.Pixels * 1);
    EXPECT_EQ((DialogUnits{0, c.Base * 2}.ToPixelsY(c.Units)), c.Pixels);
}

// 171 units on base 7 are 299.25 and go down to 299. 3 units on base 6 are 4.5 and must give 5;
// rounding halves to the even number would give 4, which is why a case with an even result below
// the half is here.
INSTANTIATE_TEST_SUITE_P(
    Renderer, DialogUnitsTest,
    ::testing::Values(
        UnitCase{.Name = "DialogWidthRoundsDown", .Base = 7, .Units = 171, .Pixels = 299},
        UnitCase{.Name = "HalfRoundsUp", .Base = 7, .Units = 10, .Pixels = 18},
        UnitCase{.Name = "SmallHalfRoundsUp", .Base = 7, .Units = 2, .Pixels = 4},
        UnitCase{.Name = "HalfOnAnEvenBaseRoundsUp", .Base = 6, .Units = 3, .Pixels = 5},
        UnitCase{.Name = "Exact", .Base = 8, .Units = 95, .Pixels = 190},
        UnitCase{.Name = "Zero", .Base = 7, .Units = 0, .Pixels = 0}),
    RowName());

// In the desktop's font, whatever the template names; a control keeps the
// centre of its place when it grows to show its text.
TEST_F(Renderer, TheTemplateIsLaidOutInUnitsOfTheDesktopFont) {
    // The application font outlives the test, so it is kept here and put back at the end;
    // otherwise later tests would be laid out in 13 points.
    const QFont desktop = QApplication::font();
    QApplication::setFont(QFont("DejaVu Sans", 13));
    // Measured after the font is set, so that the expected sizes come from the same font as the
    // dialog's.
    const DialogUnits units = DialogUnits::Of(QApplication::font());
    TConfirmDialog dialog(shell, kNoWindow, kQuestionTemplate);
    answer.Dialog(kQuestionTemplate, [&](DesktopDialog& d) {
        EXPECT_EQ(d.font().pointSize(), 13);
        EXPECT_EQ(d.size(), QSize(units.ToPixelsX(151), units.ToPixelsY(95)));
        const QPoint centre = units.ToPixels(56, 63, 31, 20).center();
        // Compares centres and not rectangles, because the button may have grown around its
        // centre. Two pixels in all, across and down, are left for rounding.
        EXPECT_LE((d.Control(IDNO)->geometry().center() - centre).manhattanLength(), 2);
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    shell.ExecDialog(dialog);
    QApplication::setFont(desktop);
}

// The pixels of an added control count in the base units of the font the
// template was drawn for (7 by 16 for its 10-point face).
TEST_F(Renderer, AnAddedControlBelowTheClientAreaGrowsItAndKeepsItsText) {
    const DialogUnits units = DialogUnits::Of(QApplication::font());
    // The client area is 95 units high, which is 95 * 16 / 8 = 190 pixels at the template's base
    // height of 16. The control thus starts at 210, 20 pixels below the edge.
    const int below = 95 * 2 + 20;
    // Where the control must land once its pixels are converted from the 7 by 16 base to that of
    // the current font.
    const QRect place = units.Rescale(QRect(10, below, 165, 15), DialogUnits{7, 16});
    const std::string longName(300, 'n');
    TConfirmDialog dialog(shell, kNoWindow, kQuestionTemplate);
    dialog.Add({.Id = 200,
                .ClassName = "STATIC",
                .Text = longName,
                .X = 10,
                .Y = below,
                .W = 165,
                .H = 15,
                .Style = WS_CHILD | WS_VISIBLE});
    answer.Dialog(kQuestionTemplate, [&](DesktopDialog& d) {
        // The dialog grows downwards only: it must reach the control's last row, while its width
        // stays at the template's 151 units.
        EXPECT_GE(d.height(), place.bottom());
        EXPECT_EQ(d.width(), units.ToPixelsX(151));
        EXPECT_EQ(d.GetItemText(200), longName);
        auto* label = qobject_cast<QLabel*>(d.Control(200));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->geometry().top(), place.top());
        EXPECT_TRUE(d.rect().contains(label->geometry()));
        // The label shows a shortened text, yet GetItemText and the tooltip still give all 300
        // characters, so the program never reads back the cut form.
        EXPECT_LT(label->text().size(), 300);
        EXPECT_EQ(label->toolTip().toStdString(), longName);
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    shell.ExecDialog(dialog);
}

TEST_F(Renderer, AnEditTakesOnlyValidInputAndKeepsTheFocusOnARefusedValue) {
    TOptionDlg dialog(shell, kNoWindow, kOptionsTemplate);
    // The values the dialog starts from; the string is the one that appears in the edit.
    std::vector<TransferValue> record = {std::uint16_t{1}, std::uint16_t{0}, std::string("4")};
    dialog.TransferBuffer = &record;
    answer.Dialog(kOptionsTemplate, [&](DesktopDialog& d) {
        auto* edit = qobject_cast<QLineEdit*>(d.Control(id_CacheSize));
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), "4");
        edit->setFocus();
        // With the old text selected, the first accepted character replaces the "4" instead of
        // joining it.
        edit->selectAll();
        // The letters are refused one by one and both zeros go in; the 7 is refused after them,
        // which leaves "00".
        QTest::keyClicks(edit, "x0y0z7");
        EXPECT_EQ(edit->text(), "00");
        // Has to be announced before the focus moves, because the move itself raises the box: "00"
        // is 0, outside 1 to 63. The focus must then be back on the edit.
        answer.Box(kRangeBox, QMessageBox::Ok);
        d.Control(id_SecureWipe)->setFocus();
        EXPECT_EQ(FocusedId(d), id_CacheSize);
        // Escape leaves although the value is still out of range; the single entry in answer.Boxes
        // shows that it raised no second box.
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    EXPECT_EQ(shell.ExecDialog(dialog), IDCANCEL);
    EXPECT_EQ(answer.Boxes, (std::vector<SeenBox>{{.Text = kRangeBox,
                                                   .Caption = "Validator",
                                                   .Icon = QMessageBox::Warning,
                                                   .Buttons = QMessageBox::Ok,
                                                   .HasOwner = false}}));
}

// Text is what the caller passes and Shown what the user sees. They differ in the stream error,
// whose carriage return must appear as a line feed.
struct BoxCase {
    const char* Name;
    unsigned Style;
    const char* Text;
    QMessageBox::StandardButton Press;
    int Result;
    const char* Shown;
    QMessageBox::Icon Icon;
    QMessageBox::StandardButtons Buttons;
};

class Boxes : public Renderer, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(Boxes, ShowTheirTextIconAndButtonsAndAnswer) {
    const BoxCase& c = GetParam();
    // The same Shown text announces the box and is compared afterwards, together with its icon,
    // buttons and caption.
    answer.Box(c.Shown, c.Press);
    EXPECT_EQ(shell.MessageBox(kNoWindow, c.Text, kAppName, c.Style), c.Result);
    EXPECT_EQ(answer.Boxes, (std::vector<SeenBox>{{.Text = c.Shown,
                                                   .Caption = "Blanqor",
                                                   .Icon = c.Icon,
                                                   .Buttons = c.Buttons,
                                                   .HasOwner = false}}));
}

INSTANTIATE_TEST_SUITE_P(
    Renderer, Boxes,
    ::testing::Values(
        BoxCase{"StreamError", MB_OK | MB_ICONSTOP, "Cannot initialize stream\rDos error n.2",
                QMessageBox::Ok, IDOK, "Cannot initialize stream\nDos error n.2",
                QMessageBox::Critical, QMessageBox::Ok},
        BoxCase{"QuestionYes", MB_YESNO | MB_ICONQUESTION, "Error encountered: continue?",
                QMessageBox::Yes, IDYES, "Error encountered: continue?", QMessageBox::Question,
                QMessageBox::Yes | QMessageBox::No},
        BoxCase{"QuestionNo", MB_YESNO | MB_ICONQUESTION, "Error encountered: continue?",
                QMessageBox::No, IDNO, "Error encountered: continue?", QMessageBox::Question,
                QMessageBox::Yes | QMessageBox::No},
        BoxCase{"Exclamation", MB_OK | MB_ICONEXCLAMATION, "Value is not in the range 1 to 63.",
                QMessageBox::Ok, IDOK, "Value is not in the range 1 to 63.", QMessageBox::Warning,
                QMessageBox::Ok}),
    RowName());

// The wipe thread waits for its boxes; an ending program answers them, open
// or not yet asked, so that the thread can finish.
TEST_F(Renderer, EndAllAnswersTheWipeThreadsOpenAndLaterRequests) {
    // Atomic because the wipe thread writes them while this thread polls `finished`.
    std::atomic<int> first{0};
    std::atomic<int> later{0};
    std::atomic<int> dialog{0};
    std::atomic<bool> finished{false};
    // EndAll is called from inside the open box, so the first request is answered with no button
    // pressed; a yes-or-no box then counts as No.
    answer.Box("Error encountered: continue?", [&](QMessageBox&) { shell.EndAll(); });
    std::thread wipe([&] {
        first = shell.MessageBox(kNoWindow, "Error encountered: continue?", kAppName,
                                 MB_YESNO | MB_ICONQUESTION);
        later = shell.MessageBox(kNoWindow, "Error encountered: continue?", kAppName,
                                 MB_YESNO | MB_ICONQUESTION);
        TConfirmDialog confirmation(shell, kNoWindow, kQuestionTemplate);
        dialog = shell.ExecDialog(confirmation);
        finished = true;
    });
    // Waiting this way keeps the event loop running, which the boxes need; joining at once would
    // block the thread that has to show them.
    QTRY_VERIFY_WITH_TIMEOUT(finished, 10000);
    wipe.join();
    EXPECT_EQ(first, IDNO);
    EXPECT_EQ(later, IDNO);
    EXPECT_EQ(dialog, IDCANCEL);
    // Only the first box was ever shown: the later box and the dialog were answered without
    // opening.
    EXPECT_EQ(answer.Boxes.size(), 1u);
}

TEST_F(Renderer, BeepsFromAnotherThreadAreTold) {
    // The spy must be in place before the thread starts, or the signal could come before anyone
    // listens.
    QSignalSpy beeps(&shell, &QtShell::Beeped);
    std::thread wipe([&] { shell.MessageBeep(MB_ICONQUESTION); });
    QTRY_COMPARE(beeps.count(), 1);
    wipe.join();
    EXPECT_EQ(beeps.at(0).at(0).toUInt(), MB_ICONQUESTION);
}

}  // namespace
}  // namespace blanqor::test
