// SPDX-License-Identifier: GPL-3.0-or-later
// Every dialog of the program, built by the program's own code from its
// template on the real widgets, at every desktop font size from 9 to 16
// points, in a light and a dark palette, with a short and a long file name:
// nothing overlaps, nothing leaves the dialog, no text is cut unless it is
// shortened on purpose, and the colours stand out. ctest runs this program
// once per screen scale (QT_SCALE_FACTOR must be set before the application
// object exists).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

#include "app/user_language.h"
#include "core/free_space_texts.h"
#include "core/free_space_wipe.h"
#include "core/option_dlg.h"
#include "core/resources.h"
#include "core/win_const.h"
#include "core/wipe_wnd.h"
#include "desktop_api/drop.h"
#include "desktop_api/translation.h"
#include "dialog_check.h"
#include "gui/icon_window.h"
#include "os/posix_file_system.h"
#include "support/in_language.h"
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

enum class Which { Question, FreeSpace, About, Options, CautionQuestion, FolderQuestion };

// What the question before a free-space wipe says at its longest: three
// passes on flash storage, with their estimate.
std::vector<std::string> FreeSpaceLines() {
    return FreeSpaceQuestionLines({.Filesystem = "vfat",
                                   .Device = "/dev/sdc1",
                                   .Free = 31'900'000'000,
                                   .Passes = 3,
                                   .BytesPerSecond = 42e6,
                                   .Storage = {.Flash = true}});
}

// In memory, where every question carries a caution.
const char* const kMemory = "/dev/shm";

// The question about a file with a second name, in memory: the question with
// the most lines of caution beneath it.
void AskWithCaution(TWipeWnd& window, FileSystem& files, const std::string& name) {
    const TempDir dir(kMemory);
    WriteFile(dir / name, "secret");
    std::filesystem::create_hard_link(dir / name, dir / "second name");
    window.Confirmation = true;
    TDropFiles drop = TakeDrop(files, {dir / name});
    window.WipeDrop(&drop);
    EXPECT_EQ(ReadFile(dir / name), "secret");
}

// The question about a folder, in memory, whose walk leaves a link and a
// special file and which holds a file also named outside it: every line the
// folder's question can add, and the caution.
void AskAboutFolder(TWipeWnd& window, FileSystem& files, const std::string& name) {
    const TempDir dir(kMemory);
    const std::string folder = dir / "Quarterly reports";
    std::filesystem::create_directory(folder);
    WriteFile(folder + "/" + name, "secret");
    std::filesystem::create_hard_link(folder + "/" + name, dir / "outside");
    std::filesystem::create_symlink(name, folder + "/link");
    ASSERT_EQ(mkfifo((folder + "/pipe").c_str(), 0600), 0);
    window.Confirmation = true;
    TDropFiles drop = TakeDrop(files, {folder});
    window.WipeDrop(&drop);
    EXPECT_EQ(ReadFile(folder + "/" + name), "secret");
}

// Opens the dialog as the program does: the question for a real file named
// `name` (left as it was), the question before a free-space wipe, About,
// Options, or the questions with the most lines beneath them.
void Open(Which which, const std::string& name, InspectingShell& shell) {
    TempDir dir;
    PosixFileSystem files;
    TWipeWnd window(kAppName, shell, files);
    switch (which) {
        case Which::CautionQuestion:
            AskWithCaution(window, files, name);
            break;
        case Which::FolderQuestion:
            AskAboutFolder(window, files, name);
            break;
        case Which::Question: {
            WriteFile(dir / name, "secret");
            window.Confirmation = true;
            const DroppedFile file = TakeDrop(files, {dir / name}).Files.at(0);
            window.WipeFile(file, file.State);
            EXPECT_EQ(ReadFile(dir / name), "secret");
            break;
        }
        case Which::FreeSpace:
            AskToWipeFreeSpace(shell, 0, "/media/blanqor/BACKUP-2026", FreeSpaceLines());
            break;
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
    static const char* const kNames[] = {"Question", "FreeSpace",       "About",
                                         "Options",  "CautionQuestion", "FolderQuestion"};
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

// The desktop's font, or a smaller one only for a dialog that would not fit
// its screen otherwise, which then fills most of the screen's height or
// width.
void CheckFont(const DesktopDialog& d, int points) {
    const QRect room = d.screen()->availableGeometry();
    if (d.font().pointSize() == points) return;
    EXPECT_LT(d.font().pointSize(), points) << "the dialog does not use the desktop font";
    EXPECT_TRUE(d.height() * 4 > room.height() * 3 || d.width() * 4 > room.width() * 3)
        << "made smaller than the screen needs";
}

// Only the name asked about is shortened on purpose; a template's text is
// translated to fit whole, and has the room it needs.
void CheckNothingShortened(const DesktopDialog& d) {
    for (const StaticText* text : d.findChildren<StaticText*>()) {
        if (text == d.Control(id_Name)) continue;
        EXPECT_FALSE(text->text().contains(QChar(0x2026)))
            << text->FullText().toStdString() << " is shown as " << text->text().toStdString();
    }
}

class DialogLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(DialogLayout, FitsReadsAndStandsOut) {
    const LayoutCase& c = GetParam();
    Desktop desktop(c.Points, c.Dark);
    InspectingShell shell;
    shell.Inspect = [&](DesktopDialog& d) {
        CheckFont(d, c.Points);
        for (const std::string& fault : LayoutFaults(d)) ADD_FAILURE() << fault;
        for (const std::string& fault : ScreenFaults(d)) ADD_FAILURE() << fault;
        CheckNothingShortened(d);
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
            rows.push_back(Layout(Which::FreeSpace, points, dark, &kShortName));
            rows.push_back(Layout(Which::About, points, dark, &kShortName));
            rows.push_back(Layout(Which::Options, points, dark, &kShortName));
            rows.push_back(Layout(Which::CautionQuestion, points, dark, &kLongName));
            rows.push_back(Layout(Which::FolderQuestion, points, dark, &kLongName));
        }
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(EveryDesktop, DialogLayout, ::testing::ValuesIn(AllRows()), RowName());

struct CentredCase {
    std::string Name;
    int Points;
    const std::string* FileName;
};

class CentredOnTheTile : public ::testing::TestWithParam<CentredCase> {};

// Where the window system places the question itself and centres it on the
// tile, a click aimed at any part of the tile meets none of its buttons,
// and the dialog still fits and reads.
TEST_P(CentredOnTheTile, TheQuestionHasNoButtonWhereTheTileWouldBe) {
    const CentredCase& c = GetParam();
    Desktop desktop(c.Points, false);
    InspectingShell shell;
    PosixFileSystem files;
    TWipeWnd owner(kAppName, shell, files);
    const IconWindow tile(owner);
    shell.Inspect = [&](DesktopDialog& d) {
        d.KeepButtonsOffCentre(tile.size());
        QRect centre(QPoint(0, 0), tile.size());
        centre.moveCenter(d.rect().center());
        std::vector<std::string> onTheTile;
        for (int id : {IDYES, IDNO, id_YesAll}) {
            if (d.Control(id)->geometry().intersects(centre))
                onTheTile.push_back(d.GetItemText(id));
        }
        EXPECT_EQ(onTheTile, std::vector<std::string>{});
        for (const std::string& fault : LayoutFaults(d)) ADD_FAILURE() << fault;
    };
    Open(Which::Question, *c.FileName, shell);
}

INSTANTIATE_TEST_SUITE_P(EveryDesktop, CentredOnTheTile,
                         ::testing::Values(CentredCase{"ShortName9pt", 9, &kShortName},
                                           CentredCase{"LongName9pt", 9, &kLongName},
                                           CentredCase{"ShortName12pt", 12, &kShortName},
                                           CentredCase{"LongName12pt", 12, &kLongName},
                                           CentredCase{"ShortName16pt", 16, &kShortName},
                                           CentredCase{"LongName16pt", 16, &kLongName}),
                         RowName());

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

// Every dialog in every language of the catalogues, at the smallest and the
// largest desktop font: nothing overlaps or is cut (not even shortened with
// an ellipsis, but for the name asked about), the buttons carry their
// translation's words and keys, and a language written from right to left
// mirrors the dialog.
struct LanguageCase {
    std::string Name;
    std::string Language;
    Which Dialog;
    int Points;
    const std::string* FileName;
};

// Lays the widgets out as the program does in `language`, for one test.
class SpokenIn {
  public:
    explicit SpokenIn(const std::string& language) : m_language(language) {
        FollowWritingDirection();
    }
    ~SpokenIn() { QGuiApplication::setLayoutDirection(Qt::LeftToRight); }

  private:
    InLanguage m_language;
};

QAbstractButton* Button(const DesktopDialog& d, int id) {
    return qobject_cast<QAbstractButton*>(d.Control(id));
}

class DialogInLanguage : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(DialogInLanguage, FitsInItsWordsAndMirrorsWhereItReadsFromTheRight) {
    const LanguageCase& c = GetParam();
    const SpokenIn spoken(c.Language);
    Desktop desktop(c.Points, false);
    InspectingShell shell;
    shell.Inspect = [&](DesktopDialog& d) {
        for (const std::string& fault : LayoutFaults(d)) ADD_FAILURE() << fault;
        for (const std::string& fault : ScreenFaults(d)) ADD_FAILURE() << fault;
        CheckNothingShortened(d);
        EXPECT_EQ(d.isRightToLeft(), c.Language == "ar");
        if (c.Dialog == Which::Question || c.Dialog == Which::FreeSpace) {
            EXPECT_EQ(Button(d, IDYES)->text(), QString::fromUtf8(Tr("&Yes")));
            EXPECT_EQ(Button(d, IDNO)->text(), QString::fromUtf8(Tr("&No")));
            EXPECT_EQ(Button(d, IDYES)->x() < Button(d, IDNO)->x(), !d.isRightToLeft());
        }
        if (c.Dialog == Which::FreeSpace) {
            const QString asked = QString::fromUtf8(Tr("Wipe the free space of"));
            EXPECT_NE(asked, "Wipe the free space of") << "not in the catalogue";
            const QList<StaticText*> texts = d.findChildren<StaticText*>();
            // Shown whole: on one line or two, but not shortened.
            EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const StaticText* t) {
                return t->FullText() == asked && !t->text().contains(QChar(0x2026));
            })) << "the question's first line is not shown whole";
        }
        if (c.Dialog == Which::Options) {
            EXPECT_EQ(Button(d, id_SecureWipe)->text(), QString::fromUtf8(Tr("&Secure Wipe")));
            EXPECT_EQ(Button(d, id_NoBeep)->text(), QString::fromUtf8(Tr("&No Beep")));
        }
    };
    Open(c.Dialog, *c.FileName, shell);
}

std::vector<LanguageCase> LanguageRows() {
    std::vector<LanguageCase> rows;
    for (const std::string& language : CatalogueLanguages()) {
        for (int points : {9, 16}) {
            const std::string size = std::to_string(points) + "pt";
            rows.push_back({language + "QuestionShortName" + size, language, Which::Question,
                            points, &kShortName});
            rows.push_back({language + "QuestionLongName" + size, language, Which::Question, points,
                            &kLongName});
            rows.push_back(
                {language + "FreeSpace" + size, language, Which::FreeSpace, points, &kShortName});
            rows.push_back(
                {language + "About" + size, language, Which::About, points, &kShortName});
            rows.push_back(
                {language + "Options" + size, language, Which::Options, points, &kShortName});
            rows.push_back({language + "CautionQuestion" + size, language, Which::CautionQuestion,
                            points, &kLongName});
            rows.push_back({language + "FolderQuestion" + size, language, Which::FolderQuestion,
                            points, &kLongName});
        }
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, DialogInLanguage, ::testing::ValuesIn(LanguageRows()),
                         RowName());

// The question's buttons answer to Alt and their key in every language: Yes
// and No to the keys their translations mark, All Files to the one the
// dialog gives it.
struct KeyCase {
    std::string Name;
    std::string Language;
    int Id;
};

class QuestionKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(QuestionKeys, AltAndTheButtonsKeyAnswersAsItsClick) {
    const KeyCase& c = GetParam();
    const SpokenIn spoken(c.Language);
    InspectingShell shell;
    shell.Inspect = [&](DesktopDialog& d) {
        const QString text = c.Id == IDYES  ? QString::fromUtf8(Tr("&Yes"))
                             : c.Id == IDNO ? QString::fromUtf8(Tr("&No"))
                                            : Button(d, c.Id)->text();
        const qsizetype at = text.indexOf('&');
        ASSERT_GE(at, 0) << text.toStdString();
        ASSERT_LT(at + 1, text.size());
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        const QChar key = text[at + 1];
        QTest::sendKeyEvent(QTest::Click, &d, static_cast<Qt::Key>(key.toUpper().unicode()),
                            QString(key), Qt::AltModifier);
        // A button's key clicks it as a short press would, once its press
        // has been drawn.
        EXPECT_TRUE(QTest::qWaitFor([&] { return d.result() != 0; }));
        EXPECT_EQ(d.result(), c.Id) << text.toStdString();
    };
    Open(Which::Question, kShortName, shell);
}

std::vector<KeyCase> KeyRows() {
    std::vector<KeyCase> rows;
    for (const std::string& language : CatalogueLanguages()) {
        rows.push_back({language + "Yes", language, IDYES});
        rows.push_back({language + "No", language, IDNO});
        rows.push_back({language + "AllFiles", language, id_YesAll});
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, QuestionKeys, ::testing::ValuesIn(KeyRows()), RowName());

// The key `text` marks with '&', or none.
QChar KeyOf(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '&' && text[i + 1] != '&') return text[i + 1];
        if (text[i] == '&') ++i;
    }
    return {};
}

// Whether a keyboard types `key`: ideographs and kana come from an input
// method, never with Alt.
bool OnAKeyboard(QChar key) {
    const QChar::Script script = key.script();
    return !key.isNull() && script != QChar::Script_Han && script != QChar::Script_Hiragana &&
           script != QChar::Script_Katakana;
}

void PressAlt(QWidget& window, QChar key) {
    QTest::sendKeyEvent(QTest::Click, &window, static_cast<Qt::Key>(key.toUpper().unicode()),
                        QString(key), Qt::AltModifier);
}

// Every key of Options, in every language, is one a keyboard types, no two
// alike, and it does what it names: a check box's toggles it, the size's
// label's moves the focus into the size.
class OptionsKeys : public ::testing::TestWithParam<std::string> {};

TEST_P(OptionsKeys, AreTypedWithAltAndDoWhatTheyName) {
    const SpokenIn spoken(GetParam());
    InspectingShell shell;
    shell.Inspect = [&](DesktopDialog& d) {
        QWidget* size = d.Control(id_CacheSize);
        const QList<StaticText*> texts = d.findChildren<StaticText*>();
        const auto label = std::find_if(texts.begin(), texts.end(),
                                        [&](const StaticText* t) { return t->buddy() == size; });
        ASSERT_NE(label, texts.end());
        std::set<QChar> keys;
        QStringList marked = {(*label)->text()};
        for (const QAbstractButton* button : d.findChildren<QAbstractButton*>()) {
            if (!button->text().isEmpty()) marked << button->text();
        }
        for (const QString& text : marked) {
            const QChar key = KeyOf(text);
            EXPECT_TRUE(OnAKeyboard(key)) << text.toStdString();
            EXPECT_TRUE(keys.insert(key.toLower()).second) << text.toStdString();
        }
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        QAbstractButton* secure = Button(d, id_SecureWipe);
        const bool wasSecure = secure->isChecked();
        PressAlt(d, KeyOf(secure->text()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return secure->isChecked() != wasSecure; }));
        PressAlt(d, KeyOf((*label)->text()));
        EXPECT_EQ(d.focusWidget(), size);
    };
    Open(Which::Options, kShortName, shell);
}

std::vector<std::string> LanguagesAndEnglish() {
    std::vector<std::string> languages = CatalogueLanguages();
    languages.emplace_back("en");
    return languages;
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, OptionsKeys, ::testing::ValuesIn(LanguagesAndEnglish()),
                         [](const ::testing::TestParamInfo<std::string>& language) {
                             return language.param;
                         });

// A text placed at the width it says it needs is shown whole on one line, at
// every size: its letters are laid out in fractions of a pixel.
TEST(StaticTextWidth, IsEnoughForTheWholeLine) {
    for (const char* word : {"Wipe", "Vernichten", "Уничтожить", "Wissen", "Zniszcz", "Set Options",
                             "Optionen festlegen", "Настройки"}) {
        for (int points = 9; points <= 16; ++points) {
            const QString text = QString::fromUtf8(word);
            StaticText label(text, Qt::AlignHCenter, nullptr);
            label.setFont(QFont("DejaVu Sans", points));
            label.resize(label.WidthNeeded(), label.fontMetrics().lineSpacing());
            label.SetLines(1);
            EXPECT_EQ(label.text().toStdString(), word) << points << " pt";
        }
    }
}

// The scale ctest asked for is the one the widgets are drawn at.
TEST(Scale, IsTheOneAskedFor) {
    const QByteArray asked = qgetenv("QT_SCALE_FACTOR");
    if (asked.isEmpty()) GTEST_SKIP() << "run without QT_SCALE_FACTOR";
    EXPECT_DOUBLE_EQ(qApp->devicePixelRatio(), asked.toDouble());
}

}  // namespace
}  // namespace blanqor::test
