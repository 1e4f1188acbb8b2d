// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QImage>
#include <QProcess>
#include <filesystem>
#include <set>
#include <string>

#include "support/temp_dir.h"

namespace blanqor::test {
namespace {

const std::string AppId = "org.blanqor.Blanqor";
const std::string Applications = "usr/share/applications/";
const std::string Metainfo = "usr/share/metainfo/";
const std::string Hicolor = "usr/share/icons/hicolor/";
constexpr int IconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

std::set<std::string> ExpectedFiles() {
    std::set<std::string> files = {
        "usr/bin/blanqor",
        Applications + AppId + ".desktop",
        Metainfo + AppId + ".metainfo.xml",
        Hicolor + "scalable/apps/" + AppId + ".svg",
    };
    for (int size : IconSizes) {
        files.insert(Hicolor + std::to_string(size) + "x" + std::to_string(size) + "/apps/" +
                     AppId + ".png");
    }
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
        const Outcome install = RunTool(
            BLANQOR_CMAKE, {"--install", BLANQOR_BUILD_DIR, "--prefix", "/usr"}, environment);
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

    for (int size : IconSizes) {
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        const QImage icon(QString::fromStdString(Root(Hicolor + name + "/apps/" + AppId + ".png")));
        EXPECT_EQ(icon.size(), QSize(size, size)) << name;
        // Drawn, not an empty canvas: the middle of the icon is not transparent.
        EXPECT_GT(qAlpha(icon.pixel(size / 2, size / 2)), 0) << name;
    }
}

TEST_F(Installed, LauncherEntryStartsTheProgramWithTheFilesAndOffersItForAnyFile) {
    const std::string entry = ReadFile(Root(Applications + AppId + ".desktop"));
    EXPECT_NE(entry.find("\nExec=blanqor %F\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nIcon=" + AppId + "\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nTerminal=false\n"), std::string::npos) << entry;
    // Every file's type derives from application/octet-stream, every text's
    // from text/plain, so file managers offer Blanqor under "Open With" for all.
    EXPECT_NE(entry.find("\nMimeType=application/octet-stream;text/plain;\n"), std::string::npos)
        << entry;
}

TEST_F(Installed, DesktopEntryPassesDesktopFileValidate) {
    REQUIRE_TOOL(BLANQOR_DESKTOP_FILE_VALIDATE);
    const Outcome validated =
        RunTool(BLANQOR_DESKTOP_FILE_VALIDATE,
                {QString::fromStdString(Root(Applications + AppId + ".desktop"))});
    EXPECT_EQ(validated.ExitCode, 0);
    // It answers 0 even for errors it will make fatal later: silence is the pass.
    EXPECT_EQ(validated.Output, "");
}

TEST_F(Installed, MetainfoPassesAppstreamValidationOfflineAndFindsItsLauncher) {
    REQUIRE_TOOL(BLANQOR_APPSTREAMCLI);
    const Outcome file = RunTool(
        BLANQOR_APPSTREAMCLI, {"validate", "--no-net", "--strict",
                               QString::fromStdString(Root(Metainfo + AppId + ".metainfo.xml"))});
    EXPECT_EQ(file.ExitCode, 0) << file.Output;
    const Outcome tree = RunTool(BLANQOR_APPSTREAMCLI, {"validate-tree", "--no-net", "--strict",
                                                        QString::fromStdString(dir.Path())});
    EXPECT_EQ(tree.ExitCode, 0) << tree.Output;
}

// The package holds what the install puts under /usr and names the
// libraries the program links against.
TEST(DebianPackage, HoldsTheInstalledFilesAndDeclaresItsLibraries) {
    REQUIRE_TOOL(BLANQOR_DPKG_SHLIBDEPS);
    TempDir dir;
    const Outcome built =
        RunTool(BLANQOR_CPACK, {"-G", "DEB", "--config", BLANQOR_BUILD_DIR "/CPackConfig.cmake",
                                "-B", QString::fromStdString(dir.Path())});
    ASSERT_EQ(built.ExitCode, 0) << built.Output;
    std::string package;
    for (const std::string& name : ListDir(dir.Path())) {
        if (name.ends_with(".deb")) package = dir / name;
    }
    ASSERT_FALSE(package.empty()) << built.Output;

    const Outcome extracted = RunTool(
        "dpkg-deb", {"-x", QString::fromStdString(package), QString::fromStdString(dir / "root")});
    ASSERT_EQ(extracted.ExitCode, 0) << extracted.Output;
    EXPECT_EQ(FilesUnder(dir / "root"), ExpectedFiles());

    const Outcome depends =
        RunTool("dpkg-deb", {"-f", QString::fromStdString(package), "Package", "Depends"});
    ASSERT_EQ(depends.ExitCode, 0) << depends.Output;
    EXPECT_NE(depends.Output.find("Package: blanqor\n"), std::string::npos) << depends.Output;
    for (const char* library : {"libc6", "libqt6core6", "libqt6widgets6", "qt6-qpa-plugins"}) {
        EXPECT_NE(depends.Output.find(library), std::string::npos)
            << library << " in " << depends.Output;
    }
}

}  // namespace
}  // namespace blanqor::test
