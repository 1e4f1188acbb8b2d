// SPDX-License-Identifier: GPL-3.0-or-later
// Names handed over for a later unlink are all unlinked: by Wait, and by
// the end of their owner, however many were handed over at once; the ones
// that could not be are told by the next Wait, and only once.
#include "os/deferred_unlink.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "os/unique_fd.h"
#include "support/temp_dir.h"

namespace blanqor::test {
namespace {

// More than may wait at once, so that handing them over has to wait too.
constexpr std::size_t kNames = 3 * DeferredUnlink::kMostWaiting;

class DeferredUnlinkTest : public ::testing::Test {
  protected:
    DeferredUnlinkTest() : held(::open(dir.Path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {
        for (std::size_t k = 0; k < kNames; ++k) WriteFile(dir / Name(k), "x");
    }

    static std::string Name(std::size_t k) { return "f" + std::to_string(k); }

    TempDir dir;
    UniqueFd held;
};

TEST_F(DeferredUnlinkTest, WaitReturnsOnceEveryNameIsUnlinked) {
    DeferredUnlink unlinks;

    for (std::size_t k = 0; k < kNames; ++k) unlinks.Unlink(held.Get(), Name(k));
    const std::vector<DeferredUnlink::Failure> failures = unlinks.Wait();

    EXPECT_TRUE(failures.empty());
    EXPECT_TRUE(ListDir(dir.Path()).empty());
}

TEST_F(DeferredUnlinkTest, ItsEndUnlinksWhatStillWaits) {
    {
        DeferredUnlink unlinks;
        for (std::size_t k = 0; k < kNames; ++k) unlinks.Unlink(held.Get(), Name(k));
    }

    EXPECT_TRUE(ListDir(dir.Path()).empty());
}

TEST_F(DeferredUnlinkTest, ANameThatCannotBeUnlinkedIsToldOnceAndStays) {
    ASSERT_EQ(::mkdir((dir / "a folder").c_str(), 0700), 0);
    DeferredUnlink unlinks;

    unlinks.Unlink(held.Get(), "a folder");
    unlinks.Unlink(held.Get(), "gone already");
    unlinks.Unlink(held.Get(), Name(0));
    std::vector<DeferredUnlink::Failure> failures = unlinks.Wait();

    ASSERT_EQ(failures.size(), 2u);
    std::sort(failures.begin(), failures.end(),
              [](const auto& a, const auto& b) { return a.Name < b.Name; });
    EXPECT_EQ(failures[0].Name, "a folder");
    EXPECT_EQ(failures[0].Err, EISDIR);
    EXPECT_EQ(failures[1].Name, "gone already");
    EXPECT_EQ(failures[1].Err, ENOENT);
    EXPECT_EQ(failures[0].Directory, held.Get());
    EXPECT_TRUE(unlinks.Wait().empty());
    EXPECT_EQ(::access((dir / "a folder").c_str(), F_OK), 0);
    EXPECT_NE(::access((dir / Name(0)).c_str(), F_OK), 0);
}

// Whether `path` is gone within a few seconds.
bool GoneSoon(const std::string& path) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (::access(path.c_str(), F_OK) == 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return ::access(path.c_str(), F_OK) != 0;
}

// A name handed over while a thread lingers wakes nobody, and one handed
// over once every thread sleeps must wake one: each is unlinked soon, with
// no Wait to drive it.
TEST_F(DeferredUnlinkTest, ANameHandedOverAloneIsUnlinkedSoonWhetherAThreadLingersOrNot) {
    DeferredUnlink unlinks;

    unlinks.Unlink(held.Get(), Name(0));
    ASSERT_TRUE(GoneSoon(dir / Name(0)));
    unlinks.Unlink(held.Get(), Name(1));
    EXPECT_TRUE(GoneSoon(dir / Name(1))) << "handed over while a thread lingered";
    std::this_thread::sleep_for(3 * IdleThreads::kLooks * IdleThreads::kLookAgain);
    unlinks.Unlink(held.Get(), Name(2));
    EXPECT_TRUE(GoneSoon(dir / Name(2))) << "handed over while every thread slept";
}

}  // namespace
}  // namespace blanqor::test
