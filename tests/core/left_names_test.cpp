// SPDX-License-Identifier: GPL-3.0-or-later
// What happens to the names once the content is overwritten: the rename and
// the erase reach the disk (each directory synced soon after its change), and a
// name that could not be removed is told, since the user would otherwise
// take the file for gone.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <sstream>

#include "core/win_const.h"
#include "os/unique_fd.h"
#include "support/child_process.h"
#include "support/row_name.h"
#include "support/wipe_fixture.h"

namespace blanqor::test {
namespace {

// DELETED.XXX is taken: the rename fails (untold) and the file is erased
// under its own name, in its directory, which is synced at the drop's end.
TEST_F(WipeFixture, EraseUnderItsOwnNameSyncsItsDirectory) {
    WriteFile(dir / "DELETED.XXX", "taken");
    WriteFile(dir / "a", "secret");
    window.SecureWipe = false;
    shell.AnswerDialog(IDYES);

    Drop({dir / "a"});

    const std::vector<std::string> tail(files.Log.end() - 6, files.Log.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"close", "rename a DELETED.XXX", "erase a", "close",
                                              "dirsync", "close"}));
    EXPECT_TRUE(shell.Boxes.empty());
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"DELETED.XXX"});
    EXPECT_EQ(ReadFile(dir / "DELETED.XXX"), "taken");
}

// Sets or clears the append-only flag of the directory `path`: names may
// then be moved in but not removed. Result: whether it could be set.
bool SetAppendOnly(const std::string& path, bool on) {
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    int flags = 0;
    if (!fd || ::ioctl(fd.Get(), FS_IOC_GETFLAGS, &flags) != 0) return false;
    flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
    return ::ioctl(fd.Get(), FS_IOC_SETFLAGS, &flags) == 0;
}

// The private directory an erase made in the current directory.
std::string EraseRoom() {
    for (const std::string& name : ListDir(".")) {
        if (name.rfind(".blanqor-", 0) == 0) return name;
    }
    return {};
}

// The name of an erased file is gone at once and the file unlinked a
// little later, out of the wipe's way; where that unlink fails, the file
// stays (overwritten) where it was moved, and the end of the drop says
// where and why instead of counting it gone.
TEST_F(WipeFixture, AFileThatCouldNotBeUnlinkedAfterItsEraseIsTold) {
    WriteFile(dir / "a", std::string(3000, 'A'));
    WriteFile(dir / "b", std::string(3000, 'B'));
    window.SecureWipe = false;
    shell.AnswerDialog(id_YesAll);
    std::string room;
    bool appendOnly = false;
    // Once the first file is unlinked, its room takes new names only.
    files.AfterErase = [&] {
        if (!room.empty()) return;
        room = EraseRoom();
        while (!room.empty() && !ListDir(room).empty()) ::usleep(1000);
        appendOnly = !room.empty() && SetAppendOnly(room, true);
    };

    Drop({dir / "a", dir / "b"});

    if (!appendOnly) {
        GTEST_SKIP() << "the append-only flag needs root and a filesystem that keeps it";
    }
    ASSERT_TRUE(SetAppendOnly(room, false));
    ASSERT_EQ(ListDir(room), std::vector<std::string>{"x1"});
    EXPECT_EQ(ReadFile(room + "/x1"), std::string(3072, '\xFF'));
    ASSERT_EQ(shell.Boxes.size(), 1u);
    EXPECT_EQ(shell.Boxes[0].Text, "x1 was overwritten but could not be removed.");
    EXPECT_EQ(shell.Boxes[0].Style, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(shell.Boxes[0].Trouble.Path, (dir / room) + "/x1");
    EXPECT_EQ(shell.Boxes[0].Trouble.Err, EPERM);
    EXPECT_FALSE(Exists(dir / "a"));
    EXPECT_FALSE(Exists(dir / "b"));
    ::unlink((room + "/x1").c_str());
    ::rmdir(room.c_str());
}

struct LeftCase {
    const char* Name;
    mode_t CurrentDirectoryMode;  // of the test's directory, which is the current one
    mode_t FileDirectoryMode;     // of the directory holding the file
    const char* LeftName;         // the name that stays and is told
    const char* LeftIn;           // where it stays, below the test's directory
    bool FileOfAnotherUser;       // the file must not be the user's own: needs root
    const char* Reason;           // why the erase failed, beneath the box's text
};

class NameLeftBehind : public ::testing::TestWithParam<LeftCase> {};

// The user may write the file but not remove its name: in a directory the
// user cannot write, the rename fails untold and the erase fails; in a
// current directory open to all but with the sticky bit (like /tmp), the
// rename works and the erase of another user's DELETED.XXX there fails. The
// content is overwritten, the name stays, and the user is told which.
TEST_P(NameLeftBehind, IsToldWithTheNameThatStays) {
    const LeftCase& c = GetParam();
    if (c.FileOfAnotherUser && !IsRoot()) {
        GTEST_SKIP() << "needs root to give the user a file that another user owns";
    }
    TempDir dir;
    ASSERT_EQ(::mkdir((dir / "files").c_str(), 0755), 0);
    const std::string path = dir / "files/a";
    WriteFile(path, std::string(3000, 'A'));
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    ASSERT_EQ(::chmod((dir / "files").c_str(), c.FileDirectoryMode), 0);
    ASSERT_EQ(::chmod(dir.Path().c_str(), c.CurrentDirectoryMode), 0);

    const std::string seen = RunAsUser([&] {
        std::ostringstream out;
        {
            ScriptedShell shell;
            PosixFileSystem files;
            TWipeWnd window("Blanqor", shell, files);
            window.HWindow = 7;
            window.SecureWipe = false;
            shell.AnswerDialog(IDYES);
            TDropFiles drop = TakeDrop(files, {path});
            window.WipeDrop(&drop);
            for (const std::string& event : shell.Events) out << event << "\n";
            for (const BoxCall& box : shell.Boxes) {
                out << "owner " << box.Owner << " caption " << box.Caption << " style " << box.Style
                    << " reason " << std::strerror(box.Trouble.Err) << "\n";
            }
        }
        return out.str();
    });

    ::chmod(dir.Path().c_str(), 0700);
    ::chmod((dir / "files").c_str(), 0755);
    EXPECT_EQ(seen, "beep 0x20\ndialog DIALOG_1\nbox " + std::string(c.LeftName) +
                        " was overwritten but could not be removed.\nowner 7 caption Blanqor "
                        "style " +
                        std::to_string(MB_OK | MB_ICONEXCLAMATION) + " reason " + c.Reason + "\n");
    const std::string left = dir / (std::string(c.LeftIn) + "/" + c.LeftName);
    EXPECT_TRUE(ReadFile(left) == std::string(3072, '\xFF')) << "the content is overwritten";
    if (std::string(c.LeftName) != "a") {
        EXPECT_FALSE(Exists(path));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, NameLeftBehind,
                         ::testing::Values(LeftCase{.Name = "DirectoryNotWritable",
                                                    .CurrentDirectoryMode = 0755,
                                                    .FileDirectoryMode = 0555,
                                                    .LeftName = "a",
                                                    .LeftIn = "files",
                                                    .FileOfAnotherUser = false,
                                                    .Reason = "Permission denied"},
                                           LeftCase{.Name = "StickyCurrentDirectory",
                                                    .CurrentDirectoryMode = 01777,
                                                    .FileDirectoryMode = 0777,
                                                    .LeftName = "DELETED.XXX",
                                                    .LeftIn = ".",
                                                    .FileOfAnotherUser = true,
                                                    .Reason = "Operation not permitted"}),
                         RowName());

// In a dropped folder, a file overwritten whose name cannot be removed is
// told twice: at once, and at the end among what the folder left, as what
// it is, not as a file answered No.
TEST(NameLeftInAFolder, IsCountedAsOverwrittenButNotRemoved) {
    TempDir dir;
    ASSERT_EQ(::mkdir((dir / "tree").c_str(), 0777), 0);
    ASSERT_EQ(::mkdir((dir / "tree/fixed").c_str(), 0777), 0);
    WriteFile(dir / "tree/fixed/a", std::string(3000, 'A'));
    ASSERT_EQ(::chmod((dir / "tree/fixed/a").c_str(), 0666), 0);
    ASSERT_EQ(::chmod((dir / "tree/fixed").c_str(), 0555), 0);
    ASSERT_EQ(::chmod((dir / "tree").c_str(), 0777), 0);
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);

    const std::string seen = RunAsUser([&] {
        std::string out;
        ScriptedShell shell;
        PosixFileSystem files;
        TWipeWnd window("Blanqor", shell, files);
        window.SecureWipe = false;
        shell.AnswerDialog(id_YesAll);
        TDropFiles drop = TakeDrop(files, {dir / "tree"});
        window.WipeDrop(&drop);
        for (const BoxCall& box : shell.Boxes) out += box.Text + "\n--\n";
        return out;
    });

    ::chmod(dir.Path().c_str(), 0700);
    ::chmod((dir / "tree/fixed").c_str(), 0755);
    EXPECT_EQ(seen,
              "a was overwritten but could not be removed.\n--\n"
              "3 entries of tree were left:\n"
              "1 file: overwritten but could not be removed\n"
              "2 folders: still holding some of these\n--\n");
    EXPECT_EQ(ReadFile(dir / "tree/fixed/a"), std::string(3072, '\xFF'));
}

}  // namespace
}  // namespace blanqor::test
