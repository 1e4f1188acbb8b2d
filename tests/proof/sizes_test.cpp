// SPDX-License-Identifier: GPL-3.0-or-later
// File sizes at and around the block of 1 KiB, a large file and sparse ones,
// wiped in three passes with the driver stopped after each pass's fdatasync:
// at every stop the file holds exactly that pass's pattern over n div 1024
// + 1 blocks, so it never grows by more than one block, and the holes of a
// sparse file are written like the rest.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "proof_fixture.h"
#include "stopped_run.h"
#include "support/row_name.h"

namespace blanqor::test {
namespace {

constexpr std::size_t kBlock = 1024;
constexpr char kPatterns[] = {'\xFF', '\x00', '\xF6'};

struct SizeCase {
    const char* Name;
    std::size_t Size;
    std::size_t Hole;  // bytes of hole at the start; the rest is data
};

class SizesAndPasses : public ProofTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(SizesAndPasses, EachPassLeavesExactlyItsPatternOverTheRuleLength) {
    const SizeCase& c = GetParam();
    if (const std::string reason = StraceSkipReason(); !reason.empty()) GTEST_SKIP() << reason;
    const std::string path = dir / "a";
    WriteFile(path, std::string(c.Size - c.Hole, 'A'));
    if (c.Hole > 0) {
        // Data after a hole: move the bytes up and leave the start unwritten.
        const std::string data = ReadFile(path);
        ASSERT_EQ(::truncate(path.c_str(), 0), 0);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_EQ(::pwrite(fd, data.data(), data.size(), static_cast<off_t>(c.Hole)),
                  static_cast<ssize_t>(data.size()));
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(c.Size)), 0);
        ::close(fd);
    }
    ASSERT_EQ(::link(path.c_str(), (dir / "witness").c_str()), 0);
    const std::size_t rule = (c.Size / kBlock + 1) * kBlock;
    std::vector<std::string> seen;  // what each stop found wrong, "" if right

    const DriverRun run = RunStopped(
        {.Passes = 3,
         .Strace = {"-P", path, "-e", "trace=fdatasync", "-e", "inject=fdatasync:signal=SIGSTOP"}},
        {path}, [&](const std::string&) {
            const std::size_t pass = seen.size();
            const std::string content = ReadFile(dir / "witness");
            struct stat st {};
            ::stat((dir / "witness").c_str(), &st);
            std::string wrong;
            if (pass >= 3) {
                wrong = "a sync after the third pass";
            } else if (const auto result = IsPattern(content, rule, kPatterns[pass]); !result) {
                wrong = result.message();
            } else if (static_cast<std::size_t>(st.st_blocks) * 512 < rule) {
                wrong = "holes left: " + std::to_string(st.st_blocks * 512) + " bytes allocated";
            }
            seen.push_back(wrong);
        });

    ASSERT_TRUE(run.Done) << run.Describe();
    EXPECT_TRUE(BoxTexts(run.Events).empty());
    ASSERT_EQ(seen.size(), 3u) << "one stop after each pass's sync";
    for (std::size_t pass = 0; pass < seen.size(); ++pass) {
        EXPECT_EQ(seen[pass], "") << "after pass " << pass + 1 << " of a file of " << c.Size
                                  << " bytes (" << rule << " expected)";
    }
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"witness"});
}

INSTANTIATE_TEST_SUITE_P(
    Table, SizesAndPasses,
    ::testing::Values(
        SizeCase{.Name = "Empty", .Size = 0, .Hole = 0},
        SizeCase{.Name = "OneByte", .Size = 1, .Hole = 0},
        SizeCase{.Name = "JustUnderABlock", .Size = 1023, .Hole = 0},
        SizeCase{.Name = "OneBlock", .Size = 1024, .Hole = 0},
        SizeCase{.Name = "JustOverABlock", .Size = 1025, .Hole = 0},
        SizeCase{.Name = "JustOverAPage", .Size = 4097, .Hole = 0},
        SizeCase{.Name = "OneMebibytePlusOne", .Size = (1 << 20) + 1, .Hole = 0},
        SizeCase{.Name = "SparseWithDataAtTheEnd", .Size = (1 << 20) + 100, .Hole = 1 << 20},
        SizeCase{.Name = "SparseAllHole", .Size = 64 * 1024UL, .Hole = 64 * 1024UL}),
    RowName());

}  // namespace
}  // namespace blanqor::test
