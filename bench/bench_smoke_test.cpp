// SPDX-License-Identifier: GPL-3.0-or-later
// The benchmark in its smallest size: it must finish, leave nothing behind
// and print every table whole. Its figures are not judged here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>
#include <sstream>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace blanqor::test {
namespace {

// Runs the benchmark with `arguments`: how it ended, and its stdout, with
// stderr where `withErrors` says so.
ChildExit RunBench(const std::vector<std::string>& arguments, bool withErrors, std::string& text) {
    std::vector<std::string> argv = {BLANQOR_BENCH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ChildProcess bench(
        argv, {.BeforeExec = [withErrors] {
            return withErrors && ::dup2(STDOUT_FILENO, STDERR_FILENO) < 0 ? "dup2 failed" : "";
        }});
    // A smallest run takes about a minute on two busy cores.
    const ChildExit exit = bench.Wait(milliseconds(540000));
    text = bench.Output;
    return exit;
}

// regex_match accepts a line only as a whole, so a row with a column missing or added is not
// counted.
std::vector<std::string> LinesMatching(const std::string& text, const std::regex& pattern) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (std::regex_match(line, pattern)) lines.push_back(line);
    }
    return lines;
}

const std::string kNumber = R"([0-9]+(\.[0-9]+)?)";
const std::string kSpread = kNumber + " \\(" + kNumber + "-" + kNumber + "\\) *";
const std::string kRatio = kNumber + " *";
const std::string kRss = kNumber + " MiB *";
const std::string kWiper =
    "(blanqor, (4|63) KiB buffer(, folder|, one drop)?|blanqor's window, one drop|blanqor program, "
    "files (on its command line|handed over to it running)|shred[-a-z0-9= "
    "]*|find -exec shred[-a-z0-9= "
    "]*, rm -r|srm -ll|wipe -q -Q1|bleachbit --shred|dd bs=1M \\+ rm|limit: [-a-zA-Z0-9=_, +]*) *";
const std::string kMs = "[0-9]+\\.[0-9] *";

// The other wipers installed here, each of which has a row of its own in
// the tables of sizes and of many files; fio only in the sizes'.
std::size_t InstalledPeers() {
    std::size_t found = 0;
    for (const char* peer : {"srm", "wipe", "bleachbit"}) found += FindTool(peer).empty() ? 0 : 1;
    return found;
}
std::size_t InstalledLimits() {
    return FindTool("fio").empty() ? 0 : 2;
}
// The real program's rows, with the files on its command line and handed
// over to it running, at one and three passes, where it is built and a
// headless display can be had.
std::size_t RealProgramRows(bool gui) {
    for (const char* tool : {"Xvfb", "openbox", "xdotool", "xprop"}) {
        if (FindTool(tool).empty()) return 0;
    }
    return gui ? 4 : 0;
}
TEST(Benchmark, SmallestRunPrintsEveryTableAndCleansUp) {
    TempDir dir;

    std::string text;
    const ChildExit exit = RunBench({"--smallest", dir.Path()}, false, text);

    ASSERT_TRUE(exit.Succeeded()) << exit.Describe() << "\n" << text;
    EXPECT_NE(text.find("\nmachine: "), std::string::npos) << text;
    EXPECT_NE(text.find("\nfilesystem: "), std::string::npos) << text;
    // Without the right to drop the page cache there are warm rows only.
    const bool cold = text.find("no cold runs here") == std::string::npos;
    const std::string alone = "(" + kSpread + "\\| " + kRatio + "|- *\\| - *)";
    const std::regex sizeRow("\\| 1 MiB +\\| (warm|cold) +\\| " + kWiper + "\\| [13] +\\| " +
                             kSpread + "\\| " + kRatio + "\\| " + kRatio + "\\| " + kRatio +
                             "\\| " + alone + "\\| " + kRss + "\\|");
    const std::regex coldRow("\\| 1 MiB +\\| cold .*");
    const std::regex blanqorAlone("\\| 1 MiB +\\| (warm|cold) +\\| blanqor.*\\| " + kSpread +
                                  "\\| " + kRatio + "\\| " + kRss + "\\|");
    const std::regex filesRow("\\| 20 +\\| " + kWiper + "\\| [13] +\\| " + kSpread + "\\| " +
                              kRatio + "\\| " + kRatio + "\\| " + kRatio + "\\| " + kRss + "\\|");
    const std::regex memoryRow("\\| 30 +\\| " + kWiper + "\\| " + kSpread + "\\| " + kRss + "\\|");
    const bool gui = text.find("start and menu: not measured") == std::string::npos;
    // Two more shred rows for its plain unlink, in both tables and for folders.
    const std::size_t sizeRows = 15 + InstalledPeers() + InstalledLimits() + RealProgramRows(gui);
    EXPECT_EQ(LinesMatching(text, sizeRow).size(), cold ? 2 * sizeRows : sizeRows) << text;
    EXPECT_EQ(LinesMatching(text, coldRow).size(), cold ? sizeRows : 0u) << text;
    EXPECT_EQ(LinesMatching(text, blanqorAlone).size(), cold ? 8u : 4u) << text;
    // Four for the small-file limit: files and folder, one and three passes.
    EXPECT_EQ(LinesMatching(text, filesRow).size(), 16 + InstalledPeers() + RealProgramRows(gui))
        << text;
    EXPECT_EQ(LinesMatching(text, memoryRow).size(), gui ? 3u : 2u) << text;
    const std::regex rule(R"(\|( -+ \|)+)");
    // The start and the menu are measured where the desktop program is built.
    if (gui) {
        const std::regex startRow("\\| (blanqor|minimal Qt Widgets window) +\\| " + kSpread +
                                  "\\| " + kRatio + "\\| " + kRss + "\\|");
        const std::regex menuRow(
            "\\| (2 x 1 MiB|20 x 4 KiB), 4 KiB buffer +\\| [13] +\\| [0-9]+ +\\| " + kMs + "\\| " +
            kMs + "\\| " + kMs + "\\| " + kMs + "\\|");
        EXPECT_EQ(LinesMatching(text, startRow).size(), 2u) << text;
        EXPECT_EQ(LinesMatching(text, menuRow).size(), 4u) << text;
        EXPECT_EQ(LinesMatching(text, rule).size(), 5u) << text;
    } else {
        EXPECT_EQ(LinesMatching(text, rule).size(), 3u) << text;
    }
    EXPECT_TRUE(ListDir(dir.Path()).empty());
}

TEST(Benchmark, RefusesWhereFreeSpaceIsShort) {
    TempDir dir;

    std::string text;
    // 1000000G is about 10^15 bytes, and the benchmark asks for twice its largest set plus 1 GiB,
    // which still fits in 64 bits. The refusal goes to stderr, hence the joined streams.
    const ChildExit exit = RunBench({"--sizes", "1000000G", dir.Path()}, true, text);

    EXPECT_EQ(exit.Code, 1) << exit.Describe() << "\n" << text;
    EXPECT_NE(text.find("refusing to run"), std::string::npos) << text;
    // The space check comes before the scratch directory is made, so a refusal leaves nothing to
    // clean up.
    EXPECT_TRUE(ListDir(dir.Path()).empty());
}

}  // namespace
}  // namespace blanqor::test
