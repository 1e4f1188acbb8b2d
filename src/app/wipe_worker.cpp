// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/wipe_worker.h"

#include "desktop_api/drop.h"

namespace blanqor {

// Wipes queued drops on one thread: Enqueue adds at the back, run takes from the front and calls
// the window object with the mutex released, so drops can be added meanwhile. Stopping leaves
// waiting drops undone, and destruction blocks until the one in progress ends.
WipeWorker::~WipeWorker() {
    Stop();
    wait();
}

void WipeWorker::Enqueue(TDropFiles drop) {
    {
        const std::lock_guard lock(m_mutex);
        m_drops.push_back(std::move(drop));
    }
    m_wake.notify_one();
}

void WipeWorker::Stop() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
}

bool WipeWorker::Take(TDropFiles& drop) {
    std::unique_lock lock(m_mutex);
    m_wake.wait(lock, [this] { return m_stopping || !m_drops.empty(); });
    if (m_stopping) return false;
    drop = std::move(m_drops.front());
    m_drops.pop_front();
    // Set under the same lock as the removal, so Busy sees no gap between waiting and being wiped.
    m_dispatching = true;
    return true;
}

bool WipeWorker::Busy() {
    const std::lock_guard lock(m_mutex);
    return m_dispatching || !m_drops.empty();
}

void WipeWorker::run() {
    TDropFiles drop;
    while (Take(drop)) {
        m_window.WipeDrop(&drop);
        bool idle = false;
        {
            const std::lock_guard lock(m_mutex);
            m_dispatching = false;
            idle = m_drops.empty();
        }
        if (idle) emit Idle();
    }
}

}  // namespace blanqor
