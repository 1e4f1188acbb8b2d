// SPDX-License-Identifier: GPL-3.0-or-later
// Which lines of a drop's text/uri-list name local files, and the bytes of
// their names.
#include "core/uri_list.h"

#include <gtest/gtest.h>

#include "support/row_name.h"

namespace blanqor::test {
namespace {

// Gives LocalFilePaths one whole list per row and compares the paths it returns, in order and byte
// for byte. A refused line costs only itself: in the row with other schemes the http and smb lines
// yield nothing, while the file line after them still does. The test passes desk as the machine's
// own name, which a row also matches as DESK.
struct UriCase {
    const char* Name;
    std::string List;
    std::vector<std::string> Paths;
};

class UriList : public ::testing::TestWithParam<UriCase> {};

TEST_P(UriList, YieldsTheLocalFilesAsBytes) {
    EXPECT_EQ(LocalFilePaths(GetParam().List, "desk"), GetParam().Paths);
}

// The row with a raw zero byte gives its length, 17 + 15 = 32 bytes, because a string built from
// the bare literal would end at the zero and lose the second line.
INSTANTIATE_TEST_SUITE_P(
    Core, UriList,
    ::testing::Values(
        UriCase{"EmptyHost", "file:///home/a/report.doc\r\n", {"/home/a/report.doc"}},
        UriCase{"NoSlashes", "file:/tmp/x", {"/tmp/x"}},
        UriCase{"Localhost", "file://localhost/tmp/x\r\n", {"/tmp/x"}},
        UriCase{"OwnHostName", "FILE://DESK/tmp/x\r\n", {"/tmp/x"}},
        UriCase{"OtherHost", "file://server/tmp/x\r\n", {}},
        UriCase{"PercentDecodedToBytes",
                "file:///tmp/a%20b%25%C3%A9%FF\r\n",
                {"/tmp/a b%\xC3\xA9\xFF"}},
        UriCase{"EncodedZeroRefused", "file:///tmp/a%00b\r\n", {}},
        // The open would stop at the zero byte: another file.
        UriCase{
            "RawZeroRefused", std::string("file:///tmp/a\0b\r\nfile:///tmp/c\r\n", 32), {"/tmp/c"}},
        UriCase{"RawControlRefused", "file:///tmp/a\rb\r\nfile:///tmp/\tc\r\n", {}},
        UriCase{"BrokenEscapeRefused", "file:///tmp/a%2\r\nfile:///tmp/a%zz\r\n", {}},
        UriCase{"QueryOrFragmentRefused", "file:///tmp/a#b\r\nfile:///tmp/a?b\r\n", {}},
        UriCase{"OtherSchemesIgnored",
                "http://desk/tmp/x\r\nsmb://desk/share/x\r\nfile:///tmp/y\r\n",
                {"/tmp/y"}},
        UriCase{"CommentsAndBlankLinesSkipped",
                "# from the file manager\r\n\r\nfile:///a\nfile:///b",
                {"/a", "/b"}},
        UriCase{"RelativeOrEmptyRefused", "file:a\r\nfile://\r\nfile:\r\n", {}},
        UriCase{"OrderKept", "file:///z\r\nfile:///a\r\n", {"/z", "/a"}}),
    RowName());

}  // namespace
}  // namespace blanqor::test
