// SPDX-License-Identifier: GPL-3.0-or-later
// The texts in the user's language: placeholders filled in a translation's
// own order, plural forms by each language's rules, and numbers in the
// locale's format, through the build's real catalogues.
#include "desktop_api/translation.h"

#include <gtest/gtest.h>
#include <linux/magic.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "core/drop_traces.h"
#include "core/folder_texts.h"
#include "core/free_space_texts.h"
#include "core/storage_caution.h"
#include "core/wstreams.h"
#include "support/child_process.h"
#include "support/in_language.h"
#include "support/row_name.h"
#include "support/temp_dir.h"

namespace blanqor::test {
namespace {

// Checks the texts in two steps: a table of formats runs through Formatted alone, then whole
// sentences come from the core's text functions with a catalogue chosen. A test that needs a
// language holds an InLanguage object in a scope and builds its texts inside that scope. Numbers
// keep the decimal point under a catalogue alone; they change with a locale, which the last test
// builds for itself. That test also expects the point back once its scope has closed.
struct FillCase {
    const char* Name;
    const char* Format;
    std::string Filled;
};

class Filling : public ::testing::TestWithParam<FillCase> {};

TEST_P(Filling, PutsEachArgumentWhereItsPlaceholderStands) {
    EXPECT_EQ(Formatted(GetParam().Format, {"one", "two"}), GetParam().Filled);
}

// A directive such as %2$s picks its argument by number, and "%%" becomes one percent sign without
// using up an argument. The kept %d uses none up either: in "50%d %s" the %s that follows still
// receives "one".
INSTANTIATE_TEST_SUITE_P(
    Placeholders, Filling,
    ::testing::Values(FillCase{"InOrder", "%s, then %s.", "one, then two."},
                      FillCase{"Reordered", "%2$s before %1$s", "two before one"},
                      FillCase{"PercentSign", "%s%% of %s", "one% of two"},
                      FillCase{"MissingArgumentLeftEmpty", "%s %s %s", "one two "},
                      FillCase{"UnknownDirectiveKept", "50%d %s", "50%d one"},
                      FillCase{"TrailingPercentKept", "%s %", "one %"}),
    RowName());

TEST(Translation, WithoutACatalogueEveryTextIsTheEnglishOne) {
    EXPECT_STREQ(Tr("All Files"), "All Files");
    EXPECT_STREQ(Tr(""), "");
    EXPECT_EQ(GroupedNumber(1234567), "1,234,567");
    // Units are decimal: 35,200,000 / 1,000,000 = 35.2, where a division by 1,048,576 would show
    // about 33.6.
    EXPECT_EQ(SizeText(35'200'000), "35.2 MB");
    EXPECT_FALSE(RightToLeft());
}

// The same counts in languages with two, three, one and six plural forms.
struct PluralCase {
    const char* Name;
    const char* Language;
    std::uint64_t Count;
    std::string Line;
};

class Plurals : public ::testing::TestWithParam<PluralCase> {};

TEST_P(Plurals, FollowTheLanguagesRules) {
    // The language must be chosen before the line is built, so this object comes first and lives
    // to the end of the test.
    const InLanguage language(GetParam().Language);
    // The size is the same in each row, 2,500 bytes, so only the count moves the plural form. It
    // reads 2.5 even in German because no locale is named here.
    const std::string line = FolderQuestionLines({.Files = GetParam().Count, .Bytes = 2'500}).at(0);
    EXPECT_EQ(line, GetParam().Line);
}

// The counts sit where the rules are easy to get wrong. Polish 22 takes the "few" form and 12 does
// not, though both end in 2; Russian 21 takes the singular and 11 does not. Arabic has a form of
// its own for 2, another for 7 and another from 11 on.
INSTANTIATE_TEST_SUITE_P(
    Languages, Plurals,
    ::testing::Values(PluralCase{"GermanOne", "de", 1, "Der Ordner enthält 1 Datei, 2.5 kB."},
                      PluralCase{"GermanMany", "de", 120,
                                 "Der Ordner enthält 120 Dateien, 2.5 kB."},
                      PluralCase{"PolishOne", "pl", 1, "Katalog zawiera 1 plik, 2.5 kB."},
                      PluralCase{"PolishFew", "pl", 22, "Katalog zawiera 22 pliki, 2.5 kB."},
                      PluralCase{"PolishMany", "pl", 12, "Katalog zawiera 12 plików, 2.5 kB."},
                      PluralCase{"RussianOne", "ru", 21, "В папке 21 файл, 2.5 кБ."},
                      PluralCase{"RussianFew", "ru", 3, "В папке 3 файла, 2.5 кБ."},
                      PluralCase{"RussianMany", "ru", 11, "В папке 11 файлов, 2.5 кБ."},
                      PluralCase{"JapaneseHasOneForm", "ja", 2,
                                 "フォルダーには 2 個のファイル (2.5 kB) があります。"},
                      PluralCase{"ArabicTwo", "ar", 2, "يحتوي المجلد على 2 ملفين، 2.5 ك.بايت."},
                      PluralCase{"ArabicFew", "ar", 7, "يحتوي المجلد على 7 ملفات، 2.5 ك.بايت."},
                      PluralCase{"ArabicMany", "ar", 11, "يحتوي المجلد على 11 ملفًا، 2.5 ك.بايت."}),
    RowName());

TEST(Translation, ATranslationPutsThePlaceholdersInItsOwnOrder) {
    const InLanguage language("ja");
    FolderLeftovers left;
    left.Files = 3;
    // The text is cut to the byte length of the expected opening, so the lines after the heading,
    // which give the reasons, may change without failing this test.
    EXPECT_EQ(FolderLeftText("tree", left)
                  .substr(0, std::string("tree の 3 個の項目が残りました:").size()),
              "tree の 3 個の項目が残りました:");
}

TEST(Translation, TheCautionAndTheStreamBoxAreTranslated) {
    const InLanguage language("fr");
    EXPECT_EQ(CautionLines({.OtherNames = 2}),
              std::vector<std::string>{
                  "Attention\u00a0: 2 autres noms partagent ce contenu\u00a0; ils seront "
                  "détruits aussi."});
    // The \r that parts the two lines of the box has to survive translation, and the code 5 is
    // filled into the second line.
    EXPECT_EQ(StreamErrorText(stWriteError, 5), "Erreur d'écriture dans le flux\rErreur DOS n° 5");
}

TEST(Translation, OnlyArabicIsWrittenFromRightToLeft) {
    // The loop takes its languages from the catalogues, so a new one is checked without a change
    // here; a second one written from right to left would need the condition below extended.
    for (const std::string& code : CatalogueLanguages()) {
        const InLanguage language(code);
        EXPECT_EQ(RightToLeft(), code == "ar") << code;
    }
}

// The free-space wipe's lines are whole sentences of the language: its
// plural forms, its units, its own order.
TEST(Translation, TheFreeSpaceWipeSpeaksTheLanguage) {
    constexpr std::uint64_t kMB = 1'000'000;
    {
        const InLanguage language("ru");
        // The time is worked out over the passes together: 3 x 3000 MB = 9000 MB, at 100 MB/s 90
        // seconds, shown as 1 min 30 s. This sentence is the second line, after the one that names
        // the device.
        EXPECT_EQ(FreeSpaceQuestionLines({.Filesystem = "ext4",
                                          .Device = "/dev/sdb1",
                                          .Free = 3000 * kMB,
                                          .Passes = 3,
                                          .BytesPerSecond = 100.0 * kMB})
                      .at(1),
                  "3 прохода займут около 1 мин 30 с при скорости 100.0 МБ/с.");
        // 2 * 3600 + 5 * 60 is 7500 seconds; the text stops at the minutes.
        EXPECT_EQ(DurationText(std::chrono::seconds(2 * 3600 + 5 * 60)), "2 ч 5 мин");
        // The type is looked up by the kernel's number for NFS, so no network mount is needed.
        EXPECT_EQ(FreeSpaceRefusal({"/mnt/x", FindFilesystemType(NFS_SUPER_MAGIC), false}),
                  "Свободное место /mnt/x нельзя уничтожить: оно находится в сети (NFS); что "
                  "сохранить, решает сервер.");
    }
    {
        const InLanguage language("ja");
        // Japanese names the device before the filesystem, the reverse of the order of the fields.
        // Free is not set, and the line shows 0 bytes.
        EXPECT_EQ(FreeSpaceQuestionLines({.Filesystem = "ext4", .Device = "/dev/sda2"}).at(0),
                  "/dev/sda2 上の ext4、空き 0 バイト。");
    }
    {
        const InLanguage language("pl");
        // The heading holds the sum, 2 + 3 = 5, which takes the Polish "many" form. The folders
        // are expected in the reverse of the order given here.
        EXPECT_EQ(TracesLeftText({{"/c/normal", 2}, {"/c/large", 3}}, "", {}),
                  "5 śladów zniszczonych plików nie mogło zostać usuniętych:\n3 w /c/large\n2 w "
                  "/c/normal");
    }
}

// A German locale made for the test: the program's numbers follow it.
TEST(Translation, NumbersFollowTheLocale) {
    const std::string localedef = FindTool("localedef");
    if (localedef.empty()) GTEST_SKIP() << "localedef is missing";
    TempDir dir;
    // An output name with a slash makes localedef write the locale to that folder instead of the
    // system's archive, so the test needs no rights outside its own directory.
    const std::string command =
        localedef + " -i de_DE -f UTF-8 " + (dir / "de_DE.UTF-8") + " >/dev/null 2>&1";
    // The output is thrown away, so the exit status is the one sign of failure; it skips the test
    // rather than failing it.
    if (std::system(command.c_str()) != 0) {
        GTEST_SKIP() << "the de_DE locale's sources (package locales) are missing";
    }
    // glibc looks for locales in the folder LOCPATH names, so this must be set before the language
    // object below asks for de_DE.UTF-8.
    setenv("LOCPATH", dir.Path().c_str(), 1);
    {
        const InLanguage language("de", "de_DE.UTF-8");
        EXPECT_EQ(FolderQuestionLines({.Files = 1234, .Bytes = 35'200'000}).at(0),
                  "Der Ordner enthält 1.234 Dateien, 35,2 MB.");
        // 250 seconds become 4 min 10 s and 800 milliseconds become 0,8 s, with the locale's comma
        // in the durations as well as in the size.
        EXPECT_EQ(FreeSpaceEndText({.MountPoint = "/home",
                                    .Overwritten = 37'200'000'000,
                                    .PassesDone = 3,
                                    .Passes = 3,
                                    .Took = std::chrono::seconds(250),
                                    .FullFor = std::chrono::milliseconds(800)}),
                  "Der freie Platz von /home wurde vernichtet: 37,2 GB in 3 Durchgängen "
                  "überschrieben, in 4 min 10 s.\nDie Festplatte war 0,8 s lang voll.");
        EXPECT_EQ(DurationText(std::chrono::milliseconds(9940)), "9,9 s");
    }
    // The environment belongs to the whole process, so later tests would go on looking for locales
    // in this test's temporary directory.
    unsetenv("LOCPATH");
    EXPECT_EQ(SizeText(35'200'000), "35.2 MB");
}

}  // namespace
}  // namespace blanqor::test
