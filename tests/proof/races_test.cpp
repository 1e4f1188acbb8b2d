// SPDX-License-Identifier: GPL-3.0-or-later
// Someone swaps the name being wiped, or its directory, at the last moment:
// the driver is stopped by strace right after it checked the name and before
// it renames or erases, the swap is made, and the driver continues. No file
// other than the one overwritten may end up renamed, changed or erased.
#include <fcntl.h>
#include <unistd.h>

#include <sstream>

#include "proof_fixture.h"
#include "stopped_run.h"
#include "support/loop_mount.h"
#include "support/row_name.h"

namespace blanqor::test {
namespace {

enum class Stage {
    Rename,  // after the check of the name, before the rename to DELETED.XXX
    Erase,   // after the private directory was made, before the name is moved into it
};

struct RaceCase {
    const char* Name;
    Stage At;
    bool NameTaken = false;  // DELETED.XXX exists, so the file is erased under its own name
    void (*Swap)(const TempDir& dir);
    // A second swap once the rename is done, where the driver still stops
    // then (before it checks what it renamed and moves it back).
    void (*SwapAfterRename)(const TempDir& dir) = nullptr;
};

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

// After DirectoryForSymlink: the directory now leads to a trap of the
// intruder's own, so that a file moved back by name would land there.
void DirectoryForTrap(const TempDir& d) {
    Must(::unlink((d / "sub").c_str()) == 0, "unlink");
    Must(::symlink("trap", (d / "sub").c_str()) == 0, "symlink");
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

// Whether the log's last stop follows the `nth` check of the file's name once
// the passes were synced: a look at the name itself, by its path or within
// its directory (not at an open descriptor, which shows as "").
bool IsCheckOfTheName(const std::string& log, const std::string& path, int nth) {
    const auto synced = log.find("fdatasync(");
    if (synced == std::string::npos) return false;
    const std::string base = path.substr(path.rfind('/') + 1);
    const auto isCheck = [&](const std::string& line) {
        return line.rfind("statx(", 0) == 0 &&
               (line.find(", \"" + path + "\"") != std::string::npos ||
                line.find(">, \"" + base + "\"") != std::string::npos);
    };
    int checks = 0;
    std::istringstream lines(log.substr(synced));
    for (std::string line; std::getline(lines, line);) checks += isCheck(line) ? 1 : 0;
    return checks == nth && isCheck(CallBeforeLastStop(log));
}

bool IsRenameToDeleted(const std::string& log) {
    const std::string call = CallBeforeLastStop(log);
    return call.rfind("renameat2(", 0) == 0 && call.find("DELETED.XXX") != std::string::npos;
}

// One swap, made at the first stop (after the previous swap) it accepts.
struct SwapStep {
    std::function<bool(const std::string& log)> IsSwapPoint;
    std::function<void()> Swap;
};

class Races : public ProofTest, public ::testing::WithParamInterface<RaceCase> {
  protected:
    // Runs the wipe of `path`, making the swaps in turn. Answers the tree as
    // it would be had the wipe touched nothing: the tree before the first
    // swap with only the swaps' own changes applied.
    Tree WipeAndSwap(const std::vector<std::string>& strace, const std::string& path,
                     const std::string& cwd, const std::vector<SwapStep>& steps) {
        std::size_t made = 0;
        Tree untouched;
        const DriverRun run =
            RunStopped({.Strace = strace, .Cwd = cwd}, {path}, [&](const std::string& log) {
                if (made == steps.size() || !steps[made].IsSwapPoint(log)) return;
                const Tree before = Snapshot(dir.Path());
                if (made == 0) untouched = before;
                steps[made++].Swap();
                const Tree after = Snapshot(dir.Path());
                for (const auto& [name, entry] : before) {
                    if (!after.count(name)) untouched.erase(name);
                }
                for (const auto& [name, entry] : after) {
                    const auto was = before.find(name);
                    if (was == before.end() || !(was->second == entry)) untouched[name] = entry;
                }
            });
        EXPECT_TRUE(run.Done) << run.Describe();
        EXPECT_EQ(Question(run.Events), "a ?");
        EXPECT_GE(made, 1u) << "the driver never stopped where the swap was to be made:\n"
                            << run.Trace;
        return untouched;
    }
};

TEST_P(Races, NothingButTheOverwrittenFileIsTouched) {
    const RaceCase& c = GetParam();
    if (const std::string reason = StraceSkipReason(); !reason.empty()) GTEST_SKIP() << reason;
    ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0777), 0);
    ASSERT_EQ(::mkdir((dir / "decoy").c_str(), 0777), 0);
    ASSERT_EQ(::mkdir((dir / "trap").c_str(), 0777), 0);
    WriteFile(dir / "sub/a", std::string(3000, 'A'));
    WriteFile(dir / "decoy/a", "decoy");
    WriteFile(dir / "canary", "canary");
    if (c.NameTaken) WriteFile(dir / "DELETED.XXX", "taken");
    const ino_t wiped = InodeOf(dir / "sub/a");
    const std::string path = dir / "sub/a";
    std::vector<std::string> strace;
    std::vector<SwapStep> steps;
    if (c.At == Stage::Rename) {
        // The file and its directory are traced, so that a check within the
        // directory (by a descriptor on it) stops the driver as well.
        strace = {"-y",
                  "-P",
                  path,
                  "-P",
                  dir / "sub",
                  "-e",
                  "trace=statx,fdatasync,renameat2",
                  "-e",
                  "inject=statx:signal=SIGSTOP",
                  "-e",
                  "inject=renameat2:signal=SIGSTOP"};
        steps.push_back({[&](const std::string& log) { return IsCheckOfTheName(log, path, 1); },
                         [&] { c.Swap(dir); }});
        if (c.SwapAfterRename)
            steps.push_back({IsRenameToDeleted, [&] { c.SwapAfterRename(dir); }});
    } else {
        // The private directory is the wipe's only directory made.
        strace = {"-e", "trace=mkdir,mkdirat", "-e", "inject=mkdir,mkdirat:signal=SIGSTOP:when=1"};
        steps.push_back({[](const std::string&) { return true; }, [&] { c.Swap(dir); }});
    }

    const Tree afterSwap = WipeAndSwap(strace, path, dir.Path(), steps);

    const Tree after = Snapshot(dir.Path());
    EXPECT_EQ(WithoutPrivateDirectories(after), after) << "a private directory was left behind";
    const Tree expected = WithoutTheWipedFile(WithoutPrivateDirectories(afterSwap), wiped);
    const Tree found = WithoutTheWipedFile(after, wiped);
    EXPECT_EQ(found, expected) << "besides the overwritten file:\n"
                               << TreeDifference(expected, found);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Races,
    ::testing::Values(RaceCase{.Name = "FileForAnotherFileAtTheRename",
                               .At = Stage::Rename,
                               .Swap = FileForAnotherFile},
                      RaceCase{.Name = "FileForSymlinkAtTheRename",
                               .At = Stage::Rename,
                               .Swap = FileForSymlinkToCanary},
                      RaceCase{.Name = "DirectoryForSymlinkAtTheRename",
                               .At = Stage::Rename,
                               .Swap = DirectoryForSymlink},
                      RaceCase{.Name = "DirectoryForDirectoryAtTheRename",
                               .At = Stage::Rename,
                               .Swap = DirectoryForAnotherDirectory},
                      RaceCase{.Name = "DirectoryForSymlinkThenForATrapAroundTheRename",
                               .At = Stage::Rename,
                               .Swap = DirectoryForSymlink,
                               .SwapAfterRename = DirectoryForTrap},
                      RaceCase{.Name = "FileForAnotherFileAtTheErase",
                               .At = Stage::Erase,
                               .NameTaken = true,
                               .Swap = FileForAnotherFile},
                      RaceCase{.Name = "FileForSymlinkAtTheErase",
                               .At = Stage::Erase,
                               .NameTaken = true,
                               .Swap = FileForSymlinkToCanary},
                      RaceCase{.Name = "DirectoryForSymlinkAtTheErase",
                               .At = Stage::Erase,
                               .NameTaken = true,
                               .Swap = DirectoryForSymlink},
                      RaceCase{.Name = "DirectoryForDirectoryAtTheErase",
                               .At = Stage::Erase,
                               .NameTaken = true,
                               .Swap = DirectoryForAnotherDirectory},
                      RaceCase{.Name = "DeletedNameForAnotherFileAtTheErase",
                               .At = Stage::Erase,
                               .Swap = DeletedNameForAnotherFile}),
    RowName());

// A user who owns a directory above a dropped file swaps it for a symbolic
// link to another directory (root's, holding a file of the same name with a
// second link) while the file waits its turn behind the first of the drop.
// At its turn the path no longer leads to the file dropped: it is refused,
// and nothing outside is touched.
TEST_F(Races, DirectoryAboveSwappedAfterTheDropTouchesNothingOutside) {
    if (const std::string reason = StraceSkipReason(); !reason.empty()) GTEST_SKIP() << reason;
    ASSERT_EQ(::mkdir((dir / "user").c_str(), 0777), 0);
    ASSERT_EQ(::mkdir((dir / "user/sub").c_str(), 0777), 0);
    ASSERT_EQ(::mkdir((dir / "outside").c_str(), 0700), 0);
    WriteFile(dir / "user/first", std::string(3000, 'F'));
    WriteFile(dir / "user/sub/secret.txt", "dropped");
    WriteFile(dir / "outside/secret.txt", "root's, never dropped");
    ASSERT_EQ(::link((dir / "outside/secret.txt").c_str(), (dir / "outside/link").c_str()), 0);
    Tree swapped;

    const DriverRun run = RunStopped(
        {.Dialogs = "YY",
         .Strace = {"-e", "trace=fdatasync", "-e", "inject=fdatasync:signal=SIGSTOP:when=1"},
         .Cwd = dir.Path()},
        {dir / "user/first", dir / "user/sub/secret.txt"}, [&](const std::string&) {
            if (!swapped.empty()) return;
            ASSERT_EQ(::rename((dir / "user/sub").c_str(), (dir / "user/sub.moved").c_str()), 0);
            ASSERT_EQ(::symlink("../outside", (dir / "user/sub").c_str()), 0);
            swapped = Snapshot(dir.Path());
        });

    ASSERT_TRUE(run.Done) << run.Describe();
    ASSERT_FALSE(swapped.empty()) << "the driver never stopped after the first file's pass";
    EXPECT_EQ(BoxTexts(run.Events),
              std::vector<std::string>{EventText("Cannot initialize stream\rDos error n.5")});
    swapped.erase("user/first");
    const Tree after = Snapshot(dir.Path());
    EXPECT_EQ(after, swapped) << TreeDifference(swapped, after);
    EXPECT_EQ(ReadFile(dir / "outside/link"), "root's, never dropped");
    EXPECT_EQ(InodeOf(dir / "outside/link"), InodeOf(dir / "outside/secret.txt"));
    EXPECT_EQ(ReadFile(dir / "user/sub.moved/secret.txt"), "dropped");
}

// On a filesystem without a free inode the private directory cannot be made.
// The file (which cannot move to DELETED.XXX on another filesystem) is then
// checked in its directory and removed there at once: the overwritten name
// does not stay behind.
TEST_F(Races, NoRoomForThePrivateDirectoryChecksTheNameAndRemovesIt) {
    if (const std::string reason = StraceSkipReason(); !reason.empty()) GTEST_SKIP() << reason;
    LoopMount tmpfs({.Type = "tmpfs", .Size = 1 << 20, .MountOptions = "nr_inodes=16"});
    if (!tmpfs.SkipReason().empty()) GTEST_SKIP() << tmpfs.SkipReason();
    const std::string path = tmpfs / "a";
    WriteFile(path, std::string(3000, 'A'));
    ASSERT_EQ(::link(path.c_str(), (tmpfs / "witness").c_str()), 0);
    for (int i = 0;; ++i) {
        const int fd = ::open((tmpfs / ("filler" + std::to_string(i))).c_str(),
                              O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) break;
        ::close(fd);
    }
    ASSERT_NE(::mkdir((tmpfs / "probe").c_str(), 0700), 0) << "the tmpfs still has free inodes";

    const DriverRun run =
        RunDriver({.Strace = {"-y", "-e", "trace=unlink,unlinkat"}, .Cwd = dir.Path()}, {path});

    ASSERT_TRUE(run.Done) << run.Describe();
    EXPECT_EQ(Question(run.Events), "a ?");
    EXPECT_TRUE(BoxTexts(run.Events).empty()) << run.Describe();
    EXPECT_FALSE(Exists(path)) << "the overwritten name stayed";
    EXPECT_TRUE(IsPattern(ReadFile(tmpfs / "witness"), 3072, '\xFF'));
    EXPECT_NE(run.Trace.find("<" + tmpfs.MountPoint() + ">, \"a\", 0) = 0"), std::string::npos)
        << "the name was not removed through its held directory:\n"
        << run.Trace;
}

}  // namespace
}  // namespace blanqor::test
