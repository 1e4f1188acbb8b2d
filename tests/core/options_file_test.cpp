// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file: what a start makes of its bytes, what Save writes, and
// that a failed save tells the user, keeps the old file and keeps running.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <optional>

#include "support/child_process.h"
#include "support/loop_mount.h"
#include "support/row_name.h"
#include "support/wipe_fixture.h"

namespace blanqor::test {
namespace {

std::string Hex(const std::string& bytes) {
    std::string text;
    for (unsigned char c : bytes) {
        char part[4];
        std::snprintf(part, sizeof part, text.empty() ? "%02X" : " %02X", c);
        text += part;
    }
    return text;
}

std::string Settings(const TWipeWnd& window) {
    return std::string(window.SecureWipe ? "secure" : "single") +
           (window.Mute ? " mute " : " beep ") + std::to_string(window.CacheSize);
}

struct LoadCase {
    const char* Name;
    std::optional<std::string> Bytes;  // nullopt: no file
    const char* Settings;
};

class OptionsLoad : public ::testing::TestWithParam<LoadCase> {
  protected:
    TempDir dir;
    ScriptedShell shell;
    FaultyFileSystem files;
};

TEST_P(OptionsLoad, SetsTheThreeSettingsSilently) {
    if (GetParam().Bytes) WriteFile(dir / "BLANQOR.OPT", *GetParam().Bytes);

    TWipeWnd window("Blanqor", shell, files);

    EXPECT_EQ(Settings(window), GetParam().Settings);
    EXPECT_TRUE(shell.Events.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OptionsLoad,
    ::testing::Values(
        LoadCase{"NoFile", std::nullopt, "secure beep 4096"},
        LoadCase{"TwoBytes", std::string("\x00\x01", 2), "secure beep 4096"},
        LoadCase{"FourBytes", std::string("\x00\x01\x10\x00", 4), "secure beep 4096"},
        LoadCase{"SecureSixteen", std::string("\x01\x00\x10", 3), "secure beep 16384"},
        LoadCase{"TwoIsOffAndAbove63IsDefault", std::string("\x02\x01\x40", 3), "single mute 4096"},
        LoadCase{"Largest", std::string("\x01\x01\x3F", 3), "secure mute 64512"},
        LoadCase{"AllZero", std::string("\x00\x00\x00", 3), "single beep 0"}),
    RowName());

TEST_F(OptionsLoad, FifoOrDirectoryOfThatNameGivesTheDefaultsWithoutBlocking) {
    ASSERT_EQ(::mkfifo((dir / "BLANQOR.OPT").c_str(), 0600), 0);
    TWipeWnd fromFifo("Blanqor", shell, files);
    EXPECT_EQ(Settings(fromFifo), "secure beep 4096");

    ASSERT_EQ(::unlink((dir / "BLANQOR.OPT").c_str()), 0);
    ASSERT_EQ(::mkdir((dir / "BLANQOR.OPT").c_str(), 0700), 0);
    TWipeWnd fromDirectory("Blanqor", shell, files);
    EXPECT_EQ(Settings(fromDirectory), "secure beep 4096");
}

TEST_F(OptionsLoad, ZeroSizeMakesEveryWipeStopAtTheStreamsStart) {
    WriteFile(dir / "BLANQOR.OPT", std::string(3, '\0'));
    WriteFile(dir / "a", "secret");
    TWipeWnd window("Blanqor", shell, files);

    TDropFiles drop = TakeDrop(files, {dir / "a"});
    window.WipeDrop(&drop);

    EXPECT_EQ(shell.Events, (std::vector<std::string>{
                                "beep 0x10", "box Cannot initialize stream\rDos error n.0"}));
    EXPECT_EQ(ReadFile(dir / "a"), "secret");
}

// Whose settings file is taken: one that another user owns, or that group
// or others may write, could have been planted to turn Secure Wipe off, and
// gives the defaults as silently as a missing one.
struct TrustCase {
    const char* Name;
    uid_t Owner;
    mode_t Mode;
    uid_t Reader;  // the user Blanqor runs as
    const char* Settings;
};

constexpr uid_t kUser = 65534;
constexpr uid_t kOtherUser = 12345;

class OptionsTrust : public ::testing::TestWithParam<TrustCase> {
  protected:
    // Settings 00 01 10 in BLANQOR.OPT, owned by the row's owner with `mode`.
    std::string PlantSettings(mode_t mode) {
        std::string path = dir / "BLANQOR.OPT";
        WriteFile(path, std::string("\x00\x01\x10", 3));
        EXPECT_EQ(::chown(path.c_str(), GetParam().Owner, GetParam().Owner), 0);
        EXPECT_EQ(::chmod(path.c_str(), mode), 0);
        return path;
    }

    TempDir dir;
};

TEST_P(OptionsTrust, TakesOnlyAFileOfTheUserOrRootThatNoOneElseMayWrite) {
    if (!IsRoot()) GTEST_SKIP() << "giving the file another owner needs root";
    const TrustCase& c = GetParam();
    PlantSettings(c.Mode);

    const std::string seen = RunAsUser(
        [&] {
            ScriptedShell shell;
            FaultyFileSystem files;
            const TWipeWnd window("Blanqor", shell, files);
            return Settings(window) + (shell.Events.empty() ? "" : "; told something");
        },
        c.Reader);

    EXPECT_EQ(seen, c.Settings);
}

const TrustCase kTaken[] = {
    {"OwnPrivate", kUser, 0600, kUser, "single mute 16384"},
    {"OwnReadableByAll", kUser, 0644, kUser, "single mute 16384"},
    {"RootsForAUser", 0, 0644, kUser, "single mute 16384"},
};
const TrustCase kNotTaken[] = {
    {"AnotherUsers", kOtherUser, 0644, kUser, "secure beep 4096"},
    {"AnotherUsersForRoot", kOtherUser, 0600, 0, "secure beep 4096"},
    {"OwnGroupWritable", kUser, 0664, kUser, "secure beep 4096"},
    {"OwnOthersWritable", kUser, 0602, kUser, "secure beep 4096"},
    {"RootsWritableByAll", 0, 0666, kUser, "secure beep 4096"},
};

INSTANTIATE_TEST_SUITE_P(Taken, OptionsTrust, ::testing::ValuesIn(kTaken), RowName());
INSTANTIATE_TEST_SUITE_P(NotTaken, OptionsTrust, ::testing::ValuesIn(kNotTaken), RowName());

// Save over a file that was not taken replaces it with one of the user's
// own, which the next start takes.
using OptionsUntrustedSave = OptionsTrust;

TEST_P(OptionsUntrustedSave, WritesAFileTheNextStartTakes) {
    if (!IsRoot()) GTEST_SKIP() << "giving the file another owner needs root";
    const TrustCase& c = GetParam();
    const std::string path = PlantSettings(c.Mode | S_IWUSR);
    ASSERT_EQ(::chown(dir.Path().c_str(), c.Reader, c.Reader), 0);

    const std::string seen = RunAsUser(
        [&] {
            ScriptedShell shell;
            FaultyFileSystem files;
            {
                TWipeWnd window("Blanqor", shell, files);
                window.SecureWipe = true;
                window.Mute = false;
                window.CacheSize = 8192;
                window.SaveOptions();
            }
            const TWipeWnd next("Blanqor", shell, files);
            return Settings(next) + (shell.Events.empty() ? "" : "; told something");
        },
        c.Reader);

    EXPECT_EQ(seen, "secure beep 8192");
    EXPECT_EQ(Hex(ReadFile(path)), "01 00 08");
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"BLANQOR.OPT"});
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & (S_IWGRP | S_IWOTH), 0u);
}

INSTANTIATE_TEST_SUITE_P(NotTaken, OptionsUntrustedSave, ::testing::ValuesIn(kNotTaken), RowName());

using OptionsSave = WipeFixture;

TEST_F(OptionsSave, WritesExactlyTheThreeBytesAndKeepsTheMode) {
    WriteFile(dir / "BLANQOR.OPT", std::string("\x00\x00\x20", 3));
    ASSERT_EQ(::chmod((dir / "BLANQOR.OPT").c_str(), 0640), 0);
    window.Mute = true;
    window.CacheSize = 8192;

    window.SaveOptions();

    EXPECT_EQ(Hex(ReadFile(dir / "BLANQOR.OPT")), "01 01 08");
    struct stat st {};
    ASSERT_EQ(::stat((dir / "BLANQOR.OPT").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"BLANQOR.OPT"});
    EXPECT_TRUE(shell.Events.empty());
}

// Never writable by group or others, whatever the umask lets through, so
// that the next start takes it.
TEST_F(OptionsSave, NewFileGets0644LessTheUmask) {
    for (const auto& [umask, mode] : {std::pair<mode_t, mode_t>{027, 0640}, {002, 0644}}) {
        ::unlink((dir / "BLANQOR.OPT").c_str());
        const mode_t previous = ::umask(umask);
        window.SaveOptions();
        ::umask(previous);

        EXPECT_EQ(Hex(ReadFile(dir / "BLANQOR.OPT")), "01 00 04");
        struct stat st {};
        ASSERT_EQ(::stat((dir / "BLANQOR.OPT").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode) << "umask " << umask;
    }
}

// A failed save, run in a child (which may drop privileges or take limits)
// from `workDir`: on, on and 8 KB are applied and saved over an old file of
// 00 00 20. The child tells the boxes, the settings it runs with afterwards,
// the names in the directory and the file's bytes.
std::string FailedSave(const std::string& workDir, uid_t uid,
                       const std::function<std::string()>& prepare = {}) {
    return RunAsUser(
        [&] {
            if (prepare) {
                if (std::string skip = prepare(); !skip.empty()) return "skip " + skip;
            }
            if (::chdir(workDir.c_str()) != 0) return std::string("chdir failed");
            ScriptedShell shell;
            FaultyFileSystem files;
            TWipeWnd window("Blanqor", shell, files);
            window.HWindow = kMainWindowHandle;
            window.SecureWipe = true;
            window.Mute = true;
            window.CacheSize = 8192;
            window.SaveOptions();
            std::string seen;
            for (const BoxCall& box : shell.Boxes) {
                char style[16];
                std::snprintf(style, sizeof style, "0x%04X", box.Style);
                seen += box.Text + " [" + box.Caption + "] " + style +
                        (box.Owner == kNoWindow ? " unowned" : " owned") + " about " +
                        box.Trouble.Path + ": " + std::strerror(box.Trouble.Err) + "; ";
            }
            seen += Settings(window) + ";";
            for (const std::string& name : ListDir(workDir)) seen += " " + name;
            return seen + "; " + Hex(ReadFile(workDir + "/BLANQOR.OPT"));
        },
        uid);
}

// The box names the settings file by its whole path, and the system's reason.
std::string Expected(const std::string& dir, const char* box, int err,
                     const char* names = "BLANQOR.OPT") {
    return std::string(box) + " [] 0x2010 unowned about " + dir +
           "/BLANQOR.OPT: " + std::strerror(err) + "; secure mute 8192; " + names + "; 00 00 20";
}

class OptionsSaveFailure : public ::testing::Test {
  protected:
    OptionsSaveFailure() { WriteFile(dir / "BLANQOR.OPT", std::string("\x00\x00\x20", 3)); }
    TempDir dir;
};

TEST_F(OptionsSaveFailure, ReadOnlyFileIsRefusedWith5) {
    ASSERT_EQ(::chmod((dir / "BLANQOR.OPT").c_str(), 0444), 0);
    EXPECT_EQ(FailedSave(dir.Path(), 65534),
              Expected(dir.Path(), "Runtime error 005 at 0001:0001.", EACCES));
}

TEST_F(OptionsSaveFailure, UnwritableDirectoryGives5) {
    ASSERT_EQ(::chmod((dir / "BLANQOR.OPT").c_str(), 0666), 0);
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0555), 0);
    const std::string seen = FailedSave(dir.Path(), 65534);
    ::chmod(dir.Path().c_str(), 0755);
    EXPECT_EQ(seen, Expected(dir.Path(), "Runtime error 005 at 0001:0001.", EACCES));
}

// Replacing the link would cut it, writing through it would write an
// unchecked file elsewhere; the save is refused like a read-only file.
TEST_F(OptionsSaveFailure, SymbolicLinkIsRefusedWith5) {
    ASSERT_EQ(::rename((dir / "BLANQOR.OPT").c_str(), (dir / "target").c_str()), 0);
    ASSERT_EQ(::symlink("target", (dir / "BLANQOR.OPT").c_str()), 0);
    EXPECT_EQ(FailedSave(dir.Path(), 0), Expected(dir.Path(), "Runtime error 005 at 0001:0001.",
                                                  EACCES, "BLANQOR.OPT target"));
}

TEST_F(OptionsSaveFailure, FileSizeLimitCountsAsAFullDisk) {
    const std::string seen = FailedSave(dir.Path(), 0, [] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit none{0, 0};
        return ::setrlimit(RLIMIT_FSIZE, &none) == 0 ? "" : "setrlimit failed";
    });
    EXPECT_EQ(seen, Expected(dir.Path(), "Runtime error 101 at 0001:0002.", EFBIG));
}

// A small tmpfs, mounted in a mount namespace of the child's own, filled up
// behind the old settings file.
TEST_F(OptionsSaveFailure, FullFilesystemGives101) {
    if (!IsRoot()) GTEST_SKIP() << "mounting a small filesystem needs root";
    const std::string small = dir / "small";
    ASSERT_EQ(::mkdir(small.c_str(), 0755), 0);
    const std::string seen = FailedSave(small, 0, [&]() -> std::string {
        if (::unshare(CLONE_NEWNS) != 0) return "no mount namespace";
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            return errno == EINVAL ? kRootIsNoMountPoint : "no private /";
        }
        if (::mount("blanqor-test", small.c_str(), "tmpfs", 0, "size=16k") != 0) return "no tmpfs";
        WriteFile(small + "/BLANQOR.OPT", std::string("\x00\x00\x20", 3));
        const int fd = ::open((small + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
        const std::string block(4096, 'x');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        ::close(fd);
        return "";
    });
    if (seen.rfind("skip ", 0) == 0) GTEST_SKIP() << seen.substr(5);
    EXPECT_EQ(seen,
              Expected(small, "Runtime error 101 at 0001:0002.", ENOSPC, "BLANQOR.OPT filler"));
}

}  // namespace
}  // namespace blanqor::test
