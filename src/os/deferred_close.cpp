// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/deferred_close.h"

#include <utility>

namespace blanqor {

DeferredClose::~DeferredClose() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void DeferredClose::Close(UniqueFd fd) {
    if (!m_thread.joinable()) m_thread = std::thread([this] { Run(); });
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_waiting.size() < kMostWaiting; });
        m_waiting.push_back(std::move(fd));
    }
    m_changed.notify_all();
}

void DeferredClose::Wait() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_waiting.empty(); });
}

// Stops only once nothing is left to close. A descriptor leaves the queue
// only once it is closed, so that Wait also waits for the close under way.
void DeferredClose::Run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopping || !m_waiting.empty(); });
        if (m_waiting.empty()) return;
        // Pushing at the back leaves a reference to the front valid.
        UniqueFd& closing = m_waiting.front();
        lock.unlock();
        // Nothing was written through it: a failure has nothing to tell.
        closing.Reset();
        lock.lock();
        m_waiting.pop_front();
        m_changed.notify_all();
    }
}

}  // namespace blanqor
