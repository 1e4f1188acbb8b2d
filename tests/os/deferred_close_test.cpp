// SPDX-License-Identifier: GPL-3.0-or-later
// Descriptors handed over for a later close are all closed: by Wait, and by
// the end of their owner, however many were handed over at once.
#include "os/deferred_close.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

namespace blanqor::test {
namespace {

// More than may wait at once, so that handing them over has to wait too.
std::vector<int> OpenMany() {
    std::vector<int> fds;
    for (std::size_t k = 0; k < 3 * DeferredClose::kMostWaiting; ++k) {
        fds.push_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    }
    return fds;
}

std::size_t StillOpen(const std::vector<int>& fds) {
    std::size_t open = 0;
    for (int fd : fds) open += ::fcntl(fd, F_GETFD) != -1 ? 1 : 0;
    return open;
}

TEST(DeferredClose, WaitReturnsOnceEveryDescriptorIsClosed) {
    const std::vector<int> fds = OpenMany();
    ASSERT_EQ(StillOpen(fds), fds.size());
    DeferredClose closes;

    for (int fd : fds) closes.Close(UniqueFd(fd));
    closes.Wait();

    EXPECT_EQ(StillOpen(fds), 0u);
}

TEST(DeferredClose, ItsEndClosesWhatStillWaits) {
    const std::vector<int> fds = OpenMany();
    {
        DeferredClose closes;
        for (int fd : fds) closes.Close(UniqueFd(fd));
    }

    EXPECT_EQ(StillOpen(fds), 0u);
}

}  // namespace
}  // namespace blanqor::test
