// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/loop_mount.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/loop.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "support/child_process.h"

namespace blanqor::test {
namespace {

// The smallest image each mkfs accepts (xfsprogs refuses less than 300 MiB).
std::uint64_t MinimumSize(const std::string& type) {
    // The shift turns MiB into bytes: 300u << 20 is 314572800, which still fits 32 bits.
    if (type == "xfs") return 300u << 20;
    if (type == "btrfs") return 128u << 20;
    return 32u << 20;
}

std::string ErrnoText(int err) {
    return std::strerror(err);
}

}  // namespace

std::string EnterPrivateMountNamespace() {
    // The static runs the lambda once per process; later calls get the first answer again, a
    // failure included.
    static const std::string result = []() -> std::string {
        if (::unshare(CLONE_NEWNS) != 0) return "unshare(CLONE_NEWNS): " + ErrnoText(errno);
        // A new namespace starts as a copy whose mounts may still propagate to the old one. Making
        // the whole tree private stops that, and has to come before any test mount.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            return errno == EINVAL ? kRootIsNoMountPoint : "making / private: " + ErrnoText(errno);
        }
        return {};
    }();
    return result;
}

LoopMount::LoopMount(const LoopMountSetup& wanted) {
    Make(wanted);
}

LoopMount::~LoopMount() {
    // Unmounting comes first, or remove_all would descend into the mounted filesystem instead of
    // removing the empty mount point.
    Unmount();
    std::error_code ignored;
    if (!m_workDir.empty()) std::filesystem::remove_all(m_workDir, ignored);
}

// What the machine lacks is checked before anything is created. On false, m_skipReason is set, and
// the members filled so far tell the destructor what to take down.
bool LoopMount::Make(const LoopMountSetup& wanted) {
    if (::geteuid() != 0) return Skip("mounting needs root");
    const bool onLoop = wanted.Type != "tmpfs";
    if (onLoop && ::access("/dev/loop-control", R_OK | W_OK) != 0) {
        return Skip("no loop devices (/dev/loop-control)");
    }
    if (onLoop && FindTool("mkfs." + wanted.Type).empty()) {
        return Skip("mkfs." + wanted.Type + " is not installed");
    }
    if (const std::string err = EnterPrivateMountNamespace(); !err.empty()) {
        if (err != kRootIsNoMountPoint) ADD_FAILURE() << err;
        return Skip(err);
    }
    std::string dir = (std::filesystem::temp_directory_path() / "blanqor-mount-XXXXXX").string();
    // mkdtemp replaces the X's within the string's own buffer. m_workDir is set only after it
    // succeeded, so the destructor never removes a directory that was not made here.
    if (::mkdtemp(dir.data()) == nullptr) return Fail("mkdtemp", errno);
    m_workDir = dir;
    m_mountPoint = dir + "/mnt";
    if (::mkdir(m_mountPoint.c_str(), 0755) != 0) return Fail("mkdir", errno);
    // The image must exist before it can be attached. Either step has already set the skip reason
    // when it answers false.
    if (onLoop && !(MakeImage(wanted) && AttachLoop(wanted))) return false;
    const std::string source = onLoop ? m_devicePath : "tmpfs";
    std::string options = wanted.MountOptions;
    // Only tmpfs takes its size as an option; "mode=700" with a Size of 1048576 becomes
    // "mode=700,size=1048576". A Size of 0 leaves the limit to the kernel.
    if (!onLoop && wanted.Size != 0) {
        options += (options.empty() ? "size=" : ",size=") + std::to_string(wanted.Size);
    }
    if (::mount(source.c_str(), m_mountPoint.c_str(), wanted.Type.c_str(), 0,
                options.empty() ? nullptr : options.c_str()) != 0) {
        // Kept at once, since building the message could change errno.
        const int err = errno;
        if (err == ENODEV) return Skip("the kernel cannot mount " + wanted.Type);
        return Fail("mount " + wanted.Type + " -o " + options, err);
    }
    m_mounted = true;
    // From here the mount holds the loop device; it detaches itself when
    // unmounted.
    ::close(m_loopFd);
    // Tells Unmount that there is no descriptor left to clear; the number may soon belong to
    // another file.
    m_loopFd = -1;
    return true;
}

bool LoopMount::MakeImage(const LoopMountSetup& wanted) {
    m_imagePath = m_workDir + "/image";
    const int fd = ::open(m_imagePath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return Fail("creating the image", errno);
    const std::uint64_t size = wanted.Size != 0 ? wanted.Size : MinimumSize(wanted.Type);
    // ftruncate makes a sparse file, so the image takes up disk space only as it is written. The
    // errno is saved before close can overwrite it.
    const int err = ::ftruncate(fd, static_cast<off_t>(size)) == 0 ? 0 : errno;
    ::close(fd);
    if (err != 0) return Fail("sizing the image", err);
    std::vector<std::string> argv = {FindTool("mkfs." + wanted.Type)};
    argv.insert(argv.end(), wanted.MkfsOptions.begin(), wanted.MkfsOptions.end());
    argv.push_back(m_imagePath);
    // Sends stderr where stdout goes, so that the error messages of mkfs are in Output for the
    // failure text below.
    ChildProcess mkfs(argv, {.BeforeExec = [] {
                          return ::dup2(STDOUT_FILENO, STDERR_FILENO) < 0 ? "dup2" : "";
                      }});
    if (const ChildExit exit = mkfs.Wait(milliseconds(120000)); !exit.Succeeded()) {
        ADD_FAILURE() << "mkfs." << wanted.Type << " " << exit.Describe() << ":\n" << mkfs.Output;
        return Skip("mkfs." + wanted.Type + " failed");
    }
    return true;
}

// Binds the image to a free loop device that clears itself when its last
// user lets go. Another process may take the same free device first, so a
// busy one is given up for the next.
bool LoopMount::AttachLoop(const LoopMountSetup& wanted) {
    const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    const int image = ::open(m_imagePath.c_str(), O_RDWR | O_CLOEXEC);
    // EBUSY doubles as "try again": it lets the loop start when both files opened, and any other
    // error or success ends it. After 16 busy devices it is still set and reported as the failure.
    int err = control < 0 || image < 0 ? errno : EBUSY;
    for (int attempt = 0; attempt < 16 && err == EBUSY; ++attempt) {
        const int number = ::ioctl(control, LOOP_CTL_GET_FREE);
        if (number < 0) {
            err = errno;
            break;
        }
        m_devicePath = "/dev/loop" + std::to_string(number);
        // Without devtmpfs the node of a newly added device may be missing.
        ::mknod(m_devicePath.c_str(), S_IFBLK | 0660, makedev(7, static_cast<unsigned>(number)));
        m_loopFd = ::open(m_devicePath.c_str(), O_RDWR | O_CLOEXEC);
        loop_config config{};
        config.fd = static_cast<std::uint32_t>(image);
        config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
        err = m_loopFd >= 0 && ::ioctl(m_loopFd, LOOP_CONFIGURE, &config) == 0 ? 0 : errno;
        if (err != 0 && m_loopFd >= 0) {
            ::close(m_loopFd);
            m_loopFd = -1;
        }
    }
    if (control >= 0) ::close(control);
    // The attached device holds its own reference to the image, so this descriptor is no longer
    // needed.
    if (image >= 0) ::close(image);
    if (err != 0) return Fail("attaching a loop device", err);
    // Cuts off "/dev/", so /dev/loop3 gives /sys/block/loop3/queue/rotational.
    const std::string flag = "/sys/block/" + m_devicePath.substr(5) + "/queue/rotational";
    const std::string rotational = wanted.Rotational ? "1" : "0";
    // The unnamed stream is flushed and closed at the end of this statement, before the flag is
    // read back. Reading it back is what reveals a refused write; streams carry no errno, hence
    // the EIO.
    std::ofstream(flag) << rotational;
    std::ifstream check(flag);
    std::string value;
    if (!std::getline(check, value) || value != rotational) return Fail("setting " + flag, EIO);
    return true;
}

void LoopMount::Unmount() {
    if (m_mounted && ::umount2(m_mountPoint.c_str(), 0) != 0) {
        ADD_FAILURE() << "umount " << m_mountPoint << ": " << ErrnoText(errno);
    }
    // Cleared even after a failed umount, so the destructor's second call does not report it
    // again.
    m_mounted = false;
    // Still open only when Make stopped between attaching and mounting; no mount then holds the
    // device, so it is detached here.
    if (m_loopFd >= 0) {
        ::ioctl(m_loopFd, LOOP_CLR_FD);
        ::close(m_loopFd);
        m_loopFd = -1;
    }
}

bool LoopMount::Skip(std::string reason) {
    m_skipReason = std::move(reason);
    return false;
}

bool LoopMount::Fail(const std::string& what, int err) {
    // Fails the test and also leaves a skip reason, so that a test checking SkipReason stops
    // instead of running without its mount.
    ADD_FAILURE() << what << ": " << ErrnoText(err);
    return Skip(what + " failed");
}

}  // namespace blanqor::test
