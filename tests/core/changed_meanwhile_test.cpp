// SPDX-License-Identifier: GPL-3.0-or-later
// Another program truncates, rewrites or extends the file while it is wiped:
// the blocks overwritten may then not be the ones that held its content, so
// the file keeps its name and the user is told that its old content may
// survive.
#include <fcntl.h>
#include <unistd.h>

#include "core/layout_change.h"
#include "core/win_const.h"
#include "desktop_api/buf_stream.h"
#include "support/row_name.h"
#include "support/wipe_fixture.h"

namespace blanqor::test {
namespace {

// A file of 10000 bytes, passed over to 10240.
constexpr std::int64_t kSize = 10000;
// The original size taken up to the next multiple of 1024: 10000 / 1024 is 9, and (9 + 1) * 1024 =
// 10240.
constexpr std::int64_t kPass = 10240;

// For layouts whose extents are known; rows without extents build a FileLayout with false in the
// second place instead.
FileLayout Mapped(std::int64_t size, std::vector<FileExtent> extents) {
    return {size, true, std::move(extents)};
}

struct LayoutCase {
    const char* Name;
    FileLayout After;
    // When false, blocks that lie elsewhere afterwards are no sign of a change.
    bool CompareExtents;
    bool Changed;
};

// Before: two runs of the original length, 0-8191 at device offset 1 MiB and
// 8192-12287 (past the size) at 4 MiB.
const FileLayout kBefore = Mapped(kSize, {{0, 1 << 20, 8192, true}, {8192, 4 << 20, 4096, true}});

class Layouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Layouts, ChangedWhenTheOriginalBytesLieElsewhereOrTheSizeIsWrong) {
    // kPass is the largest size that passes as the wipe's own work: 10241 counts as changed, while
    // 10024, between the original size and the pass, does not.
    EXPECT_EQ(ChangedMeanwhile(kBefore, GetParam().After, kPass, GetParam().CompareExtents),
              GetParam().Changed);
}

// Only the bytes below 10000 have to stay in place, however the runs are cut. In
// SameBlocksSplitDifferently byte 4096 still lies at 1 MiB + 4096, so nothing moved. The run added
// at 12288 holds no original byte and is ignored, but moving the run at 8192 matters, since bytes
// 8192-9999 lie in it. Original bytes that end up in a hole or in an unplaced run count as
// changed. Without extents afterwards only the size is left to judge by.
INSTANTIATE_TEST_SUITE_P(
    Cases, Layouts,
    ::testing::Values(
        LayoutCase{.Name = "SameBlocks",
                   .After = Mapped(kPass, kBefore.Extents),
                   .CompareExtents = true,
                   .Changed = false},
        LayoutCase{.Name = "SameBlocksSplitDifferently",
                   .After = Mapped(kPass, {{0, 1 << 20, 4096, true},
                                           {4096, (1 << 20) + 4096, 4096, true},
                                           {8192, 4 << 20, 4096, true}}),
                   .CompareExtents = true,
                   .Changed = false},
        LayoutCase{.Name = "GrowthBlockAdded",
                   .After = Mapped(kPass, {{0, 1 << 20, 8192, true},
                                           {8192, 4 << 20, 4096, true},
                                           {12288, 9 << 20, 4096, true}}),
                   .CompareExtents = true,
                   .Changed = false},
        LayoutCase{.Name = "TruncatedAndRewrittenIntoNewBlocks",
                   .After = Mapped(kPass, {{0, 7 << 20, 8192, true}, {8192, 4 << 20, 4096, true}}),
                   .CompareExtents = true,
                   .Changed = true},
        LayoutCase{.Name = "HoleWhereTheStartWas",
                   .After = Mapped(kPass, {{8192, 4 << 20, 4096, true}}),
                   .CompareExtents = true,
                   .Changed = true},
        LayoutCase{.Name = "OriginalBytesNotYetPlaced",
                   .After = Mapped(kPass, {{0, 0, 8192, false}, {8192, 4 << 20, 4096, true}}),
                   .CompareExtents = true,
                   .Changed = true},
        LayoutCase{.Name = "LastOriginalBlockMoved",
                   .After = Mapped(kPass, {{0, 1 << 20, 8192, true}, {8192, 8 << 20, 4096, true}}),
                   .CompareExtents = true,
                   .Changed = true},
        LayoutCase{.Name = "MovedWhereBlocksMoveByDesign",
                   .After = Mapped(kPass, {{0, 7 << 20, 8192, true}, {8192, 8 << 20, 4096, true}}),
                   .CompareExtents = false,
                   .Changed = false},
        LayoutCase{.Name = "GrewPastThePass",
                   .After = Mapped(kPass + 1, kBefore.Extents),
                   .CompareExtents = true,
                   .Changed = true},
        LayoutCase{.Name = "GrewPastThePassWithoutExtents",
                   .After = FileLayout{kPass + 1, false, {}},
                   .CompareExtents = true,
                   .Changed = true},
        LayoutCase{.Name = "ShrankBelowTheOriginalSize",
                   .After = Mapped(kSize - 1, kBefore.Extents),
                   .CompareExtents = true,
                   .Changed = true},
        LayoutCase{.Name = "GrowthOnlyPartlyWritten",
                   .After = Mapped(kSize + 24, kBefore.Extents),
                   .CompareExtents = true,
                   .Changed = false},
        LayoutCase{.Name = "NoExtentsAfterwards",
                   .After = FileLayout{kPass, false, {}},
                   .CompareExtents = true,
                   .Changed = false}),
    RowName());

// A run that is not placed yet has no meaningful device offset, so its 0 against 3 MiB later is no
// move. The reverse, placed before and unplaced after, counts as changed in the table above.
TEST(Layouts, UnplacedOriginalBytesAreNotCompared) {
    const FileLayout before = Mapped(kSize, {{0, 0, 12288, false}});
    const FileLayout after = Mapped(kPass, {{0, 3 << 20, 12288, true}});

    EXPECT_FALSE(ChangedMeanwhile(before, after, kPass, true));
}

const std::string kChanged =
    "a was changed by another program while it was wiped; its old content may survive.";

class ChangedByAnotherProgram : public WipeFixture {
  protected:
    // A synced file, so that its blocks are placed and can be compared.
    void Prepare(std::int64_t size) {
        WriteFile(dir / "a", std::string(static_cast<std::size_t>(size), 'A'));
        const int fd = ::open((dir / "a").c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::fsync(fd), 0);
        ::close(fd);
        window.SecureWipe = false;
        shell.AnswerDialog(IDYES);
    }
    // Whether the test directory's filesystem tells where a synced file's
    // blocks are, without which a truncate that the passes fill back goes
    // unseen.
    bool BlocksAreKnown() {
        const std::string probe = dir / "probe";
        WriteFile(probe, std::string(4096, 'P'));
        FileLayout layout;
        int fd = -1;
        const bool opened = files.OpenForWrite(probe, fd) == 0;
        const bool known =
            opened && ::fsync(fd) == 0 && files.Layout(fd, 1 << 20, layout) == 0 && layout.Mapped;
        if (opened) files.Close(fd);
        ::unlink(probe.c_str());
        return known;
    }
    void ExpectKeptAndTold() {
        ASSERT_EQ(shell.Boxes.size(), 1u);
        EXPECT_EQ(shell.Boxes[0].Text, kChanged);
        EXPECT_EQ(shell.Boxes[0].Caption, "Blanqor");
        EXPECT_EQ(shell.Boxes[0].Style, MB_OK | MB_ICONSTOP);
        EXPECT_EQ(shell.Boxes[0].Owner, window.HWindow);
        EXPECT_EQ(shell.Events.back(), "box " + kChanged);
        EXPECT_EQ(shell.Events.at(shell.Events.size() - 2), "beep 0x10");
        EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"a"})
            << "the file keeps its own name";
    }
};

// The truncate comes after the first of the pass's four writes, between two
// calls of the stream.
TEST_F(ChangedByAnotherProgram, TruncatedDuringThePassIsKeptAndTold) {
    constexpr auto write = static_cast<std::int64_t>(TBufStream::kBatchBytes);
    if (!BlocksAreKnown()) GTEST_SKIP() << "the test directory's filesystem has no FIEMAP";
    Prepare(4 * write);
    bool truncated = false;
    files.BeforeWrite = [&](std::int64_t offset) {
        if (offset == write && !truncated) {
            truncated = true;
            ASSERT_EQ(::truncate((dir / "a").c_str(), 0), 0);
        }
    };

    Drop({dir / "a"});

    ASSERT_TRUE(truncated);
    ExpectKeptAndTold();
}

TEST_F(ChangedByAnotherProgram, GrownDuringThePassIsKeptAndTold) {
    // The pass over 3000 bytes ends at 3072, the next multiple of 1024.
    Prepare(3000);
    files.BeforeWrite = [&](std::int64_t offset) {
        // A write starting here is the part past the original length, so the original bytes have
        // had theirs already.
        if (offset == 3000) {
            const int fd = ::open((dir / "a").c_str(), O_WRONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            // Eight bytes from 4000 end at 4008, beyond the 3072 of the pass, so the size alone
            // shows the change and no FIEMAP is needed.
            ASSERT_EQ(::pwrite(fd, "appended", 8, 4000), 8);
            ::close(fd);
        }
    };

    Drop({dir / "a"});

    ExpectKeptAndTold();
    const std::string content = ReadFile(dir / "a");
    // Bytes 0-3071 come from the pass, 3072-3999 are a hole and 4000-4007 are the appended text.
    EXPECT_EQ(content.size(), 4008u);
    EXPECT_TRUE(content.substr(0, 3072) == std::string(3072, '\xFF')) << "the pass was written";
}

}  // namespace
}  // namespace blanqor::test
