// SPDX-License-Identifier: GPL-3.0-or-later
// Names that break naive code: a line break, a leading dash, bytes that are
// not UTF-8, terminal control sequences, the longest name and a path of more
// than 4,000 bytes. Each is wiped, and the question shows it escaped where it
// is not printable, so that no name can hide or forge a line.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "proof_fixture.h"
#include "support/row_name.h"

namespace blanqor::test {
namespace {

struct NameCase {
    const char* Name;
    std::string FileName;
    std::string Shown;  // the question's name as the user reads it
    bool Relative;      // dropped by its name alone, from the current directory
};

class HardNames : public ProofTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(HardNames, WipedAndShownEscaped) {
    const NameCase& c = GetParam();
    const std::string path = dir / c.FileName;
    WriteFile(path, std::string(1500, 'A'));
    ASSERT_TRUE(Exists(path)) << "the name could not be made here";
    ASSERT_EQ(::link(path.c_str(), (dir / "witness").c_str()), 0);

    const DriverRun run = RunDriver({}, {c.Relative ? c.FileName : path});

    ASSERT_TRUE(run.Done) << run.Describe();
    EXPECT_EQ(Question(run.Events), EventText(c.Shown + " ?"));
    EXPECT_TRUE(BoxTexts(run.Events).empty());
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"witness"});
    EXPECT_TRUE(IsPattern(ReadFile(dir / "witness"), 2048, '\xFF'));
}

INSTANTIATE_TEST_SUITE_P(Table, HardNames,
                         ::testing::Values(NameCase{.Name = "NewlineInTheName",
                                                    .FileName = "report\nDELETED.XXX",
                                                    .Shown = "report\\nDELETED.XXX",
                                                    .Relative = false},
                                           NameCase{.Name = "LeadingDash",
                                                    .FileName = "-rf",
                                                    .Shown = "-rf",
                                                    .Relative = true},
                                           NameCase{.Name = "LeadingDashAbsolute",
                                                    .FileName = "--passes",
                                                    .Shown = "--passes",
                                                    .Relative = false},
                                           NameCase{.Name = "InvalidUtf8",
                                                    .FileName = "\xFF\xFE-name.txt",
                                                    .Shown = "\\xFF\\xFE-name.txt",
                                                    .Relative = false},
                                           NameCase{.Name = "ValidUtf8IsKept",
                                                    .FileName = "\xC3\x9C"
                                                                "bersicht.txt",
                                                    .Shown = "\xC3\x9C"
                                                             "bersicht.txt",
                                                    .Relative = false},
                                           NameCase{.Name = "TerminalEscape",
                                                    .FileName = "a\x1B[2Jb\t.txt",
                                                    .Shown = "a\\x1B[2Jb\\t.txt",
                                                    .Relative = false},
                                           NameCase{.Name = "Longest255Bytes",
                                                    .FileName = std::string(255, 'n'),
                                                    .Shown = std::string(255, 'n'),
                                                    .Relative = false}),
                         RowName());

// A path of more than 4,000 bytes, just short of the system's limit.
TEST_F(HardNames, PathOfMoreThan4000Bytes) {
    std::string deep = dir.Path();
    while (deep.size() + 251 < 3850) {
        deep += "/" + std::string(250, 'd');
        ASSERT_EQ(::mkdir(deep.c_str(), 0777), 0) << deep.size();
    }
    const std::string name(std::min<std::size_t>(255, 4060 - deep.size() - 1), 'f');
    const std::string path = deep + "/" + name;
    ASSERT_GT(path.size(), 4000u);
    WriteFile(path, std::string(1500, 'A'));
    ASSERT_EQ(::link(path.c_str(), (deep + "/witness").c_str()), 0);

    const DriverRun run = RunDriver({}, {path});

    ASSERT_TRUE(run.Done) << run.Describe();
    EXPECT_EQ(Question(run.Events), name + " ?");
    EXPECT_TRUE(BoxTexts(run.Events).empty());
    EXPECT_EQ(ListDir(deep), std::vector<std::string>{"witness"});
    EXPECT_FALSE(Exists(dir / "DELETED.XXX"));
    EXPECT_TRUE(IsPattern(ReadFile(deep + "/witness"), 2048, '\xFF'));
}

}  // namespace
}  // namespace blanqor::test
