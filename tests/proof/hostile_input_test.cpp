// SPDX-License-Identifier: GPL-3.0-or-later
// Names that lead to something other than a regular file the user may wipe.
// Each is refused with the stream's box, nothing anywhere is changed, the
// wipe does not hang, and strace shows that nothing was opened for writing,
// written, renamed or removed.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include "proof_fixture.h"
#include "support/row_name.h"

namespace blanqor::test {
namespace {

const std::string kRefused = EventText("Cannot initialize stream\rDos error n.5");

// A loop device bound to an image full of a marker, freed at the end.
class LoopDevice {
  public:
    explicit LoopDevice(const std::string& image) {
        if (::geteuid() != 0) {
            SkipReason = "a loop device needs root";
            return;
        }
        const std::string losetup = FindTool("losetup");
        if (losetup.empty() || ::access("/dev/loop-control", W_OK) != 0) {
            SkipReason = "no loop devices (losetup, /dev/loop-control)";
            return;
        }
        ChildProcess child({losetup, "--find", "--show", image});
        const ChildExit exit = child.Wait(milliseconds(10000));
        if (exit.Code != 0 || child.Lines.empty()) {
            SkipReason = "losetup could not bind a loop device: " + exit.Describe();
            return;
        }
        Path = child.Lines.front();
    }
    ~LoopDevice() {
        if (!Path.empty())
            ChildProcess({FindTool("losetup"), "-d", Path}).Wait(milliseconds(10000));
    }
    std::string Path;
    std::string SkipReason;
};

struct HostileCase {
    const char* Name;
    // Makes the thing in `dir` and answers the path to drop.
    std::string (*Make)(const TempDir& dir);
};

class HostileInput : public ProofTest, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileInput, IsRefusedWithNothingChanged) {
    WriteFile(dir / "canary", "canary");
    const std::string path = GetParam().Make(dir);
    if (path.empty()) GTEST_SKIP() << "this machine cannot make it (needs root)";
    const Tree before = Snapshot(dir.Path());
    const std::string straceMissing = StraceSkipReason();
    DriverOptions options;
    if (straceMissing.empty()) {
        options.Strace = {"-y", "-e",
                          "trace=open,openat,openat2,creat,write,writev,pwrite64,pwritev,"
                          "pwritev2,rename,renameat,renameat2,unlink,unlinkat,truncate,"
                          "ftruncate,fallocate"};
    }

    const DriverRun run = RunDriver(options, {path}, milliseconds(20000));

    ASSERT_FALSE(run.Exit.TimedOut) << "the wipe hung on " << path;
    ASSERT_TRUE(run.Done) << run.Describe();
    EXPECT_EQ(run.Events, (std::vector<std::string>{"beep 0x10", "box " + kRefused}))
        << "refused without a question, with the stream's box and code 5";
    EXPECT_EQ(Snapshot(dir.Path()), before) << TreeDifference(before, Snapshot(dir.Path()));
    if (!straceMissing.empty())
        GTEST_SKIP() << straceMissing << ": the refusal was checked, "
                     << "the absence of writes was not";
    EXPECT_EQ(ChangingCalls(run.Trace), "") << "calls that may have changed something";
}

std::string MakeSymlink(const TempDir& d) {
    EXPECT_EQ(::symlink((d / "canary").c_str(), (d / "link").c_str()), 0);
    return d / "link";
}

std::string MakeFifo(const TempDir& d) {
    ::mkfifo((d / "fifo").c_str(), 0666);
    return d / "fifo";
}

// The reader stays open (in the test, not inherited by the driver) until the
// process ends; anything written would wait in the pipe.
std::string MakeFifoWithReader(const TempDir& d) {
    MakeFifo(d);
    static int reader = -1;
    if (reader >= 0) ::close(reader);
    reader = ::open((d / "fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    return reader >= 0 ? d / "fifo" : std::string();
}

std::string MakeCharacterDevice(const TempDir& d) {
    // A node of /dev/null's numbers, so that a write would be harmless.
    if (::mknod((d / "chardev").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) return "/dev/null";
    return d / "chardev";
}

// The socket stays bound and listening while the test runs.
std::string MakeSocket(const TempDir& d) {
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", (d / "sock").c_str());
    const bool bound = ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                       ::listen(s, 1) == 0;
    return bound ? d / "sock" : std::string();
}

// The driver's own name: a write would rename the driver, nothing more.
std::string MakeProcFile(const TempDir&) {
    return "/proc/self/comm";
}

// Read-only and without a store operation in the kernel, so that even a write
// that got through would change nothing.
std::string MakeSysFile(const TempDir&) {
    return "/sys/kernel/uevent_seqnum";
}

INSTANTIATE_TEST_SUITE_P(Table, HostileInput,
                         ::testing::Values(HostileCase{"SymlinkToACanary", MakeSymlink},
                                           HostileCase{"FifoWithoutReader", MakeFifo},
                                           HostileCase{"FifoWithAReader", MakeFifoWithReader},
                                           HostileCase{"CharacterDevice", MakeCharacterDevice},
                                           HostileCase{"Socket", MakeSocket},
                                           HostileCase{"FileUnderProc", MakeProcFile},
                                           HostileCase{"FileUnderSys", MakeSysFile}),
                         RowName());

// A block device bound to an image of markers: refused, and the image holds
// exactly what it held.
TEST_F(HostileInput, BlockDeviceIsRefusedAndItsImageUnchanged) {
    const std::string image = dir / "image";
    WriteMarked(image, 1 << 20, "IMAGE-MARKER");
    const std::string content = ReadFile(image);
    std::optional<LoopDevice> device;
    device.emplace(image);
    if (!device->SkipReason.empty()) GTEST_SKIP() << device->SkipReason;

    const DriverRun run = RunDriver({}, {device->Path}, milliseconds(20000));

    ASSERT_FALSE(run.Exit.TimedOut) << "the wipe hung on " << device->Path;
    EXPECT_EQ(run.Events, (std::vector<std::string>{"beep 0x10", "box " + kRefused}));
    device.reset();
    EXPECT_TRUE(ReadFile(image) == content) << "the image behind the loop device changed";
}

}  // namespace
}  // namespace blanqor::test
