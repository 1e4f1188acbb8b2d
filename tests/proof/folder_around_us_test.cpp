// SPDX-License-Identifier: GPL-3.0-or-later
// A dropped folder that holds the program's current directory, or is it, on
// a loop-mounted ext4 image: DELETED.XXX, where each wiped file would take
// its last name, would be made inside the folder being emptied. Every file
// must be wiped and erased all the same, the folders removed, nothing named
// DELETED.XXX left, and the box at the end, if any, must say exactly why.
// And a folder whose files have names outside it says so in its question.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "proof_fixture.h"
#include "support/loop_mount.h"
#include "support/row_name.h"

namespace blanqor::test {
namespace {

const std::string kMarker = "<<BLANQOR-FOLDER-CONTENT-0d2e>>";
constexpr std::size_t kFileSize = std::size_t{64} << 10;

struct AroundCase {
    const char* Name;
    std::string Cwd;      // within the mount
    std::string Answers;  // the folder's question first, then each file's
};

class FolderAroundTheCurrentDirectory : public ::testing::TestWithParam<AroundCase> {};

TEST_P(FolderAroundTheCurrentDirectory, IsEmptiedAndRemovedWithoutADeletedName) {
    LoopMount mount({.Type = "ext4", .MkfsOptions = {"-q"}});
    if (!mount.SkipReason().empty()) GTEST_SKIP() << mount.SkipReason();
    ASSERT_EQ(::mkdir((mount / "tree").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((mount / "tree/sub").c_str(), 0755), 0);
    for (const char* name : {"tree/a", "tree/b", "tree/sub/c", "tree/sub/d"}) {
        WriteMarked(mount / name, kFileSize, kMarker);
    }
    ::sync();

    const DriverRun run =
        RunDriver({.Dialogs = GetParam().Answers, .Cwd = mount / GetParam().Cwd}, {mount / "tree"});

    ASSERT_TRUE(run.Done) << run.Describe();
    EXPECT_EQ(Question(run.Events), "tree ?");
    EXPECT_EQ(BoxTexts(run.Events), std::vector<std::string>{}) << run.Describe();
    EXPECT_EQ(ListDir(mount.MountPoint()), std::vector<std::string>{"lost+found"});
    mount.Unmount();
    EXPECT_EQ(CountInImage(mount.ImagePath(), kMarker), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FolderAroundTheCurrentDirectory,
    ::testing::Values(AroundCase{"InsideIt", "tree/sub", "A"},
                      AroundCase{"InsideItAskedFileByFile", "tree/sub", "YYYYY"},
                      AroundCase{"ItIsTheFolder", "tree", "A"},
                      AroundCase{"ItIsTheFolderAskedFileByFile", "tree", "YYYYY"}),
    RowName());

// A folder whose files have other names: one outside it, which the question
// counts, since the overwrite reaches it too, and one inside it, which it
// does not.
TEST(FolderWithOutwardLinks, IsAskedAboutWithTheCountOfFilesNamedOutside) {
    LoopMount mount({.Type = "ext4", .MkfsOptions = {"-q"}});
    if (!mount.SkipReason().empty()) GTEST_SKIP() << mount.SkipReason();
    ASSERT_EQ(::mkdir((mount / "tree").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((mount / "outside").c_str(), 0755), 0);
    for (const char* name : {"tree/a", "tree/b", "tree/c"}) {
        WriteMarked(mount / name, kFileSize, kMarker);
    }
    ASSERT_EQ(::link((mount / "tree/a").c_str(), (mount / "outside/a").c_str()), 0);
    ASSERT_EQ(::link((mount / "tree/b").c_str(), (mount / "tree/b-again").c_str()), 0);
    ::sync();

    const DriverRun run = RunDriver({.Dialogs = "A", .Cwd = mount.MountPoint()}, {mount / "tree"});

    ASSERT_TRUE(run.Done) << run.Describe();
    const std::vector<std::string> asked(run.Events.begin(),
                                         std::find(run.Events.begin(), run.Events.end(), "done"));
    EXPECT_EQ(asked, (std::vector<std::string>{
                         "beep 0x20", "dialog DIALOG_1 tree ?",
                         "contents The folder holds 4 files, 262.1 kB.\\n1 file also has a name "
                         "outside this folder; that name will show the overwritten content."}));
    EXPECT_EQ(ListDir(mount.MountPoint()), (std::vector<std::string>{"lost+found", "outside"}));
    EXPECT_EQ(ListDir(mount / "outside"), std::vector<std::string>{"a"});
    EXPECT_TRUE(IsPattern(ReadFile(mount / "outside/a"), kFileSize + 1024, '\xFF'));
    mount.Unmount();
    EXPECT_EQ(CountInImage(mount.ImagePath(), kMarker), 0u);
}

}  // namespace
}  // namespace blanqor::test
