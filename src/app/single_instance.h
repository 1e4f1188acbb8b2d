// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/un.h>

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/start_request.h"
#include "os/unique_fd.h"

namespace blanqor {

// The user's directory for the instance socket: $XDG_RUNTIME_DIR, or where
// that is unset or not private, /tmp/blanqor-<uid> (made with mode 0700).
// Empty when neither is a directory of this user that no one else may enter.
std::string PrivateRuntimeDirectory();

// Where the session named no XDG_RUNTIME_DIR, names PrivateRuntimeDirectory's
// choice, so that Qt keeps its own runtime files there too instead of
// warning and making a directory of its own. Call before the application
// object exists.
void ProvideRuntimeDirectory();

// One Blanqor per user. The first start listens on "blanqor.socket" in a
// private directory; a later start hands its files to it as one drop, or its
// free-space wipe (with
// no files, it asks the running window to come to the front) and ends. Each
// side talks only to a process of its own user (SO_PEERCRED).
class SingleInstance {
  public:
    enum class Role {
        Serving,      // this start is the one instance and listens
        HandedOver,   // the running instance took the files: end with 0
        Unreachable,  // an instance runs but did not take them (or is closing): end with 1
        Alone,        // no private socket could be had: run without one
    };

    explicit SingleInstance(std::string directory) : m_directory(std::move(directory)) {}
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;
    ~SingleInstance();

    // Decided under a lock in the directory, so that starts at the same moment
    // agree on one instance. A socket that no one listens on is what a crashed
    // instance leaves behind: it is replaced. Says on stderr why, for
    // Unreachable and Alone.
    Role Start(const StartRequest& request);

    // Runs on the GUI thread with what each later start asks for: its files,
    // as one drop, or none when it named none, or a free-space wipe. Must
    // not block: it queues the drop. Answers whether it took it; the later
    // start ends with 1 if not.
    std::function<bool(StartRequest)> OnArrival;

  private:
    Role Listen(const std::string& path, const sockaddr_un& address);
    void Accept();

    std::string m_directory;
    UniqueFd m_listening;
    std::unique_ptr<QSocketNotifier> m_notifier;
    // The parent of every connection still open, so that none outlives this.
    QObject m_connections;
};

}  // namespace blanqor
