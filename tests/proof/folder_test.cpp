// SPDX-License-Identifier: GPL-3.0-or-later
// A dropped folder, wiped by the driver in a process of its own under
// strace: what the kernel was asked to change lies inside the folder (and
// the current directory, where each file takes the name DELETED.XXX), never
// behind a link or outside.
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include "proof_fixture.h"

namespace blanqor::test {
namespace {

// Options for a driver run under strace, with `dialogs` as the scripted answers. -y makes strace
// print the path behind each descriptor, which CallsNaming needs to tie a write to a file and
// ChangingCalls needs to leave out the output pipe.
DriverOptions Traced(const std::string& dialogs) {
    DriverOptions options;
    options.Dialogs = dialogs;
    options.Strace = {"-y", "-e",
                      "trace=open,openat,openat2,creat,write,writev,pwrite64,pwritev,pwritev2,"
                      "rename,renameat,renameat2,unlink,unlinkat,rmdir,truncate,ftruncate,"
                      "fallocate"};
    return options;
}

// The changing calls that name `what`, one per line.
std::string CallsNaming(const std::string& trace, const std::string& what) {
    // The search runs over the filtered calls only, so a path that was merely read or listed does
    // not count. An empty result means that no changing call printed that text.
    std::istringstream lines(ChangingCalls(trace));
    std::string found;
    for (std::string line; std::getline(lines, line);) {
        if (line.find(what) != std::string::npos) found += line + "\n";
    }
    return found;
}

// Each regular file in tree has a second hard link in keep, outside the dropped folder, so the
// wiped bytes can still be read once the name in tree is gone. The two symlinks resolve to real
// targets in outside, so following one would leave visible damage.
class FolderProof : public ProofTest {
  protected:
    FolderProof() {
        EXPECT_EQ(::mkdir((dir / "tree").c_str(), 0755), 0);
        EXPECT_EQ(::mkdir((dir / "tree/sub").c_str(), 0755), 0);
        EXPECT_EQ(::mkdir((dir / "outside").c_str(), 0755), 0);
        EXPECT_EQ(::mkdir((dir / "keep").c_str(), 0755), 0);
        WriteFile(dir / "outside/file", "outside");
        WriteFile(dir / "tree/a", std::string(3000, 'a'));
        WriteFile(dir / "tree/sub/b", "b");
        EXPECT_EQ(::link((dir / "tree/a").c_str(), (dir / "keep/a").c_str()), 0);
        EXPECT_EQ(::link((dir / "tree/sub/b").c_str(), (dir / "keep/b").c_str()), 0);
        EXPECT_EQ(::symlink("../../outside/file", (dir / "tree/sub/file-link").c_str()), 0);
        EXPECT_EQ(::symlink("../outside", (dir / "tree/dir-link").c_str()), 0);
        EXPECT_EQ(::mkfifo((dir / "tree/fifo").c_str(), 0600), 0);
    }
};

TEST_F(FolderProof, NoAtTheFolderChangesNothingAnywhere) {
    if (const std::string why = StraceSkipReason(); !why.empty()) GTEST_SKIP() << why;
    const Tree before = Snapshot(dir.Path());

    const DriverRun run = RunDriver(Traced("N"), {dir / "tree"}, milliseconds(20000));

    ASSERT_TRUE(run.Done) << run.Describe();
    EXPECT_EQ(Question(run.Events), "tree ?");
    EXPECT_EQ(BoxTexts(run.Events), std::vector<std::string>{});
    EXPECT_EQ(Snapshot(dir.Path()), before) << TreeDifference(before, Snapshot(dir.Path()));
    EXPECT_EQ(ChangingCalls(run.Trace), "");
}

TEST_F(FolderProof, AllFilesChangesNothingBehindALinkOrOutside) {
    if (const std::string why = StraceSkipReason(); !why.empty()) GTEST_SKIP() << why;
    const Tree outside = Snapshot(dir / "outside");

    const DriverRun run = RunDriver(Traced("A"), {dir / "tree"}, milliseconds(20000));

    ASSERT_TRUE(run.Done) << run.Describe();
    EXPECT_EQ(Question(run.Events), "tree ?");
    // The five entries are file-link and dir-link, the fifo, and the folders sub and tree, which
    // stay because each still holds one of the others.
    EXPECT_EQ(BoxTexts(run.Events),
              std::vector<std::string>{EventText("5 entries of tree were left:\n"
                                                 "2 links: links are never followed\n"
                                                 "1 special file: FIFOs, sockets and devices are "
                                                 "never written\n"
                                                 "2 folders: still holding some of these")});
    // The wiped length is a multiple of 1024 bytes: the 3000 bytes of a grow to 3 x 1024 = 3072,
    // and the single byte of b to 1024.
    EXPECT_EQ(ReadFile(dir / "keep/a"), std::string(3072, '\xFF'));
    EXPECT_EQ(ReadFile(dir / "keep/b"), std::string(1024, '\xFF'));
    EXPECT_EQ(ListDir(dir / "tree"), (std::vector<std::string>{"dir-link", "fifo", "sub"}));
    EXPECT_EQ(ListDir(dir / "tree/sub"), std::vector<std::string>{"file-link"});
    EXPECT_EQ(Snapshot(dir / "outside"), outside);
    EXPECT_EQ(CallsNaming(run.Trace, "outside"), "");
    EXPECT_EQ(CallsNaming(run.Trace, "-link"), "");
    EXPECT_EQ(CallsNaming(run.Trace, "fifo"), "");
    // The two files, each opened for writing once and renamed; then the
    // emptied folders are tried.
    EXPECT_NE(CallsNaming(run.Trace, "tree/sub>, \"b\""), "");
}

}  // namespace
}  // namespace blanqor::test
