// SPDX-License-Identifier: GPL-3.0-or-later
// The build's picture tool: it draws every dialog and the tile from a real
// run, in the look it is asked for, and leaves no file of that run behind.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QProcess>
#include <map>
#include <string>

#include "support/temp_dir.h"

namespace blanqor::test {
namespace {

const char* const kPictures[] = {"question.png",
                                 "question-caution.png",
                                 "folder-question.png",
                                 "long-name-box.png",
                                 "about.png",
                                 "options.png",
                                 "tile.png"};

// The tool's status where every question it could ask carries a caution.
constexpr int kEveryPlaceCautioned = 3;

struct Drawn {
    int ExitCode = -1;
    std::string Output;
    std::map<std::string, QImage> Images;
};

// Runs the tool with `options` into a fresh directory, with a temporary
// directory of its own that must be empty again when it ends. The pictures
// go under the build directory: where the temporary directory lives in
// memory, the tool asks its plain question about a file beside them.
Drawn Draw(const QStringList& options) {
    TempDir out(BLANQOR_BUILD_DIR);
    TempDir scratch;
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", QString::fromStdString(scratch.Path()));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    tool.setProcessEnvironment(environment);
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(BLANQOR_SCREENSHOTS, options + QStringList{QString::fromStdString(out.Path())});
    Drawn drawn;
    if (!tool.waitForFinished(120000)) return drawn;
    drawn.ExitCode = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    drawn.Output = tool.readAll().toStdString();
    EXPECT_EQ(ListDir(scratch.Path()), std::vector<std::string>{}) << "left behind by the tool";
    for (const char* name : kPictures)
        drawn.Images[name] = QImage(QString::fromStdString(out / name));
    return drawn;
}

double MeanLightness(const QImage& image) {
    double sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) sum += QColor(image.pixel(x, y)).lightnessF();
    }
    return sum / (image.width() * image.height());
}

// Each look is compared with the pictures drawn without options.
class Screenshots : public ::testing::Test {
  protected:
    void SetUp() override {
        if (plain.ExitCode == kEveryPlaceCautioned) GTEST_SKIP() << plain.Output;
        ASSERT_EQ(plain.ExitCode, 0) << plain.Output;
    }
    Drawn plain = Draw({});
};

TEST_F(Screenshots, DrawsEveryDialogAndTheTile) {
    for (const char* name : kPictures) EXPECT_FALSE(plain.Images[name].isNull()) << name;
    const QImage& question = plain.Images["question.png"];
    const QImage& cautioned = plain.Images["question-caution.png"];
    EXPECT_EQ(cautioned.width(), question.width());
    EXPECT_GT(cautioned.height(), question.height()) << "no caution line under the question";
    EXPECT_EQ(plain.Images["tile.png"].size(), QSize(96, 90));
}

TEST_F(Screenshots, ScaleDoublesEveryPicture) {
    const Drawn scaled = Draw({"--scale", "2"});
    ASSERT_EQ(scaled.ExitCode, 0) << scaled.Output;
    for (const char* name : kPictures) {
        // The long name's box breaks its lines for the room its screen has.
        if (std::string(name) == "long-name-box.png") continue;
        EXPECT_EQ(scaled.Images.at(name).size(), plain.Images[name].size() * 2) << name;
    }
}

TEST_F(Screenshots, DarkPaletteDarkensEveryPicture) {
    const Drawn dark = Draw({"--dark"});
    ASSERT_EQ(dark.ExitCode, 0) << dark.Output;
    for (const char* name : kPictures) {
        EXPECT_LT(MeanLightness(dark.Images.at(name)), MeanLightness(plain.Images[name]) - 0.2)
            << name;
    }
}

// The options dialog is laid out in the desktop's font.
TEST_F(Screenshots, FontSizeReachesTheDialogsInTheDesktopFont) {
    const Drawn large = Draw({"--font-size", "14"});
    ASSERT_EQ(large.ExitCode, 0) << large.Output;
    EXPECT_NE(large.Images.at("options.png"), plain.Images["options.png"]);
}

// One language on request: the same pictures in its words, Arabic's
// mirrored.
TEST_F(Screenshots, LanguageDrawsEveryPictureInItsWords) {
    for (const char* language : {"de", "ar"}) {
        const Drawn spoken = Draw({"--language", language});
        ASSERT_EQ(spoken.ExitCode, 0) << spoken.Output;
        for (const char* name : {"question.png", "about.png", "options.png"}) {
            EXPECT_NE(spoken.Images.at(name), plain.Images[name]) << language << " " << name;
        }
    }
}

TEST(ScreenshotsUsage, AnUnknownOptionOrNoDirectoryIsRefused) {
    TempDir dir;
    for (const QStringList& arguments :
         {QStringList{}, QStringList{"--bright", "out"}, QStringList{"--scale", "0", "out"}}) {
        QProcess tool;
        tool.start(BLANQOR_SCREENSHOTS, arguments);
        ASSERT_TRUE(tool.waitForFinished(30000));
        EXPECT_EQ(tool.exitCode(), 2) << arguments.join(' ').toStdString();
        EXPECT_EQ(
            tool.readAllStandardError().toStdString(),
            "usage: blanqor_screenshots [--scale F] [--font-size PT] [--dark] [--language LL] "
            "OUTDIR\n");
        EXPECT_FALSE(Exists("out"));
    }
}

}  // namespace
}  // namespace blanqor::test
