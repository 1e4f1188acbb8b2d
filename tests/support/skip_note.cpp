// SPDX-License-Identifier: GPL-3.0-or-later
// Linked into every test program: a test that skips writes its name and its
// reason to a file of its own in $BLANQOR_SKIP_NOTES, which ctest prints
// after its summary (CTestCustom.cmake), so that the reason stands where
// the skipped test is counted and not only in the verbose output.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace blanqor::test {
namespace {

std::string SkipReason(const ::testing::TestResult& result) {
    for (int i = 0; i < result.total_part_count(); ++i) {
        const ::testing::TestPartResult& part = result.GetTestPartResult(i);
        if (part.skipped()) return part.message();
    }
    return "no reason given";
}

class SkipNote : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo& test) override {
        const char* notes = std::getenv("BLANQOR_SKIP_NOTES");
        if (notes == nullptr || !test.result()->Skipped()) return;
        const std::string name = std::string(test.test_suite_name()) + "." + test.name();
        std::string file = name;
        for (char& c : file) {
            if (c == '/') c = '_';
        }
        ::mkdir(notes, 0755);
        std::string reason = SkipReason(*test.result());
        while (!reason.empty() && reason.back() == '\n') reason.pop_back();
        std::ofstream(std::string(notes) + "/" + file) << name << ": " << reason << "\n";
    }
};

const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new SkipNote);
    return true;
}();

}  // namespace
}  // namespace blanqor::test
