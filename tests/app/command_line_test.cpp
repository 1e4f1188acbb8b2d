// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/command_line.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <string>
#include <utility>
#include <vector>

#include "support/row_name.h"
#include "support/temp_dir.h"

namespace blanqor::test {
namespace {

// Checks how the command line is read, at two levels. RequestFromCommandLine is called directly
// with a built argv, and its file list is compared byte for byte; the built program is then
// started as a process with options, and its output, exit code and effect on the disk are checked.
// The language tests go through SaidIn, which starts the program with a controlled locale and
// hands back what it printed with its exit code. Rows of parameters supply the cases, and their
// Name labels them.
struct Arguments {
    const char* Name;
    std::vector<std::string> Given;
    std::vector<std::string> Files;  // relative to the start directory when not absolute
};
class CommandLineFiles : public ::testing::TestWithParam<Arguments> {};

TEST_P(CommandLineFiles, AreTheArgumentBytesMadeAbsoluteAgainstTheStartDirectory) {
    TempDir dir;
    std::vector<std::string> given = {"blanqor"};
    given.insert(given.end(), GetParam().Given.begin(), GetParam().Given.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of `given`, which must not grow or change from here on.
    for (std::string& argument : given) argv.push_back(argument.data());
    // argv ends with a null pointer, as main receives it; the count passed below leaves it out.
    argv.push_back(nullptr);

    std::vector<std::string> expected;
    for (const std::string& file : GetParam().Files) {
        // Joined without tidying: "../up/./x" is expected as the directory followed by
        // "../up/./x", dots and all.
        expected.push_back(file.starts_with("/") ? file : dir / file);
    }
    EXPECT_EQ(RequestFromCommandLine(static_cast<int>(given.size()), argv.data()).Files, expected);
}

// "\xff\xfe" is not valid UTF-8, so a detour through decoded text would change it. In the last row
// only the first "--" is consumed: the four arguments give three files, the second "--" among
// them.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineFiles,
    ::testing::Values(
        Arguments{"None", {}, {}},
        Arguments{"AbsoluteAndRelative", {"/srv/a.doc", "b.doc"}, {"/srv/a.doc", "b.doc"}},
        Arguments{"NotNormalised", {"../up/./x", "link/"}, {"../up/./x", "link/"}},
        Arguments{"BytesKept",
                  {"two\nlines", "\xff\xfe", "sp ace"},
                  {"two\nlines", "\xff\xfe", "sp ace"}},
        Arguments{"DashIsAFile", {"-"}, {"-"}},
        Arguments{"DoubleDashEndsOptions", {"--", "--help", "-v", "--"}, {"--help", "-v", "--"}}),
    RowName());

// `Says` need only occur somewhere in the output, so a row can pin a single line of a long help
// text.
struct Start {
    const char* Name;
    QStringList Options;
    int ExitCode;
    std::string Says;
};
class StartWithOptions : public ::testing::TestWithParam<Start> {};

// The real program, given an option and a file: it answers at once and the
// file is never touched, whatever the option.
TEST_P(StartWithOptions, AnswersWithoutTouchingTheFile) {
    TempDir dir;
    WriteFile(dir / "keep.txt", "precious");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const std::string run = dir / "run";
    // Empty at the start, so that anything the program leaves in its runtime directory shows in
    // the listing below.
    ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(run));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    // In English, whatever the language of the machine.
    environment.remove("LANGUAGE");
    environment.insert("LC_ALL", "C.UTF-8");
    QProcess start;
    start.setProcessEnvironment(environment);
    start.start(BLANQOR_PROGRAM, GetParam().Options + QStringList{"keep.txt"});
    // A program that stayed open, say with a question on show, would fail here after a minute.
    ASSERT_TRUE(start.waitForFinished(60000));
    // Both streams are joined, so the rows do not pin which of them carries the text.
    const std::string said =
        (start.readAllStandardOutput() + start.readAllStandardError()).toStdString();

    // Checked besides the exit code, which means nothing after a crash.
    EXPECT_EQ(start.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(start.exitCode(), GetParam().ExitCode) << said;
    EXPECT_NE(said.find(GetParam().Says), std::string::npos) << said;
    // The whole listing is compared, so a file newly made beside keep.txt fails the test as a
    // missing one would.
    EXPECT_EQ(ListDir(dir.Path()), (std::vector<std::string>{"keep.txt", "run"}));
    // Answered before it looked for a running Blanqor.
    EXPECT_EQ(ListDir(run), std::vector<std::string>{});
    EXPECT_EQ(ReadFile(dir / "keep.txt"), "precious");
}

// "-platform" is an option Qt's application classes take for themselves; the row expects it to be
// refused like an unknown one, with exit code 1.
INSTANTIATE_TEST_SUITE_P(
    Options, StartWithOptions,
    ::testing::Values(
        Start{"Help", {"--help"}, 0, "Usage: blanqor [options] [--] [files...]\n"},
        Start{"HelpOnTheEndOfOptions", {"--help"}, 0, "After --, every\n"},
        Start{"ShortHelp", {"-h"}, 0, "Arguments:\n  files "},
        Start{"Version", {"--version"}, 0, "blanqor " BLANQOR_VERSION "\n"},
        Start{"UnknownLongOption", {"--frobnicate"}, 1, "Unknown option 'frobnicate'."},
        Start{"UnknownShortOption", {"-f"}, 1, "Unknown option 'f'."},
        Start{"QtsOwnOption", {"-platform", "offscreen"}, 1, "Unknown option 'platform'."}),
    RowName());

// LANGUAGE alone, in the C locale, is enough for the program's texts.
struct Spoken {
    const char* Name;
    const char* Language;
    std::string Says;
};
class HelpInLanguage : public ::testing::TestWithParam<Spoken> {};

// What the program says to `options` with LANGUAGE alone set to `language`,
// and its exit code.
std::pair<std::string, int> SaidIn(const char* language, const QStringList& options) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Either of these would outrank LANG, and the machine's own locale would then take part in the
    // result.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES"}) environment.remove(variable);
    environment.insert("LANG", "C");
    environment.insert("LANGUAGE", language);
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess start;
    start.setProcessEnvironment(environment);
    start.start(BLANQOR_PROGRAM, options);
    // An ASSERT cannot stand here, as it returns nothing from a function that has a value to
    // return; a timeout is recorded and the caller goes on.
    EXPECT_TRUE(start.waitForFinished(60000));
    return {(start.readAllStandardOutput() + start.readAllStandardError()).toStdString(),
            start.exitCode()};
}

TEST_P(HelpInLanguage, IsInTheLanguageAskedFor) {
    const auto [said, exitCode] = SaidIn(GetParam().Language, {"--help"});
    EXPECT_EQ(exitCode, 0) << said;
    EXPECT_NE(said.find(GetParam().Says), std::string::npos) << said;
}

// The parser's own words come from Qt's translations, in the same language.
TEST(CommandLineInLanguage, SaysQtsOwnWordsInItToo) {
    const QString translations = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // These translations come from the system, so a machine without them skips the test instead of
    // failing it.
    if (!QFileInfo::exists(translations + "/qtbase_de.qm")) {
        GTEST_SKIP() << "Qt's translations (package qt6-translations-l10n) are missing from "
                     << translations.toStdString();
    }
    const auto [help, helpExit] = SaidIn("de", {"--help"});
    EXPECT_EQ(helpExit, 0);
    EXPECT_NE(help.find("Aufruf: blanqor [Optionen] [--] [Dateien...]\n"), std::string::npos)
        << help;
    // The line breaks on both sides pin the heading on a line of its own, apart from "[Optionen]"
    // in the usage line.
    EXPECT_NE(help.find("\nOptionen:\n"), std::string::npos) << help;
    const auto [unknown, unknownExit] = SaidIn("de", {"--frobnicate"});
    EXPECT_EQ(unknownExit, 1);
    // Compared whole, not searched: a further warning on either stream would fail here.
    EXPECT_EQ(unknown, "blanqor: Unbekannte Option 'frobnicate'.\n");
}

// The English row shows that the language follows LANGUAGE both ways.
INSTANTIATE_TEST_SUITE_P(Languages, HelpInLanguage,
                         ::testing::Values(Spoken{"German", "de", "Zeigt diese Hilfe an."},
                                           Spoken{"Japanese", "ja", "このヘルプを表示します。"},
                                           Spoken{"English", "en", "Displays this help."}),
                         RowName());

}  // namespace
}  // namespace blanqor::test
