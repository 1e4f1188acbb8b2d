// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "core/wipe_hold.h"
#include "os/trace_files.h"

namespace blanqor {

// Traces (thumbnails, KDE's entries) overwritten and removed on a few
// threads of their own, so that their synced passes wait for the disk
// together and beside the wipe of the next files, not one after the other
// on the wipe thread. A trace is handed over once its file's name is gone;
// by Wait every one handed over is done.
//
// They wait in the wipe's hold like the file wipe, before every write, sync
// and removal: while the desktop asks something that decides the wipe's
// fate, nothing of a trace is written either. An abort does not stop them:
// each trace handed over is that of a file already destroyed, whose
// thumbnail would be the last picture of it. The user who stops the wipe
// keeps the files not yet wiped; a trace of a file gone keeps nothing worth
// having, and there are at most kMostWaiting of them and one per thread.
class TraceWipes {
  public:
    // At most this many traces wait at once; Wipe waits for room beyond.
    static constexpr std::size_t kMostWaiting = 128;

    TraceWipes(std::span<const unsigned char> patterns, std::size_t threads, WipeHold& hold);
    TraceWipes(const TraceWipes&) = delete;
    TraceWipes& operator=(const TraceWipes&) = delete;
    ~TraceWipes();

    // Overwrites and removes `name` in `directory` soon (WipeTrace).
    void Wipe(std::shared_ptr<const TraceDirectory> directory, std::string name);

    // What became of the traces, once every one handed over is done.
    struct Ends {
        std::map<std::string, std::size_t> Stayed;                // where, how many
        std::set<std::shared_ptr<const TraceDirectory>> Changed;  // a name went there
    };
    Ends Wait();

  private:
    struct Job {
        std::shared_ptr<const TraceDirectory> Directory;
        std::string Name;
    };
    void Run();

    std::vector<unsigned char> m_patterns;
    std::size_t m_threads;
    WipeHold& m_hold;
    std::mutex m_mutex;
    std::condition_variable m_jobs;      // a trace waits, or the end
    std::condition_variable m_progress;  // room for a trace, or all done
    std::deque<Job> m_waiting;
    std::size_t m_busy = 0;
    bool m_ending = false;
    Ends m_ends;
    std::vector<std::thread> m_workers;  // started with the first trace
};

}  // namespace blanqor
