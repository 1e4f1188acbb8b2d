// SPDX-License-Identifier: GPL-3.0-or-later
// Every dialog of the program, built by the program's own code from its
// template on the real widgets, at every desktop font size from 9 to 16
// points, in a light and a dark palette, with a short and a long file name:
// nothing overlaps, nothing leaves the dialog, no text is cut unless it is
// shortened on purpose, and the colours stand out. ctest runs this program
// once per screen scale (QT_SCALE_FACTOR must be set before the application
// object exists).
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <functional>

#include "core/option_dlg.h"
#include "core/resources.h"
#include "core/win_const.h"
#include "core/wipe_wnd.h"
#include "desktop_api/drop.h"
#include "dialog_check.h"
#include "os/posix_file_system.h"
#include "support/row_name.h"
#include "support/temp_dir.h"

namespace blanqor::test {
namespace {

const std::string kShortName = "a.txt";
const std::string kLongName =
    "Quarterly-report-for-the-board-of-directors-final-version-with-all-appendices-and-the-"
    "corrected-figures-2026-do-not-distribute.docx";

// Shows each dialog the program asks for without running it, hands it to
// `Inspect`, and answers as Escape would.
class InspectingShell : public Shell {
  public:
    std::function<void(DesktopDialog&)> Inspect;
    int Shown = 0;

    int MessageBox(HWnd, const std::string&, const std::string&, unsigned) override { return IDNO; }
    void MessageBeep(unsigned) override {}
    int ExecDialog(TDialog& dialog) override {
        const std::optional<DialogTemplate> dialogTemplate =
            FindDialogTemplate(dialog.TemplateName);
        if (!dialogTemplate) return IDCANCEL;
        DesktopDialog window(dialog, *dialogTemplate, nullptr);
        dialog.Attach(window);
        window.show();
        ++Shown;
        Inspect(window);
        dialog.Detach();
        return IDCANCEL;
    }
    std::string ChooseFolder(HWnd, const std::string&) override { return {}; }
    void DragAcceptFiles(HWnd, bool) override {}
    HMenu GetSystemMenu(HWnd, bool) override { return 0; }
    void AppendMenu(HMenu, unsigned, unsigned, const std::string&) override {}
    void DefWindowProc(HWnd, const TMessage&) override {}
};

enum class Which { Question, About, Options };

// Opens the dialog as the program does: the question for a real file named
// `name` (left as it was), About, or Options.
void Open(Which which, const std::string& name, InspectingShell& shell) {
    TempDir dir;
    PosixFileSystem files;
    TWipeWnd window(kAppName, shell, files);
    switch (which) {
        case Which::Question: {
            WriteFile(dir / name, "secret");
            window.Confirmation = true;
            const DroppedFile file = TakeDrop(files, {dir / name}).Files.at(0);
            window.WipeFile(file, file.State);
            EXPECT_EQ(ReadFile(dir / name), "secret");
            break;
        }
        case Which::About:
            window.About();
            break;
        case Which::Options:
            window.SetOptions();
            break;
    }
    EXPECT_EQ(shell.Shown, 1);
}

struct LayoutCase {
    std::string Name;
    Which Dialog;
    int Points;
    bool Dark;
    const std::string* FileName;
};

// A row named after its dialog, the length of the name asked about, the
// palette and the font size.
LayoutCase Layout(Which dialog, int points, bool dark, const std::string* fileName) {
    static const char* const kNames[] = {"Question", "About", "Options"};
    std::string name = kNames[static_cast<int>(dialog)];
    if (dialog == Which::Question) name += fileName == &kLongName ? "LongName" : "ShortName";
    name += std::string(dark ? "Dark" : "Light") + std::to_string(points) + "pt";
    return {name, dialog, points, dark, fileName};
}

// Puts the desktop's font and palette in place for one test.
class Desktop {
  public:
    Desktop(int points, bool dark) : m_font(QApplication::font()), m_palette(qApp->palette()) {
        QApplication::setFont(QFont("DejaVu Sans", points));
        QApplication::setPalette(dark ? DarkPalette() : LightPalette());
    }
    ~Desktop() {
        QApplication::setFont(m_font);
        QApplication::setPalette(m_palette);
    }

  private:
    QFont m_font;
    QPalette m_palette;
};

class DialogLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(DialogLayout, FitsReadsAndStandsOut) {
    const LayoutCase& c = GetParam();
    Desktop desktop(c.Points, c.Dark);
    InspectingShell shell;
    shell.Inspect = [&](DesktopDialog& d) {
        EXPECT_EQ(d.font().pointSize(), c.Points) << "the dialog does not use the desktop font";
        for (const std::string& fault : LayoutFaults(d)) ADD_FAILURE() << fault;
        if (c.Dialog != Which::Question) return;
        auto* question = qobject_cast<StaticText*>(d.Control(id_Name));
        ASSERT_NE(question, nullptr);
        const QString shown = question->text();
        EXPECT_TRUE(shown.startsWith(QString::fromStdString(c.FileName->substr(0, 6))))
            << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(".docx ?") || shown.endsWith(".txt ?")) << shown.toStdString();
        EXPECT_TRUE(question->toolTip().endsWith(QString::fromStdString("/" + *c.FileName)));
        EXPECT_EQ(question->accessibleDescription(), question->toolTip());
    };
    Open(c.Dialog, *c.FileName, shell);
}

std::vector<LayoutCase> AllRows() {
    std::vector<LayoutCase> rows;
    for (bool dark : {false, true}) {
        for (int points = 9; points <= 16; ++points) {
            rows.push_back(Layout(Which::Question, points, dark, &kShortName));
            rows.push_back(Layout(Which::Question, points, dark, &kLongName));
            rows.push_back(Layout(Which::About, points, dark, &kShortName));
            rows.push_back(Layout(Which::Options, points, dark, &kShortName));
        }
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(EveryDesktop, DialogLayout, ::testing::ValuesIn(AllRows()), RowName());

struct Named {
    int Id;
    QAccessible::Role Role;
    const char* Name;
};

// What a screen reader hears of each control, and that no picture takes the
// focus; a fixed dialog offers no sizing, minimising or maximising.
struct AccessCase {
    const char* Name;
    Which Dialog;
    std::vector<Named> Controls;
};

class DialogAccess : public ::testing::TestWithParam<AccessCase> {};

TEST_P(DialogAccess, NamesEveryControlWithItsRole) {
    InspectingShell shell;
    shell.Inspect = [&](DesktopDialog& d) {
        EXPECT_EQ(d.minimumSize(), d.maximumSize());
        EXPECT_FALSE(d.windowFlags() &
                     (Qt::WindowMinMaxButtonsHint | Qt::WindowFullscreenButtonHint));
        EXPECT_EQ(d.windowType(), Qt::Dialog);
        for (const Named& control : GetParam().Controls) {
            QWidget* widget = d.Control(control.Id);
            ASSERT_NE(widget, nullptr) << control.Id;
            QAccessibleInterface* access = QAccessible::queryAccessibleInterface(widget);
            ASSERT_NE(access, nullptr);
            EXPECT_EQ(access->role(), control.Role) << control.Name;
            EXPECT_EQ(access->text(QAccessible::Name).toStdString(), control.Name);
            if (control.Role == QAccessible::Graphic) {
                EXPECT_EQ(widget->focusPolicy(), Qt::NoFocus) << control.Name;
            }
        }
    };
    Open(GetParam().Dialog, kShortName, shell);
}

INSTANTIATE_TEST_SUITE_P(
    EveryDialog, DialogAccess,
    ::testing::Values(AccessCase{"Question",
                                 Which::Question,
                                 {{IDYES, QAccessible::Button, "Yes"},
                                  {IDNO, QAccessible::Button, "No"},
                                  {id_YesAll, QAccessible::Button, "All Files"},
                                  {103, QAccessible::Graphic, "Question"},
                                  {1, QAccessible::Graphic, "Blanqor"},
                                  {id_Name, QAccessible::StaticText, "a.txt ?"}}},
                      AccessCase{"About",
                                 Which::About,
                                 {{IDOK, QAccessible::Button, "OK"},
                                  {104, QAccessible::Graphic, "Blanqor logo"}}},
                      AccessCase{"Options",
                                 Which::Options,
                                 {{id_SecureWipe, QAccessible::CheckBox, "Secure Wipe"},
                                  {id_NoBeep, QAccessible::CheckBox, "No Beep"},
                                  {id_CacheSize, QAccessible::EditableText, "Cache Size:"},
                                  {id_Save, QAccessible::Button, "Save"}}}),
    RowName());

// The scale ctest asked for is the one the widgets are drawn at.
TEST(Scale, IsTheOneAskedFor) {
    const QByteArray asked = qgetenv("QT_SCALE_FACTOR");
    if (asked.isEmpty()) GTEST_SKIP() << "run without QT_SCALE_FACTOR";
    EXPECT_DOUBLE_EQ(qApp->devicePixelRatio(), asked.toDouble());
}

}  // namespace
}  // namespace blanqor::test
