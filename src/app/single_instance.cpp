// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "app/instance_message.h"
#include "desktop_api/translation.h"
#include "os/unique_fd.h"

namespace blanqor {
namespace {

// How long either side waits for the other, so that a stuck process never
// holds up a start or keeps a connection open.
constexpr int kAnswerTimeoutMs = 10000;

bool IsPrivateDirectory(const std::string& path, const struct stat& status) {
    return !path.empty() && path.front() == '/' && S_ISDIR(status.st_mode) &&
           status.st_uid == geteuid() && (status.st_mode & 077) == 0;
}

std::string FallbackDirectory() {
    std::string path = "/tmp/blanqor-" + std::to_string(geteuid());
    mkdir(path.c_str(), 0700);
    // Not followed: in /tmp, a link could have been put there by anyone.
    struct stat status {};
    if (lstat(path.c_str(), &status) == 0 && IsPrivateDirectory(path, status)) return path;
    return {};
}

bool PeerIsThisUser(int socket) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == geteuid();
}

// Held while a start decides whether it is the instance.
class DirectoryLock {
  public:
    explicit DirectoryLock(const std::string& path)
        : m_fd(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {
        m_locked = m_fd && flock(m_fd.Get(), LOCK_EX) == 0;
    }
    bool Locked() const { return m_locked; }

  private:
    UniqueFd m_fd;
    bool m_locked = false;
};

UniqueFd MakeSocket() {
    return UniqueFd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
}

// What errno `err` means, for the messages on stderr.
std::string ErrorText(int err) {
    char buffer[256];
    // GNU's strerror_r answers the text, which need not be in the buffer.
    return strerror_r(err, buffer, sizeof buffer);
}

// A line on the terminal that started this instance, why it runs as it does.
void Tell(const std::string& line) {
    std::fprintf(stderr, "blanqor: %s\n", line.c_str());
}

// The address of the socket file `path`; false where the path is too long
// for one.
bool AddressOf(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

// Waits until `socket` is ready for `events`; false after the timeout.
bool WaitFor(int socket, short events) {
    pollfd ready{socket, events, 0};
    int n = 0;
    do {
        n = poll(&ready, 1, kAnswerTimeoutMs);
    } while (n < 0 && errno == EINTR);
    return n == 1;
}

bool SendAll(int socket, const std::string& message) {
    for (std::size_t sent = 0; sent < message.size();) {
        if (!WaitFor(socket, POLLOUT)) return false;
        const ssize_t n =
            send(socket, message.data() + sent, message.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        }
    }
    return true;
}

// The running instance's answer byte, or 0 when it gave none.
char HandOver(int socket, const StartRequest& request) {
    const std::string message = request.FreeSpace.empty()
                                    ? EncodeHandOver(request.Files)
                                    : EncodeFreeSpaceHandOver(request.FreeSpace);
    if (!PeerIsThisUser(socket) || !SendAll(socket, message)) return 0;
    char answer = 0;
    if (!WaitFor(socket, POLLIN) || recv(socket, &answer, 1, MSG_DONTWAIT) != 1) return 0;
    return answer;
}

// One later start's connection: what it sends is gathered until it is one
// whole message, which is answered with one byte and the connection closed.
// A connection that sends anything else, or nothing for too long, is closed.
class Connection : public QObject {
  public:
    Connection(UniqueFd fd, QObject& parent, const std::function<bool(StartRequest)>& onArrival)
        : QObject(&parent),
          m_fd(std::move(fd)),
          m_notifier(m_fd.Get(), QSocketNotifier::Read, this),
          m_onArrival(onArrival) {
        connect(&m_notifier, &QSocketNotifier::activated, this, [this] { Receive(); });
        QTimer::singleShot(kAnswerTimeoutMs, this, [this] { Finish(); });
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() override { m_notifier.setEnabled(false); }

  private:
    void Receive() {
        char piece[64 * 1024];
        ssize_t n = 0;
        // Past the longest message nothing more is read: what came is invalid.
        while (m_received.size() <= kMaxHandOverBytes &&
               (n = recv(m_fd.Get(), piece, sizeof piece, MSG_DONTWAIT)) > 0) {
            m_received.append(piece, static_cast<std::size_t>(n));
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) return Finish();
        DecodedHandOver message = DecodeHandOver(m_received);
        if (message.Status == DecodedHandOver::Invalid) return Finish();
        if (message.Status == DecodedHandOver::Incomplete) {
            // Closed before the whole message came.
            if (n == 0) Finish();
            return;
        }
        const bool taken =
            !m_onArrival || m_onArrival({std::move(message.Files), std::move(message.FreeSpace)});
        // At once: the window may be about to open a modal question. One
        // byte always fits into the empty buffer of a new connection.
        send(m_fd.Get(), taken ? &kHandOverAccepted : &kHandOverRefused, 1,
             MSG_NOSIGNAL | MSG_DONTWAIT);
        Finish();
    }

    void Finish() {
        m_notifier.setEnabled(false);
        deleteLater();
    }

    UniqueFd m_fd;
    QSocketNotifier m_notifier;
    const std::function<bool(StartRequest)>& m_onArrival;
    std::string m_received;
};

}  // namespace

std::string PrivateRuntimeDirectory() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat status {};
    if (runtime && stat(runtime, &status) == 0 && IsPrivateDirectory(runtime, status)) {
        return runtime;
    }
    return FallbackDirectory();
}

void ProvideRuntimeDirectory() {
    if (std::getenv("XDG_RUNTIME_DIR") != nullptr) return;
    const std::string directory = FallbackDirectory();
    // At start, before Qt or any thread of the program reads the environment.
    // NOLINTNEXTLINE(concurrency-mt-unsafe)
    if (!directory.empty()) setenv("XDG_RUNTIME_DIR", directory.c_str(), 0);
}

SingleInstance::~SingleInstance() {
    m_notifier.reset();
}

SingleInstance::Role SingleInstance::Start(const StartRequest& request) {
    if (m_directory.empty()) {
        Tell(Tr("no private runtime directory; running on its own"));
        return Role::Alone;
    }
    const DirectoryLock lock(m_directory + "/blanqor.lock");
    if (!lock.Locked()) {
        Tell(Formatted(Tr("cannot lock %s; running on its own"), {m_directory + "/blanqor.lock"}));
        return Role::Alone;
    }
    const std::string path = m_directory + "/blanqor.socket";
    sockaddr_un address{};
    const UniqueFd socket = MakeSocket();
    if (!AddressOf(path, address) || !socket) {
        Tell(Formatted(Tr("no socket can be had at %s; running on its own"), {path}));
        return Role::Alone;
    }
    // A listener that does not take the connection in time is as unreachable
    // as one that does not answer.
    const timeval timeout{kAnswerTimeoutMs / 1000, 0};
    setsockopt(socket.Get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    if (connect(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        const char answer = HandOver(socket.Get(), request);
        if (answer == kHandOverAccepted) return Role::HandedOver;
        Tell(answer == kHandOverRefused ? Tr("the running Blanqor is closing; nothing was wiped")
                                        : Tr("the running Blanqor did not take the files"));
        return Role::Unreachable;
    }
    // No file, or a file that no one listens on: what a crashed instance
    // leaves behind.
    if (errno != ENOENT && errno != ECONNREFUSED) {
        const std::string why = ErrorText(errno);
        Tell(Formatted(Tr("cannot reach the running Blanqor: %s"), {why}));
        return Role::Unreachable;
    }
    return Listen(path, address);
}

SingleInstance::Role SingleInstance::Listen(const std::string& path, const sockaddr_un& address) {
    unlink(path.c_str());
    UniqueFd socket = MakeSocket();
    // The directory is private already; the socket is too, should the
    // directory ever be opened up.
    const bool listening =
        socket &&
        bind(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        chmod(path.c_str(), 0600) == 0 && listen(socket.Get(), SOMAXCONN) == 0 &&
        fcntl(socket.Get(), F_SETFL, O_NONBLOCK) == 0;
    if (!listening) {
        const std::string why = ErrorText(errno);
        Tell(Formatted(Tr("cannot listen on %s: %s; running on its own"), {path, why}));
        return Role::Alone;
    }
    m_listening = std::move(socket);
    m_notifier = std::make_unique<QSocketNotifier>(m_listening.Get(), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { Accept(); });
    return Role::Serving;
}

void SingleInstance::Accept() {
    for (;;) {
        UniqueFd client(accept4(m_listening.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!client) return;
        if (PeerIsThisUser(client.Get()))
            new Connection(std::move(client), m_connections, OnArrival);
    }
}

}  // namespace blanqor
