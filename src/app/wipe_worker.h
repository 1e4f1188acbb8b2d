// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QThread>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "core/wipe_wnd.h"
#include "desktop_api/drop.h"

namespace blanqor {

// What the wipe thread does at a turn: a drop, or the free space of a
// filesystem.
using WipeTask = std::variant<TDropFiles, FreeSpaceRequest>;

// The thread on which dropped files are wiped, so that the window stays
// responsive. Drops and free-space wipes are handed to the main window object
// one after the other, in the order they came; one that comes while another
// is under way waits for it.
class WipeWorker : public QThread {
    Q_OBJECT
  public:
    explicit WipeWorker(TWipeWnd& window) : m_window(window) {}
    ~WipeWorker() override;

    void Enqueue(WipeTask task);
    // Whether a task is under way or waits: from Enqueue until the window
    // object has handled it.
    bool Busy();
    // No further task is begun; run() ends after the one in progress.
    void Stop();

  signals:
    // A task has been handled.
    void TaskEnded();
    // The last task waiting has been handled.
    void Idle();

  protected:
    void run() override;

  private:
    // The next task, or nothing once stopped.
    bool Take(WipeTask& task);
    void Run(WipeTask& task);

    TWipeWnd& m_window;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<WipeTask> m_tasks;
    bool m_stopping = false;
    bool m_dispatching = false;
};

}  // namespace blanqor
