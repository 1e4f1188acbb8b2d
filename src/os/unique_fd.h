// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <utility>

namespace blanqor {

// One open descriptor and its close: closed when its owner goes, on every
// way out, and handed on only by moving.
class UniqueFd {
  public:
    UniqueFd() = default;
    // Takes `fd`, which may be -1 (what a failed open answers).
    explicit UniqueFd(int fd) noexcept : m_fd(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { Reset(); }

    int Get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    // Gives the descriptor up without closing it.
    int Release() noexcept { return std::exchange(m_fd, -1); }
    // Closes the descriptor held, if any, and takes `fd`.
    void Reset(int fd = -1) noexcept;
    // Closes the descriptor now. Result: 0, or the errno of the close, after
    // which the descriptor is gone all the same (Linux releases it even when
    // close reports an error, so a retry could close one opened meanwhile).
    int Close() noexcept;

  private:
    int m_fd = -1;
};

}  // namespace blanqor
