// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "os/idle_threads.h"

namespace blanqor {

// Unlinks names on threads of its own. The unlink of a file's last name
// frees its blocks, and on a filesystem mounted with discard the kernel
// trims them before that unlink returns: a wait on the disk that has
// nothing to do with the wipe's own order, and the longest of the steps
// that end a small file. Small files are erased faster than one thread
// frees them (a millisecond a file on a busy journal), so several unlink
// side by side, in no particular order.
//
// Unlink and Wait are called from one thread, the owner's.
class DeferredUnlink {
  public:
    // At most this many names wait at once, the ones being unlinked among
    // them; Unlink waits for room beyond it.
    static constexpr std::size_t kMostWaiting = 64;
    // The threads that unlink: enough that their frees keep pace with the
    // files the wipe has in flight (behind eight, a drop of small files at
    // one pass waited for room a fifth of its time).
    static constexpr std::size_t kThreads = 16;

    // A name that could not be unlinked, and why.
    struct Failure {
        int Directory = -1;
        std::string Name;
        int Err = 0;
    };

    DeferredUnlink() = default;
    DeferredUnlink(const DeferredUnlink&) = delete;
    DeferredUnlink& operator=(const DeferredUnlink&) = delete;
    // Unlinks every name handed over before it returns.
    ~DeferredUnlink();

    // Unlinks `name` in the directory open on `directory` soon. The
    // descriptor must stay open until the next Wait has returned.
    void Unlink(int directory, std::string name);
    // Returns once every name handed over so far is unlinked or failed:
    // the failures since the last Wait.
    std::vector<Failure> Wait();

  private:
    struct Name {
        int Directory = -1;
        std::string Name;
    };
    void Run();
    // Unlinks the first name waiting, the lock let go meanwhile.
    void UnlinkFirst(std::unique_lock<std::mutex>& lock);

    std::mutex m_mutex;
    IdleThreads m_idle;              // wait for a name, or stopping
    std::condition_variable m_room;  // one was unlinked: for the owner's waits
    std::deque<Name> m_waiting;
    std::size_t m_unlinking = 0;  // taken from m_waiting, not yet unlinked
    std::vector<Failure> m_failures;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

}  // namespace blanqor
