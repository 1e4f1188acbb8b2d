// SPDX-License-Identifier: GPL-3.0-or-later
// Another program works on a dropped file while the wipe waits at a
// question, on loop-mounted ext4 and XFS images: it removes the file and
// makes a new one that the filesystem gives the same inode number, or it
// truncates, rewrites, appends to or only touches the file. At the file's
// turn, or ahead of it once All Files has answered, the file must be left
// as the other program left it and the user told why; the raw image shows
// what the box says of the old content.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include "proof_fixture.h"
#include "stopped_run.h"
#include "support/loop_mount.h"
#include "support/row_name.h"

namespace blanqor::test {
namespace {

const std::string kMarker = "<<BLANQOR-DROPPED-CONTENT-91c4>>";
constexpr std::size_t kMarkedSize = std::size_t{5000} * 32;  // 5,000 markers
const std::string kNew = "NEW";

const std::string kReplaced = EventText(
    "b.txt is not the file that was dropped: another file has taken its name since. It was left "
    "alone. The dropped file was moved or deleted meanwhile. If it was deleted, its content may "
    "remain in free space: use Wipe Free Space… to overwrite it.");
const std::string kNameTaken = EventText(
    "b.txt was overwritten, but another file has taken its name meanwhile; that file was left "
    "alone.");
const std::string kChanged = EventText(
    "b.txt was changed by another program since it was dropped, so it was left alone; its old "
    "content may survive. Drop it again to wipe it as it is now.");

// Removes `path` and makes a new file there holding `content` under the
// removed file's inode number, as ext4 gives it at once and XFS once the
// removal is through. Result: whether the filesystem gave the number again.
bool ReCreateUnderTheSameInode(const std::string& path, const std::string& content) {
    const ino_t old = InodeOf(path);
    if (::unlink(path.c_str()) != 0) return false;
    std::vector<std::string> others;
    bool same = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!same && std::chrono::steady_clock::now() < deadline) {
        WriteFile(path, content);
        same = InodeOf(path) == old;
        if (same) break;
        // The number taken is held by a file of its own, so that the next
        // try gets another, and the removal is pushed through.
        others.push_back(path + ".other" + std::to_string(others.size()));
        if (::rename(path.c_str(), others.back().c_str()) != 0) break;
        ::sync();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (const std::string& other : others) ::unlink(other.c_str());
    return same;
}

enum class Old {
    Survives,  // the dropped content is still on the image, as the box says it may be
    Gone,      // overwritten
};

struct TurnCase {
    const char* Name;
    const char* Type;
    std::vector<std::string> Mkfs;
    int AtQuestion;       // the change is made while this question is open
    std::string Answers;  // a.txt first, b.txt, c.txt
    // Changes b.txt; answers what it holds then, or nothing where the
    // filesystem did not give the removed file's number to the new one.
    std::optional<std::string> (*Change)(const std::string& path);
    std::string Box;
    Old Content;
    bool StopBeep = true;  // the box comes after the stop sound
};

std::optional<std::string> ReCreate(const std::string& path) {
    if (!ReCreateUnderTheSameInode(path, kNew)) return std::nullopt;
    return kNew;
}

// While the file is open for its own question: the number cannot come back
// while the wipe holds the file, so the new file has another one.
std::optional<std::string> ReCreateWhileOpen(const std::string& path) {
    if (::unlink(path.c_str()) != 0) return std::nullopt;
    WriteFile(path, kNew);
    return kNew;
}

std::optional<std::string> Truncate(const std::string& path) {
    if (::truncate(path.c_str(), 10) != 0) return std::nullopt;
    return kMarker.substr(0, 10);
}

// As a program saving the file anew does: truncated, then written whole.
std::optional<std::string> Rewrite(const std::string& path) {
    const std::string content(kMarkedSize, 'N');
    WriteFile(path, content);
    return content;
}

std::optional<std::string> Append(const std::string& path) {
    std::string content = ReadFile(path);
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0 || ::write(fd, "MORE", 4) != 4) return std::nullopt;
    ::close(fd);
    return content + "MORE";
}

// touch -m: the modification time alone.
std::optional<std::string> Touch(const std::string& path) {
    const timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) return std::nullopt;
    return ReadFile(path);
}

const std::vector<std::string> kQuiet = {"-q"};
// Inodes too small for a birth time: the inode generation tells.
const std::vector<std::string> kNoBirthTimes = {"-q", "-I", "128"};

class BeforeItsTurn : public ::testing::TestWithParam<TurnCase> {};

TEST_P(BeforeItsTurn, TheFileIsLeftAsTheOtherProgramLeftItAndTheBoxTellsWhy) {
    const TurnCase& c = GetParam();
    LoopMount mount({.Type = c.Type, .MkfsOptions = c.Mkfs});
    if (!mount.SkipReason().empty()) GTEST_SKIP() << mount.SkipReason();
    const std::string b = mount / "b.txt";
    WriteFile(mount / "a.txt", std::string(3000, 'a'));
    WriteMarked(b, kMarkedSize, kMarker);
    WriteFile(mount / "c.txt", std::string(3000, 'c'));
    ::sync();
    std::optional<std::string> changed;
    bool tried = false;

    const DriverRun run =
        RunPausedAtQuestions({.Dialogs = c.Answers, .Cwd = mount.MountPoint()},
                             {mount / "a.txt", b, mount / "c.txt"}, [&](int question) {
                                 if (question != c.AtQuestion) return;
                                 tried = true;
                                 changed = c.Change(b);
                             });

    ASSERT_TRUE(run.Done) << run.Describe();
    ASSERT_TRUE(tried) << "the change was never made:\n" << run.Describe();
    if (!changed) GTEST_SKIP() << c.Type << " gave the new file another inode number";
    EXPECT_EQ(BoxTexts(run.Events), std::vector<std::string>{c.Box}) << run.Describe();
    EXPECT_EQ(std::count(run.Events.begin(), run.Events.end(), "beep 0x10"), c.StopBeep ? 1 : 0);
    std::vector<std::string> names = ListDir(mount.MountPoint());
    std::erase(names, "lost+found");
    EXPECT_EQ(names, std::vector<std::string>{"b.txt"});
    EXPECT_EQ(ReadFile(b), *changed) << "the file nobody chose was touched";
    mount.Unmount();
    const std::size_t left = CountInImage(mount.ImagePath(), kMarker);
    if (c.Content == Old::Survives) {
        EXPECT_GT(left, 0u) << "the old content the box warns of is not on the image";
    } else {
        EXPECT_EQ(left, 0u) << left << " markers of the dropped content are left on the image";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, BeforeItsTurn,
    ::testing::Values(TurnCase{"Ext4ReCreatedAtItsTurn", "ext4", kQuiet, 1, "YY", ReCreate,
                               kReplaced, Old::Survives},
                      TurnCase{"Ext4ReCreatedAheadOfItsTurn", "ext4", kQuiet, 1, "A", ReCreate,
                               kReplaced, Old::Survives},
                      TurnCase{"Ext4WithoutBirthTimesReCreatedAtItsTurn", "ext4", kNoBirthTimes, 1,
                               "YY", ReCreate, kReplaced, Old::Survives},
                      TurnCase{"XfsReCreatedAtItsTurn", "xfs", kQuiet, 1, "YY", ReCreate, kReplaced,
                               Old::Survives},
                      TurnCase{"XfsReCreatedAheadOfItsTurn", "xfs", kQuiet, 1, "A", ReCreate,
                               kReplaced, Old::Survives},
                      TurnCase{"Ext4ReCreatedDuringItsOwnQuestion", "ext4", kQuiet, 2, "YYY",
                               ReCreateWhileOpen, kNameTaken, Old::Gone, false},
                      TurnCase{"Ext4TruncatedBeforeItsTurn", "ext4", kQuiet, 1, "YY", Truncate,
                               kChanged, Old::Survives},
                      TurnCase{"Ext4TruncatedAheadOfItsTurn", "ext4", kQuiet, 1, "A", Truncate,
                               kChanged, Old::Survives},
                      TurnCase{"Ext4RewrittenBeforeItsTurn", "ext4", kQuiet, 1, "YY", Rewrite,
                               kChanged, Old::Survives},
                      TurnCase{"Ext4AppendedToBeforeItsTurn", "ext4", kQuiet, 1, "YY", Append,
                               kChanged, Old::Survives},
                      TurnCase{"Ext4TouchedBeforeItsTurn", "ext4", kQuiet, 1, "YY", Touch, kChanged,
                               Old::Survives},
                      TurnCase{"XfsTruncatedBeforeItsTurn", "xfs", kQuiet, 1, "YY", Truncate,
                               kChanged, Old::Survives},
                      TurnCase{"XfsRewrittenAheadOfItsTurn", "xfs", kQuiet, 1, "A", Rewrite,
                               kChanged, Old::Survives}),
    RowName());

}  // namespace
}  // namespace blanqor::test
