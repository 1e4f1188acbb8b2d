// SPDX-License-Identifier: GPL-3.0-or-later
// What happens to the names once the content is overwritten: the rename and
// the erase reach the disk (each directory synced after its change), and a
// name that could not be removed is told, since the user would otherwise
// take the file for gone.
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include "core/win_const.h"
#include "support/child_process.h"
#include "support/wipe_fixture.h"

namespace blanqor::test {
namespace {

// DELETED.XXX is taken: the rename fails (untold) and the file is erased
// under its own name, in its directory, which is then synced.
TEST_F(WipeFixture, EraseUnderItsOwnNameSyncsItsDirectory) {
    WriteFile(dir / "DELETED.XXX", "taken");
    WriteFile(dir / "a", "secret");
    window.SecureWipe = false;
    shell.AnswerDialog(IDYES);

    Drop({dir / "a"});

    const std::vector<std::string> tail(files.Log.end() - 5, files.Log.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"close", "rename a DELETED.XXX", "erase a", "dirsync",
                                              "close"}));
    EXPECT_TRUE(shell.Boxes.empty());
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"DELETED.XXX"});
    EXPECT_EQ(ReadFile(dir / "DELETED.XXX"), "taken");
}

// The user may write the file but not its directory (nor the current one):
// the content is overwritten, the name stays, and the user is told so.
TEST(NameLeftBehind, OverwrittenFileInADirectoryTheUserCannotWriteIsTold) {
    TempDir dir;
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((dir / "locked").c_str(), 0755), 0);
    const std::string path = dir / "locked/a";
    WriteFile(path, std::string(3000, 'A'));
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    ASSERT_EQ(::chmod((dir / "locked").c_str(), 0555), 0);

    const std::string seen = RunAsUser([&] {
        std::ostringstream out;
        {
            ScriptedShell shell;
            PosixFileSystem files;
            TWipeWnd window(nullptr, "Blanqor", shell, files);
            window.HWindow = 7;
            window.SecureWipe = false;
            shell.AnswerDialog(IDYES);
            TDropFiles drop = TakeDrop(files, {path});
            TMessage message{WM_DROPFILES, reinterpret_cast<std::uintptr_t>(&drop), 0};
            window.Dispatch(message);
            for (const std::string& event : shell.Events) out << event << "\n";
            for (const BoxCall& box : shell.Boxes) {
                out << "owner " << box.Owner << " caption " << box.Caption << " style " << box.Style
                    << "\n";
            }
        }
        return out.str();
    });

    ::chmod((dir / "locked").c_str(), 0755);
    EXPECT_EQ(seen,
              "beep 0x20\ndialog DIALOG_1\nbox a was overwritten but could not be removed.\n"
              "owner 7 caption Blanqor style " +
                  std::to_string(MB_OK | MB_ICONINFORMATION) + "\n");
    EXPECT_EQ(ListDir(dir / "locked"), std::vector<std::string>{"a"});
    EXPECT_TRUE(ReadFile(path) == std::string(3072, '\xFF')) << "the content is overwritten";
}

}  // namespace
}  // namespace blanqor::test
