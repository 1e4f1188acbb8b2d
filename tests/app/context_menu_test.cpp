// SPDX-License-Identifier: GPL-3.0-or-later
// "Wipe with Blanqor" in the file managers' context menus, as installed:
// the Nautilus and Caja extensions asked for their menus the way their file
// managers ask; pcmanfm itself on a headless X display, worked with the
// keyboard as a user would, handing a file to the real program; each file
// manager that tells its menus to the accessibility bus, its menus read
// there and chosen, handing hostile names to a stand-in; and Nautilus
// handing them to the real program, whose questions are read there too.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "screen_shot.h"
#include "support/child_process.h"
#include "support/row_name.h"
#include "support/temp_dir.h"
#include "support/x_session.h"

namespace blanqor::test {
namespace {

using namespace std::chrono_literals;

const std::string kLabel = "Wipe with Blanqor";
const std::string kAppId = "org.blanqor.Blanqor";

std::string Trimmed(std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// Installs the build under `prefix` (a real prefix, not a DESTDIR, so that
// the installed entries find the installed program). The named component
// keeps the user's install_manifest.txt out of it.
::testing::AssertionResult InstallInto(const std::string& prefix) {
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(BLANQOR_CMAKE, {"--install", BLANQOR_BUILD_DIR, "--component", "Unspecified",
                                  "--prefix", QString::fromStdString(prefix)});
    if (install.waitForFinished(300000) && install.exitCode() == 0) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << install.readAll().toStdString();
}

struct Extension {
    const char* Name;  // the host's typelib namespace too
    const char* Version;
    std::string Path;  // under the prefix
};

class MenuExtension : public ::testing::TestWithParam<Extension> {};

// Offered for local files and folders only, and handing them to
// `blanqor --`, so that a name beginning with "-" stays a name.
TEST_P(MenuExtension, OffersTheWipeForLocalFilesAndFoldersAndHandsThemToTheProgram) {
    const Extension& extension = GetParam();
    QProcess probe;
    probe.start(BLANQOR_SYSTEM_PYTHON, {"-c", QString("import gi; gi.require_version('%1', '%2')")
                                                  .arg(extension.Name, extension.Version)});
    if (!probe.waitForFinished(60000) || probe.exitCode() != 0) {
        GTEST_SKIP() << "python3-gi with the " << extension.Name << " " << extension.Version
                     << " typelib is not installed (in .ci/packages)";
    }
    TempDir dir;
    ASSERT_TRUE(InstallInto(dir / "usr"));
    // The program the item starts, found in PATH: here one that notes its
    // current directory and arguments, so that nothing is asked or wiped.
    const std::string bin = dir / "bin";
    ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
    WriteFile(bin + "/blanqor",
              "#!/bin/sh\nprintf '%s\\0' \"$PWD\" \"$@\" > \"$RECORD.part\" && mv \"$RECORD.part\" "
              "\"$RECORD\"\n");
    ASSERT_EQ(chmod((bin + "/blanqor").c_str(), 0755), 0);
    const std::string report = dir / "it's a \"report\".txt";
    const std::string dashed = dir / "-rf";
    WriteFile(report, "secret");
    WriteFile(dashed, "secret");
    ASSERT_EQ(mkdir((dir / "folder").c_str(), 0755), 0);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PATH", QString::fromStdString(bin) + ":" + environment.value("PATH"));
    environment.insert("RECORD", QString::fromStdString(dir / "record"));
    QProcess driver;
    driver.setProcessEnvironment(environment);
    driver.start(BLANQOR_SYSTEM_PYTHON, {BLANQOR_SOURCE_DIR "/tests/app/menu_extension_driver.py",
                                         QString::fromStdString(dir / "usr/" + extension.Path),
                                         extension.Name, QString::fromStdString(dir / "record"),
                                         QString::fromStdString(report + "\n" + dashed),
                                         QString::fromStdString(report + "\n" + (dir / "folder")),
                                         "sftp://server.invalid/home/report.doc"});
    ASSERT_TRUE(driver.waitForFinished(60000));
    const QByteArray output = driver.readAllStandardOutput();
    ASSERT_EQ(driver.exitCode(), 0) << driver.readAllStandardError().toStdString();
    const QJsonArray answers = QJsonDocument::fromJson(output).array();
    ASSERT_EQ(answers.size(), 3) << output.toStdString();

    const QJsonObject files = answers[0].toObject();
    EXPECT_EQ(files["labels"].toArray(), QJsonArray{QString::fromStdString(kLabel)});
    QJsonArray expected{"--", QString::fromStdString(report), QString::fromStdString(dashed)};
    EXPECT_EQ(files["arguments"].toArray(), expected) << output.toStdString();
    // Started in the folder on show, where the wipe makes its DELETED.XXX.
    EXPECT_EQ(files["directory"].toString(), QString::fromStdString(dir.Path()));
    const QJsonObject withFolder = answers[1].toObject();
    EXPECT_EQ(withFolder["labels"].toArray(), QJsonArray{QString::fromStdString(kLabel)})
        << "not offered for a file and a folder";
    EXPECT_EQ(
        withFolder["arguments"].toArray(),
        (QJsonArray{"--", QString::fromStdString(report), QString::fromStdString(dir / "folder")}))
        << output.toStdString();
    EXPECT_EQ(answers[2].toObject()["labels"].toArray(), QJsonArray{})
        << "offered for a remote file";
    EXPECT_EQ(ReadFile(report), "secret");
}

INSTANTIATE_TEST_SUITE_P(
    FileManagers, MenuExtension,
    ::testing::Values(Extension{"Nautilus", "4.0", "share/nautilus-python/extensions/blanqor.py"},
                      Extension{"Caja", "2.0", "share/caja-python/extensions/blanqor.py"}),
    RowName());

// libfm reads FileManager-Actions only through its gtk-menu-actions module.
std::string LibfmActionsModule() {
    for (const char* directory : {"/usr/lib/x86_64-linux-gnu", "/usr/lib/aarch64-linux-gnu",
                                  "/usr/lib/i386-linux-gnu", "/usr/lib"}) {
        std::string module = std::string(directory) + "/libfm/modules/gtk-menu-actions.so";
        if (Exists(module)) return module;
    }
    return {};
}

// The names of the visible windows, for a failure's message.
std::string WindowNames(const XSession& session) {
    std::string names;
    for (const std::string& window : session.Windows(".")) {
        names += "[" + Trimmed(session.Xdotool({"getwindowname", window}).value_or("")) + "] ";
    }
    return names;
}

// Ends the Blanqor that shows `tile` as its window.
void EndProgramOf(const XSession& session, const std::string& tile) {
    const std::string pid = session.Xdotool({"getwindowpid", tile}).value_or("");
    if (pid.empty()) return;
    const pid_t program = static_cast<pid_t>(std::stol(pid));
    if (program <= 0) return;
    kill(program, SIGTERM);
    for (int i = 0; i < 100 && kill(program, 0) == 0; ++i) std::this_thread::sleep_for(50ms);
}

struct Answer {
    const char* Name;
    const char* Keys;  // xdotool keys on the question
    bool Wiped;
    bool Folder = false;  // a folder holding the file is chosen, not the file
};

class PcmanfmContextMenu : public ::testing::TestWithParam<Answer> {};

// A file, or a folder holding one, selected in pcmanfm, its context menu
// opened (the menu key opens the menu a right-click opens), "Wipe with
// Blanqor" chosen there: the real program asks about what was chosen, and
// the answer decides its fate alone.
TEST_P(PcmanfmContextMenu, ChoosingTheWipeAsksAboutTheFileAndTheAnswerDecides) {
    if (FindTool("pcmanfm").empty()) GTEST_SKIP() << "pcmanfm is not installed (in .ci/packages)";
    if (LibfmActionsModule().empty()) {
        GTEST_SKIP() << "libfm-modules is not installed: pcmanfm offers no FileManager-Actions "
                        "without it (in .ci/packages)";
    }
    // Blanqor's own entry, where its package is installed, bears the name of
    // the one the test installs, whose data directory comes first: pcmanfm
    // shows the entry once, and it starts the blanqor first in PATH.
    std::vector<std::string> others = ListDir("/usr/share/file-manager/actions");
    std::erase(others, kAppId + ".desktop");
    if (!others.empty()) {
        GTEST_SKIP() << "other FileManager-Actions in /usr/share/file-manager/actions ("
                     << others.front() << " …) share the menu's section, so the entry's place "
                     << "in it is unknown";
    }
    XSession session;
    if (!session.SkipReason().empty()) GTEST_SKIP() << session.SkipReason();

    TempDir dir;
    ASSERT_TRUE(InstallInto(dir / "usr"));
    const std::string files = dir / "files";
    ASSERT_EQ(mkdir(files.c_str(), 0755), 0);
    const std::string chosen =
        GetParam().Folder ? files + "/my folder" : files + "/it's a report.txt";
    if (GetParam().Folder) {
        ASSERT_EQ(mkdir(chosen.c_str(), 0755), 0);
    }
    const std::string report = GetParam().Folder ? chosen + "/it's a report.txt" : chosen;
    WriteFile(report, "secret\n");
    // A second name outside what is chosen shows the bytes the wipe left.
    const std::string witness = dir / "witness";
    ASSERT_EQ(link(report.c_str(), witness.c_str()), 0);
    const std::string run = dir / "run";
    ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
    // A user of its own: home, settings and runtime directory, with the
    // installed program and entries first in the paths.
    const std::vector<std::string> environment = session.Environment({
        "HOME=" + (dir / "home"),
        "XDG_CONFIG_HOME=" + (dir / "home/.config"),
        "XDG_DATA_HOME=" + (dir / "home/.local/share"),
        "XDG_CACHE_HOME=" + (dir / "home/.cache"),
        "XDG_DATA_DIRS=" + (dir / "usr/share") + ":/usr/share",
        "XDG_RUNTIME_DIR=" + run,
        "PATH=" + (dir / "usr/bin") + ":/usr/bin:/bin",
    });
    ChildProcess pcmanfm({"pcmanfm", files},
                         {.Cwd = dir.Path(), .Environment = environment, .DiscardOutput = true});

    const std::string folder = session.WaitForWindow("^files$", 20s);
    ASSERT_FALSE(folder.empty()) << "pcmanfm showed no window for the folder";
    ASSERT_TRUE(session.Activate(folder));
    // Home selects the first (and only) entry, once pcmanfm shows it: its
    // window may stand empty for a while on a busy machine, and a Home
    // before the entry selects nothing. The menu key then opens its menu.
    const std::optional<ScreenArea> area = Geometry(session, folder);
    ASSERT_TRUE(area);
    const std::optional<ScreenShot> unselected = Settled(session, *area);
    ASSERT_TRUE(unselected) << "pcmanfm's window did not settle";
    ASSERT_TRUE(session.Key({"Home"}));
    ASSERT_TRUE(Settled(session, *area, unselected)) << "Home selected nothing that shows";
    const std::vector<std::string> before = session.Windows(".*");
    ASSERT_TRUE(session.Key({"Menu"}));
    ASSERT_FALSE(session.WaitForWindow(".*", 20s, before).empty()) << "no context menu opened";
    // The entry stands last but one, above a separator and Properties.
    ASSERT_TRUE(session.Key({"Up", "Up", "Return"}));

    const std::string tile = session.WaitForWindow("^Blanqor$", 20s);
    ASSERT_FALSE(tile.empty()) << "Blanqor did not start; windows: " << WindowNames(session);
    const std::string question = session.WaitForWindow("^Blanqor", 20s, {tile});
    if (question.empty()) EndProgramOf(session, tile);
    ASSERT_FALSE(question.empty()) << "Blanqor asked nothing";
    ASSERT_TRUE(session.Activate(question));
    ASSERT_TRUE(session.Key({GetParam().Keys}));

    const auto open = [&session, &question] {
        const std::vector<std::string> windows = session.Windows("^Blanqor");
        return std::find(windows.begin(), windows.end(), question) != windows.end();
    };
    for (int i = 0; i < 400 && open(); ++i) std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(open()) << "the question did not close on the answer";
    if (GetParam().Wiped) {
        // A folder goes under a name of the program's own before it is
        // removed: the wipe has ended when nothing at all is left.
        for (int i = 0; i < 400 && !ListDir(files).empty(); ++i) std::this_thread::sleep_for(50ms);
        EXPECT_EQ(ListDir(files), std::vector<std::string>{});
        EXPECT_EQ(ReadFile(witness), std::string(1024, '\xF6'));
    } else {
        EXPECT_EQ(ListDir(files), std::vector<std::string>{chosen.substr(files.size() + 1)});
        EXPECT_EQ(ReadFile(report), "secret\n");
    }
    EndProgramOf(session, tile);
}

INSTANTIATE_TEST_SUITE_P(
    FileManagers, PcmanfmContextMenu,
    ::testing::Values(
        Answer{.Name = "NoLeavesTheFile", .Keys = "alt+n", .Wiped = false},
        Answer{.Name = "YesWipesTheFile", .Keys = "alt+y", .Wiped = true},
        Answer{.Name = "NoLeavesTheFolder", .Keys = "alt+n", .Wiped = false, .Folder = true},
        // All Files answers the file inside too.
        Answer{.Name = "AllFilesWipesTheFolder", .Keys = "alt+a", .Wiped = true, .Folder = true}),
    RowName());

struct FileManager {
    const char* Name;
    std::vector<std::string> Command;  // the folder to show follows
    std::string Needs;                 // a file the entry needs beside the program, empty for none
    const char* Package;
    std::vector<std::string> Labels;  // the items to click, a submenu's first
    // libfm and Dolphin offer the entry on a folder's empty area too, with
    // no way to leave it out there.
    bool OnEmptyArea = false;
    // Thunar hands a Send To entry only the files of a selection of files
    // and folders together (a folder alone it hands over).
    bool DropsFoldersBesideFiles = false;
    // Caja loads extensions only from /usr/share and the user's own data
    // folder: after an install elsewhere the user links it in (README).
    bool LinkCajaExtension = false;
    // The window gives the keyboard to no part of it at first: a click on
    // the empty area of the view (the window's lower right corner) does.
    bool ClickView = false;
};

const FileManager kNautilus{
    .Name = "Nautilus",
    .Command = {"nautilus", "--new-window"},
    // Nautilus runs Python extensions only through this module of its own.
    .Needs = "/usr/lib/" BLANQOR_MULTIARCH "/nautilus/extensions-4/libnautilus-python.so",
    .Package = "nautilus, python3-nautilus",
    .Labels = {kLabel},
    .ClickView = true};

const std::vector<std::string> kHostileNames = {"doc\nsecret", "it's \"quoted\"", "$(touch pwned)",
                                                "-rf", "a folder"};

// The arguments and current directory the stand-in noted, NUL-separated:
// the directory first.
std::vector<std::string> Recorded(const std::string& record) {
    std::vector<std::string> fields;
    const std::string text = ReadFile(record);
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\0', at);
        if (end == std::string::npos) break;
        fields.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return fields;
}

const std::string kDriver = BLANQOR_SOURCE_DIR "/tests/app/menu_driver.py";

// A user of its own on `session`: home, settings, runtime and temporary
// directory in `dir` (what the bus starts for a file manager, such as
// tracker, leaves folders of its own in the latter), programs found first
// in `programs`, a session bus of its own with the accessibility bus on it,
// menus told to the latter (GTK 2 and Qt only when asked), local files only
// and settings in memory.
class DesktopUser {
  public:
    DesktopUser(const XSession& session, const TempDir& dir, const std::string& programs,
                const std::vector<std::string>& extra = {})
        : m_bus(dir / "bus"), m_run(dir / "run"), m_temp(dir / "tmp") {
        std::vector<std::string> variables = {
            "HOME=" + (dir / "home"),
            "XDG_CONFIG_HOME=" + (dir / "home/.config"),
            "XDG_DATA_HOME=" + (dir / "home/.local/share"),
            "XDG_CACHE_HOME=" + (dir / "home/.cache"),
            "XDG_DATA_DIRS=" + (dir / "usr/share") + ":/usr/share",
            "XDG_RUNTIME_DIR=" + m_run,
            "TMPDIR=" + m_temp,
            "PATH=" + programs + ":/usr/bin:/bin",
            "DBUS_SESSION_BUS_ADDRESS=unix:path=" + m_bus,
            "GIO_USE_VFS=local",
            "GSETTINGS_BACKEND=memory",
            "GTK_MODULES=gail:atk-bridge",
            // GTK 4 draws with OpenGL, here in software (llvmpipe): on a
            // busy machine its frames (a spinner's) then fill the main
            // loop, and Nautilus never gets to load the folder.
            "GSK_RENDERER=cairo",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1",
        };
        variables.insert(variables.end(), extra.begin(), extra.end());
        m_environment = session.Environment(variables);
    }

    const std::vector<std::string>& Environment() const { return m_environment; }

    // The session bus, and the accessibility bus on it: programs join the
    // latter only when it runs as they start. What the bus starts for them
    // (the accessibility bus, gvfsd, tracker …) stays in its process group
    // and ends with it.
    ::testing::AssertionResult StartBuses() {
        if (mkdir(m_run.c_str(), 0700) != 0 || mkdir(m_temp.c_str(), 0700) != 0) {
            return ::testing::AssertionFailure() << "no runtime or temporary directory";
        }
        m_sessionBus.emplace(std::vector<std::string>{"dbus-daemon", "--session", "--nofork",
                                                      "--address=unix:path=" + m_bus},
                             ChildSetup{.Environment = m_environment, .DiscardOutput = true});
        for (int i = 0; i < 400 && !Exists(m_bus); ++i) std::this_thread::sleep_for(50ms);
        if (!Exists(m_bus)) return ::testing::AssertionFailure() << "the session bus did not start";
        if (!Capture({BLANQOR_SYSTEM_PYTHON, kDriver, "ready"}, m_environment)) {
            return ::testing::AssertionFailure() << "the accessibility bus did not start";
        }
        return ::testing::AssertionSuccess();
    }

    ~DesktopUser() {
        if (m_sessionBus) m_sessionBus->End(5s);
    }

  private:
    std::string m_bus;
    std::string m_run;
    std::string m_temp;
    std::vector<std::string> m_environment;
    std::optional<ChildProcess> m_sessionBus;
};

// Why `manager`'s menu cannot be worked here, or empty.
std::string Missing(const FileManager& manager) {
    if (FindTool(manager.Command[0]).empty()) {
        return manager.Command[0] + " is not installed (" + manager.Package + ", in .ci/packages)";
    }
    if (!manager.Needs.empty() && !Exists(manager.Needs)) {
        return manager.Needs + " is missing (" + manager.Package + ", in .ci/packages)";
    }
    if (FindTool("dbus-daemon").empty()) return "dbus-daemon is not installed";
    // KIO runs a service menu from outside the system's folders only when
    // root owns it or it is executable: the test's install under a folder
    // of its own belongs to root only where the test runs as root.
    if (manager.Name == std::string("Dolphin") && !IsRoot()) {
        return "Dolphin takes a service menu of the test's own install only as root's";
    }
    QProcess probe;
    probe.start(BLANQOR_SYSTEM_PYTHON, {"-c", "import gi; gi.require_version('Atspi', '2.0')"});
    if (!probe.waitForFinished(60000) || probe.exitCode() != 0) {
        return "gir1.2-atspi-2.0 is not installed: the menus cannot be read";
    }
    return {};
}

// Once `manager` shows the folder "files": where it can leave the entry off
// the menu of the folder's empty area, checks that it does; then selects
// everything there, opens the selection's menu with the menu key and
// chooses the entry.
void ChooseForEverything(const XSession& session, const FileManager& manager,
                         const std::vector<std::string>& environment) {
    const std::string folder = session.WaitForWindow("^files", 30s);
    ASSERT_FALSE(folder.empty()) << manager.Name << " showed no window for the folder";
    ASSERT_TRUE(session.Activate(folder));
    // Keys reach the folder's view once it shows the folder: its window may
    // stand empty for a while on a busy machine.
    const std::optional<ScreenArea> area = Geometry(session, folder);
    ASSERT_TRUE(area);
    std::optional<ScreenShot> unselected = Settled(session, *area);
    ASSERT_TRUE(unselected) << manager.Name << "'s window did not settle";
    if (manager.ClickView) {
        ASSERT_TRUE(
            session.Xdotool({"mousemove", "--sync", std::to_string(area->X + area->Width - 40),
                             std::to_string(area->Y + area->Height - 60), "click", "1"}));
        unselected = Settled(session, *area);
        ASSERT_TRUE(unselected) << manager.Name << "'s window did not settle";
    }
    if (!manager.OnEmptyArea) {
        // Nothing is selected yet: the menu key opens the folder's own menu.
        ASSERT_TRUE(session.Key({"Menu"}));
        const std::optional<std::string> labels =
            Capture({BLANQOR_SYSTEM_PYTHON, kDriver, "labels"}, environment);
        ASSERT_TRUE(labels);
        const QJsonArray offered =
            QJsonDocument::fromJson(QByteArray::fromStdString(*labels)).array();
        EXPECT_FALSE(offered.isEmpty()) << "no menu opened on the empty area";
        EXPECT_FALSE(offered.contains(QString::fromStdString(kLabel)))
            << "offered on the empty area: " << *labels;
        ASSERT_TRUE(session.Key({"Escape"}));
        ASSERT_TRUE(Settled(session, *area)) << "the menu did not close";
    }
    ASSERT_TRUE(session.Key({"ctrl+a"}));
    ASSERT_TRUE(Settled(session, *area, unselected)) << "ctrl+a selected nothing that shows";
    ASSERT_TRUE(session.Key({"Menu"}));
    std::vector<std::string> choose = {BLANQOR_SYSTEM_PYTHON, kDriver, "choose"};
    choose.insert(choose.end(), manager.Labels.begin(), manager.Labels.end());
    ChildProcess clicks(choose, {.Environment = environment});
    ASSERT_TRUE(clicks.Wait(60s).Succeeded()) << "the entry was not on show";
}

class FileManagerMenu : public ::testing::TestWithParam<FileManager> {};

// The whole of a folder of hostile names selected, the context menu opened
// with the menu key, "Wipe with Blanqor" clicked: the program gets exactly
// those names after "--", started in the folder on show; and the menu of
// the folder's empty area does not offer it.
TEST_P(FileManagerMenu, HandsOverExactlyWhatWasChosenInTheFolderOnShow) {
    const FileManager& manager = GetParam();
    const std::string missing = Missing(manager);
    if (!missing.empty()) GTEST_SKIP() << missing;
    XSession session;
    if (!session.SkipReason().empty()) GTEST_SKIP() << session.SkipReason();

    TempDir dir;
    ASSERT_TRUE(InstallInto(dir / "usr"));
    const std::string bin = dir / "bin";
    ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
    WriteFile(bin + "/blanqor",
              "#!/bin/sh\nprintf '%s\\0' \"$PWD\" \"$@\" > \"$RECORD.part\" && mv \"$RECORD.part\" "
              "\"$RECORD\"\n");
    ASSERT_EQ(chmod((bin + "/blanqor").c_str(), 0755), 0);
    const std::string files = dir / "files";
    ASSERT_EQ(mkdir(files.c_str(), 0755), 0);
    std::vector<std::string> chosen;
    for (const std::string& name : kHostileNames) {
        chosen.push_back(files + "/" + name);
        if (name == "a folder") {
            ASSERT_EQ(mkdir(chosen.back().c_str(), 0755), 0);
        } else {
            WriteFile(chosen.back(), "secret\n");
        }
    }
    std::sort(chosen.begin(), chosen.end());
    std::vector<std::string> handedOver = chosen;
    if (manager.DropsFoldersBesideFiles) std::erase(handedOver, files + "/a folder");
    const std::string home = dir / "home";
    if (manager.LinkCajaExtension) {
        std::filesystem::create_directories(home + "/.local/share/caja-python/extensions");
        std::filesystem::create_symlink(dir / "usr/share/caja-python/extensions/blanqor.py",
                                        home + "/.local/share/caja-python/extensions/blanqor.py");
    }
    const std::string record = dir / "record";
    DesktopUser user(session, dir, bin + ":" + (dir / "usr/bin"), {"RECORD=" + record});
    ASSERT_TRUE(user.StartBuses());
    const std::vector<std::string>& environment = user.Environment();
    std::vector<std::string> command = manager.Command;
    command.push_back(files);
    ChildProcess fileManager(
        command, {.Cwd = dir.Path(), .Environment = environment, .DiscardOutput = true});

    ASSERT_NO_FATAL_FAILURE(ChooseForEverything(session, manager, environment));

    for (int i = 0; i < 400 && !Exists(record); ++i) std::this_thread::sleep_for(50ms);
    std::vector<std::string> started = Recorded(record);
    ASSERT_GE(started.size(), 2u) << "the entry started nothing";
    EXPECT_EQ(started[0], files) << "not started in the folder on show";
    EXPECT_EQ(started[1], "--");
    std::vector<std::string> given(started.begin() + 2, started.end());
    std::sort(given.begin(), given.end());
    EXPECT_EQ(given, handedOver);
    EXPECT_FALSE(Exists(files + "/pwned") || Exists(dir / "pwned") || Exists(home + "/pwned"))
        << "a name ran as a command";
    fileManager.End(5s);
}

INSTANTIATE_TEST_SUITE_P(
    FileManagers, FileManagerMenu,
    ::testing::Values(
        FileManager{.Name = "Nemo", .Command = {"nemo"}, .Package = "nemo", .Labels = {kLabel}},
        FileManager{.Name = "Thunar",
                    .Command = {"thunar"},
                    .Package = "thunar",
                    .Labels = {"Send To", kLabel},
                    .DropsFoldersBesideFiles = true},
        FileManager{.Name = "Caja",
                    .Command = {"caja", "--no-desktop"},
                    .Needs = "/usr/share/caja/extensions/libcaja-python.caja-extension",
                    .Package = "caja, python3-caja",
                    .Labels = {kLabel},
                    .LinkCajaExtension = true},
        FileManager{.Name = "Pcmanfm",
                    .Command = {"pcmanfm"},
                    .Needs = "/usr/lib/" BLANQOR_MULTIARCH "/libfm/modules/gtk-menu-actions.so",
                    .Package = "pcmanfm, libfm-modules, libatk-adaptor",
                    .Labels = {kLabel},
                    .OnEmptyArea = true},
        FileManager{.Name = "PcmanfmQt",
                    .Command = {"pcmanfm-qt"},
                    .Package = "pcmanfm-qt",
                    .Labels = {kLabel},
                    .OnEmptyArea = true},
        FileManager{.Name = "Dolphin",
                    .Command = {"dolphin", "--new-window"},
                    .Package = "dolphin",
                    .Labels = {kLabel},
                    .OnEmptyArea = true},
        kNautilus),
    RowName());

struct Asked {
    std::string Name;   // in the folder on show
    std::string Shown;  // as the question shows it
    const char* Keys;   // the answer
};

// The hostile names selected in Nautilus, "Wipe with Blanqor" chosen in
// their menu: the real program asks about each of them by its own name, and
// each answer decides that name's fate alone.
TEST(NautilusContextMenu, AsksAboutEveryChosenNameAsItIsAndEachAnswerDecides) {
    const std::string missing = Missing(kNautilus);
    if (!missing.empty()) GTEST_SKIP() << missing;
    XSession session;
    if (!session.SkipReason().empty()) GTEST_SKIP() << session.SkipReason();

    TempDir dir;
    ASSERT_TRUE(InstallInto(dir / "usr"));
    const std::vector<Asked> questions = {
        {.Name = "doc\nsecret", .Shown = "doc\\nsecret", .Keys = "alt+n"},
        {.Name = "it's \"quoted\"", .Shown = "it's \"quoted\"", .Keys = "alt+y"},
        {.Name = "$(touch pwned)", .Shown = "$(touch pwned)", .Keys = "alt+y"},
        {.Name = "-rf", .Shown = "-rf", .Keys = "alt+y"},
        {.Name = "a folder", .Shown = "a folder", .Keys = "alt+y"},
    };
    const std::string files = dir / "files";
    const std::string witnesses = dir / "witnesses";
    ASSERT_EQ(mkdir(files.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(witnesses.c_str(), 0755), 0);
    for (std::size_t i = 0; i < questions.size(); ++i) {
        const std::string path = files + "/" + questions[i].Name;
        if (questions[i].Name == "a folder") {
            ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
            continue;
        }
        WriteFile(path, "secret\n");
        // A second name outside the folder shows the bytes the wipe left.
        ASSERT_EQ(link(path.c_str(), (witnesses + "/" + std::to_string(i)).c_str()), 0);
    }
    DesktopUser user(session, dir, dir / "usr/bin");
    ASSERT_TRUE(user.StartBuses());
    const std::vector<std::string>& environment = user.Environment();
    std::vector<std::string> command = kNautilus.Command;
    command.push_back(files);
    ChildProcess nautilus(command,
                          {.Cwd = dir.Path(), .Environment = environment, .DiscardOutput = true});
    ASSERT_NO_FATAL_FAILURE(ChooseForEverything(session, kNautilus, environment));

    const std::string tile = session.WaitForWindow("^Blanqor$", 20s);
    ASSERT_FALSE(tile.empty()) << "Blanqor did not start; windows: " << WindowNames(session);
    std::vector<std::string> asked;
    for (std::size_t i = 0; i < questions.size(); ++i) {
        const std::string question = session.WaitForWindow("^Blanqor", 20s, {tile});
        if (question.empty()) EndProgramOf(session, tile);
        ASSERT_FALSE(question.empty()) << "Blanqor asked " << i << " questions only";
        const std::optional<std::string> read =
            Capture({BLANQOR_SYSTEM_PYTHON, kDriver, "asked"}, environment);
        ASSERT_TRUE(read) << "the question could not be read";
        const QJsonObject text = QJsonDocument::fromJson(QByteArray::fromStdString(*read)).object();
        const std::string path = text["path"].toString().toStdString();
        const auto row = std::find_if(questions.begin(), questions.end(), [&](const Asked& each) {
            return path == files + "/" + each.Shown;
        });
        if (row == questions.end()) EndProgramOf(session, tile);
        ASSERT_NE(row, questions.end()) << "asked about what was not chosen: " << *read;
        EXPECT_EQ(text["text"].toString().toStdString(), row->Shown + " ?");
        asked.push_back(path);
        ASSERT_TRUE(session.Activate(question));
        ASSERT_TRUE(session.Key({row->Keys}));
        const auto open = [&session, &question] {
            const std::vector<std::string> windows = session.Windows("^Blanqor");
            return std::find(windows.begin(), windows.end(), question) != windows.end();
        };
        for (int wait = 0; wait < 400 && open(); ++wait) std::this_thread::sleep_for(50ms);
        ASSERT_FALSE(open()) << "the question did not close on the answer";
    }
    std::vector<std::string> expected;
    for (const Asked& each : questions) expected.push_back(files + "/" + each.Shown);
    std::sort(asked.begin(), asked.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(asked, expected) << "each chosen name asked about once";

    const std::vector<std::string> kept = {"doc\nsecret"};
    for (int i = 0; i < 400 && ListDir(files) != kept; ++i) std::this_thread::sleep_for(50ms);
    EXPECT_EQ(ListDir(files), kept);
    EXPECT_EQ(ReadFile(files + "/doc\nsecret"), "secret\n");
    for (std::size_t i = 1; i + 1 < questions.size(); ++i) {
        EXPECT_EQ(ReadFile(witnesses + "/" + std::to_string(i)), std::string(1024, '\xF6'))
            << questions[i].Shown;
    }
    EXPECT_FALSE(Exists(files + "/pwned") || Exists(dir / "pwned") || Exists(dir / "home/pwned"))
        << "a name ran as a command";
    EndProgramOf(session, tile);
    nautilus.End(5s);
}

}  // namespace
}  // namespace blanqor::test
