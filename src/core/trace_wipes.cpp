// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/trace_wipes.h"

#include <utility>

namespace blanqor {

// Runs a bounded queue between the thread that calls Wipe and the workers in Run. One mutex guards
// the queue, the busy count, the end flag and the results, and is released while a trace is wiped,
// so workers overlap. Wait returns once the queue is empty and no worker is busy.
TraceWipes::TraceWipes(std::span<const unsigned char> patterns, std::size_t threads, WipeHold& hold)
    : m_patterns(patterns.begin(), patterns.end()), m_threads(threads), m_hold(hold) {}

TraceWipes::~TraceWipes() {
    Wait();
    {
        const std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_jobs.notify_all();
    for (std::thread& worker : m_workers) worker.join();
}

// A thread is woken only where it has something to do: a worker for each
// trace handed over, the wipe thread once there is room or all is done.
void TraceWipes::Wipe(std::shared_ptr<const TraceDirectory> directory, std::string name) {
    {
        std::unique_lock lock(m_mutex);
        if (m_workers.empty()) {
            for (std::size_t k = 0; k < m_threads; ++k) m_workers.emplace_back([this] { Run(); });
        }
        m_progress.wait(lock, [this] { return m_waiting.size() < kMostWaiting; });
        m_waiting.push_back({std::move(directory), std::move(name)});
    }
    m_jobs.notify_one();
}

TraceWipes::Ends TraceWipes::Wait() {
    std::unique_lock lock(m_mutex);
    m_progress.wait(lock, [this] { return m_waiting.empty() && m_busy == 0; });
    // Leaves m_ends empty, so a later Wait reports only the traces handed over since this one.
    return std::exchange(m_ends, {});
}

void TraceWipes::Run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_jobs.wait(lock, [this] { return m_ending || !m_waiting.empty(); });
        if (m_waiting.empty()) return;
        // Taken before the pop: Wipe can be blocked for room only at 128 waiting, and this pop
        // makes it 127.
        const bool full = m_waiting.size() == kMostWaiting;
        const Job job = std::move(m_waiting.front());
        m_waiting.pop_front();
        // Raised under the same lock as the pop, so Wait cannot see an empty queue and no busy
        // worker while this trace is in hand.
        ++m_busy;
        lock.unlock();
        if (full) m_progress.notify_one();
        const TraceEnd end =
            WipeTrace(*job.Directory, job.Name, m_patterns, [this] { m_hold.Wait(); });
        lock.lock();
        --m_busy;
        if (end == TraceEnd::Stayed) ++m_ends.Stayed[job.Directory->Path];
        if (end == TraceEnd::Removed) m_ends.Changed.insert(job.Directory);
        if (m_waiting.empty() && m_busy == 0) m_progress.notify_one();
    }
}

}  // namespace blanqor
