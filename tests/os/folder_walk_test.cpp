// SPDX-License-Identifier: GPL-3.0-or-later
// The walk of a dropped folder hands over exactly the regular files below it,
// in order, never leaves the folder's own filesystem and never follows a
// link, and removes only the folders it emptied.
#include "os/folder_walk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <sstream>

#include "support/child_process.h"
#include "support/row_name.h"
#include "support/temp_dir.h"

namespace blanqor::test {
namespace {

// Builds small trees, walks them with FolderWalk and compares the complete sequence of steps as
// lines of text. Walk opens a folder, calls Next until it answers false and turns each entry into
// one line; its callback may unlink files, which decides whether their folder can be removed when
// its FolderDone step comes. CountText opens the folder anew and puts the result of Count into one
// line. Tests that need mounts or an unprivileged user run both in a child and send the text back
// to be compared.
const char* KindName(LeftKind kind) {
    switch (kind) {
        case LeftKind::Link:
            return "link";
        case LeftKind::Special:
            return "special";
        case LeftKind::OtherFilesystem:
            return "other-filesystem";
        case LeftKind::Unreadable:
            return "unreadable";
    }
    // Reached only by a value outside the listed kinds, which a cast such as the one in CountText
    // could produce if the enum grew.
    return "?";
}

// ENOTEMPTY is the normal outcome for a folder that still holds something, so it reads "kept".
// Other errors show as the system's own text, such as "Stale file handle" for ESTALE.
std::string RemoveText(int err) {
    return err == 0 ? "removed" : err == ENOTEMPTY ? "kept" : std::strerror(err);
}

// Every step of a walk of `folder`, one line each; `onFile` runs on each
// file where the wipe would.
std::vector<std::string> Walk(const std::string& folder,
                              const std::function<void(const WalkEntry&)>& onFile = {}) {
    FolderWalk walk;
    std::vector<std::string> steps;
    // A failed open becomes the only line, so the comparison in the test shows the reason.
    if (int err = walk.Open(folder)) return {std::string("open: ") + std::strerror(err)};
    WalkEntry entry;
    while (walk.Next(entry)) {
        switch (entry.Step) {
            case WalkEntry::Type::File:
                steps.push_back("file " + entry.Path + " " + std::to_string(entry.State.Size));
                // Runs before Next is called again, so a file unlinked here is already gone when
                // the walk tries to remove its folder.
                if (onFile) onFile(entry);
                break;
            case WalkEntry::Type::Left:
                steps.push_back(std::string(KindName(entry.Kind)) + " " + entry.Path);
                break;
            case WalkEntry::Type::FolderDone:
                steps.push_back("done " + entry.Path + " " + RemoveText(entry.RemoveError));
                break;
        }
    }
    return steps;
}

// Goes by the directory descriptor and the bare name, not by entry.Path, so it still hits the
// right file after the folder's path has been swapped for a link.
void Unlink(const WalkEntry& entry) {
    ASSERT_EQ(::unlinkat(entry.DirFd, entry.Name.c_str(), 0), 0) << entry.Path;
}

std::string CountText(const std::string& folder) {
    FolderWalk walk;
    FolderCount count;
    if (int err = walk.Open(folder)) return std::string("open: ") + std::strerror(err);
    if (int err = walk.Count(count)) return std::string("count: ") + std::strerror(err);
    std::ostringstream text;
    text << count.Files << " files " << count.Bytes << " bytes";
    // Kinds come in the order of the enum, and those with a count of 0 are left out, giving for
    // example "1 files 3 bytes, 3 link, 2 special".
    for (std::size_t k = 0; k < kLeftKindCount; ++k) {
        if (count.Left.ByKind[k] != 0) {
            text << ", " << count.Left.ByKind[k] << " " << KindName(static_cast<LeftKind>(k));
        }
    }
    return text.str();
}

// A failed assertion returns from this helper only; the test that called it goes on.
void MakeDir(const std::string& path) {
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path;
}

void MakeSocket(const std::string& path) {
    ASSERT_TRUE(MakeSocketFile(path)) << path;
}

// A folder "tree" to drop, beside a folder "outside" that must never change.
class FolderWalkTest : public ::testing::Test {
  protected:
    // gtest's fatal assertions cannot stand in a constructor, since they return from the function;
    // here they sit inside MakeDir.
    FolderWalkTest() {
        MakeDir(dir / "tree");
        MakeDir(dir / "outside");
        WriteFile(dir / "outside/keep", "outside");
    }
    // Without a name there is no trailing slash, so the result can be used directly as the start
    // of the expected lines.
    std::string Tree(const std::string& name = "") const {
        return name.empty() ? dir / "tree" : dir / ("tree/" + name);
    }
    void ExpectOutsideUnchanged() const {
        EXPECT_EQ(ListDir(dir / "outside"), std::vector<std::string>{"keep"});
        EXPECT_EQ(ReadFile(dir / "outside/keep"), "outside");
    }

    TempDir dir;
};

TEST_F(FolderWalkTest, HandsOverFilesDepthFirstInNameOrderAndRemovesWhatItEmptied) {
    MakeDir(Tree("b"));
    MakeDir(Tree("b/inner"));
    MakeDir(Tree("empty"));
    WriteFile(Tree("b/inner/deep"), "12345");
    WriteFile(Tree("b/z"), "");
    WriteFile(Tree("a"), "1");
    WriteFile(Tree("B"), "22");
    WriteFile(Tree("c"), "333");

    // The sizes are 5, 0, 1, 2 and 3 bytes, 11 in all; the empty file counts as a file and the
    // folders do not.
    EXPECT_EQ(CountText(Tree()), "5 files 11 bytes");
    const std::string t = Tree();
    // Names sort by byte value, so "B" (66) comes before "a" (97). A folder takes its place among
    // the files: everything in "b" comes between "a" and "c", and each "done" line follows the
    // folder's whole content.
    EXPECT_EQ(Walk(Tree(), Unlink), (std::vector<std::string>{
                                        "file " + t + "/B 2",
                                        "file " + t + "/a 1",
                                        "file " + t + "/b/inner/deep 5",
                                        "done " + t + "/b/inner removed",
                                        "file " + t + "/b/z 0",
                                        "done " + t + "/b removed",
                                        "file " + t + "/c 3",
                                        "done " + t + "/empty removed",
                                        "done " + t + " removed",
                                    }));
    EXPECT_EQ(ListDir(dir.Path()), (std::vector<std::string>{"outside"}));
    ExpectOutsideUnchanged();
}

TEST_F(FolderWalkTest, FolderThatStillHoldsFilesIsKept) {
    MakeDir(Tree("sub"));
    WriteFile(Tree("sub/kept"), "kept");
    WriteFile(Tree("gone"), "gone");

    const std::string t = Tree();
    EXPECT_EQ(Walk(Tree(),
                   [](const WalkEntry& e) {
                       // Only "gone" is unlinked. "sub" therefore stays because of the file in it,
                       // and the tree stays because of "sub".
                       if (e.Name == "gone") Unlink(e);
                   }),
              (std::vector<std::string>{"file " + t + "/gone 4", "file " + t + "/sub/kept 4",
                                        "done " + t + "/sub kept", "done " + t + " kept"}));
    EXPECT_EQ(ListDir(Tree()), std::vector<std::string>{"sub"});
    EXPECT_EQ(ReadFile(Tree("sub/kept")), "kept");
}

TEST_F(FolderWalkTest, LinksAndSpecialFilesAreLeftAndNeverFollowed) {
    ASSERT_EQ(::symlink((dir / "outside/keep").c_str(), Tree("file-link").c_str()), 0);
    ASSERT_EQ(::symlink((dir / "outside").c_str(), Tree("dir-link").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", Tree("dangling").c_str()), 0);
    ASSERT_EQ(::mkfifo(Tree("fifo").c_str(), 0600), 0);
    MakeSocket(Tree("socket"));
    WriteFile(Tree("plain"), "abc");

    // The dangling link counts like the other two, and the fifo and the socket make up the 2
    // special ones.
    EXPECT_EQ(CountText(Tree()), "1 files 3 bytes, 3 link, 2 special");
    const std::string t = Tree();
    // Unlink runs for the one regular file only, so the five other names keep the tree from being
    // removed. Had dir-link been followed, a line for outside/keep would appear.
    EXPECT_EQ(Walk(Tree(), Unlink),
              (std::vector<std::string>{"link " + t + "/dangling", "link " + t + "/dir-link",
                                        "special " + t + "/fifo", "link " + t + "/file-link",
                                        "file " + t + "/plain 3", "special " + t + "/socket",
                                        "done " + t + " kept"}));
    EXPECT_EQ(ListDir(Tree()),
              (std::vector<std::string>{"dangling", "dir-link", "fifo", "file-link", "socket"}));
    ExpectOutsideUnchanged();
}

struct RefusedFolder {
    const char* Name;
    void (*Prepare)(const std::string& tree, const std::string& outside);
    int Errno;
};

class RefusedFolderOpen : public ::testing::TestWithParam<RefusedFolder> {};

TEST_P(RefusedFolderOpen, OpensNothingElse) {
    TempDir dir;
    ASSERT_EQ(::mkdir((dir / "outside").c_str(), 0755), 0);
    WriteFile(dir / "outside/keep", "outside");
    GetParam().Prepare(dir / "tree", dir / "outside");
    FolderWalk walk;
    EXPECT_EQ(walk.Open(dir / "tree"), GetParam().Errno);
    WalkEntry entry;
    // After a failed open the walk has nothing to hand over, and Next must say so at once.
    EXPECT_FALSE(walk.Next(entry));
    EXPECT_EQ(ReadFile(dir / "outside/keep"), "outside");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedFolderOpen,
    ::testing::Values(
        RefusedFolder{"Missing", [](const std::string&, const std::string&) {}, ENOENT},
        RefusedFolder{"LinkToFolder",
                      [](const std::string& tree, const std::string& outside) {
                          // The target is a real folder, so an open that followed the link would
                          // answer 0.
                          ASSERT_EQ(::symlink(outside.c_str(), tree.c_str()), 0);
                      },
                      ENOTDIR},
        RefusedFolder{"RegularFile",
                      [](const std::string& tree, const std::string&) { WriteFile(tree, "x"); },
                      ENOTDIR}),
    RowName());

TEST_F(FolderWalkTest, RefusesAFolderThatIsNotTheOneExpected) {
    FolderWalk first;
    ASSERT_EQ(first.Open(Tree()), 0);
    const FileIdentity dropped = first.Identity();
    // Moved and not deleted, so the old folder keeps its inode number and the new "tree" cannot
    // receive the same one.
    ASSERT_EQ(::rename(Tree().c_str(), (dir / "moved").c_str()), 0);
    MakeDir(Tree());
    WriteFile(Tree("other"), "other");

    FolderWalk walk;
    // The second argument names the folder that is expected. The path does lead to a folder that
    // could be opened, so only the comparison of identities can refuse it.
    EXPECT_EQ(walk.Open(Tree(), &dropped), ESTALE);
    WalkEntry entry;
    EXPECT_FALSE(walk.Next(entry));
    EXPECT_EQ(ReadFile(Tree("other")), "other");
}

TEST_F(FolderWalkTest, TrailingSlashNamesTheFolderItself) {
    WriteFile(Tree("a"), "a");
    const std::string t = Tree();
    // The extra slashes must not reach the entries: the file is reported as "tree/a", not as
    // "tree///a".
    EXPECT_EQ(Walk(Tree() + "//", Unlink),
              (std::vector<std::string>{"file " + t + "/a 1", "done " + t + " removed"}));
}

// Once the walk is inside a folder, swapping that folder for a link to
// another one changes nothing: the walk goes on in the folder it holds, the
// link is not removed and what it points to is not touched.
TEST_F(FolderWalkTest, FolderSwappedForALinkMidWalkDoesNotRedirectIt) {
    MakeDir(Tree("sub"));
    WriteFile(Tree("sub/1"), "one");
    WriteFile(Tree("sub/2"), "two");
    WriteFile(dir / "outside/2", "outside two");
    const std::string t = Tree();

    const std::vector<std::string> steps = Walk(Tree(), [&](const WalkEntry& e) {
        Unlink(e);
        // The swap takes place after "1" is unlinked and before "2" is asked for, while the walk
        // is in the middle of "sub".
        if (e.Name == "1") {
            ASSERT_EQ(::rename(Tree("sub").c_str(), (dir / "moved").c_str()), 0);
            ASSERT_EQ(::symlink((dir / "outside").c_str(), Tree("sub").c_str()), 0);
        }
    });

    // Entries keep the path by which the walk came in, although the folder now lies elsewhere. The
    // size 3 belongs to "two"; outside/2 has 11 bytes. The name "sub" is now a link and no longer
    // the folder held, hence the stale handle on removal.
    EXPECT_EQ(steps, (std::vector<std::string>{"file " + t + "/sub/1 3", "file " + t + "/sub/2 3",
                                               "done " + t + "/sub Stale file handle",
                                               "done " + t + " kept"}));
    EXPECT_EQ(ListDir(dir / "moved"), std::vector<std::string>{});
    EXPECT_EQ(ListDir(Tree()), std::vector<std::string>{"sub"});
    EXPECT_EQ(ListDir(dir / "outside"), (std::vector<std::string>{"2", "keep"}));
    EXPECT_EQ(ReadFile(dir / "outside/2"), "outside two");
}

// Mounts inside the tree, in a mount namespace of a child's own: a tmpfs and
// a bind mount of the outside folder, which lies on the tree's own device.
TEST_F(FolderWalkTest, MountPointsInsideAreNeverEntered) {
    if (!IsRoot()) GTEST_SKIP() << "mounting needs root";
    MakeDir(Tree("mnt"));
    MakeDir(Tree("bound"));
    WriteFile(Tree("file"), "f");
    // A bind mount of a file needs an existing file to cover.
    WriteFile(Tree("bound-file"), "placeholder");
    const std::string t = Tree();
    const std::string out = dir / "outside";
    const std::string seen = RunAsUser(
        [&]() -> std::string {
            // Making all mounts private keeps those made below from spreading back to the parent's
            // namespace.
            if (::unshare(CLONE_NEWNS) != 0 ||
                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
                return "skip: no private mount namespace";
            }
            if (::mount("blanqor-test", (t + "/mnt").c_str(), "tmpfs", 0, "size=64k") != 0) {
                return "skip: no tmpfs";
            }
            WriteFile(t + "/mnt/on-tmpfs", "tmpfs");
            // A bind mount on the same filesystem has the tree's own device number, so comparing
            // device numbers alone would not notice it.
            if (::mount(out.c_str(), (t + "/bound").c_str(), nullptr, MS_BIND, nullptr) != 0 ||
                ::mount((out + "/keep").c_str(), (t + "/bound-file").c_str(), nullptr, MS_BIND,
                        nullptr) != 0) {
                return "skip: no bind mounts";
            }
            std::string text = CountText(t) + "\n";
            for (const std::string& step : Walk(t, Unlink)) text += step + "\n";
            // Read inside the child, because the tmpfs can be seen only in its mount namespace.
            return text + ReadFile(t + "/mnt/on-tmpfs");
        },
        0);
    // The child can hand back only text, so it marks a skip with the prefix "skip: ", whose 6
    // characters are cut off here.
    if (seen.rfind("skip: ", 0) == 0) GTEST_SKIP() << seen.substr(6);

    EXPECT_EQ(seen,
              "1 files 1 bytes, 3 other-filesystem\n"
              "other-filesystem " +
                  t +
                  "/bound\n"
                  "other-filesystem " +
                  t +
                  "/bound-file\n"
                  "file " +
                  t +
                  "/file 1\n"
                  "other-filesystem " +
                  t +
                  "/mnt\n"
                  "done " +
                  t +
                  " kept\n"
                  "tmpfs");
    ExpectOutsideUnchanged();
    // The parent sees the tree without the mounts: the three mount points are still there and only
    // the regular file is gone.
    EXPECT_EQ(ListDir(Tree()), (std::vector<std::string>{"bound", "bound-file", "mnt"}));
}

// An ordinary user cannot open a folder without read permission; root could,
// so the walk runs in a child that has dropped its privileges.
TEST_F(FolderWalkTest, UnreadableFolderIsLeftWithWhatItHolds) {
    MakeDir(Tree("closed"));
    WriteFile(Tree("closed/secret"), "secret");
    WriteFile(Tree("open"), "open");
    const std::string t = Tree();
    // The user needs to own the folders, or have rights to them, to unlink "open" as the test
    // expects.
    for (const std::string& path : {t, t + "/closed", t + "/closed/secret", t + "/open"}) {
        ASSERT_TRUE(GiveToUser(path)) << path;
    }
    // Write and search without read: the user can reach names in the folder but cannot list them.
    ASSERT_EQ(::chmod((t + "/closed").c_str(), 0300), 0);

    const std::string seen = RunAsUser([&] {
        std::string text = CountText(t) + "\n";
        for (const std::string& step : Walk(t, Unlink)) text += step + "\n";
        return text;
    });

    // The file in the closed folder is not counted, so the total is just the 4 bytes of "open".
    // The closed folder stays and keeps the tree with it.
    EXPECT_EQ(seen,
              "1 files 4 bytes, 1 unreadable\n"
              "unreadable " +
                  t +
                  "/closed\n"
                  "file " +
                  t +
                  "/open 4\n"
                  "done " +
                  t + " kept\n");
    // Gives back the read permission, so the folder can be looked into again even when the tests
    // do not run as root.
    ASSERT_EQ(::chmod((t + "/closed").c_str(), 0700), 0);
    EXPECT_EQ(ReadFile(t + "/closed/secret"), "secret");
    EXPECT_EQ(ListDir(t), std::vector<std::string>{"closed"});
}

}  // namespace
}  // namespace blanqor::test
