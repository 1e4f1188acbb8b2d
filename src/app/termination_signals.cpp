// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/termination_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace blanqor {
namespace {

// Carries SIGTERM and SIGINT out of the signal handler through a non-blocking pipe. OnSignal
// writes a byte to the descriptor in g_writeEnd, the notifier wakes the event loop, and Drain
// empties the pipe and emits Received. The constructor readies pipe, global and notifier before it
// installs the handler, so a signal finds them in place.
volatile std::sig_atomic_t g_writeEnd = -1;

}  // namespace

TerminationSignals::TerminationSignals() {
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::runtime_error("cannot make the pipe for termination signals");
    }
    m_readEnd.Reset(ends[0]);
    m_writeEnd.Reset(ends[1]);
    g_writeEnd = m_writeEnd.Get();
    m_notifier = new QSocketNotifier(m_readEnd.Get(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::Drain);
    struct sigaction action {};
    action.sa_handler = &TerminationSignals::OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, &m_previousTerm);
    ::sigaction(SIGINT, &action, &m_previousInt);
}

TerminationSignals::~TerminationSignals() {
    ::sigaction(SIGTERM, &m_previousTerm, nullptr);
    ::sigaction(SIGINT, &m_previousInt, nullptr);
    g_writeEnd = -1;
}

void TerminationSignals::OnSignal(int) {
    const int savedErrno = errno;
    const char byte = 1;
    if (g_writeEnd >= 0 && ::write(g_writeEnd, &byte, 1) < 0) {
        // A full pipe already holds a wake-up.
    }
    // The interrupted code may be about to read errno, which write can change.
    errno = savedErrno;
}

void TerminationSignals::Drain() {
    char bytes[16];
    while (::read(m_readEnd.Get(), bytes, sizeof bytes) > 0) {
    }
    // Once per wake-up, so signals that come close together may be reported as one.
    emit Received();
}

}  // namespace blanqor
