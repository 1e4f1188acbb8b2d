// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <csignal>

#include "os/unique_fd.h"

namespace blanqor {

// SIGTERM and SIGINT, delivered as a Qt signal on the thread that created
// this object: the handler only writes a byte to a pipe that an event
// notifier watches. One instance at a time; the previous handlers come back
// with its destruction.
class TerminationSignals : public QObject {
    Q_OBJECT
  public:
    TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;
    ~TerminationSignals() override;

  signals:
    void Received();

  private:
    static void OnSignal(int number);
    void Drain();

    UniqueFd m_readEnd;
    UniqueFd m_writeEnd;
    QSocketNotifier* m_notifier = nullptr;
    struct sigaction m_previousTerm {};
    struct sigaction m_previousInt {};
};

}  // namespace blanqor
