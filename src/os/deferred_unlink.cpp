// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/deferred_unlink.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace blanqor {

DeferredUnlink::~DeferredUnlink() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_idle.WakeAll();
    // Run returns only when no name is waiting, so these joins last until the whole queue is
    // worked off.
    for (std::thread& thread : m_threads) thread.join();
}

void DeferredUnlink::Unlink(int directory, std::string name) {
    // The threads start with the first name, so an owner that never unlinks starts none.
    if (m_threads.empty()) {
        for (std::size_t k = 0; k < kThreads; ++k) m_threads.emplace_back([this] { Run(); });
    }
    bool wake = false;
    {
        std::unique_lock lock(m_mutex);
        // Names under way count too: with 60 waiting and 4 being unlinked, the owner blocks here
        // until one is done.
        m_room.wait(lock, [this] { return m_waiting.size() + m_unlinking < kMostWaiting; });
        m_waiting.push_back({directory, std::move(name)});
        wake = m_idle.MustWake(m_waiting.size());
    }
    if (wake) m_idle.WakeOne();
}

std::vector<DeferredUnlink::Failure> DeferredUnlink::Wait() {
    std::unique_lock lock(m_mutex);
    m_room.wait(lock, [this] { return m_waiting.empty() && m_unlinking == 0; });
    // Leaves the list empty, so the next Wait reports only later failures.
    return std::exchange(m_failures, {});
}

// Stops only once nothing is left to unlink. A name taken counts as being
// unlinked until it is, so that Wait also waits for the unlinks under way.
void DeferredUnlink::Run() {
    std::unique_lock lock(m_mutex);
    int looks = 0;
    for (;;) {
        if (!m_waiting.empty()) {
            UnlinkFirst(lock);
            looks = 0;
        } else if (m_stopping) {
            return;
        } else {
            m_idle.Wait(lock, looks, [this] { return m_stopping || !m_waiting.empty(); });
        }
    }
}

void DeferredUnlink::UnlinkFirst(std::unique_lock<std::mutex>& lock) {
    Name name = std::move(m_waiting.front());
    m_waiting.pop_front();
    ++m_unlinking;
    const bool more = !m_waiting.empty() && m_idle.MustWake(m_waiting.size());
    lock.unlock();
    if (more) m_idle.WakeOne();
    // errno is saved before the lock is taken again, since locking could change it.
    const int err = ::unlinkat(name.Directory, name.Name.c_str(), 0) == 0 ? 0 : errno;
    lock.lock();
    // Recorded under the same lock that lowers the count, so Wait cannot see zero and return
    // without this failure.
    if (err != 0) m_failures.push_back({name.Directory, std::move(name.Name), err});
    --m_unlinking;
    m_room.notify_one();
}

}  // namespace blanqor
