// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QThread>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "core/wipe_wnd.h"
#include "desktop_api/drop.h"

namespace blanqor {

// The thread on which dropped files are wiped, so that the window stays
// responsive. Drops are handed to the main window object one after the other,
// in the order they came; one that comes while another is being wiped waits
// for it.
class WipeWorker : public QThread {
    Q_OBJECT
  public:
    explicit WipeWorker(TWipeWnd& window) : m_window(window) {}
    ~WipeWorker() override;

    void Enqueue(TDropFiles drop);
    // Whether a drop is being wiped or waits: from Enqueue until the window
    // object has handled it.
    bool Busy();
    // No further drop is begun; run() ends after the one in progress.
    void Stop();

  signals:
    // The last drop waiting has been handled.
    void Idle();

  protected:
    void run() override;

  private:
    // The next drop, or nothing once stopped.
    bool Take(TDropFiles& drop);

    TWipeWnd& m_window;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<TDropFiles> m_drops;
    bool m_stopping = false;
    bool m_dispatching = false;
};

}  // namespace blanqor
