// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/path.h"

#include <gtest/gtest.h>

namespace blanqor::test {
namespace {

// Pins down how a path is cut at its last slash into a name and a folder; a slash at the end
// leaves the name empty.
TEST(BaseName, IsTheLastComponent) {
    EXPECT_EQ(BaseName("/data/REPORT.DOC"), "REPORT.DOC");
    EXPECT_EQ(BaseName("REPORT.DOC"), "REPORT.DOC");
    EXPECT_EQ(BaseName("/a/b/"), "");
}

// A bare name lies in "." and a file directly below the root in "/", so neither answer is empty.
TEST(DirectoryOf, IsWhatHoldsTheLastComponent) {
    EXPECT_EQ(DirectoryOf("/data/REPORT.DOC"), "/data");
    EXPECT_EQ(DirectoryOf("REPORT.DOC"), ".");
    EXPECT_EQ(DirectoryOf("/REPORT.DOC"), "/");
}

}  // namespace
}  // namespace blanqor::test
