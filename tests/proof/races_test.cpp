// Someone swaps the name being wiped, or its directory, at the last moment:
// the driver is stopped by strace right after it checked the name and before
// it renames or erases, the swap is made, and the driver continues. No file
// other than the one overwritten may end up renamed, changed or erased.
#include <fcntl.h>
#include <unistd.h>

#include "proof_fixture.h"
#include "stopped_run.h"
#include "support/loop_mount.h"

namespace blanqor::test {
namespace {

enum class Stage {
    Rename,  // after the check of the name, before the rename to DELETED.XXX
    Erase,   // after the private directory was made, before the name is moved into it
};

struct RaceCase {
    const char* Name;
    Stage At;
    bool NameTaken;  // DELETED.XXX exists, so the file is erased under its own name
    void (*Swap)(const TempDir& dir);
};

void PrintTo(const RaceCase& c, std::ostream* os) {
    *os << c.Name;
}

void Must(bool done, const char* what) {
    ASSERT_TRUE(done) << "could not swap: " << what;
}

void FileForAnotherFile(const TempDir& d) {
    Must(::rename((d / "sub/a").c_str(), (d / "sub/a.moved").c_str()) == 0, "rename");
    WriteFile(d / "sub/a", "intruder");
}

void FileForSymlinkToCanary(const TempDir& d) {
    Must(::rename((d / "sub/a").c_str(), (d / "sub/a.moved").c_str()) == 0, "rename");
    Must(::symlink("../canary", (d / "sub/a").c_str()) == 0, "symlink");
}

void DirectoryForSymlink(const TempDir& d) {
    Must(::rename((d / "sub").c_str(), (d / "sub.moved").c_str()) == 0, "rename");
    Must(::symlink("decoy", (d / "sub").c_str()) == 0, "symlink");
}

void DirectoryForAnotherDirectory(const TempDir& d) {
    Must(::rename((d / "sub").c_str(), (d / "sub.moved").c_str()) == 0, "rename");
    Must(::rename((d / "decoy").c_str(), (d / "sub").c_str()) == 0, "rename decoy");
}

void DeletedNameForAnotherFile(const TempDir& d) {
    Must(::rename((d / "DELETED.XXX").c_str(), (d / "DELETED.moved").c_str()) == 0, "rename");
    WriteFile(d / "DELETED.XXX", "intruder");
}

// The tree without the wipe's private directories, which must not outlive it.
Tree WithoutPrivateDirectories(Tree tree) {
    std::erase_if(
        tree, [](const auto& entry) { return entry.first.find(".blanqor-") != std::string::npos; });
    return tree;
}

// The tree without the file that was overwritten: it may be gone or have
// any name, but must hold the pattern wherever it is.
Tree WithoutTheWipedFile(Tree tree, ino_t wiped) {
    for (auto it = tree.begin(); it != tree.end();) {
        if (it->second.Inode == wiped) {
            EXPECT_TRUE(IsPattern(it->second.Content, 3072, '\xFF'))
                << "the overwritten file, now " << EventText(it->first);
            it = tree.erase(it);
        } else {
            ++it;
        }
    }
    return tree;
}

// Stops at the check of `path` before the rename: the first look at the name
// itself (not at an open descriptor) once the passes were synced.
bool IsCheckBeforeRename(const std::string& log, const std::string& path, int nth) {
    if (log.find("fdatasync(") == std::string::npos) return false;
    int checks = 0;
    const std::string check = "newfstatat(AT_FDCWD, \"" + path + "\"";
    for (auto at = log.find(check, log.find("fdatasync(")); at != std::string::npos;
         at = log.find(check, at + 1)) {
        ++checks;
    }
    return checks == nth && CallBeforeLastStop(log).rfind(check, 0) == 0;
}

class Races : public ProofTest, public ::testing::WithParamInterface<RaceCase> {
  protected:
    // Runs the wipe of `path`, swapping at the first stop that `isSwapPoint`
    // accepts; answers the tree as the swap left it.
    Tree WipeAndSwap(const std::vector<std::string>& strace, const std::string& path,
                     const std::string& cwd,
                     const std::function<bool(const std::string&)>& isSwapPoint,
                     const std::function<void()>& swap) {
        bool swapped = false;
        Tree afterSwap;
        const DriverRun run =
            RunStopped({.Strace = strace, .Cwd = cwd}, {path}, [&](const std::string& log) {
                if (swapped || !isSwapPoint(log)) return;
                swap();
                swapped = true;
                afterSwap = Snapshot(dir.Path());
            });
        EXPECT_TRUE(run.Done) << "the driver " << run.Exit.Describe();
        EXPECT_EQ(Question(run.Events), "a ?");
        EXPECT_TRUE(swapped) << "the driver never stopped where the swap was to be made:\n"
                             << run.Trace;
        return afterSwap;
    }
};

TEST_P(Races, NothingButTheOverwrittenFileIsTouched) {
    const RaceCase& c = GetParam();
    if (const std::string reason = StraceSkipReason(); !reason.empty()) GTEST_SKIP() << reason;
    ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0777), 0);
    ASSERT_EQ(::mkdir((dir / "decoy").c_str(), 0777), 0);
    WriteFile(dir / "sub/a", std::string(3000, 'A'));
    WriteFile(dir / "decoy/a", "decoy");
    WriteFile(dir / "canary", "canary");
    if (c.NameTaken) WriteFile(dir / "DELETED.XXX", "taken");
    const ino_t wiped = InodeOf(dir / "sub/a");
    const std::string path = dir / "sub/a";
    std::vector<std::string> strace;
    std::function<bool(const std::string&)> isSwapPoint;
    if (c.At == Stage::Rename) {
        strace = {"-P", path,
                  "-e", "trace=newfstatat,fdatasync",
                  "-e", "inject=newfstatat:signal=SIGSTOP"};
        isSwapPoint = [&](const std::string& log) { return IsCheckBeforeRename(log, path, 1); };
    } else {
        // The private directory is the wipe's only directory made.
        strace = {"-e", "trace=mkdir,mkdirat", "-e", "inject=mkdir,mkdirat:signal=SIGSTOP:when=1"};
        isSwapPoint = [](const std::string&) { return true; };
    }

    const Tree afterSwap = WipeAndSwap(strace, path, dir.Path(), isSwapPoint, [&] { c.Swap(dir); });

    const Tree after = Snapshot(dir.Path());
    EXPECT_EQ(WithoutPrivateDirectories(after), after) << "a private directory was left behind";
    const Tree expected = WithoutTheWipedFile(WithoutPrivateDirectories(afterSwap), wiped);
    const Tree found = WithoutTheWipedFile(after, wiped);
    EXPECT_EQ(found, expected) << "besides the overwritten file:\n"
                               << TreeDifference(expected, found);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Races,
    ::testing::Values(
        RaceCase{"FileForAnotherFileAtTheRename", Stage::Rename, false, FileForAnotherFile},
        RaceCase{"FileForSymlinkAtTheRename", Stage::Rename, false, FileForSymlinkToCanary},
        RaceCase{"DirectoryForSymlinkAtTheRename", Stage::Rename, false, DirectoryForSymlink},
        RaceCase{"DirectoryForDirectoryAtTheRename", Stage::Rename, false,
                 DirectoryForAnotherDirectory},
        RaceCase{"FileForAnotherFileAtTheErase", Stage::Erase, true, FileForAnotherFile},
        RaceCase{"FileForSymlinkAtTheErase", Stage::Erase, true, FileForSymlinkToCanary},
        RaceCase{"DirectoryForSymlinkAtTheErase", Stage::Erase, true, DirectoryForSymlink},
        RaceCase{"DirectoryForDirectoryAtTheErase", Stage::Erase, true,
                 DirectoryForAnotherDirectory},
        RaceCase{"DeletedNameForAnotherFileAtTheErase", Stage::Erase, false,
                 DeletedNameForAnotherFile}),
    [](const auto& row) { return std::string(row.param.Name); });

// On a filesystem without a free inode the private directory cannot be made.
// The file (which cannot move to DELETED.XXX on another filesystem) must then
// keep its name, overwritten: removing a name without parking it first
// removes whatever someone swapped in after the last check.
TEST_F(Races, NoRoomForThePrivateDirectoryRemovesNoNameUnparked) {
    if (const std::string reason = StraceSkipReason(); !reason.empty()) GTEST_SKIP() << reason;
    LoopMount tmpfs({.Type = "tmpfs", .Size = 1 << 20, .MountOptions = "nr_inodes=16"});
    if (!tmpfs.SkipReason().empty()) GTEST_SKIP() << tmpfs.SkipReason();
    const std::string path = tmpfs / "a";
    WriteFile(path, std::string(3000, 'A'));
    for (int i = 0;; ++i) {
        const int fd = ::open((tmpfs / ("filler" + std::to_string(i))).c_str(),
                              O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) break;
        ::close(fd);
    }
    ASSERT_NE(::mkdir((tmpfs / "probe").c_str(), 0700), 0) << "the tmpfs still has free inodes";

    const DriverRun run =
        RunDriver({.Strace = {"-e", "trace=unlink,unlinkat"}, .Cwd = dir.Path()}, {path});

    ASSERT_TRUE(run.Done) << "the driver " << run.Exit.Describe();
    EXPECT_EQ(Question(run.Events), "a ?");
    EXPECT_TRUE(BoxTexts(run.Events).empty()) << "a failed erase is not told";
    EXPECT_TRUE(IsPattern(ReadFile(path), 3072, '\xFF')) << "the file stays, overwritten";
    EXPECT_EQ(run.Trace, "") << "names were removed without being parked first";
}

}  // namespace
}  // namespace blanqor::test
