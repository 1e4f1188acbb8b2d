// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace blanqor::test {

// What to mount: a fresh image of a filesystem on a loop device, or a tmpfs.
struct LoopMountSetup {
    std::string Type;                      // "ext4", "xfs", "btrfs" … or "tmpfs"
    std::uint64_t Size = 0;                // bytes of the image; 0: what the type needs at least
    std::vector<std::string> MkfsOptions;  // for mkfs.<Type>, before the image's path
    std::string MountOptions;              // mount(2) data, e.g. "data=journal"
    // The loop device's rotational flag. It is always set, since a loop
    // device keeps the flag it was last given across attachments.
    bool Rotational = true;
};

// A filesystem mounted for one test, in a mount namespace private to the test
// process, so that nothing of it is seen outside or outlives the process.
// When the machine cannot make it (not root, no loop devices, no mkfs tool,
// no kernel support) SkipReason says why; any other failure also fails the
// test. The destructor unmounts and removes everything.
//
//   LoopMount mount({.Type = "xfs", .MkfsOptions = {"-m", "reflink=1"}});
//   if (!mount.SkipReason().empty()) GTEST_SKIP() << mount.SkipReason();
class LoopMount {
  public:
    explicit LoopMount(const LoopMountSetup& wanted);
    LoopMount(const LoopMount&) = delete;
    LoopMount& operator=(const LoopMount&) = delete;
    ~LoopMount();

    const std::string& SkipReason() const { return m_skipReason; }
    const std::string& MountPoint() const { return m_mountPoint; }
    std::string operator/(const std::string& name) const { return m_mountPoint + "/" + name; }
    // The image file; empty for tmpfs.
    const std::string& ImagePath() const { return m_imagePath; }

    // Unmounts, which writes everything out to the image, and frees the loop
    // device. The image stays until destruction, so that its raw bytes can be
    // searched.
    void Unmount();

  private:
    bool Make(const LoopMountSetup& wanted);
    bool MakeImage(const LoopMountSetup& wanted);
    bool AttachLoop(const LoopMountSetup& wanted);
    bool Skip(std::string reason);
    bool Fail(const std::string& what, int err);

    std::string m_skipReason;
    std::string m_workDir;
    std::string m_mountPoint;
    std::string m_imagePath;
    std::string m_devicePath;
    int m_loopFd = -1;
    bool m_mounted = false;
};

// Why no mount of a test can be kept to itself where the root directory is
// not a mount point (a chroot): nothing there can be made private. A reason
// to skip, not a failure.
inline constexpr const char* kRootIsNoMountPoint =
    "/ is not a mount point (a chroot?), so no mount can be kept from the rest of the system";

// Moves the test process into a mount namespace of its own, where mounts
// propagate nowhere. Idempotent; must run before the process starts threads.
// Answers an error description (kRootIsNoMountPoint in a chroot), empty on
// success.
std::string EnterPrivateMountNamespace();

}  // namespace blanqor::test
