// SPDX-License-Identifier: GPL-3.0-or-later
// A dropped file is identified when it is dropped: at its turn the path must
// still lead to that file through that directory, and the file must be as
// it was then, or nothing is touched; and a file comes up once per drop
// however often it was dropped.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "core/win_const.h"
#include "support/row_name.h"
#include "support/wipe_fixture.h"

namespace blanqor::test {
namespace {

const std::string kRefused = "box Cannot initialize stream\rDos error n.5";
const std::string kMissing = "box Cannot initialize stream\rDos error n.2";

const std::string kReplaced =
    "box a is not the file that was dropped: another file has taken its name since. It was left "
    "alone. The dropped file was moved or deleted meanwhile. If it was deleted, its content may "
    "remain in free space: use Wipe Free Space… to overwrite it.";

struct SwapCase {
    const char* Name;
    void (*Swap)(const TempDir& dir);
    std::string Box = kRefused;
};

void DirectoryForSymlink(const TempDir& d) {
    ASSERT_EQ(::rename((d / "sub").c_str(), (d / "sub.moved").c_str()), 0);
    ASSERT_EQ(::symlink("decoy", (d / "sub").c_str()), 0);
}

void DirectoryForAnotherDirectory(const TempDir& d) {
    ASSERT_EQ(::rename((d / "sub").c_str(), (d / "sub.moved").c_str()), 0);
    ASSERT_EQ(::rename((d / "decoy").c_str(), (d / "sub").c_str()), 0);
}

void FileForAnotherFile(const TempDir& d) {
    ASSERT_EQ(::mkdir((d / "sub.moved").c_str(), 0700), 0);
    ASSERT_EQ(::rename((d / "sub/a").c_str(), (d / "sub.moved/a").c_str()), 0);
    ASSERT_EQ(::link((d / "decoy/a").c_str(), (d / "sub/a").c_str()), 0);
}

// Every regular file below `root` with its content, and every symbolic link
// with its target.
std::map<std::string, std::string> Contents(const std::string& root) {
    std::map<std::string, std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string relative = std::filesystem::relative(entry.path(), root);
        if (entry.is_symlink()) {
            found[relative] = "-> " + std::filesystem::read_symlink(entry.path()).string();
        } else if (entry.is_regular_file()) {
            found[relative] = ReadFile(entry.path());
        }
    }
    return found;
}

class SwappedAfterTheDrop : public WipeFixture, public ::testing::WithParamInterface<SwapCase> {};

TEST_P(SwappedAfterTheDrop, IsRefusedAndNothingIsTouched) {
    ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((dir / "decoy").c_str(), 0700), 0);
    WriteFile(dir / "sub/a", "dropped");
    WriteFile(dir / "decoy/a", "never dropped");
    TDropFiles drop = TakeDrop(files, {dir / "sub/a"});
    GetParam().Swap(dir);
    const auto before = Contents(dir.Path());

    Send(drop);

    EXPECT_EQ(shell.Events, (std::vector<std::string>{"beep 0x10", GetParam().Box}));
    EXPECT_EQ(Contents(dir.Path()), before);
    EXPECT_EQ(ReadFile(dir / "sub.moved/a"), "dropped");
}

INSTANTIATE_TEST_SUITE_P(
    Swaps, SwappedAfterTheDrop,
    ::testing::Values(SwapCase{"DirectoryForSymlink", DirectoryForSymlink},
                      SwapCase{"DirectoryForAnotherDirectory", DirectoryForAnotherDirectory},
                      SwapCase{"FileForAHardLinkToAnotherFile", FileForAnotherFile, kReplaced}),
    RowName());

struct ChangeCase {
    const char* Name;
    void (*Change)(const std::string& path);
};

void Truncate(const std::string& path) {
    ASSERT_EQ(::truncate(path.c_str(), 3), 0);
}

// touch -m
void TouchModified(const std::string& path) {
    const timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// chmod: the change time alone.
void ChangeMode(const std::string& path) {
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
}

// Waits until the clock that the filesystem stamps times with has moved on,
// so that a change right after the drop gets another time wherever that
// clock is coarse.
void WaitForTheNextTick() {
    timespec start{};
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &start);
    do {
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    } while (now.tv_sec == start.tv_sec && now.tv_nsec == start.tv_nsec);
}

class ChangedAfterTheDrop : public WipeFixture, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangedAfterTheDrop, IsLeftAsItIsAndTold) {
    WriteFile(dir / "a", "dropped content");
    TDropFiles drop = TakeDrop(files, {dir / "a"});
    WaitForTheNextTick();
    GetParam().Change(dir / "a");
    const std::string changed = ReadFile(dir / "a");

    Send(drop);

    EXPECT_EQ(shell.Events,
              (std::vector<std::string>{
                  "beep 0x10",
                  "box a was changed by another program since it was dropped, so it was left "
                  "alone; its old content may survive. Drop it again to wipe it as it is now."}));
    EXPECT_EQ(ReadFile(dir / "a"), changed);
}

INSTANTIATE_TEST_SUITE_P(Changes, ChangedAfterTheDrop,
                         ::testing::Values(ChangeCase{"Truncated", Truncate},
                                           ChangeCase{"ModificationTimeTouched", TouchModified},
                                           ChangeCase{"ModeChanged", ChangeMode}),
                         RowName());

TEST_F(WipeFixture, FileMissingWhenDroppedIsNotWipedWhenItAppearsLater) {
    TDropFiles drop = TakeDrop(files, {dir / "a"});
    WriteFile(dir / "a", "made after the drop");

    Send(drop);

    EXPECT_EQ(shell.Events, (std::vector<std::string>{"beep 0x10", kMissing}));
    EXPECT_EQ(ReadFile(dir / "a"), "made after the drop");
}

struct DuplicateCase {
    const char* Name;
    std::vector<std::string> Dropped;  // relative to the test's directory
};

class DuplicatesInOneDrop : public WipeFixture,
                            public ::testing::WithParamInterface<DuplicateCase> {};

// "a" and its second name "b" are one file; "c" is another. Each file is
// asked about and wiped once, at its first mention; nothing is said of the
// later ones.
TEST_P(DuplicatesInOneDrop, AreAskedAboutAndWipedOnce) {
    WriteFile(dir / "a", "secret");
    ASSERT_EQ(::link((dir / "a").c_str(), (dir / "b").c_str()), 0);
    WriteFile(dir / "c", "other");
    ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0700), 0);
    std::vector<std::string> paths;
    for (const std::string& name : GetParam().Dropped) paths.push_back(dir / name);
    shell.AnswerDialog(IDYES);
    shell.AnswerDialog(IDYES);

    Drop(paths);

    ASSERT_EQ(shell.Dialogs.size(), 2u);
    EXPECT_EQ(shell.Dialogs[0].Added.at(0).Text, "a ?");
    EXPECT_EQ(shell.Dialogs[1].Added.at(0).Text, "c ?");
    EXPECT_TRUE(shell.Boxes.empty());
    EXPECT_EQ(ListDir(dir.Path()), (std::vector<std::string>{"b", "sub"}));
    EXPECT_EQ(ReadFile(dir / "b"), std::string(1024, '\xF6'));
    const auto passes = std::count_if(files.Log.begin(), files.Log.end(), [](const std::string& e) {
        return e.rfind("seek 0", 0) == 0;
    });
    EXPECT_EQ(passes, 6) << "three passes for each of the two files";
}

INSTANTIATE_TEST_SUITE_P(
    Drops, DuplicatesInOneDrop,
    ::testing::Values(DuplicateCase{"SamePathTwice", {"a", "a", "c", "a"}},
                      DuplicateCase{"SameFileUnderTwoNames", {"a", "b", "c", "b"}},
                      DuplicateCase{"SamePathSpelledTwoWays", {"a", "c", "sub/../a", "./c"}}),
    RowName());

}  // namespace
}  // namespace blanqor::test
