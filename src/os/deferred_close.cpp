// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/deferred_close.h"

#include <utility>

namespace blanqor {

DeferredClose::~DeferredClose() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_work.notify_all();
    for (std::thread& thread : m_threads) thread.join();
}

void DeferredClose::Close(UniqueFd fd) {
    if (m_threads.empty()) {
        for (std::size_t k = 0; k < kThreads; ++k) m_threads.emplace_back([this] { Run(); });
    }
    {
        std::unique_lock lock(m_mutex);
        m_room.wait(lock, [this] { return m_waiting.size() + m_closing < kMostWaiting; });
        m_waiting.push_back(std::move(fd));
    }
    m_work.notify_one();
}

void DeferredClose::Wait() {
    std::unique_lock lock(m_mutex);
    m_room.wait(lock, [this] { return m_waiting.empty() && m_closing == 0; });
}

// Stops only once nothing is left to close. A descriptor taken counts as
// closing until it is closed, so that Wait also waits for the closes under
// way.
void DeferredClose::Run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_work.wait(lock, [this] { return m_stopping || !m_waiting.empty(); });
        if (m_waiting.empty()) return;
        UniqueFd closing = std::move(m_waiting.front());
        m_waiting.pop_front();
        ++m_closing;
        lock.unlock();
        // Nothing was written through it: a failure has nothing to tell.
        closing.Reset();
        lock.lock();
        --m_closing;
        m_room.notify_one();
    }
}

}  // namespace blanqor
