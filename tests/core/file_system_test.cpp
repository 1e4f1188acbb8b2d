// SPDX-License-Identifier: GPL-3.0-or-later
// The file services refuse what must not be written and never act on a name
// that no longer leads to the file they were given.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "os/posix_file_system.h"
#include "support/row_name.h"
#include "support/temp_dir.h"

namespace blanqor::test {
namespace {

// Runs PosixFileSystem on real entries in a temporary directory and checks the errno values it
// returns together with what is left on disk. In the table-driven test, a row's Prepare makes the
// entry and returns its path, which OpenForWrite must then refuse with the row's error. Two
// separate tests cover refusals that need an open FIFO reader or an ordinary user. The rename and
// erase tests take a file's device and inode first, then pass that identity with names that lead
// to the file or elsewhere.
struct RefusedCase {
    const char* Name;
    std::string (*Prepare)(const TempDir&);
    int Errno;
};

class RefusedOpen : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedOpen, IsRefusedAtOnceAndLeavesEverythingAsItWas) {
    TempDir dir;
    WriteFile(dir / "canary", "canary");
    const std::string path = GetParam().Prepare(dir);
    PosixFileSystem files;
    // Starts at -1 so that the check after the call shows a refused open handed out no descriptor.
    int handle = -1;

    EXPECT_EQ(files.OpenForWrite(path, handle), GetParam().Errno);

    EXPECT_EQ(handle, -1);
    EXPECT_EQ(ReadFile(dir / "canary"), "canary");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedOpen,
    ::testing::Values(
        RefusedCase{"Missing", [](const TempDir& d) { return d / "missing"; }, ENOENT},
        RefusedCase{"SymlinkToCanary",
                    [](const TempDir& d) {
                        ::symlink("canary", (d / "link").c_str());
                        // The target is relative to the link's own directory, so a plain open
                        // would follow it to the writable canary and succeed.
                        return d / "link";
                    },
                    EACCES},
        RefusedCase{"FifoWithoutReader",
                    [](const TempDir& d) {
                        ::mkfifo((d / "fifo").c_str(), 0600);
                        // With no reader, a plain blocking open for writing would hang here, and a
                        // non-blocking one would fail with ENXIO, not EACCES.
                        return d / "fifo";
                    },
                    EACCES},
        RefusedCase{"Socket",
                    [](const TempDir& d) {
                        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
                        sockaddr_un address{};
                        address.sun_family = AF_UNIX;
                        std::snprintf(address.sun_path, sizeof address.sun_path, "%s",
                                      (d / "sock").c_str());
                        ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
                        ::close(s);
                        // Closing a bound Unix socket does not unlink its name, so the entry is
                        // still there to open.
                        return d / "sock";
                    },
                    EACCES},
        RefusedCase{"Directory", [](const TempDir& d) { return d.Path(); }, EISDIR},
        RefusedCase{"CharacterDevice", [](const TempDir&) { return std::string("/dev/null"); },
                    EACCES},
        RefusedCase{"ProcFile",
                    [](const TempDir&) { return std::string("/proc/sys/kernel/hostname"); },
                    EACCES}),
    RowName());

TEST(RefusedOpen, FifoWithAReaderIsNotOpened) {
    TempDir dir;
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // O_NONBLOCK lets the read end open without a writer. With it open, a write-only open could
    // succeed, so the refusal cannot come from a missing reader.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    PosixFileSystem files;
    int handle = -1;

    EXPECT_EQ(files.OpenForWrite(fifo, handle), EACCES);

    EXPECT_EQ(handle, -1);
    ::close(reader);
}

TEST(RefusedOpen, ReadOnlyFileIsRefusedForAnOrdinaryUser) {
    TempDir dir;
    const std::string path = dir / "readonly";
    WriteFile(path, "secret");
    ::chmod(path.c_str(), 0444);

    // Root could open a 0444 file for writing, so the call runs as a user and its errno comes back
    // as text.
    const std::string result = RunAsUser([&] {
        PosixFileSystem files;
        int handle = -1;
        return std::to_string(files.OpenForWrite(path, handle));
    });

    EXPECT_EQ(result, std::to_string(EACCES));
    EXPECT_EQ(ReadFile(path), "secret");
}

// lstat gives a symlink's own inode, not its target's.
FileIdentity IdentityOf(const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return {st.st_dev, st.st_ino};
}

TEST(RenameAndErase, NeverReplaceAndNeverTouchAnotherFile) {
    TempDir dir;
    WriteFile(dir / "mine", "mine");
    WriteFile(dir / "other", "other");
    WriteFile(dir / "taken", "taken");
    const FileIdentity mine = IdentityOf(dir / "mine");
    PosixFileSystem files;

    // The identity matches, so only the taken name stands in the way; plain rename() would
    // silently replace it.
    EXPECT_EQ(files.Rename(dir / "mine", dir / "taken", mine), EEXIST);
    EXPECT_EQ(files.Rename(dir / "other", dir / "new", mine), ESTALE);
    EXPECT_EQ(files.Erase(dir / "other", mine), ESTALE);
    EXPECT_EQ(ListDir(dir.Path()), (std::vector<std::string>{"mine", "other", "taken"}));
    EXPECT_EQ(ReadFile(dir / "taken"), "taken");

    EXPECT_EQ(files.Rename(dir / "mine", dir / "new", mine), 0);
    // A rename keeps the inode, so the identity taken under the old name still fits.
    EXPECT_EQ(files.Erase(dir / "new", mine), 0);
    EXPECT_EQ(ListDir(dir.Path()), (std::vector<std::string>{"other", "taken"}));
}

TEST(RenameAndErase, NameSwappedForASymlinkIsNotFollowed) {
    TempDir dir;
    WriteFile(dir / "mine", "mine");
    const FileIdentity mine = IdentityOf(dir / "mine");
    WriteFile(dir / "canary", "canary");
    ASSERT_EQ(::rename((dir / "mine").c_str(), (dir / "moved").c_str()), 0);
    ASSERT_EQ(::symlink("canary", (dir / "mine").c_str()), 0);
    PosixFileSystem files;

    EXPECT_EQ(files.Erase(dir / "mine", mine), ESTALE);

    EXPECT_EQ(ListDir(dir.Path()), (std::vector<std::string>{"canary", "mine", "moved"}));
    // Reading through the link shows that both it and its target survived.
    EXPECT_EQ(ReadFile(dir / "mine"), "canary");
}

}  // namespace
}  // namespace blanqor::test
