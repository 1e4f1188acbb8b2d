// SPDX-License-Identifier: GPL-3.0-or-later
// What the storage probe finds on real filesystems mounted for the test:
// journalling, shared blocks, copy-on-write, flash and other names.
#include "os/storage_probe.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "os/posix_file_system.h"
#include "support/loop_mount.h"
#include "support/row_name.h"
#include "support/temp_dir.h"

namespace blanqor {

// Makes a file on a freshly mounted filesystem, opens it for writing and compares what
// ClassifyStorage finds through the descriptor with the findings expected. Each table row joins a
// mount setup, a function that prepares the file and those findings, and one parameterised test
// runs them all. A row is skipped where the mount cannot be made or the file's attributes may not
// be set. gtest finds this PrintTo through the namespace of its argument and uses it to show the
// fields when a comparison fails.
void PrintTo(const StorageFindings& f, std::ostream* os) {
    *os << "{fs " << static_cast<int>(f.Filesystem) << " \"" << f.FilesystemName << "\" journal "
        << f.DataJournal << " shared " << f.SharedBlocks << " flash " << f.Flash << " names "
        << f.OtherNames << "}";
}

namespace test {
namespace {

// The file to classify, made in the mount; answers its path, or nothing
// where the machine does not allow to make it.
using Prepare = std::function<std::optional<std::string>(const LoopMount&)>;

// The size makes sure the file has data blocks of its own. btrfs can keep very small files inside
// its metadata, which would leave the reflink rows no blocks to share.
std::string PlainFile(const LoopMount& mount) {
    std::string path = mount / "victim";
    WriteFile(path, std::string(200000, 'S'));
    return path;
}

// Sets attribute flags (chattr) on an empty file before its content is
// written, since btrfs takes "no copy-on-write" only on empty files. Setting
// the journal flag needs CAP_SYS_RESOURCE, which a container may lack.
Prepare FileWithFlags(int flags) {
    return [flags](const LoopMount& mount) -> std::optional<std::string> {
        std::string path = mount / "victim";
        WriteFile(path, "");
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        int current = 0;
        EXPECT_EQ(::ioctl(fd, FS_IOC_GETFLAGS, &current), 0);
        // FS_IOC_SETFLAGS replaces the whole set, so the flags the filesystem gave the file are
        // read first and kept.
        current |= flags;
        // errno is saved at once because close may change it.
        const int err = ::ioctl(fd, FS_IOC_SETFLAGS, &current) == 0 ? 0 : errno;
        ::close(fd);
        // A missing permission becomes an empty answer, which the test turns into a skip; other
        // errors count as failures.
        if (err == EPERM) return std::nullopt;
        EXPECT_EQ(err, 0) << std::strerror(err);
        WriteFile(path, std::string(200000, 'S'));
        return path;
    };
}

// Answers the original, not the copy: after the clone both files point at the same blocks, so the
// original must be found to share them. The copy stays in place, since deleting it would end the
// sharing.
std::string ReflinkedFile(const LoopMount& mount) {
    std::string path = PlainFile(mount);
    const int from = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const int to = ::open((mount / "copy").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    // The ioctl is made on the file that receives the blocks; the source descriptor is its
    // argument.
    EXPECT_EQ(::ioctl(to, FICLONE, from), 0) << std::strerror(errno);
    ::close(from);
    ::close(to);
    return path;
}

// Counts only the names added to "victim". HardLinked(2) gives the file a link count of 3, and the
// row expects 2 other names.
Prepare HardLinked(int links) {
    return [links](const LoopMount& mount) -> std::optional<std::string> {
        std::string path = PlainFile(mount);
        for (int i = 0; i < links; ++i) {
            const std::string other = mount / ("link" + std::to_string(i));
            EXPECT_EQ(::link(path.c_str(), other.c_str()), 0);
        }
        return path;
    };
}

struct MountCase {
    const char* Name;
    LoopMountSetup Setup;
    Prepare Make;
    // Compared as a whole, so a field that a row leaves out must come back with its default value;
    // a finding too many fails the row as well.
    StorageFindings Expected;
};

class Classification : public ::testing::TestWithParam<MountCase> {};

TEST_P(Classification, FindsWhatKeepsTheOldContent) {
    const MountCase& c = GetParam();
    LoopMount mount(c.Setup);
    if (!mount.SkipReason().empty()) GTEST_SKIP() << mount.SkipReason();
    const std::optional<std::string> path = c.Make(mount);
    if (!path) GTEST_SKIP() << "not permitted to set the file's attributes";
    PosixFileSystem files;
    int fd = -1;
    ASSERT_EQ(files.OpenForWrite(*path, fd), 0);

    // Not an ASSERT, so that a mismatch still reaches the Close below. An open descriptor would
    // keep the filesystem busy when the mount is taken down.
    EXPECT_EQ(ClassifyStorage(fd), c.Expected);
    files.Close(fd);
}

const LoopMountSetup kExt4 = {.Type = "ext4"};
// Cloning blocks on xfs needs this feature, which is chosen when the filesystem is made. The plain
// Xfs row uses it too and expects no sharing, so being able to share must not be reported as
// sharing.
const LoopMountSetup kXfsReflink = {.Type = "xfs", .MkfsOptions = {"-m", "reflink=1"}};
const LoopMountSetup kBtrfs = {.Type = "btrfs"};
const StorageFindings kCopyOnWrite = {.Filesystem = Overwrite::CopyOnWrite,
                                      .FilesystemName = "btrfs"};

// Some rows reach one finding by two routes: journalled data comes once from a mount option and
// once from a flag on the file. The btrfs file without copy-on-write still reports the
// filesystem's name, but leaves Filesystem at its default.
INSTANTIATE_TEST_SUITE_P(
    RealMounts, Classification,
    ::testing::Values(
        MountCase{"Ext4OrderedOnRotationalDisk", kExt4, PlainFile, {}},
        MountCase{"Ext4DataJournal",
                  {.Type = "ext4", .MountOptions = "data=journal"},
                  PlainFile,
                  {.DataJournal = true}},
        MountCase{"Ext4FileWithJournalledData",
                  kExt4,
                  FileWithFlags(FS_JOURNAL_DATA_FL),
                  {.DataJournal = true}},
        MountCase{"Ext4OnNonRotationalDisk",
                  {.Type = "ext4", .Rotational = false},
                  PlainFile,
                  {.Flash = true}},
        MountCase{"Ext4OneHardLink", kExt4, HardLinked(1), {.OtherNames = 1}},
        MountCase{"Ext4TwoHardLinks", kExt4, HardLinked(2), {.OtherNames = 2}},
        MountCase{"Xfs", kXfsReflink, PlainFile, {}},
        MountCase{"XfsReflinkedCopy", kXfsReflink, ReflinkedFile, {.SharedBlocks = true}},
        MountCase{"Btrfs", kBtrfs, PlainFile, kCopyOnWrite},
        MountCase{"BtrfsReflinkedCopy",
                  kBtrfs,
                  ReflinkedFile,
                  {.Filesystem = Overwrite::CopyOnWrite,
                   .FilesystemName = "btrfs",
                   .SharedBlocks = true}},
        MountCase{"BtrfsNoCopyOnWriteFile",
                  kBtrfs,
                  FileWithFlags(FS_NOCOW_FL),
                  {.FilesystemName = "btrfs"}},
        // btrfs files carry an anonymous device number; the flash check
        // must find the disk through the mount.
        MountCase{"BtrfsOnNonRotationalDisk",
                  {.Type = "btrfs", .Rotational = false},
                  PlainFile,
                  {.Filesystem = Overwrite::CopyOnWrite, .FilesystemName = "btrfs", .Flash = true}},
        MountCase{"Tmpfs",
                  {.Type = "tmpfs"},
                  PlainFile,
                  {.Filesystem = Overwrite::Memory, .FilesystemName = "tmpfs"}}),
    RowName());

}  // namespace
}  // namespace test
}  // namespace blanqor
