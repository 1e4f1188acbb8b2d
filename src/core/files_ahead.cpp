// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/files_ahead.h"

#include <utility>

namespace blanqor {

// Runs a work function over queued targets on worker threads while handing the outcomes back in
// start order. Start puts one shared job in two queues: workers draw from m_waiting, and Take
// draws from m_started. A single mutex guards both queues, the outcomes and the stop flag.
FilesAhead::FilesAhead(std::size_t threads, Work work)
    : m_work(std::move(work)), m_threads(threads) {}

FilesAhead::~FilesAhead() {
    {
        // Set under the mutex, so a worker cannot miss it between checking its condition and going
        // to sleep.
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_idle.WakeAll();
    for (std::thread& worker : m_workers) worker.join();
}

void FilesAhead::Start(std::uint64_t turn, AheadTarget target) {
    auto job = std::make_shared<Job>();
    job->Turn = turn;
    job->Target = std::move(target);
    bool wake = false;
    {
        const std::lock_guard lock(m_mutex);
        m_started.push_back(job);
        m_waiting.push_back(std::move(job));
        wake = m_idle.MustWake(m_waiting.size());
    }
    if (m_workers.empty()) {
        for (std::size_t k = 0; k < m_threads; ++k) m_workers.emplace_back([this] { Run(); });
    }
    // Woken after the lock is released, so the worker does not run straight into a held mutex.
    if (wake) m_idle.WakeOne();
}

std::size_t FilesAhead::Count() const {
    const std::lock_guard lock(m_mutex);
    return m_started.size();
}

bool FilesAhead::Holds(std::uint64_t turn) const {
    const std::lock_guard lock(m_mutex);
    return !m_started.empty() && m_started.front()->Turn == turn;
}

// Needs a started job: front() on an empty queue is undefined.
AheadOutcome FilesAhead::Take() {
    std::unique_lock lock(m_mutex);
    const std::shared_ptr<Job> job = m_started.front();
    m_done.wait(lock, [&] { return job->Outcome.has_value(); });
    m_started.pop_front();
    return std::move(*job->Outcome);
}

void FilesAhead::Run() {
    std::unique_lock lock(m_mutex);
    int looks = 0;
    for (;;) {
        if (m_stopping) return;
        if (m_waiting.empty()) {
            m_idle.Wait(lock, looks, [this] { return m_stopping || !m_waiting.empty(); });
            continue;
        }
        looks = 0;
        const std::shared_ptr<Job> job = m_waiting.front();
        m_waiting.pop_front();
        const bool more = !m_waiting.empty() && m_idle.MustWake(m_waiting.size());
        lock.unlock();
        if (more) m_idle.WakeOne();
        AheadOutcome outcome = m_work(job->Target);
        lock.lock();
        // If job 2 ends before job 1, nobody is notified; the Take after job 1's finds the outcome
        // set and does not wait.
        job->Outcome.emplace(std::move(outcome));
        // Only the oldest is waited for; the others are found done.
        if (job == m_started.front()) m_done.notify_one();
    }
}

}  // namespace blanqor
