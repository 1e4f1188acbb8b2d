// SPDX-License-Identifier: GPL-3.0-or-later
// The free space of a loop-mounted filesystem is wiped: markers written,
// synced and removed with a plain unlink leave no copy on the raw image,
// the files that stay are byte for byte unchanged, the free space comes
// back and nothing is left behind, whether the wipe ends, is aborted or is
// killed, and whether the disk was full at the start or another program
// writes meanwhile.
#include <fcntl.h>
#include <grp.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <thread>

#include "proof_fixture.h"
#include "support/loop_mount.h"
#include "support/row_name.h"

namespace blanqor::test {
namespace {

const std::string kMarker = "<<BLANQOR-FREED-BLOCK-51c9>>";
constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr uid_t kNobody = 65534;

struct Filesystem {
    const char* Name;
    const char* Type;
    std::uint64_t Size;
    std::vector<std::string> MkfsOptions;
};

const Filesystem kExt4{"Ext4", "ext4", 64 * kMiB, {"-q"}};
const Filesystem kXfs{"Xfs", "xfs", 0, {"-q"}};
const Filesystem kFat{"Fat", "vfat", 64 * kMiB, {}};

std::uint64_t FreeBytes(const std::string& path) {
    struct statvfs fs {};
    if (::statvfs(path.c_str(), &fs) != 0) return 0;
    return std::uint64_t{fs.f_bfree} * fs.f_frsize;
}

// XFS frees the blocks of a file closed for the last time in the
// background: the free space is polled back, not read once. At least what
// was free before, not exactly: the files removed before the wipe are
// freed in that background too, so more may have come free meanwhile.
bool FreeSpaceBack(const std::string& path, std::uint64_t expected) {
    for (int i = 0; i < 200; ++i) {
        if (FreeBytes(path) >= expected) return true;
        ::syncfs(-1);
        std::this_thread::sleep_for(milliseconds(50));
    }
    return false;
}

std::string DropToNobody() {
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
        ::setresuid(kNobody, kNobody, kNobody) != 0) {
        return "cannot become nobody";
    }
    return {};
}

// A mounted filesystem with a file that must stay as it is and `markers`
// bytes of marker files written, synced and removed as rm removes them.
class Prepared {
  public:
    Prepared(const Filesystem& fs, std::size_t markers)
        : m_mount({.Type = fs.Type, .Size = fs.Size, .MkfsOptions = fs.MkfsOptions}) {
        if (!m_mount.SkipReason().empty()) return;
        ::mkdir((m_mount / "keep").c_str(), 0755);
        std::string kept;
        for (int i = 0; kept.size() < kMiB; ++i) kept += "line " + std::to_string(i) + " stays\n";
        WriteFile(m_mount / "keep/report.txt", kept);
        for (std::size_t written = 0, i = 0; written < markers; written += 4 * kMiB, ++i) {
            const std::string marker = m_mount / ("marker" + std::to_string(i));
            WriteMarked(marker, std::min(4 * kMiB, markers - written), kMarker);
            ::unlink(marker.c_str());
        }
        ::sync();
        Before = Snapshot(m_mount.MountPoint());
        FreeBefore = FreeBytes(m_mount.MountPoint());
    }

    LoopMount& Mount() { return m_mount; }
    std::string operator/(const std::string& name) const { return m_mount / name; }
    std::size_t MarkersOnImage() const { return CountInImage(m_mount.ImagePath(), kMarker); }

    Tree Before;
    std::uint64_t FreeBefore = 0;

  private:
    LoopMount m_mount;
};

// The question line of the free-space dialog, or "(no dialog)".
std::string FreeSpaceQuestion(const std::vector<std::string>& events) {
    const std::string prefix = "dialog DIALOG_4 ";
    for (const std::string& e : events) {
        if (e.rfind(prefix, 0) == 0) return e.substr(prefix.size());
    }
    return "(no dialog)";
}

struct WipeCase {
    const char* Name;
    Filesystem Fs;
    int Passes;
};

class FreeSpaceWiped : public ::testing::TestWithParam<WipeCase> {};

TEST_P(FreeSpaceWiped, LeavesNoMarkerNoNameAndEveryFileAsItWas) {
    Prepared fs(GetParam().Fs, 32 * kMiB);
    if (!fs.Mount().SkipReason().empty()) GTEST_SKIP() << fs.Mount().SkipReason();
    ASSERT_GT(fs.MarkersOnImage(), 0u) << "the markers never reached the image";

    const DriverRun run =
        RunDriver({.Passes = GetParam().Passes, .FreeSpace = true}, {fs / "keep"});

    ASSERT_TRUE(run.Done) << run.Describe();
    const std::string mountPoint = fs.Mount().MountPoint();
    EXPECT_EQ(FreeSpaceQuestion(run.Events), mountPoint + " ?");
    const std::vector<std::string> boxes = BoxTexts(run.Events);
    ASSERT_EQ(boxes.size(), 1u) << run.Describe();
    const std::string passes = GetParam().Passes == 1 ? " in 1 pass, " : " in 3 passes, ";
    EXPECT_EQ(boxes[0].rfind("The free space of " + mountPoint + " was wiped: ", 0), 0u)
        << boxes[0];
    EXPECT_NE(boxes[0].find(passes), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("The disk was full for "), std::string::npos) << boxes[0];
    EXPECT_EQ(boxes[0].find("not reached"), std::string::npos) << boxes[0];
    EXPECT_EQ(Snapshot(mountPoint), fs.Before) << TreeDifference(fs.Before, Snapshot(mountPoint));
    EXPECT_TRUE(FreeSpaceBack(mountPoint, fs.FreeBefore))
        << FreeBytes(mountPoint) << " bytes free instead of " << fs.FreeBefore;
    fs.Mount().Unmount();
    EXPECT_EQ(fs.MarkersOnImage(), 0u) << "markers of removed files survived the wipe";
}

INSTANTIATE_TEST_SUITE_P(Filesystems, FreeSpaceWiped,
                         ::testing::Values(WipeCase{"Ext4", kExt4, 1},
                                           WipeCase{"Ext4ThreePasses", kExt4, 3},
                                           WipeCase{"Xfs", kXfs, 1}, WipeCase{"Fat", kFat, 1},
                                           WipeCase{"FatThreePasses", kFat, 3}),
                         RowName());

// An ordinary user cannot have the blocks ext4 keeps for root: with half of
// the filesystem reserved, markers in more than the other half are bound to
// survive, and the end box says how much was not reached and why.
TEST(FreeSpaceAsUser, LeavesTheReservedBlocksAndSaysSo) {
    if (const std::string reason = NobodySkipReason(); !reason.empty()) GTEST_SKIP() << reason;
    Prepared fs({"Ext4HalfReserved", "ext4", 64 * kMiB, {"-q", "-m", "50"}}, 48 * kMiB);
    if (!fs.Mount().SkipReason().empty()) GTEST_SKIP() << fs.Mount().SkipReason();
    const std::string shared = fs / "shared";
    ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
    // The mount point's parent is the test's own private directory.
    const std::string mountPoint = fs.Mount().MountPoint();
    ASSERT_EQ(::chmod(mountPoint.substr(0, mountPoint.rfind('/')).c_str(), 0711), 0);
    const Tree before = Snapshot(mountPoint);
    const std::uint64_t freeBefore = FreeBytes(mountPoint);

    const DriverRun run = RunDriver({.FreeSpace = true, .BeforeExec = DropToNobody}, {shared});

    ASSERT_TRUE(run.Done) << run.Describe();
    const std::vector<std::string> boxes = BoxTexts(run.Events);
    ASSERT_EQ(boxes.size(), 1u) << run.Describe();
    EXPECT_NE(
        boxes[0].find(" reserved for the system were not reached; run as root to reach them."),
        std::string::npos)
        << boxes[0];
    EXPECT_EQ(Snapshot(mountPoint), before) << TreeDifference(before, Snapshot(mountPoint));
    EXPECT_TRUE(FreeSpaceBack(mountPoint, freeBefore));
    fs.Mount().Unmount();
    EXPECT_GT(fs.MarkersOnImage(), 0u)
        << "the reserved blocks were expected to keep markers an ordinary user cannot reach";
}

// Filled to the last byte by root beforehand.
TEST(FreeSpaceFull, AtTheStartIsToldAndChangesNothing) {
    Prepared fs(kExt4, 0);
    if (!fs.Mount().SkipReason().empty()) GTEST_SKIP() << fs.Mount().SkipReason();
    const std::string filler = fs / "filler.bin";
    {
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        const std::string block(4096, 'f');
        for (const std::size_t size : {block.size(), std::size_t{1}}) {
            while (::write(fd, block.data(), size) > 0) {
            }
        }
        ASSERT_EQ(::fsync(fd), 0);
        ::close(fd);
    }
    const Tree before = Snapshot(fs.Mount().MountPoint());
    const std::uint64_t freeBefore = FreeBytes(fs.Mount().MountPoint());

    const DriverRun run = RunDriver({.FreeSpace = true}, {fs / "keep"});

    ASSERT_TRUE(run.Done) << run.Describe();
    const std::vector<std::string> boxes = BoxTexts(run.Events);
    ASSERT_EQ(boxes.size(), 1u) << run.Describe();
    EXPECT_EQ(boxes[0].rfind(fs.Mount().MountPoint() + " had no free space to wipe.", 0), 0u)
        << boxes[0];
    EXPECT_EQ(Snapshot(fs.Mount().MountPoint()), before);
    EXPECT_TRUE(FreeSpaceBack(fs.Mount().MountPoint(), freeBefore));
}

// Another program writes all the while: the fill takes what it leaves, the
// other program's file is whole, and what it wrote is all that is gone of
// the free space.
TEST(FreeSpaceMeanwhile, AnotherProgramWritingKeepsItsFileWhole) {
    Prepared fs(kExt4, 32 * kMiB);
    if (!fs.Mount().SkipReason().empty()) GTEST_SKIP() << fs.Mount().SkipReason();
    const std::string other = fs / "other.bin";
    const int fd = ::open(other.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    std::atomic<bool> stop = false;
    std::thread writer([&] {
        const std::string chunk(std::size_t{64} * 1024, 'o');
        while (!stop) {
            // Whole chunks only, so that the file is a known pattern.
            if (::write(fd, chunk.data(), chunk.size()) < 0) {
                std::this_thread::sleep_for(milliseconds(1));
            }
            ::fdatasync(fd);
        }
    });

    const DriverRun run = RunDriver({.FreeSpace = true}, {fs / "keep"});
    stop = true;
    writer.join();
    ASSERT_EQ(::fsync(fd), 0);
    ::close(fd);

    ASSERT_TRUE(run.Done) << run.Describe();
    const std::vector<std::string> boxes = BoxTexts(run.Events);
    ASSERT_EQ(boxes.size(), 1u) << run.Describe();
    EXPECT_EQ(boxes[0].rfind("The free space of ", 0), 0u) << boxes[0];
    EXPECT_EQ(boxes[0].find("not wholly"), std::string::npos) << boxes[0];
    const std::string written = ReadFile(other);
    EXPECT_EQ(written.find_first_not_of('o'), std::string::npos) << "the other program's file";
    Tree after = Snapshot(fs.Mount().MountPoint());
    EXPECT_EQ(after.erase("other.bin"), 1u);
    EXPECT_EQ(after, fs.Before) << TreeDifference(fs.Before, after);
    struct stat st {};
    ASSERT_EQ(::stat(other.c_str(), &st), 0);
    const std::uint64_t taken = std::uint64_t(st.st_blocks) * 512;
    const std::uint64_t freeAfter = FreeBytes(fs.Mount().MountPoint());
    EXPECT_NEAR(static_cast<double>(freeAfter + taken), static_cast<double>(fs.FreeBefore),
                256.0 * 1024)
        << "free space not back beside the other program's " << taken << " bytes\n"
        << run.Describe();
    fs.Mount().Unmount();
    EXPECT_EQ(fs.MarkersOnImage(), 0u);
}

struct StopCase {
    const char* Name;
    Filesystem Fs;
    int Pass;     // the pass the stop comes in
    int Percent;  // of that pass
    bool Kill;    // SIGKILL; otherwise Abort, as Yes to the close question
};

class FreeSpaceStopped : public ::testing::TestWithParam<StopCase> {};

// The free space is back and nothing is named on the filesystem, whatever
// the moment; an abort tells nothing more.
TEST_P(FreeSpaceStopped, LeavesNothingBehind) {
    const StopCase& c = GetParam();
    Prepared fs(c.Fs, 16 * kMiB);
    if (!fs.Mount().SkipReason().empty()) GTEST_SKIP() << fs.Mount().SkipReason();
    const std::string mountPoint = fs.Mount().MountPoint();
    DriverOptions options{.Passes = 3, .FreeSpace = true};
    if (!c.Kill) options.AbortAt = c.Percent;

    ChildProcess child(DriverCommand(options, {fs / "keep"}, ""), {});
    if (c.Kill) {
        bool reached = false;
        while (!reached) {
            const std::optional<std::string> line = child.ReadLine(milliseconds(60000));
            ASSERT_TRUE(line) << "the fill ended before pass " << c.Pass << " reached " << c.Percent
                              << "%";
            int pass = 0;
            unsigned long long done = 0, total = 0;
            if (std::sscanf(line->c_str(), "progress %d %llu %llu", &pass, &done, &total) == 3) {
                reached = pass > c.Pass || (pass == c.Pass && done * 100 >= total * c.Percent);
            }
        }
        ASSERT_EQ(::kill(child.Pid(), SIGKILL), 0);
    }
    const DriverRun run = Finish(child, "", milliseconds(60000));

    if (c.Kill) {
        EXPECT_EQ(run.Exit.Signal, SIGKILL) << run.Describe();
    } else {
        ASSERT_TRUE(run.Done) << run.Describe();
        EXPECT_TRUE(BoxTexts(run.Events).empty()) << run.Describe();
    }
    EXPECT_EQ(Snapshot(mountPoint), fs.Before) << TreeDifference(fs.Before, Snapshot(mountPoint));
    EXPECT_TRUE(FreeSpaceBack(mountPoint, fs.FreeBefore))
        << FreeBytes(mountPoint) << " bytes free instead of " << fs.FreeBefore;
}

INSTANTIATE_TEST_SUITE_P(Moments, FreeSpaceStopped,
                         ::testing::Values(StopCase{"Ext4KilledAtTheStart", kExt4, 1, 0, true},
                                           StopCase{"Ext4KilledHalfWay", kExt4, 1, 50, true},
                                           StopCase{"Ext4KilledWhileFull", kExt4, 2, 50, true},
                                           StopCase{"FatKilledHalfWay", kFat, 1, 50, true},
                                           StopCase{"FatKilledWhileFull", kFat, 2, 10, true},
                                           StopCase{"XfsKilledWhileFull", kXfs, 2, 10, true},
                                           StopCase{"Ext4AbortedHalfWay", kExt4, 1, 50, false},
                                           StopCase{"FatAbortedHalfWay", kFat, 1, 50, false}),
                         RowName());

}  // namespace
}  // namespace blanqor::test
