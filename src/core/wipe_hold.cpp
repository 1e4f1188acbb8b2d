// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/wipe_hold.h"

namespace blanqor {

// Counts nested holds under a mutex and parks the wipe's threads on a condition variable until the
// count is back to zero.
void WipeHold::Hold() {
    const std::lock_guard lock(m_mutex);
    ++m_holds;
}

void WipeHold::Release() {
    {
        // Lowered under the mutex, so that a thread between its check and its sleep cannot miss
        // the notify.
        const std::lock_guard lock(m_mutex);
        --m_holds;
    }
    m_released.notify_all();
}

void WipeHold::Wait() {
    if (m_holds.load(std::memory_order_acquire) == 0) return;
    std::unique_lock lock(m_mutex);
    ++m_waiting;
    m_released.wait(lock, [this] { return m_holds.load(std::memory_order_relaxed) == 0; });
    --m_waiting;
}

int WipeHold::Waiting() const {
    const std::lock_guard lock(m_mutex);
    return m_waiting;
}

}  // namespace blanqor
