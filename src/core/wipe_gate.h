// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>

#include "core/wipe_hold.h"

namespace blanqor {

// Whether the wipe goes on between two of its steps: it waits while the
// desktop asks something that decides its fate (the hold), and goes no
// further once aborted. The wipe thread and the threads of the files in
// flight pass it before every block, flush, sync, close and rename; the
// desktop thread holds it and aborts.
class WipeGate {
  public:
    // Waits while the wipe is held; whether to go on.
    bool Proceed() {
        m_hold.Wait();
        return !Aborted();
    }
    // Final: nothing more is written, renamed or erased.
    void Abort() { m_aborted = true; }
    bool Aborted() const { return m_aborted; }
    WipeHold& Hold() { return m_hold; }

  private:
    WipeHold m_hold;
    std::atomic<bool> m_aborted{false};
};

}  // namespace blanqor
