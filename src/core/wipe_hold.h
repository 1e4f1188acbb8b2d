// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace blanqor {

// Stops the wipe between two of its steps while the desktop thread asks the
// user something that decides the wipe's fate, so that nothing more is
// written, synced, renamed or erased before the answer. A step already under
// way when the hold begins (one write of the stream's largest batch, or a
// sync) finishes; the wipe then waits at the next one.
class WipeHold {
  public:
    // Holds the wipe for its lifetime; holds nest.
    class Scope {
      public:
        explicit Scope(WipeHold& hold) : m_hold(hold) { m_hold.Hold(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        ~Scope() { m_hold.Release(); }

      private:
        WipeHold& m_hold;
    };

    // On each thread of the wipe, before each step: returns once nothing
    // holds the wipe. Costs one atomic load while nothing does.
    void Wait();
    // How many threads of the wipe are stopped in Wait.
    int Waiting() const;

  private:
    void Hold();
    void Release();

    std::atomic<int> m_holds{0};
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    int m_waiting = 0;
};

}  // namespace blanqor
