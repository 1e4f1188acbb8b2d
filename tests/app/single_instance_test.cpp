// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/single_instance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QTest>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "app/instance_message.h"
#include "support/child_process.h"
#include "support/row_name.h"
#include "support/temp_dir.h"

namespace blanqor::test {
namespace {

// Checks which directory is picked for private runtime files, and what a serving instance answers
// on its socket. The directory is chosen in a child under another user id and comes back as one
// string, so path, kind, mode and owner are compared together. The socket tests start a
// SingleInstance on the test's own thread and run the blocking client on a second one, while
// QTRY_VERIFY keeps the Qt event loop turning. They call get() only once the future is ready,
// since blocking there earlier would stop that loop.
struct RuntimeCase {
    const char* Name;
    std::optional<mode_t> Mode;  // of $XDG_RUNTIME_DIR; unset when none
    bool Relative;
    bool Used;  // whether it is the answer, rather than the /tmp fallback
};
class RuntimeDirectory : public ::testing::TestWithParam<RuntimeCase> {};

// The fallback /tmp/blanqor-UID is shared by every Blanqor of a user, so the
// choice is made in a child under a user id of this test's own, whose
// fallback the test may create and remove.
TEST_P(RuntimeDirectory, IsTheUsersOwnOrAPrivateOneUnderTmp) {
    if (!IsRoot()) {
        GTEST_SKIP() << "needs root to choose under a user of its own, whose /tmp/blanqor-UID "
                        "no other Blanqor uses";
    }
    // Derived from the process id so that test processes running side by side rarely share a
    // fallback: pid 123456 gives 50000 + 3456 = 53456.
    const uid_t user = 50000 + static_cast<uid_t>(getpid() % 10000);
    TempDir dir;
    const std::string runtime = dir / "run";
    if (GetParam().Mode) {
        ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
        // mkdir's mode is cut by the umask and chmod's is not, so the directory has exactly the
        // mode of the row.
        ASSERT_EQ(chmod(runtime.c_str(), *GetParam().Mode), 0);
        // The test runs as root, so without this the directory would belong to root and not to the
        // user who chooses.
        ASSERT_EQ(chown(runtime.c_str(), user, user), 0);
    }
    const std::string fallback = "/tmp/blanqor-" + std::to_string(user);
    // A directory left behind under the same id would otherwise be judged in place of a new one.
    std::filesystem::remove_all(fallback);

    const std::string chosen = RunAsUser(
        [&] {
            // Otherwise a value inherited from the test's own environment would decide the Unset
            // row.
            unsetenv("XDG_RUNTIME_DIR");
            if (GetParam().Mode) {
                setenv("XDG_RUNTIME_DIR", GetParam().Relative ? "run" : runtime.c_str(), 1);
            }
            const std::string path = PrivateRuntimeDirectory();
            struct stat status {};
            // lstat does not follow a symbolic link, so a link in the directory's place is
            // reported as a non-directory.
            if (lstat(path.c_str(), &status) != 0) return path + " is missing";
            char mode[8];
            std::snprintf(mode, sizeof mode, "%03o", status.st_mode & 0777);
            return path + (S_ISDIR(status.st_mode) ? " directory " : " non-directory ") + mode +
                   (status.st_uid == geteuid() ? " own" : " foreign");
        },
        user);
    std::filesystem::remove_all(fallback);

    EXPECT_EQ(chosen, (GetParam().Used ? runtime : fallback) + " directory 700 own");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RuntimeDirectory,
    ::testing::Values(
        RuntimeCase{.Name = "Private", .Mode = 0700, .Relative = false, .Used = true},
        RuntimeCase{.Name = "OpenToOthers", .Mode = 0755, .Relative = false, .Used = false},
        RuntimeCase{.Name = "Relative", .Mode = 0700, .Relative = true, .Used = false},
        RuntimeCase{.Name = "Unset", .Mode = std::nullopt, .Relative = false, .Used = false}),
    RowName());

// Connects to `socket` as another user, hands over `file` and says what the
// running instance answered.
std::string HandOverAsNobody(const std::string& socket, const std::string& file) {
    return RunAsUser([&] {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address starts zeroed and its last byte is never written, so the path stays
        // terminated; on Linux that leaves room for 107 bytes.
        std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            return std::string("cannot connect: ") + std::strerror(errno);
        }
        const std::string message = EncodeHandOver({file});
        if (::write(fd, message.data(), message.size()) != static_cast<ssize_t>(message.size())) {
            return std::string("cannot write");
        }
        char answer = 0;
        // Blocks until a byte comes or the connection ends; end of stream, an error and any other
        // byte all count as refused.
        const ssize_t n = ::read(fd, &answer, 1);
        ::close(fd);
        return std::string(n == 1 && answer == kHandOverAccepted ? "accepted" : "refused");
    });
}

TEST(SingleInstanceTest, HandOverFromAnotherUserIsRefused) {
    if (!IsRoot()) GTEST_SKIP() << "needs root to connect as another user";
    TempDir dir;
    const std::string run = dir / "run";
    const std::string socket = run + "/blanqor.socket";
    ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
    SingleInstance instance(run);
    int arrivals = 0;
    instance.OnArrival = [&](const StartRequest&) {
        ++arrivals;
        return true;
    };
    ASSERT_EQ(instance.Start({}), SingleInstance::Role::Serving);
    // Let the other user reach the socket, as a careless directory would.
    ASSERT_EQ(chmod(run.c_str(), 0711), 0);
    ASSERT_EQ(chmod(socket.c_str(), 0777), 0);

    auto answer = std::async(std::launch::async, HandOverAsNobody, socket, dir / "victim.txt");
    QTRY_VERIFY(answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
    EXPECT_EQ(answer.get(), "refused");
    EXPECT_EQ(arrivals, 0);
}

// Sends `bytes` to `socket` as this user, ends its side of the sending and
// says what came back.
std::string AnswerTo(const std::string& socket, const std::string& bytes) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
    std::string answer = "cannot connect";
    // A failure in any of the three steps leaves "cannot connect" as the answer. Shutting down
    // only the sending side lets the instance see the end of the message and still reply. With no
    // bytes to send, write returns 0, which equals the size, so the chain goes on.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
        ::shutdown(fd, SHUT_WR) == 0) {
        char byte = 0;
        answer = ::read(fd, &byte, 1) == 1 ? std::string(1, byte) : "closed";
    }
    ::close(fd);
    return answer;
}

struct MessageCase {
    const char* Name;
    std::string Bytes;
    // The single byte sent back, or "closed" when the connection ended or failed without one.
    std::string Answer;
    int Arrivals;
};
class Message : public ::testing::TestWithParam<MessageCase> {};

TEST_P(Message, IsAnsweredOnlyWhenWholeAndValid) {
    TempDir dir;
    SingleInstance instance(dir.Path());
    std::vector<std::vector<std::string>> arrivals;
    instance.OnArrival = [&](StartRequest request) {
        arrivals.push_back(std::move(request.Files));
        return true;
    };
    ASSERT_EQ(instance.Start({}), SingleInstance::Role::Serving);

    auto answer =
        std::async(std::launch::async, AnswerTo, dir / "blanqor.socket", GetParam().Bytes);
    QTRY_VERIFY(answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready);

    EXPECT_EQ(answer.get(), GetParam().Answer);
    ASSERT_EQ(arrivals.size(), static_cast<std::size_t>(GetParam().Arrivals));
    if (!arrivals.empty()) {
        EXPECT_EQ(arrivals[0], std::vector<std::string>{"/a/b c"});
    }
}

// CutShort sends the first nine bytes of the very message that Whole sends, so the two rows differ
// only in where the sending ends.
INSTANTIATE_TEST_SUITE_P(
    Cases, Message,
    ::testing::Values(MessageCase{"Whole", EncodeHandOver({"/a/b c"}),
                                  std::string(1, kHandOverAccepted), 1},
                      MessageCase{"CutShort", EncodeHandOver({"/a/b c"}).substr(0, 9), "closed", 0},
                      MessageCase{"NotAMessage", "hello, world", "closed", 0},
                      MessageCase{"Nothing", "", "closed", 0}),
    RowName());

}  // namespace
}  // namespace blanqor::test
