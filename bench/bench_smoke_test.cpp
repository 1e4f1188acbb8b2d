// SPDX-License-Identifier: GPL-3.0-or-later
// The benchmark in its smallest size: it must finish, leave nothing behind
// and print both tables whole. Its figures are not judged here.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <regex>
#include <sstream>

#include "support/temp_dir.h"

namespace blanqor::test {
namespace {

struct Output {
    int Status = -1;
    std::string Text;
};

Output RunShell(const std::string& command) {
    Output output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char chunk[4096];
    while (std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) output.Text.append(chunk, n);
    output.Status = ::pclose(pipe);
    return output;
}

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
const std::string kWiper = "(blanqor, (4|63) KiB buffer|shred[-a-z0-9 ]*|dd bs=[0-9A-Z]+) *";

TEST(Benchmark, SmallestRunPrintsBothTablesAndCleansUp) {
    TempDir dir;

    const Output out = RunShell(std::string(BLANQOR_BENCH) + " --smallest " + dir.Path());

    ASSERT_TRUE(WIFEXITED(out.Status) && WEXITSTATUS(out.Status) == 0) << out.Text;
    EXPECT_NE(out.Text.find("\nfilesystem: "), std::string::npos) << out.Text;
    const std::string alone = "(" + kSpread + "\\| " + kRatio + "|- *\\| - *)";
    const std::regex sizeRow("\\| 1 MiB +\\| " + kWiper + "\\| [13] +\\| " + kSpread + "\\| " +
                             kRatio + "\\| " + kRatio + "\\| " + alone + "\\| " + kRss + "\\|");
    const std::regex blanqorAlone("\\| 1 MiB +\\| blanqor.*\\| " + kSpread + "\\| " + kRatio +
                                  "\\| " + kRss + "\\|");
    const std::regex filesRow("\\| 20 +\\| " + kWiper + "\\| [13] +\\| " + kSpread + "\\| " +
                              kRatio + "\\| " + kRss + "\\|");
    EXPECT_EQ(LinesMatching(out.Text, sizeRow).size(), 9u) << out.Text;
    EXPECT_EQ(LinesMatching(out.Text, blanqorAlone).size(), 4u) << out.Text;
    EXPECT_EQ(LinesMatching(out.Text, filesRow).size(), 6u) << out.Text;
    EXPECT_EQ(LinesMatching(out.Text, std::regex(R"(\|( -+ \|)+)")).size(), 2u) << out.Text;
    EXPECT_TRUE(ListDir(dir.Path()).empty());
}

TEST(Benchmark, RefusesWhereFreeSpaceIsShort) {
    TempDir dir;

    const Output out =
        RunShell(std::string(BLANQOR_BENCH) + " --sizes 1000000G " + dir.Path() + " 2>&1");

    EXPECT_TRUE(WIFEXITED(out.Status) && WEXITSTATUS(out.Status) == 1) << out.Text;
    EXPECT_NE(out.Text.find("refusing to run"), std::string::npos) << out.Text;
    EXPECT_TRUE(ListDir(dir.Path()).empty());
}

}  // namespace
}  // namespace blanqor::test
