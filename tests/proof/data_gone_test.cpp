// SPDX-License-Identifier: GPL-3.0-or-later
// The old content is gone from the storage itself: a file full of a marker is
// wiped on a loop-mounted filesystem, the filesystem is unmounted, and the raw
// image is searched for the marker. On filesystems that overwrite in place
// none may be left; btrfs writes the new content elsewhere and keeps the old
// blocks, which is what the caution in the question warns of, except for a
// file with the "no copy-on-write" attribute, which it overwrites in place.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "proof_fixture.h"
#include "support/loop_mount.h"
#include "support/row_name.h"

namespace blanqor::test {
namespace {

const std::string kMarker = "<<BLANQOR-OLD-CONTENT-7f3a>>";
constexpr std::size_t kFileSize = 256 * 1024UL;  // well past any inline-data limit

// Creates `path` empty with the attribute that makes btrfs overwrite it in
// place; it only takes on a file without data.
int SetNoCow(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    int flags = 0;
    int err = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 ? 0 : errno;
    flags |= FS_NOCOW_FL;
    if (err == 0 && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0) err = errno;
    ::close(fd);
    return err;
}

struct DataCase {
    const char* Name;
    const char* Type;
    int Passes;
    bool Survives = false;  // the filesystem is known to keep the old blocks
    bool NoCow = false;     // the file has the "no copy-on-write" attribute (chattr +C)
    std::vector<std::string> MkfsOptions = {"-q"};
};

class DataGone : public ::testing::TestWithParam<DataCase> {};

TEST_P(DataGone, MarkerCountInTheRawImageAfterUnmount) {
    const DataCase& c = GetParam();
    LoopMount mount({.Type = c.Type, .MkfsOptions = c.MkfsOptions});
    if (!mount.SkipReason().empty()) GTEST_SKIP() << mount.SkipReason();
    const std::string path = mount / "secret.doc";
    if (c.NoCow) {
        ASSERT_EQ(SetNoCow(path), 0) << "chattr +C on a new, empty file";
    }
    WriteMarked(path, kFileSize, kMarker);
    ::sync();
    ASSERT_GT(CountInImage(mount.ImagePath(), kMarker), 0u)
        << "the marker never reached the image, so its absence later would prove nothing";

    const DriverRun run = RunDriver({.Passes = c.Passes, .Cwd = mount.MountPoint()}, {path});

    ASSERT_TRUE(run.Done) << run.Describe();
    EXPECT_EQ(Question(run.Events), "secret.doc ?");
    EXPECT_TRUE(BoxTexts(run.Events).empty()) << run.Describe();
    EXPECT_FALSE(Exists(path)) << "the wiped file still has its name";
    EXPECT_FALSE(Exists(mount / "DELETED.XXX")) << "the wiped file was renamed but not erased";
    mount.Unmount();
    const std::size_t left = CountInImage(mount.ImagePath(), kMarker);
    if (c.Survives) {
        EXPECT_GT(left, 0u) << c.Type << " was expected to keep the old blocks (copy-on-write); "
                            << "if it no longer does, its caution may be dropped";
        const bool cautioned =
            std::any_of(run.Events.begin(), run.Events.end(),
                        [](const std::string& e) { return e.rfind("caution ", 0) == 0; });
        EXPECT_TRUE(cautioned) << "the question did not warn that the old content may survive";
    } else {
        EXPECT_EQ(left, 0u) << left << " copies of the marker (" << left * kMarker.size()
                            << " bytes of the old content) are still in the " << c.Type
                            << " image after " << c.Passes << " pass(es)";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Filesystems, DataGone,
    ::testing::Values(
        DataCase{.Name = "Ext4OnePass", .Type = "ext4", .Passes = 1},
        DataCase{.Name = "Ext4ThreePasses", .Type = "ext4", .Passes = 3},
        DataCase{.Name = "XfsOnePass", .Type = "xfs", .Passes = 1},
        DataCase{.Name = "XfsThreePasses", .Type = "xfs", .Passes = 3},
        DataCase{.Name = "BtrfsOnePassKeepsTheOldBlocks",
                 .Type = "btrfs",
                 .Passes = 1,
                 .Survives = true},
        DataCase{.Name = "BtrfsThreePassesKeepTheOldBlocks",
                 .Type = "btrfs",
                 .Passes = 3,
                 .Survives = true},
        DataCase{.Name = "BtrfsNoCowFileOnePass", .Type = "btrfs", .Passes = 1, .NoCow = true}),
    RowName());

}  // namespace
}  // namespace blanqor::test
