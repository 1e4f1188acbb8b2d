// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace blanqor {

// The idle threads of a small pool, and how work handed to the pool wakes
// them. Waking a sleeping thread costs the one who wakes it (on a virtual
// machine tens of microseconds, more than a small file's own step on the
// wipe thread that hands the work over), so one idle thread at a time
// lingers, looking for work again every kLookAgain for a tenth of a second
// before it sleeps, and while one lingers, work handed over wakes nobody
// unless it piles up. A thread that takes work while more waits wakes the
// next one itself.
//
// Every call is made with the pool's mutex held, except WakeOne and
// WakeAll, which may be made after letting it go.
class IdleThreads {
  public:
    static constexpr std::chrono::milliseconds kLookAgain{1};
    static constexpr int kLooks = 100;
    static constexpr std::size_t kBacklog = 4;

    // For a thread of the pool with nothing to do: returns once `ready`
    // (there is work, or the pool ends) may hold, or after a look. `looks`
    // is the thread's own count of looks in vain, which it sets back to
    // zero when it finds work.
    template <class Ready>
    void Wait(std::unique_lock<std::mutex>& lock, int& looks, Ready ready) {
        if (!m_lingering && looks < kLooks) {
            m_lingering = true;
            m_wake.wait_for(lock, kLookAgain, ready);
            m_lingering = false;
            ++looks;
        } else {
            m_wake.wait(lock, ready);
        }
    }
    // Whether work just handed over, with `waiting` items of it not yet
    // taken, needs a thread woken for it: where none lingers, or where more
    // waits than a lingering thread should find at its next look.
    bool MustWake(std::size_t waiting) const { return !m_lingering || waiting > kBacklog; }
    void WakeOne() { m_wake.notify_one(); }
    void WakeAll() { m_wake.notify_all(); }

  private:
    std::condition_variable m_wake;
    bool m_lingering = false;
};

}  // namespace blanqor
