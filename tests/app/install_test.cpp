// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "desktop_api/translation.h"
#include "support/in_language.h"
#include "support/row_name.h"
#include "support/temp_dir.h"

namespace blanqor::test {
namespace {

const std::string kAppId = "org.blanqor.Blanqor";
const std::string kApplications = "usr/share/applications/";
const std::string kMetainfo = "usr/share/metainfo/";
const std::string kHicolor = "usr/share/icons/hicolor/";
constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// "Wipe with Blanqor" in each file manager's context menu, by where it lies.
const std::string kFileManagerActions = "usr/share/file-manager/actions/" + kAppId + ".desktop";
const std::string kKioServiceMenu = "usr/share/kio/servicemenus/" + kAppId + ".desktop";
const std::string kNemoAction = "usr/share/nemo/actions/" + kAppId + ".nemo_action";
const std::string kThunarSendTo = "usr/share/Thunar/sendto/" + kAppId + ".desktop";
const std::string kNautilusExtension = "usr/share/nautilus-python/extensions/blanqor.py";
const std::string kCajaExtension = "usr/share/caja-python/extensions/blanqor.py";
const std::string kManualPage = "usr/share/man/man1/blanqor.1.gz";

// The languages the manual page is translated into: those of the program's
// catalogues where the build had po4a, none otherwise.
std::vector<std::string> ManualLanguages() {
    std::vector<std::string> languages;
    std::istringstream list(BLANQOR_MANUAL_LANGUAGES);
    for (std::string language; list >> language;) languages.push_back(language);
    return languages;
}

std::string ManualPage(const std::string& language) {
    return "usr/share/man/" + language + "/man1/blanqor.1.gz";
}

std::set<std::string> ExpectedFiles() {
    std::set<std::string> files = {
        "usr/bin/blanqor",
        kApplications + kAppId + ".desktop",
        kMetainfo + kAppId + ".metainfo.xml",
        kHicolor + "scalable/apps/" + kAppId + ".svg",
        "usr/share/doc/blanqor/copyright",
        "usr/share/doc/blanqor/changelog.gz",
        kManualPage,
        kFileManagerActions,
        kKioServiceMenu,
        kNemoAction,
        kThunarSendTo,
        kNautilusExtension,
        kCajaExtension,
    };
    for (int size : kIconSizes) {
        files.insert(kHicolor + std::to_string(size) + "x" + std::to_string(size) + "/apps/" +
                     kAppId + ".png");
    }
    std::istringstream languages(BLANQOR_LANGUAGES);
    for (std::string language; languages >> language;) {
        files.insert("usr/share/locale/" + language + "/LC_MESSAGES/blanqor.mo");
    }
    for (const std::string& language : ManualLanguages()) files.insert(ManualPage(language));
    return files;
}

// Regular files under `root`, by their path relative to it.
std::set<std::string> FilesUnder(const std::string& root) {
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_directory()) files.insert(entry.path().lexically_relative(root).string());
    }
    return files;
}

// Files and folders under `root`, by their path relative to it; a folder's
// ends with "/".
std::set<std::string> EntriesUnder(const std::string& root) {
    std::set<std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string name = entry.path().lexically_relative(root).string();
        entries.insert(entry.is_directory() ? name + "/" : name);
    }
    return entries;
}

struct Outcome {
    int ExitCode = -1;
    std::string Output;  // stdout and stderr together
};

Outcome RunTool(const QString& program, const QStringList& arguments,
                const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(300000)) return {-1, "did not finish: " + program.toStdString()};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAll().toStdString()};
}

// `cmake --install` of everything the build installs, into `prefix`. The
// component is named so that the install lists its files in
// install_manifest_Unspecified.txt and leaves install_manifest.txt, the
// list of what the user installed, alone.
QStringList InstallArguments(const QString& prefix) {
    return {"--install", BLANQOR_BUILD_DIR, "--component", "Unspecified", "--prefix", prefix};
}

// Whether the system's python3, which the file managers run, can import
// `module`.
bool HasPythonModule(const std::string& module) {
    QProcess python;
    python.start(BLANQOR_SYSTEM_PYTHON, {"-c", QString::fromStdString("import " + module)});
    return python.waitForFinished(60000) && python.exitStatus() == QProcess::NormalExit &&
           python.exitCode() == 0;
}

// Skips the calling test when `tool` was not found when the build was configured.
#define REQUIRE_TOOL(tool)                                                    \
    if (std::string(tool).empty() || std::string(tool).ends_with("NOTFOUND")) \
    GTEST_SKIP() << #tool " is not installed (Debian package in .ci/packages)"

// Installs the build into a fresh DESTDIR under /usr, as a package would.
class Installed : public ::testing::Test {
  protected:
    void SetUp() override {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DESTDIR", QString::fromStdString(dir.Path()));
        const Outcome install = RunTool(BLANQOR_CMAKE, InstallArguments("/usr"), environment);
        ASSERT_EQ(install.ExitCode, 0) << install.Output;
    }

    std::string Root(const std::string& relative) const { return dir / relative; }

    TempDir dir;
};

TEST_F(Installed, HoldsTheProgramItsLauncherEntryIconsAndDescription) {
    EXPECT_EQ(FilesUnder(dir.Path()), ExpectedFiles());

    struct stat status {};
    ASSERT_EQ(stat(Root("usr/bin/blanqor").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0111, 0111u);

    for (int size : kIconSizes) {
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        const QImage icon(
            QString::fromStdString(Root(kHicolor + name + "/apps/" + kAppId + ".png")));
        EXPECT_EQ(icon.size(), QSize(size, size)) << name;
        // Drawn, not an empty canvas: the middle of the icon is not transparent.
        EXPECT_GT(qAlpha(icon.pixel(size / 2, size / 2)), 0) << name;
    }
}

// Files dropped on the launcher reach the program; no file type names it,
// so it is never the program that opens a file.
TEST_F(Installed, LauncherEntryStartsTheProgramWithTheFilesAndClaimsNoFileType) {
    const std::string entry = ReadFile(Root(kApplications + kAppId + ".desktop"));
    EXPECT_NE(entry.find("\nExec=blanqor -- %F\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nIcon=" + kAppId + "\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nTerminal=false\n"), std::string::npos) << entry;
    EXPECT_EQ(entry.find("\nMimeType="), std::string::npos) << entry;
}

// The launcher's keywords are the description's.
TEST_F(Installed, MetainfoNamesTheLicenceAndTheLaunchersKeywords) {
    const std::string metainfo = ReadFile(Root(kMetainfo + kAppId + ".metainfo.xml"));
    EXPECT_NE(metainfo.find("<project_license>GPL-3.0-or-later</project_license>"),
              std::string::npos);
    std::string keywords;
    for (std::size_t at = metainfo.find("<keyword>"); at != std::string::npos;
         at = metainfo.find("<keyword>", at + 1)) {
        const std::size_t begin = at + std::string("<keyword>").size();
        keywords += metainfo.substr(begin, metainfo.find("</keyword>", begin) - begin) + ";";
    }
    const std::string entry = ReadFile(Root(kApplications + kAppId + ".desktop"));
    EXPECT_NE(entry.find("\nKeywords=" + keywords + "\n"), std::string::npos)
        << keywords << " in " << entry;
}

// The launcher and Thunar's Send To entry are desktop entries proper; the
// other menus' entries are key files of their own kinds, which it refuses.
TEST_F(Installed, DesktopEntriesPassDesktopFileValidate) {
    REQUIRE_TOOL(BLANQOR_DESKTOP_FILE_VALIDATE);
    for (const std::string& entry : {kApplications + kAppId + ".desktop", kThunarSendTo}) {
        const Outcome validated =
            RunTool(BLANQOR_DESKTOP_FILE_VALIDATE, {QString::fromStdString(Root(entry))});
        EXPECT_EQ(validated.ExitCode, 0) << entry;
        // It answers 0 even for errors it will make fatal later: silence is the pass.
        EXPECT_EQ(validated.Output, "") << entry;
    }
}

// The MIME caches built the way the package's trigger builds them
// (update-desktop-database) make Blanqor the program for no file type, on
// its own and beside an editor whose name sorts after its own.
TEST_F(Installed, IsTheDefaultForNoFileTypeWithOrWithoutAnEditorBesideIt) {
    REQUIRE_TOOL(BLANQOR_UPDATE_DESKTOP_DATABASE);
    REQUIRE_TOOL(BLANQOR_GIO);
    const std::string applications = Root(kApplications);
    // The system's MIME database and programs as a user has them, none of
    // this user's own choices.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& name : environment.keys()) {
        if (name.startsWith("XDG_")) environment.remove(name);
    }
    environment.insert("XDG_DATA_DIRS", QString::fromStdString(Root("usr/share") + ":/usr/share"));
    environment.insert("XDG_DATA_HOME", QString::fromStdString(Root("home/data")));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(Root("home/config")));
    environment.insert("XDG_CONFIG_DIRS", QString::fromStdString(Root("home/etc")));
    const char* types[] = {"text/plain",       "text/markdown",   "text/csv",
                           "application/json", "application/xml", "application/octet-stream",
                           "image/png",        "application/pdf"};
    for (const bool editor : {false, true}) {
        if (editor) {
            WriteFile(applications + "zz-editor.desktop",
                      "[Desktop Entry]\nType=Application\nName=Editor\nExec=true %F\n"
                      "MimeType=text/plain;application/octet-stream;\n");
        }
        const Outcome cache = RunTool(BLANQOR_UPDATE_DESKTOP_DATABASE,
                                      {QString::fromStdString(applications)}, environment);
        ASSERT_EQ(cache.ExitCode, 0) << cache.Output;
        for (const char* type : types) {
            const Outcome mime = RunTool(BLANQOR_GIO, {"mime", type}, environment);
            EXPECT_EQ(mime.Output.find(kAppId), std::string::npos)
                << type << (editor ? " beside an editor" : "") << ":\n"
                << mime.Output;
        }
        if (editor) {
            for (const std::string type : {"text/plain", "application/octet-stream"}) {
                const Outcome mime =
                    RunTool(BLANQOR_GIO, {"mime", QString::fromStdString(type)}, environment);
                EXPECT_NE(mime.Output.find("Default application for \u201c" + type +
                                           "\u201d: zz-editor.desktop"),
                          std::string::npos)
                    << mime.Output;
            }
        }
    }
}

struct KeyFileEntry {
    const char* Name;
    std::string Path;
    const char* Group;
    std::vector<std::pair<const char*, const char*>> Keys;
};

// Each file manager's own entry, read as its file manager reads it (GLib's
// key-file parser, as Nemo, libfm and Thunar use; KDE's is stricter in
// nothing these entries use): the name in the menu and the command that
// hands the selected files to the program.
class ContextMenuEntry : public Installed, public ::testing::WithParamInterface<KeyFileEntry> {};

TEST_P(ContextMenuEntry, NamesTheWipeAndHandsTheFilesToTheProgram) {
    if (!HasPythonModule("gi"))
        GTEST_SKIP() << "python3-gi is not installed for /usr/bin/python3 (in .ci/packages)";
    const KeyFileEntry& entry = GetParam();
    QStringList arguments = {"-c",
                             "import sys\n"
                             "from gi.repository import GLib\n"
                             "keys = GLib.KeyFile()\n"
                             "keys.load_from_file(sys.argv[1], GLib.KeyFileFlags.NONE)\n"
                             "for key in sys.argv[3:]:\n"
                             "    print(key + '=' + keys.get_string(sys.argv[2], key))\n",
                             QString::fromStdString(Root(entry.Path)), entry.Group};
    std::string expected;
    for (const auto& [key, value] : entry.Keys) {
        arguments << key;
        expected += std::string(key) + "=" + value + "\n";
    }
    const Outcome read = RunTool(BLANQOR_SYSTEM_PYTHON, arguments);
    EXPECT_EQ(read.ExitCode, 0) << read.Output;
    EXPECT_EQ(read.Output, expected);
}

INSTANTIATE_TEST_SUITE_P(
    FileManagers, ContextMenuEntry,
    ::testing::Values(
        KeyFileEntry{
            "FileManagerActions",
            kFileManagerActions,
            "X-Action-Profile files",
            {{"MimeTypes", "all/all;"},
             {"Exec", "sh -c 'cd -- \"$1\" 2>/dev/null; shift; exec blanqor -- \"$@\"' sh %d %F"}}},
        KeyFileEntry{"FileManagerActionsName",
                     kFileManagerActions,
                     "Desktop Entry",
                     {{"Type", "Action"}, {"Name", "Wipe with Blanqor"}, {"Profiles", "files;"}}},
        KeyFileEntry{"KioServiceMenu",
                     kKioServiceMenu,
                     "Desktop Entry",
                     {{"Type", "Service"},
                      {"MimeType", "all/allfiles;inode/directory;"},
                      {"Actions", "wipe;"}}},
        KeyFileEntry{"KioServiceMenuAction",
                     kKioServiceMenu,
                     "Desktop Action wipe",
                     {{"Name", "Wipe with Blanqor"}, {"Exec", "blanqor -- %F"}}},
        KeyFileEntry{
            "NemoAction",
            kNemoAction,
            "Nemo Action",
            {{"Name", "Wipe with Blanqor"},
             {"Exec", "sh -c 'cd -- \"$1\" 2>/dev/null; shift; exec blanqor -- \"$@\"' sh %P %F"},
             {"Quote", "double"},
             {"Selection", "notnone"},
             {"Extensions", "any;"}}},
        KeyFileEntry{"ThunarSendTo",
                     kThunarSendTo,
                     "Desktop Entry",
                     {{"Name", "Wipe with Blanqor"}, {"Exec", "blanqor -- %F"}}}),
    RowName());

// Where a web address serves the pictures, the description lists them all.
TEST(Metainfo, WithAScreenshotsAddressListsEveryPictureAndPassesValidation) {
    REQUIRE_TOOL(BLANQOR_APPSTREAMCLI);
    TempDir dir;
    const Outcome written = RunTool(
        BLANQOR_CMAKE, {"-DIN=" BLANQOR_SOURCE_DIR "/data/org.blanqor.Blanqor.metainfo.xml.in",
                        QString::fromStdString("-DOUT=" + (dir / "m.metainfo.xml")),
                        "-DSCREENSHOTS_URL=https://pictures.example/blanqor/", "-P",
                        BLANQOR_SOURCE_DIR "/cmake/Metainfo.cmake"});
    ASSERT_EQ(written.ExitCode, 0) << written.Output;
    const std::string metainfo = ReadFile(dir / "m.metainfo.xml");
    for (const std::string& picture : ListDir(BLANQOR_SOURCE_DIR "/data/screenshots")) {
        EXPECT_NE(metainfo.find("<image>https://pictures.example/blanqor/" + picture + "</image>"),
                  std::string::npos)
            << picture;
    }
    const Outcome valid = RunTool(
        BLANQOR_APPSTREAMCLI,
        {"validate", "--no-net", "--strict", QString::fromStdString(dir / "m.metainfo.xml")});
    EXPECT_EQ(valid.ExitCode, 0) << valid.Output;
}

TEST_F(Installed, MetainfoPassesAppstreamValidationOfflineAndFindsItsLauncher) {
    REQUIRE_TOOL(BLANQOR_APPSTREAMCLI);
    const Outcome file = RunTool(
        BLANQOR_APPSTREAMCLI, {"validate", "--no-net", "--strict",
                               QString::fromStdString(Root(kMetainfo + kAppId + ".metainfo.xml"))});
    EXPECT_EQ(file.ExitCode, 0) << file.Output;
    const Outcome tree = RunTool(BLANQOR_APPSTREAMCLI, {"validate-tree", "--no-net", "--strict",
                                                        QString::fromStdString(dir.Path())});
    EXPECT_EQ(tree.ExitCode, 0) << tree.Output;
}

// The manual page, in English and in every language, names every option
// that --help lists, and the "--" that ends them, as troff writes them.
TEST_F(Installed, ManualPageNamesEveryOptionOfTheHelp) {
    const Outcome help = RunTool(BLANQOR_PROGRAM, {"--help"});
    ASSERT_EQ(help.ExitCode, 0) << help.Output;
    const QRegularExpression option(R"((?:^  |, )(-{1,2}[a-z][a-z-]*))",
                                    QRegularExpression::MultilineOption);
    std::set<std::string> options;
    for (const QRegularExpressionMatch& match :
         option.globalMatch(QString::fromStdString(help.Output))) {
        options.insert(match.captured(1).toStdString());
    }
    EXPECT_TRUE(options.contains("--help") && options.contains("--version")) << help.Output;
    std::vector<std::string> pages = {kManualPage};
    for (const std::string& language : ManualLanguages()) pages.push_back(ManualPage(language));
    for (const std::string& path : pages) {
        const Outcome page = RunTool("gzip", {"-dc", QString::fromStdString(Root(path))});
        ASSERT_EQ(page.ExitCode, 0) << page.Output;
        EXPECT_TRUE(page.Output.starts_with(".\\\" SPDX")) << page.Output.substr(0, 80);
        const bool english = path == kManualPage;
        EXPECT_NE(page.Output.find(english ? ".B \\-\\-\n" : "\n\\fB\\-\\-\\fP\n"),
                  std::string::npos)
            << path << " has no entry for --";
        for (std::string name : options) {
            for (std::size_t at = 0; (at = name.find('-', at)) != std::string::npos; at += 2) {
                name.insert(at, "\\");
            }
            EXPECT_NE(page.Output.find(name), std::string::npos) << name << " is not in " << path;
        }
    }
}

struct Rendered {
    int ExitCode = -1;
    std::string Text;
    std::string Warnings;
};

// The manual page `page` as man shows it, 80 columns wide in UTF-8, and what
// groff warned of while it laid the page out (the way lintian renders it).
// `options` go to groff.
Rendered RenderManualPage(const std::string& page, const QString& options = "") {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LC_ALL", "C.UTF-8");
    environment.insert("MANWIDTH", "80");
    environment.insert("MANROFFSEQ", "");
    environment.insert("MANROFFOPT", options);
    QProcess man;
    man.setProcessEnvironment(environment);
    man.start(BLANQOR_MAN, {"--warnings", "-E", "UTF-8", "-l", QString::fromStdString(page)});
    if (!man.waitForFinished(60000)) return {};
    return {man.exitStatus() == QProcess::NormalExit ? man.exitCode() : -1,
            man.readAllStandardOutput().toStdString(), man.readAllStandardError().toStdString()};
}

// `text` with every run of white space made one space.
std::string Flowed(const std::string& text) {
    return QString::fromStdString(text).simplified().toStdString();
}

// Every language's manual page is installed where man looks for it by the
// user's language, lays out without a warning from groff, and names the
// program in that language for whatis and apropos.
TEST_F(Installed, ManualPageInEveryLanguageRendersWithoutWarnings) {
    REQUIRE_TOOL(BLANQOR_PO4A);
    REQUIRE_TOOL(BLANQOR_MAN);
    REQUIRE_TOOL(BLANQOR_LEXGROG);
    const Outcome english = RunTool(BLANQOR_LEXGROG, {QString::fromStdString(Root(kManualPage))});
    ASSERT_EQ(english.ExitCode, 0) << english.Output;
    const std::string englishName = english.Output.substr(english.Output.find(": "));
    ASSERT_FALSE(ManualLanguages().empty());
    for (const std::string& language : ManualLanguages()) {
        const std::string page = Root(ManualPage(language));
        ASSERT_TRUE(Exists(page)) << page;
        const Rendered rendered = RenderManualPage(page);
        EXPECT_EQ(rendered.ExitCode, 0) << language;
        EXPECT_EQ(rendered.Warnings, "") << language;
        EXPECT_NE(rendered.Text.find("BLANQOR(1)"), std::string::npos) << language;
        const Outcome name = RunTool(BLANQOR_LEXGROG, {QString::fromStdString(page)});
        EXPECT_EQ(name.ExitCode, 0) << language << ": " << name.Output;
        EXPECT_NE(name.Output.find(": \"blanqor - "), std::string::npos) << name.Output;
        EXPECT_EQ(name.Output.find(englishName), std::string::npos) << name.Output;
    }
}

// A button or menu entry as running text names it: without the mark of its
// key, "&Yes" as "Yes", "はい(&Y)" as "はい".
std::string Unmarked(const char* label) {
    static const QRegularExpression key(R"(\(&.\)$|&)");
    return QString::fromUtf8(label).remove(key).toStdString();
}

// Each page names the answers of the question and the context menu's entry
// in bold with the very words the program shows in that language: a page
// that called a button otherwise would send the reader to the wrong one.
// One language a test, since gettext reads a language's words once a
// process.
class ManualPageInLanguage : public Installed, public ::testing::WithParamInterface<std::string> {};

TEST_P(ManualPageInLanguage, NamesTheButtonsInTheProgramsWords) {
    REQUIRE_TOOL(BLANQOR_PO4A);
    const std::string& language = GetParam();
    const Outcome page =
        RunTool("gzip", {"-dc", QString::fromStdString(Root(ManualPage(language)))});
    ASSERT_EQ(page.ExitCode, 0) << page.Output;
    const std::string source = Flowed(page.Output);
    const InLanguage spoken(language);
    for (const char* label : {"&Yes", "&No", "All Files", "Wipe with Blanqor"}) {
        const std::string bold = "\\fB" + Unmarked(Tr(label)) + "\\fP";
        EXPECT_NE(source.find(bold), std::string::npos)
            << bold << ": po/man/" << language << ".po names it otherwise than po/" << language
            << ".po";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, ManualPageInLanguage,
                         ::testing::ValuesIn(CatalogueLanguages()),
                         [](const ::testing::TestParamInfo<std::string>& row) {
                             return row.param;
                         });

// The German page says in German what a wipe cannot undo, with the version
// written in.
TEST_F(Installed, GermanManualPageSaysThereIsNoUndo) {
    REQUIRE_TOOL(BLANQOR_PO4A);
    REQUIRE_TOOL(BLANQOR_MAN);
    // Without hyphenation, so that the sentence stands whole.
    const Rendered rendered = RenderManualPage(Root(ManualPage("de")), "-rHY=0");
    ASSERT_EQ(rendered.ExitCode, 0) << rendered.Warnings;
    const std::string text = Flowed(rendered.Text);
    EXPECT_NE(text.find("Nichts lässt sich rückgängig machen: nichts kommt in den Papierkorb."),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("BESCHREIBUNG"), std::string::npos) << text;
    EXPECT_NE(text.find("Blanqor " BLANQOR_VERSION), std::string::npos) << text;
}

// Builds the package into `dir` and unpacks it into `dir`/root; its path.
std::string BuildPackage(const TempDir& dir) {
    const Outcome built =
        RunTool(BLANQOR_CPACK, {"-G", "DEB", "--config", BLANQOR_BUILD_DIR "/CPackConfig.cmake",
                                "-B", QString::fromStdString(dir.Path())});
    EXPECT_EQ(built.ExitCode, 0) << built.Output;
    std::string package;
    for (const std::string& name : ListDir(dir.Path())) {
        if (name.ends_with(".deb")) package = dir / name;
    }
    EXPECT_FALSE(package.empty()) << built.Output;
    const Outcome extracted = RunTool(
        "dpkg-deb", {"-x", QString::fromStdString(package), QString::fromStdString(dir / "root")});
    EXPECT_EQ(extracted.ExitCode, 0) << extracted.Output;
    return package;
}

// The package holds what the install puts under /usr, with the machine-
// readable copyright file, and names the libraries the program links against.
TEST(DebianPackage, HoldsTheInstalledFilesAndDeclaresItsLibraries) {
    REQUIRE_TOOL(BLANQOR_DPKG_SHLIBDEPS);
    TempDir dir;
    const std::string package = BuildPackage(dir);
    ASSERT_FALSE(package.empty());
    EXPECT_EQ(FilesUnder(dir / "root"), ExpectedFiles());
    const std::string copyright = ReadFile(dir / "root/usr/share/doc/blanqor/copyright");
    EXPECT_TRUE(copyright.starts_with(
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"));
    EXPECT_NE(copyright.find("\nFiles: *\n"), std::string::npos);
    EXPECT_NE(copyright.find("\nLicense: GPL-3.0-or-later\n"), std::string::npos);

    const Outcome depends = RunTool("dpkg-deb", {"-f", QString::fromStdString(package), "Package",
                                                 "Depends", "Maintainer", "Description"});
    ASSERT_EQ(depends.ExitCode, 0) << depends.Output;
    EXPECT_NE(depends.Output.find("Package: blanqor\n"), std::string::npos) << depends.Output;
    for (const char* library : {"libc6", "libqt6core6", "libqt6widgets6", "qt6-qpa-plugins"}) {
        EXPECT_NE(depends.Output.find(library), std::string::npos)
            << library << " in " << depends.Output;
    }
    EXPECT_NE(depends.Output.find("Maintainer: The Blanqor developers <developers@blanqor.org>\n"),
              std::string::npos)
        << depends.Output;
    // The description as written, quotes and all, not split at its spaces.
    EXPECT_NE(depends.Output.find(" to it with \"Wipe with Blanqor\" in a file manager's"),
              std::string::npos)
        << depends.Output;
}

// lintian, with the tags Debian's archive rejects or warns about, finds
// none in the package.
TEST(DebianPackage, PassesLintianWithoutErrorsOrWarnings) {
    REQUIRE_TOOL(BLANQOR_DPKG_SHLIBDEPS);
    REQUIRE_TOOL(BLANQOR_LINTIAN);
    TempDir dir;
    const std::string package = BuildPackage(dir);
    ASSERT_FALSE(package.empty());
    // lintian leaves a cache file of its own in the temporary directory;
    // given one inside the test's folder, it goes with the folder.
    const std::string lintianTemp = dir / "lintian-temp";
    ASSERT_EQ(mkdir(lintianTemp.c_str(), 0700), 0);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", QString::fromStdString(lintianTemp));
    const Outcome lint =
        RunTool(BLANQOR_LINTIAN, {"--fail-on", "error,warning", QString::fromStdString(package)},
                environment);
    EXPECT_EQ(lint.ExitCode, 0) << lint.Output;
}

// The packaged program carries the usual hardening: a position-independent
// executable, relocations resolved at start and then made read-only, stack
// canaries and the checked forms of the buffer calls.
TEST(DebianPackage, ProgramIsHardened) {
    REQUIRE_TOOL(BLANQOR_DPKG_SHLIBDEPS);
    REQUIRE_TOOL(BLANQOR_READELF);
    TempDir dir;
    ASSERT_FALSE(BuildPackage(dir).empty());
    const QString program = QString::fromStdString(dir / "root/usr/bin/blanqor");
    const Outcome header = RunTool(BLANQOR_READELF, {"--file-header", "--wide", program});
    EXPECT_NE(header.Output.find("DYN (Position-Independent Executable file)"), std::string::npos)
        << header.Output;
    const Outcome segments = RunTool(BLANQOR_READELF, {"--program-headers", "--wide", program});
    EXPECT_NE(segments.Output.find("GNU_RELRO"), std::string::npos) << segments.Output;
    const Outcome dynamic = RunTool(BLANQOR_READELF, {"--dynamic", "--wide", program});
    EXPECT_NE(dynamic.Output.find("BIND_NOW"), std::string::npos) << dynamic.Output;
    EXPECT_NE(dynamic.Output.find("Flags: NOW PIE"), std::string::npos) << dynamic.Output;
    const Outcome symbols = RunTool(BLANQOR_READELF, {"--dyn-syms", "--wide", program});
    EXPECT_NE(symbols.Output.find("__stack_chk_fail"), std::string::npos);
    // _FORTIFY_SOURCE needs the optimiser, which a debug build goes without.
    if (std::string(BLANQOR_BUILD_TYPE) != "Debug") {
        EXPECT_NE(symbols.Output.find("__snprintf_chk"), std::string::npos);
    }
}

// The list of what the user installed with `cmake --install`, which its
// uninstall reads, is written by neither a package build nor these tests'
// own installs (both install the named component, which lists elsewhere).
TEST(InstallManifest, IsLeftAloneByAPackageBuildAndTheTestsInstalls) {
    REQUIRE_TOOL(BLANQOR_DPKG_SHLIBDEPS);
    const std::string manifest = BLANQOR_BUILD_DIR "/install_manifest.txt";
    const std::string record = BLANQOR_BUILD_DIR "/install_record.txt";
    const bool listed = Exists(manifest);
    const bool recorded = Exists(record);
    const std::string installed = ReadFile(manifest);
    const std::string made = ReadFile(record);
    TempDir dir;
    const Outcome install =
        RunTool(BLANQOR_CMAKE, InstallArguments(QString::fromStdString(dir / "prefix")));
    ASSERT_EQ(install.ExitCode, 0) << install.Output;
    ASSERT_FALSE(BuildPackage(dir).empty());
    EXPECT_EQ(Exists(manifest), listed);
    EXPECT_EQ(ReadFile(manifest), installed);
    EXPECT_EQ(Exists(record), recorded);
    EXPECT_EQ(ReadFile(record), made);
}

// The uninstall of `cmake --install` removes every file and folder that the
// install made, and no folder that was there before. The install writes its
// record where the test says, so that the user's stays as it is.
TEST(Uninstall, RemovesWhatTheInstallMadeAndNothingElse) {
    TempDir dir;
    const std::string prefix = dir / "prefix";
    std::filesystem::create_directories(prefix + "/bin");
    std::filesystem::create_directories(prefix + "/share/applications");
    WriteFile(prefix + "/bin/other", "another program");
    const std::string record = dir / "record";
    const Outcome install =
        RunTool(BLANQOR_CMAKE, {QString::fromStdString("-DCMAKE_INSTALL_PREFIX=" + prefix),
                                "-DCMAKE_INSTALL_COMPONENT=Unspecified",
                                QString::fromStdString("-DBLANQOR_INSTALL_RECORD=" + record), "-P",
                                BLANQOR_BUILD_DIR "/cmake_install.cmake"});
    ASSERT_EQ(install.ExitCode, 0) << install.Output;
    ASSERT_TRUE(Exists(prefix + "/bin/blanqor"));
    ASSERT_TRUE(Exists(prefix + "/share/icons/hicolor/16x16/apps/" + kAppId + ".png"));

    const Outcome uninstall = RunTool(BLANQOR_CMAKE, {QString::fromStdString("-DRECORD=" + record),
                                                      "-P", BLANQOR_BUILD_DIR "/uninstall.cmake"});

    ASSERT_EQ(uninstall.ExitCode, 0) << uninstall.Output;
    EXPECT_EQ(EntriesUnder(prefix),
              (std::set<std::string>{"bin/", "bin/other", "share/", "share/applications/"}));
    EXPECT_FALSE(Exists(record));
}

}  // namespace
}  // namespace blanqor::test
