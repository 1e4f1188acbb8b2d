// SPDX-License-Identifier: GPL-3.0-or-later
// Large files are handed to the disk while a pass goes on; a failure to do so
// fails the pass's sync, and where the system cannot do it the sync alone
// does the work.
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "core/win_const.h"
#include "desktop_api/buf_stream.h"
#include "support/wipe_fixture.h"

namespace blanqor::test {
namespace {

// Wipes a file of two and a half writeback pieces in one pass, then checks both the log of file
// calls and the bytes left under a second link. The fixture prepares file, link and confirmation,
// so a test sets up its writeback failures, if it has them, before Drop. The cases are writeback
// that works, that fails and is retried, and that is refused.
constexpr std::int64_t kPiece = TBufStream::kWritebackPiece;
// Two pieces and a half.
constexpr auto kSize = static_cast<std::size_t>(kPiece * 5 / 2);
// 63 KiB is 64512 and fits 16 bits; 64 KiB would be 65536 and wrap to 0.
constexpr std::uint16_t kBuffer = 63 * 1024;
// The stream hands equal buffers over up to this much per call.
constexpr auto kBatch = static_cast<std::int64_t>(TBufStream::kBatchBytes);
// A file of whole blocks still grows by one block of 1024 bytes.
const std::string kWiped(kSize + 1024, '\xFF');

class Writeback : public WipeFixture {
  protected:
    void SetUp() override {
        WriteFile(dir / "a", std::string(kSize, 'A'));
        // The wipe erases the name "a"; this hard link keeps the overwritten bytes readable.
        ASSERT_EQ(::link((dir / "a").c_str(), (dir / "kept").c_str()), 0);
        window.SecureWipe = false;
        window.CacheSize = kBuffer;
        shell.AnswerDialog(IDYES);
    }
    bool Erased() const { return ListDir(dir.Path()) == std::vector<std::string>{"kept"}; }
    // The match is anchored at the entry's start, so "sync" does not count "dirsync".
    long Count(const std::string& prefix) const {
        return std::count_if(files.Log.begin(), files.Log.end(),
                             [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
    }
};

TEST_F(Writeback, PassIsHandedToTheDiskInPiecesOfWrittenChunksBeforeItsSync) {
    Drop({dir / "a"});

    std::int64_t written = 0, started = 0;
    int pieces = 0;
    bool synced = false;
    for (const std::string& entry : files.Log) {
        long long at = 0, count = 0;
        // On a "writeback" entry the first format stops at the "b" and returns 0, so the entry
        // falls through to its own branch.
        if (std::sscanf(entry.c_str(), "write %lld+%lld", &at, &count) == 2 ||
            std::sscanf(entry.c_str(), "writev %lld+%lld", &at, &count) == 2) {
            EXPECT_EQ(at, written);
            written = at + count;
        } else if (std::sscanf(entry.c_str(), "writeback %lld+%lld", &at, &count) == 2) {
            EXPECT_FALSE(synced);
            EXPECT_EQ(at, started);
            EXPECT_EQ(at + count, written) << "a piece ends where a written chunk ends";
            EXPECT_GE(count, kPiece);
            EXPECT_LT(count, kPiece + kBatch);
            started = at + count;
            ++pieces;
        } else if (entry == "sync") {
            synced = true;
        }
    }
    EXPECT_TRUE(synced);
    // Two pieces leave at most half a piece plus the added block, too little for a third, so the
    // sync covers the tail.
    EXPECT_EQ(pieces, 2);
    EXPECT_TRUE(shell.Boxes.empty());
    EXPECT_TRUE(Erased());
    EXPECT_EQ(ReadFile(dir / "kept"), kWiped);
}

TEST_F(Writeback, FailedStartFailsTheSyncAndYesWritesThePassAgain) {
    files.FailWritebacks(EIO);
    int starts = 0;
    // A write at offset 0 marks the start of a pass, so the failure lasts through the first
    // attempt and is lifted as the second begins.
    files.BeforeWrite = [&](std::int64_t offset) {
        if (offset == 0 && ++starts == 2) files.FailWritebacks(0);
    };
    shell.AnswerBox(IDYES);

    Drop({dir / "a"});

    ASSERT_EQ(shell.Boxes.size(), 2u);
    EXPECT_EQ(shell.Boxes[0].Text, "Access error\rDos error n.29");
    EXPECT_EQ(shell.Boxes[0].Owner, kNoWindow);
    EXPECT_EQ(shell.Boxes[1].Text, "Error encountered: continue?");
    EXPECT_EQ(shell.Boxes[1].Owner, kMainWindowHandle);
    EXPECT_EQ(starts, 2);
    EXPECT_EQ(Count("sync"), 2);
    EXPECT_TRUE(Erased());
    EXPECT_EQ(ReadFile(dir / "kept"), kWiped);
}

class WritebackUnsupported : public Writeback, public ::testing::WithParamInterface<int> {};

TEST_P(WritebackUnsupported, IsTriedOnceAndTheSyncAloneWipes) {
    files.FailWritebacks(GetParam());

    Drop({dir / "a"});

    EXPECT_TRUE(shell.Boxes.empty());
    // The file is long enough for two pieces, so a single entry shows that the refusal ended
    // further tries.
    EXPECT_EQ(Count("writeback "), 1);
    EXPECT_EQ(Count("sync"), 1);
    EXPECT_TRUE(Erased());
    EXPECT_EQ(ReadFile(dir / "kept"), kWiped);
}

INSTANTIATE_TEST_SUITE_P(Errors, WritebackUnsupported, ::testing::Values(ENOSYS, EPERM, EINVAL),
                         [](const auto& row) { return std::string(strerrorname_np(row.param)); });

}  // namespace
}  // namespace blanqor::test
