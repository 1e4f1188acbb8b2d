// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/unique_fd.h"

#include <unistd.h>

#include <cerrno>

namespace blanqor {

// Closes descriptors for their owner; Close gives up ownership first, so the destructor cannot
// close the number again.
void UniqueFd::Reset(int fd) noexcept {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = fd;
}

int UniqueFd::Close() noexcept {
    const int fd = Release();
    if (fd < 0) return 0;
    return ::close(fd) != 0 ? errno : 0;
}

}  // namespace blanqor
