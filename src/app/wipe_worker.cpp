// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/wipe_worker.h"

#include "desktop_api/drop.h"

namespace blanqor {

WipeWorker::~WipeWorker() {
    // Stop comes first: with an empty queue run() sleeps in Take, and wait() would never return.
    Stop();
    wait();
}

void WipeWorker::Enqueue(WipeTask task) {
    {
        const std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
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

bool WipeWorker::Take(WipeTask& task) {
    std::unique_lock lock(m_mutex);
    m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
    // Checked before the queue, so tasks still waiting at Stop are dropped.
    if (m_stopping) return false;
    task = std::move(m_tasks.front());
    m_tasks.pop_front();
    // Set under the same lock as the removal, so Busy cannot report false between a task leaving
    // the queue and being run.
    m_dispatching = true;
    return true;
}

bool WipeWorker::Busy() {
    const std::lock_guard lock(m_mutex);
    return m_dispatching || !m_tasks.empty();
}

void WipeWorker::Run(WipeTask& task) {
    if (auto* drop = std::get_if<TDropFiles>(&task)) {
        m_window.WipeDrop(drop);
    } else {
        m_window.WipeFreeSpace(std::get<FreeSpaceRequest>(task));
    }
}

void WipeWorker::run() {
    WipeTask task;
    while (Take(task)) {
        Run(task);
        bool idle = false;
        {
            const std::lock_guard lock(m_mutex);
            m_dispatching = false;
            // Read under the lock but emitted after it, so a directly connected slot can call
            // Enqueue or Busy without deadlock.
            idle = m_tasks.empty();
        }
        emit TaskEnded();
        if (idle) emit Idle();
    }
}

}  // namespace blanqor
