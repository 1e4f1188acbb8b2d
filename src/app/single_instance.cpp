// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QLocalSocket>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/instance_message.h"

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

bool PeerIsThisUser(const QLocalSocket& socket) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer,
                      &size) == 0 &&
           peer.uid == geteuid();
}

// Held while a start decides whether it is the instance.
class DirectoryLock {
  public:
    explicit DirectoryLock(const std::string& path)
        : m_fd(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {
        m_locked = m_fd >= 0 && flock(m_fd, LOCK_EX) == 0;
    }
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;
    ~DirectoryLock() {
        if (m_fd >= 0) close(m_fd);
    }
    bool Locked() const { return m_locked; }

  private:
    int m_fd;
    bool m_locked = false;
};

// The running instance's answer byte, or 0 when it gave none.
char HandOver(QLocalSocket& socket, const std::vector<std::string>& files) {
    if (!PeerIsThisUser(socket)) return 0;
    const std::string message = EncodeHandOver(files);
    socket.write(message.data(), static_cast<qint64>(message.size()));
    char answer = 0;
    // Waiting for the answer also writes out the message.
    if (!socket.waitForReadyRead(kAnswerTimeoutMs) || socket.read(&answer, 1) != 1) return 0;
    return answer;
}

bool NoOneListens(QLocalSocket::LocalSocketError error) {
    return error == QLocalSocket::ServerNotFoundError ||
           error == QLocalSocket::ConnectionRefusedError;
}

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

SingleInstance::Role SingleInstance::Start(const std::vector<std::string>& files) {
    if (m_directory.empty()) {
        std::fprintf(stderr, "blanqor: no private runtime directory; running on its own\n");
        return Role::Alone;
    }
    const DirectoryLock lock(m_directory + "/blanqor.lock");
    if (!lock.Locked()) {
        std::fprintf(stderr, "blanqor: cannot lock %s/blanqor.lock; running on its own\n",
                     m_directory.c_str());
        return Role::Alone;
    }
    const QString name =
        QFile::decodeName(QByteArray::fromStdString(m_directory + "/blanqor.socket"));
    QLocalSocket socket;
    socket.connectToServer(name);
    if (socket.waitForConnected(kAnswerTimeoutMs)) {
        const char answer = HandOver(socket, files);
        if (answer == kHandOverAccepted) return Role::HandedOver;
        std::fprintf(stderr, answer == kHandOverRefused
                                 ? "blanqor: the running Blanqor is closing; nothing was wiped\n"
                                 : "blanqor: the running Blanqor did not take the files\n");
        return Role::Unreachable;
    }
    if (!NoOneListens(socket.error())) {
        std::fprintf(stderr, "blanqor: cannot reach the running Blanqor: %s\n",
                     qPrintable(socket.errorString()));
        return Role::Unreachable;
    }
    return Listen(name);
}

SingleInstance::Role SingleInstance::Listen(const QString& name) {
    QLocalServer::removeServer(name);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(name)) {
        std::fprintf(stderr, "blanqor: cannot listen on %s: %s; running on its own\n",
                     qPrintable(name), qPrintable(m_server.errorString()));
        return Role::Alone;
    }
    QObject::connect(&m_server, &QLocalServer::newConnection, [this] { Accept(); });
    return Role::Serving;
}

void SingleInstance::Accept() {
    while (QLocalSocket* client = m_server.nextPendingConnection()) {
        if (!PeerIsThisUser(*client)) {
            client->abort();
            client->deleteLater();
            continue;
        }
        QObject::connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        QTimer::singleShot(kAnswerTimeoutMs, client, [client] { client->abort(); });
        auto received = std::make_shared<std::string>();
        QObject::connect(client, &QLocalSocket::readyRead, client, [this, client, received] {
            *received += client->readAll().toStdString();
            DecodedHandOver message = DecodeHandOver(*received);
            if (message.Status == DecodedHandOver::Incomplete) return;
            QObject::disconnect(client, &QLocalSocket::readyRead, nullptr, nullptr);
            if (message.Status == DecodedHandOver::Invalid) {
                client->abort();
                return;
            }
            const bool taken = !OnArrival || OnArrival(std::move(message.Files));
            client->write(taken ? &kHandOverAccepted : &kHandOverRefused, 1);
            // At once: the window may be about to open a modal question.
            client->flush();
            client->disconnectFromServer();
        });
    }
}

}  // namespace blanqor
