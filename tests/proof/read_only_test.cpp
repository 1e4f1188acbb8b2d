// SPDX-License-Identifier: GPL-3.0-or-later
// Root ignores file permissions, so "read-only" is made four ways that hold
// even for root: an immutable file, a read-only bind mount, a driver dropped
// to nobody, and a driver without CAP_DAC_OVERRIDE. Each gives the stream's
// box with the code 5 and leaves the file as it was, under its own name.
// The settings save meets the same walls and a full filesystem: it tells the
// run-time error, the old settings file stays intact, and the program goes on
// to wipe the next drop.
#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "proof_fixture.h"
#include "support/loop_mount.h"
#include "support/row_name.h"

namespace blanqor::test {
namespace {

constexpr uid_t kNobody = 65534;
const std::string kRefused = EventText("Cannot initialize stream\rDos error n.5");

std::string DropToNobody() {
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
        ::setresuid(kNobody, kNobody, kNobody) != 0) {
        return "cannot become nobody";
    }
    return {};
}

// Root without the capability that overrides file permissions: exec gives
// root the bounding set, so dropping it there is enough.
std::string DropDacOverride() {
    if (::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0) return "PR_CAPBSET_DROP failed";
    return ::prctl(PR_CAPBSET_READ, CAP_DAC_OVERRIDE, 0, 0, 0) == 0 ? "" : "still capable";
}

int SetImmutable(const std::string& path, bool on) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    int flags = 0;
    int err = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 ? 0 : errno;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    if (err == 0 && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0) err = errno;
    ::close(fd);
    return err;
}

struct ReadOnlyCase {
    const char* Name;
    // Makes `path` read-only for the driver; answers why it cannot, if so.
    std::string (*Prepare)(const std::string& path, DriverOptions& options);
};

std::string Immutable(const std::string& path, DriverOptions&) {
    if (const int err = SetImmutable(path, true)) {
        return std::string("chattr +i is not possible here: ") + std::strerror(err);
    }
    return {};
}

std::string ReadOnlyBindMount(const std::string& path, DriverOptions&) {
    if (std::string err = EnterPrivateMountNamespace(); !err.empty()) return err;
    if (::mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        ::mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        return std::string("read-only bind mount failed: ") + std::strerror(errno);
    }
    return {};
}

std::string Nobody(const std::string&, DriverOptions& options) {
    if (std::string reason = NobodySkipReason(); !reason.empty()) return reason;
    options.BeforeExec = DropToNobody;
    return {};
}

std::string WithoutDacOverride(const std::string& path, DriverOptions& options) {
    ::chmod(path.c_str(), 0444);
    options.BeforeExec = DropDacOverride;
    return {};
}

class ReadOnly : public ProofTest, public ::testing::WithParamInterface<ReadOnlyCase> {
  protected:
    void TearDown() override {
        SetImmutable(dir / "a", false);
        ::umount2((dir / "a").c_str(), MNT_DETACH);
    }
};

TEST_P(ReadOnly, RefusedWithCodeFiveAndLeftAsItWas) {
    if (!IsRoot()) GTEST_SKIP() << "shows what holds for root; needs root";
    const std::string path = dir / "a";
    WriteFile(path, "secret content");
    DriverOptions options;
    if (const std::string reason = GetParam().Prepare(path, options); !reason.empty()) {
        GTEST_SKIP() << reason;
    }

    const DriverRun run = RunDriver(options, {path});

    ASSERT_TRUE(run.Done) << run.Describe();
    EXPECT_EQ(run.Events, (std::vector<std::string>{"beep 0x10", "box " + kRefused}));
    EXPECT_EQ(ReadFile(path), "secret content");
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"a"}) << "renamed or joined";
}

INSTANTIATE_TEST_SUITE_P(Table, ReadOnly,
                         ::testing::Values(ReadOnlyCase{"ImmutableFile", Immutable},
                                           ReadOnlyCase{"ReadOnlyBindMount", ReadOnlyBindMount},
                                           ReadOnlyCase{"DroppedToNobody", Nobody},
                                           ReadOnlyCase{"WithoutDacOverride", WithoutDacOverride}),
                         RowName());

// The settings as a one-pass run with a 4 KB buffer saves them: 00 00 04.
const std::string kOldSettings = {'\x01', '\x00', '\x08'};

struct SaveCase {
    const char* Name;
    std::string Box;
};

class SettingsSave : public ProofTest, public ::testing::WithParamInterface<SaveCase> {
  protected:
    // Saves the settings from the options dialog in `where`, then drops `b`
    // and wipes it.
    void SaveThenWipe(const std::string& where, const std::string& b, const DriverOptions& base) {
        DriverOptions options = base;
        options.Options = true;
        options.Dialogs = "SY";
        options.Cwd = where;
        const DriverRun run = RunDriver(options, {b});

        ASSERT_TRUE(run.Done) << run.Describe();
        EXPECT_EQ(BoxTexts(run.Events), std::vector<std::string>{GetParam().Box});
        EXPECT_EQ(ReadFile(where + "/" + "BLANQOR.OPT"), kOldSettings) << "the old settings";
        EXPECT_EQ(Question(run.Events), "b ?") << "the program went on to the next drop";
        EXPECT_FALSE(Exists(b)) << "and wiped it";
        std::vector<std::string> names = ListDir(where);
        std::erase(names, "filler");
        EXPECT_EQ(names, std::vector<std::string>{"BLANQOR.OPT"}) << "nothing left beside it";
    }
};

TEST_P(SettingsSave, FailureIsToldAndTheOldFileStays) {
    if (!IsRoot()) GTEST_SKIP() << "needs root to make the walls";
    const std::string name = GetParam().Name;
    if (name == "FullFilesystem") {
        LoopMount tmpfs({.Type = "tmpfs", .Size = 3 * 4096UL});
        if (!tmpfs.SkipReason().empty()) GTEST_SKIP() << tmpfs.SkipReason();
        WriteFile(tmpfs / "BLANQOR.OPT", kOldSettings);
        WriteFile(tmpfs / "b", "next");
        const int fd = ::open((tmpfs / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        const std::string page(4096, 'f');
        while (::write(fd, page.data(), page.size()) > 0) {
        }
        ::close(fd);
        SaveThenWipe(tmpfs.MountPoint(), tmpfs / "b", {});
        return;
    }
    // The driver runs as nobody: the settings file read-only, or the
    // directory it lives in; the file to wipe next lies elsewhere.
    if (const std::string reason = NobodySkipReason(); !reason.empty()) GTEST_SKIP() << reason;
    const std::string where = dir / "settings";
    ASSERT_EQ(::mkdir(where.c_str(), 0755), 0);
    WriteFile(where + "/BLANQOR.OPT", kOldSettings);
    WriteFile(dir / "b", "next");
    ASSERT_EQ(::chown((dir / "b").c_str(), kNobody, kNobody), 0);
    if (name == "ReadOnlySettingsFile") {
        ASSERT_EQ(::chown(where.c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(::chmod((where + "/BLANQOR.OPT").c_str(), 0444), 0);
    } else {
        ASSERT_EQ(::chown((where + "/BLANQOR.OPT").c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(::chmod((where + "/BLANQOR.OPT").c_str(), 0666), 0);
    }
    SaveThenWipe(where, dir / "b", {.BeforeExec = DropToNobody});
}

// A refused create is step 1 of the save, a failed write step 2.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsSave,
    ::testing::Values(SaveCase{"ReadOnlySettingsFile", "Runtime error 005 at 0001:0001."},
                      SaveCase{"FullFilesystem", "Runtime error 101 at 0001:0002."},
                      SaveCase{"UnwritableDirectory", "Runtime error 005 at 0001:0001."}),
    RowName());

}  // namespace
}  // namespace blanqor::test
