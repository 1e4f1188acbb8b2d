// SPDX-License-Identifier: GPL-3.0-or-later
// Large files are written past the page cache where the filesystem allows;
// what the device cannot take directly, and every filesystem that refuses
// direct I/O, goes through the cache. Either way every pass reaches the disk
// before the next one and before the rename.
#include <unistd.h>

#include <algorithm>

#include "core/win_const.h"
#include "support/wipe_fixture.h"

namespace blanqor::test {
namespace {

// Two megabytes and an odd tail: the tail's write is off any block size.
constexpr std::size_t kLarge = (std::size_t{2} << 20) + 1500;
constexpr std::size_t kWipedLength = (kLarge / 1024 + 1) * 1024;

class DirectWrite : public WipeFixture {
  protected:
    void Prepare(std::size_t size) {
        WriteFile(dir / "a", std::string(size, 'A'));
        ASSERT_EQ(::link((dir / "a").c_str(), (dir / "kept").c_str()), 0);
        window.SecureWipe = true;
        window.CacheSize = 4096;
        shell.AnswerDialog(IDYES);
    }
    bool Erased() const { return ListDir(dir.Path()) == std::vector<std::string>{"kept"}; }
    long Count(const std::string& entry) const {
        return std::count(files.Log.begin(), files.Log.end(), entry);
    }
    // The log entries from the first write of a pass to its sync, pass by pass.
    std::vector<std::vector<std::string>> Passes() const {
        std::vector<std::vector<std::string>> passes;
        bool inPass = false;
        for (const std::string& entry : files.Log) {
            if (entry == "seek 0") {
                passes.emplace_back();
                inPass = true;
            } else if (inPass) {
                passes.back().push_back(entry);
                if (entry == "sync") inPass = false;
            }
        }
        return passes;
    }
};

TEST_F(DirectWrite, LargeFileGoesPastTheCacheAndItsOddTailThroughIt) {
    if (!DirectWritesWork(dir.Path())) GTEST_SKIP() << "no direct I/O on " << dir.Path();
    Prepare(kLarge);

    Drop({dir / "a"});

    EXPECT_TRUE(Erased());
    EXPECT_EQ(ReadFile(dir / "kept"), std::string(kWipedLength, '\xF6'));
    const auto passes = Passes();
    ASSERT_EQ(passes.size(), 3u);
    for (const auto& pass : passes) {
        // Direct from the start of the pass, the tail through the cache, and
        // the sync last, before the next pass seeks back.
        const auto write = std::find_if(pass.begin(), pass.end(), [](const std::string& e) {
            return e.rfind("write", 0) == 0;
        });
        ASSERT_NE(write, pass.end());
        EXPECT_EQ(write->rfind("writev 0+", 0), 0u) << *write;
        EXPECT_EQ(std::count(pass.begin(), pass.end(), "direct off"), 1);
        EXPECT_EQ(pass.back(), "sync");
    }
    // Each later pass turns it on again at its seek.
    EXPECT_EQ(Count("direct on"), 3);
    const auto sync = std::find(files.Log.rbegin(), files.Log.rend(), "sync");
    const auto rename = std::find_if(files.Log.begin(), files.Log.end(), [](const std::string& e) {
        return e.rfind("rename", 0) == 0;
    });
    ASSERT_NE(rename, files.Log.end());
    EXPECT_LT(sync.base() - files.Log.begin(), rename - files.Log.begin());
}

TEST_F(DirectWrite, SmallFileStaysWithTheCache) {
    Prepare(std::size_t{300} * 1024);

    Drop({dir / "a"});

    EXPECT_TRUE(Erased());
    EXPECT_EQ(ReadFile(dir / "kept"), std::string(std::size_t{301} * 1024, '\xF6'));
    EXPECT_EQ(Count("direct on") + Count("direct refused"), 0);
}

TEST_F(DirectWrite, FilesystemWithoutDirectIoIsWrittenThroughTheCache) {
    files.RefuseDirect();
    Prepare(kLarge);

    Drop({dir / "a"});

    EXPECT_TRUE(Erased());
    EXPECT_TRUE(shell.Boxes.empty());
    EXPECT_EQ(ReadFile(dir / "kept"), std::string(kWipedLength, '\xF6'));
    // Asked once; no pass tries again.
    EXPECT_EQ(Count("direct refused"), 1);
    EXPECT_EQ(Count("direct on") + Count("direct off"), 0);
}

TEST_F(DirectWrite, FullDiskPastTheOriginalLengthStillWipesADirectFile) {
    if (!DirectWritesWork(dir.Path())) GTEST_SKIP() << "no direct I/O on " << dir.Path();
    Prepare(kLarge);
    files.FailWritesBeyond(kLarge, ENOSPC);
    for (int pass = 0; pass < 3; ++pass) shell.AnswerBox(IDNO);

    Drop({dir / "a"});

    EXPECT_EQ(shell.Boxes.size(), 6u);
    EXPECT_TRUE(Erased());
    EXPECT_EQ(ReadFile(dir / "kept"), std::string(kLarge, '\xF6'));
}

}  // namespace
}  // namespace blanqor::test
