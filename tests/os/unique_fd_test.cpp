// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/unique_fd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace blanqor {
namespace {

// Follows real descriptors through UniqueFd and asks the kernel, by way of IsOpen, whether each
// number is still open after a move, a replacement, a release or a close.
bool IsOpen(int fd) {
    return ::fcntl(fd, F_GETFD) != -1;
}

int OpenNull() {
    return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

TEST(UniqueFd, ClosesOnceWhereverItWasMovedTo) {
    const int raw = OpenNull();
    ASSERT_GE(raw, 0);
    {
        // The inner scope ends the life of all three owners, and the check after it needs the
        // descriptor to be closed by then.
        UniqueFd first(raw);
        UniqueFd second = std::move(first);
        UniqueFd third;
        third = std::move(second);
        // A moved-from owner holds nothing, by the type's own promise.
        EXPECT_FALSE(first);   // NOLINT(bugprone-use-after-move)
        EXPECT_FALSE(second);  // NOLINT(bugprone-use-after-move)
        EXPECT_EQ(third.Get(), raw);
        EXPECT_TRUE(IsOpen(raw));
    }
    EXPECT_FALSE(IsOpen(raw));
}

TEST(UniqueFd, TakingAnotherClosesTheOneHeld) {
    UniqueFd held(OpenNull());
    const int old = held.Get();
    held = UniqueFd(OpenNull());
    // The new one was opened before the old one closed: another number.
    EXPECT_FALSE(IsOpen(old));
    EXPECT_TRUE(IsOpen(held.Get()));
    held.Reset();
    EXPECT_FALSE(held);
}

TEST(UniqueFd, ReleaseLeavesTheDescriptorOpen) {
    UniqueFd held(OpenNull());
    const int raw = held.Release();
    EXPECT_FALSE(held);
    EXPECT_TRUE(IsOpen(raw));
    // Release gave up ownership, so a new owner has to take the number to close it.
    EXPECT_EQ(UniqueFd(raw).Close(), 0);
    EXPECT_FALSE(IsOpen(raw));
}

TEST(UniqueFd, CloseAnswersTheErrorAndHoldsNothingAfter) {
    UniqueFd none;
    EXPECT_EQ(none.Close(), 0);
    const int raw = OpenNull();
    // Closed behind the owner's back, so that its own close fails with EBADF. Nothing may open a
    // descriptor in between, as it could be given the same number.
    ASSERT_EQ(::close(raw), 0);
    UniqueFd stale(raw);
    EXPECT_EQ(stale.Close(), EBADF);
    EXPECT_FALSE(stale);
}

}  // namespace
}  // namespace blanqor
