// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "os/unique_fd.h"

namespace blanqor {

// Closes descriptors on threads of its own. The last close of a file whose
// names are all gone frees its blocks, and on a filesystem mounted with
// discard the kernel trims them before that close returns: a wait on the
// disk that has nothing to do with the wipe's own order. Small files are
// erased faster than one thread frees them (a millisecond a file on a busy
// journal), so several close side by side, in no particular order.
//
// Close and Wait are called from one thread, the owner's.
class DeferredClose {
  public:
    // At most this many descriptors wait at once, the one being closed
    // among them; Close waits for room beyond it, so that a long run of
    // erases never nears the process's limit of open files.
    static constexpr std::size_t kMostWaiting = 64;
    // The threads that close: about the number of files the wipe has in
    // flight, whose frees then keep pace with their erases.
    static constexpr std::size_t kThreads = 8;

    DeferredClose() = default;
    DeferredClose(const DeferredClose&) = delete;
    DeferredClose& operator=(const DeferredClose&) = delete;
    // Closes every descriptor handed over before it returns.
    ~DeferredClose();

    // Takes `fd`, which must be open, and closes it soon.
    void Close(UniqueFd fd);
    // Returns once every descriptor handed over so far is closed.
    void Wait();

  private:
    void Run();

    std::mutex m_mutex;
    // Each wakes only who waits for it: the owner, who wakes a closer for
    // every descriptor, would otherwise wake them all each time.
    std::condition_variable m_work;  // a descriptor waits, or stopping
    std::condition_variable m_room;  // one was closed: for the owner's waits
    std::deque<UniqueFd> m_waiting;
    std::size_t m_closing = 0;  // taken from m_waiting, not yet closed
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

}  // namespace blanqor
