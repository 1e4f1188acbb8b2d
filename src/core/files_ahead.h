// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/held_directory.h"
#include "os/file_system.h"
#include "os/idle_threads.h"

namespace blanqor {

// What became of a file wiped ahead of its turn.
struct AheadOutcome {
    enum class End {
        // Left where it would have shown a box or asked, or not begun (a
        // large file, no regular file, the wipe stopped): it is wiped at its
        // turn as if for the first time.
        Redo,
        // Every pass on the disk and the file closed; it waits for its rename.
        Overwritten,
        // Overwritten, but another program changed it meanwhile.
        Changed,
    };

    explicit AheadOutcome(FileSystem& files) : Directory(files) {}

    End Result = End::Redo;
    HeldDirectory Directory;  // where it was wiped, held for the rename
    std::int64_t Size = 0;
    int Passes = 0;
    // The file as its last write left it, once it was written: what its
    // turn must find to wipe it again.
    std::optional<FileState> LeftAs;
};

// A file to wipe ahead of its turn: `File.Name` is its path from the
// directory `File.Directory` (the current one for a dropped file, the folder
// a walk holds for a file inside a dropped folder), which must still lead
// through the directory `Directory` to the file `File.Identity`, still as
// `State` says. `Path` is the whole path the user knows it by.
struct AheadTarget {
    FileInDirectory File;
    FileIdentity Directory;
    std::string Path;
    FileState State;  // as it was handed over
};

// Files of one drop or one dropped folder wiped ahead of their turn, several
// at a time on threads of their own, each file in its own order, and handed
// back in the order they were started.
class FilesAhead {
  public:
    using Work = std::function<AheadOutcome(const AheadTarget&)>;

    // Up to `threads` files at a time, each through `work`; the threads
    // start with the first file.
    FilesAhead(std::size_t threads, Work work);
    FilesAhead(const FilesAhead&) = delete;
    FilesAhead& operator=(const FilesAhead&) = delete;
    // Files not yet begun are left untouched; waits for those begun.
    ~FilesAhead();

    // Starts `target`, whose turn (any number that grows from one start to
    // the next) is `turn`.
    void Start(std::uint64_t turn, AheadTarget target);
    // How many files were started and not yet taken.
    std::size_t Count() const;
    // Whether the oldest file started and not yet taken is that of `turn`.
    bool Holds(std::uint64_t turn) const;
    // Waits for the oldest file started and not yet taken; what became of it.
    AheadOutcome Take();

  private:
    struct Job {
        std::uint64_t Turn = 0;
        AheadTarget Target;
        std::optional<AheadOutcome> Outcome;
    };
    void Run();

    Work m_work;
    std::size_t m_threads;
    mutable std::mutex m_mutex;
    // Each wakes only who waits for it: a thread woken for nothing costs
    // the wipe thread, which wakes it, more than a small file's own steps.
    IdleThreads m_idle;                          // a file waits to be begun, or stopping
    std::condition_variable m_done;              // the oldest file started is done
    std::deque<std::shared_ptr<Job>> m_started;  // in order; taken from the front
    std::deque<std::shared_ptr<Job>> m_waiting;  // not yet begun
    bool m_stopping = false;
    std::vector<std::thread> m_workers;
};

}  // namespace blanqor
