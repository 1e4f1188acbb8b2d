// SPDX-License-Identifier: GPL-3.0-or-later
// Wiping dropped files end to end on real files: the bytes left behind, the
// names in the directory, the questions asked and the beeps.
#include <sys/stat.h>
#include <unistd.h>

#include "core/resources.h"
#include "core/win_const.h"
#include "desktop_api/buf_stream.h"
#include "support/row_name.h"
#include "support/wipe_fixture.h"

namespace blanqor::test {
namespace {

struct SizeCase {
    const char* Name;
    std::size_t Size;
    bool Secure;
    std::size_t Expected;
    char Pattern;
};

class WipeSizes : public WipeFixture, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(WipeSizes, LeavesWholeBlocksOfTheLastPatternAndNoName) {
    const SizeCase& c = GetParam();
    const std::string path = dir / "REPORT.DOC";
    WriteFile(path, std::string(c.Size, 'A'));
    // A second name keeps the content readable after the wipe erased the first.
    ASSERT_EQ(::link(path.c_str(), (dir / "kept").c_str()), 0);
    window.SecureWipe = c.Secure;
    shell.AnswerDialog(IDYES);

    Drop({path});

    EXPECT_EQ(ReadFile(dir / "kept"), std::string(c.Expected, c.Pattern));
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"kept"});
    ASSERT_EQ(shell.Dialogs.size(), 1u);
    EXPECT_EQ(shell.Dialogs[0].TemplateName, kQuestionTemplate);
    EXPECT_EQ(shell.Dialogs[0].Parent, kMainWindowHandle);
    // The question comes first; the second name earns a caution after it.
    ASSERT_GE(shell.Dialogs[0].Added.size(), 1u);
    EXPECT_EQ(shell.Dialogs[0].Added[0].Id, id_Name);
    EXPECT_EQ(shell.Dialogs[0].Added[0].Text, "REPORT.DOC ?");
    EXPECT_TRUE(shell.Boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Sizes, WipeSizes,
                         ::testing::Values(SizeCase{.Name = "EmptyOnePass",
                                                    .Size = 0,
                                                    .Secure = false,
                                                    .Expected = 1024,
                                                    .Pattern = '\xFF'},
                                           SizeCase{.Name = "EmptyThreePasses",
                                                    .Size = 0,
                                                    .Secure = true,
                                                    .Expected = 1024,
                                                    .Pattern = '\xF6'},
                                           SizeCase{.Name = "OneBlockGrowsByOne",
                                                    .Size = 1024,
                                                    .Secure = true,
                                                    .Expected = 2048,
                                                    .Pattern = '\xF6'},
                                           SizeCase{.Name = "PartialBlockRoundsUp",
                                                    .Size = 1500,
                                                    .Secure = true,
                                                    .Expected = 2048,
                                                    .Pattern = '\xF6'},
                                           SizeCase{.Name = "PartialBlockOnePass",
                                                    .Size = 1500,
                                                    .Secure = false,
                                                    .Expected = 2048,
                                                    .Pattern = '\xFF'},
                                           SizeCase{.Name = "LargeWithAnOddTail",
                                                    .Size = (std::size_t{2} << 20) + 1500,
                                                    .Secure = true,
                                                    .Expected = (std::size_t{2} << 20) + 2048,
                                                    .Pattern = '\xF6'}),
                         RowName());

// The whole log of a Secure Wipe of one file named "a": `onePass` three
// times, then the close, the rename, the erase and the release of the file's
// directory, and at the end of the drop the syncs of the directory the name
// left and of the one it entered (here the same), and the release of the
// handle kept for it.
std::vector<std::string> ThreePassesThenRenamedAndErased(const std::vector<std::string>& onePass) {
    std::vector<std::string> log;
    for (int pass = 0; pass < 3; ++pass) log.insert(log.end(), onePass.begin(), onePass.end());
    log.insert(log.end(), {"close", "rename a DELETED.XXX", "erase DELETED.XXX", "close", "dirsync",
                           "dirsync", "close"});
    return log;
}

TEST_F(WipeFixture, PassesRunInOrderAndEachReachesTheDiskBeforeTheNext) {
    const std::string path = dir / "a";
    WriteFile(path, std::string(5000, 'A'));
    window.CacheSize = 4096;
    shell.AnswerDialog(IDYES);

    Drop({path});

    // Each pass: 5000 bytes + the growth to 6 KiB in 4 KiB chunks, the
    // original length apart from the growth, ended by a sync.
    const std::vector<std::string> onePass = {"seek 0", "write 0+4096", "write 4096+904",
                                              "write 5000+120", "sync"};
    EXPECT_EQ(files.Log, ThreePassesThenRenamedAndErased(onePass));
}

TEST_F(WipeFixture, LargeFilePassesGoInLongWritesAndEachReachesTheDiskBeforeTheNext) {
    constexpr std::size_t kBatch = TBufStream::kBatchBytes;
    // Two batches and an odd tail, short of the first start of writeback.
    constexpr std::size_t kSize = 2 * kBatch + 1500;
    static_assert(static_cast<std::int64_t>(kSize) < TBufStream::kWritebackPiece);
    const std::string path = dir / "a";
    WriteFile(path, std::string(kSize, 'A'));
    window.CacheSize = 4096;
    shell.AnswerDialog(IDYES);

    Drop({path});

    // The buffers of each pass in calls of a batch, the odd tail of the
    // original length in a write of its own and the growth to whole blocks
    // in another, then the sync before the next pass seeks back and before
    // the rename.
    const auto at = [](std::size_t offset, std::size_t count) {
        return std::to_string(offset) + "+" + std::to_string(count);
    };
    const std::vector<std::string> onePass = {"seek 0",
                                              "writev " + at(0, kBatch),
                                              "writev " + at(kBatch, kBatch),
                                              "write " + at(2 * kBatch, 1500),
                                              "write " + at(2 * kBatch + 1500, 548),
                                              "sync"};
    EXPECT_EQ(files.Log, ThreePassesThenRenamedAndErased(onePass));
}

// Ten files of "secret" wiped with All Files, their names allowed to wait
// `delay` for their directory's sync.
class NameSyncs : public WipeFixture {
  protected:
    explicit NameSyncs(std::chrono::milliseconds delay) : WipeFixture({.NameSyncDelay = delay}) {
        for (int i = 0; i < 10; ++i) {
            paths.push_back(dir / ("f" + std::to_string(i)));
            WriteFile(paths.back(), "secret");
        }
        shell.AnswerDialog(id_YesAll);
    }
    std::vector<std::string> paths;
};

class NameSyncsWaiting : public NameSyncs {
  protected:
    NameSyncsWaiting() : NameSyncs(std::chrono::hours(1)) {}
};

class NameSyncsAtOnce : public NameSyncs {
  protected:
    NameSyncsAtOnce() : NameSyncs(std::chrono::milliseconds(0)) {}
};

TEST_F(NameSyncsWaiting, NamesOfManyFilesAreSyncedTogetherAfterTheirErases) {
    Drop(paths);

    EXPECT_TRUE(ListDir(dir.Path()).empty());
    const auto firstSync = std::find(files.Log.begin(), files.Log.end(), "dirsync");
    const auto lastErase = std::find(files.Log.rbegin(), files.Log.rend(), "erase DELETED.XXX");
    ASSERT_NE(firstSync, files.Log.end());
    ASSERT_NE(lastErase, files.Log.rend());
    EXPECT_GT(firstSync - files.Log.begin(), lastErase.base() - files.Log.begin() - 1);
    EXPECT_EQ(std::count(files.Log.begin(), files.Log.end(), "dirsync"), 2);
}

// With no delay, each file's names are synced before the next file.
TEST_F(NameSyncsAtOnce, NamesOfEachFileAreSyncedBeforeTheNext) {
    Drop(paths);

    EXPECT_TRUE(ListDir(dir.Path()).empty());
    EXPECT_EQ(std::count(files.Log.begin(), files.Log.end(), "dirsync"), 20);
    ExpectNamesSyncedBeforeEachNextRename();
}

TEST_F(WipeFixture, AllFilesAnswersTheRestOfTheDropAndTheNextDropAsksAgain) {
    for (const char* name : {"a", "b", "c", "d"}) WriteFile(dir / name, "secret");
    shell.AnswerDialog(id_YesAll);

    Drop({dir / "a", dir / "b", dir / "c"});

    EXPECT_EQ(shell.Dialogs.size(), 1u);
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"d"});
    shell.AnswerDialog(IDYES);
    Drop({dir / "d"});
    EXPECT_EQ(shell.Dialogs.size(), 2u);
    EXPECT_TRUE(ListDir(dir.Path()).empty());
}

TEST_F(WipeFixture, NoAndEscapeLeaveTheirFileUntouchedAndTheDropGoesOn) {
    for (const char* name : {"no", "escape", "yes"}) WriteFile(dir / name, "secret");
    shell.AnswerDialog(IDNO);
    shell.AnswerDialog(IDCANCEL);
    shell.AnswerDialog(IDYES);

    Drop({dir / "no", dir / "escape", dir / "yes"});

    EXPECT_EQ(ListDir(dir.Path()), (std::vector<std::string>{"escape", "no"}));
    EXPECT_EQ(ReadFile(dir / "no"), "secret");
    EXPECT_EQ(ReadFile(dir / "escape"), "secret");
}

TEST_F(WipeFixture, QuestionBeepPrecedesEachQuestionUnlessMuted) {
    WriteFile(dir / "a", "x");
    WriteFile(dir / "b", "x");
    shell.AnswerDialog(IDYES);
    Drop({dir / "a"});
    EXPECT_EQ(shell.Events, (std::vector<std::string>{"beep 0x20", "dialog DIALOG_1"}));

    window.Mute = true;
    shell.Events.clear();
    shell.AnswerDialog(IDYES);
    Drop({dir / "b"});
    EXPECT_EQ(shell.Events, std::vector<std::string>{"dialog DIALOG_1"});
}

TEST_F(WipeFixture, ExistingDeletedXxxIsLeftAloneAndTheFileErasedUnderItsName) {
    WriteFile(dir / "DELETED.XXX", "someone else's");
    WriteFile(dir / "mine", "secret");
    shell.AnswerDialog(IDYES);

    Drop({dir / "mine"});

    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"DELETED.XXX"});
    EXPECT_EQ(ReadFile(dir / "DELETED.XXX"), "someone else's");
}

TEST_F(WipeFixture, FileOnAnotherFilesystemIsErasedUnderItsOwnName) {
    struct stat shm {
    }, here{};
    if (::stat("/dev/shm", &shm) != 0 || ::stat(dir.Path().c_str(), &here) != 0 ||
        shm.st_dev == here.st_dev) {
        GTEST_SKIP() << "/dev/shm is not a filesystem of its own here";
    }
    char pattern[] = "/dev/shm/blanqor-XXXXXX";
    const int fd = ::mkstemp(pattern);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "secret", 6), 6);
    ::close(fd);
    const std::string keep = std::string(pattern) + ".kept";
    ASSERT_EQ(::link(pattern, keep.c_str()), 0);
    shell.AnswerDialog(IDYES);

    Drop({pattern});

    EXPECT_FALSE(Exists(pattern));
    EXPECT_EQ(ReadFile(keep), std::string(1024, '\xF6'));
    EXPECT_TRUE(ListDir(dir.Path()).empty());
    ::unlink(keep.c_str());
}

TEST_F(WipeFixture, WholePathsAndByteNamesAreKept) {
    // Longer than every limit of the old platform, and not valid UTF-8.
    const std::string deep = dir / std::string(120, 'd');
    ASSERT_EQ(::mkdir(deep.c_str(), 0700), 0);
    const std::string path = deep + "/long name \xFF\n.document";
    WriteFile(path, "secret");
    shell.AnswerDialog(IDYES);

    Drop({path});

    EXPECT_TRUE(ListDir(deep).empty());
    EXPECT_EQ(shell.Dialogs.at(0).Added.at(0).Text, "long name \\xFF\\n.document ?");
}

TEST_F(WipeFixture, EmptyDropAsksNothing) {
    Drop({});
    EXPECT_TRUE(shell.Events.empty());
}

}  // namespace
}  // namespace blanqor::test
