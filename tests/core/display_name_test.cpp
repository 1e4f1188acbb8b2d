// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/display_name.h"

#include <gtest/gtest.h>

namespace blanqor::test {
namespace {

// Runs DisplayName over a table of byte strings: printable ASCII and valid UTF-8 text pass
// unchanged, newline and tab become \n and \t, and other control or invalid bytes become \x with
// two upper-case hexadecimal digits, so the single byte 0x7F is shown as four characters.
TEST(DisplayName, KeepsWhatIsPrintableAndEscapesTheRest) {
    struct Case {
        const char* Name;
        std::string Bytes;
        std::string Shown;
    };
    const Case cases[] = {
        {"plain", "REPORT.DOC", "REPORT.DOC"},
        {"utf8", "r\xC3\xA9sum\xC3\xA9.txt", "r\xC3\xA9sum\xC3\xA9.txt"},
        {"newline", "a\nb", "a\\nb"},
        {"tab", "a\tb", "a\\tb"},
        {"carriage return", "a\rb", "a\\x0Db"},
        {"invalid byte",
         "a\xFF"
         "b",
         "a\\xFFb"},
        {"truncated sequence", "a\xC3", "a\\xC3"},
        {"overlong slash", "\xC0\xAF", "\\xC0\\xAF"},
        {"C1 control", "\xC2\x85", "\\xC2\\x85"},
        {"leading dash", "-rf", "-rf"},
        {"delete", "\x7F", "\\x7F"},
    };
    // The row's name is added to a failure, since all rows share this one check.
    for (const Case& c : cases) EXPECT_EQ(DisplayName(c.Bytes), c.Shown) << c.Name;
}

}  // namespace
}  // namespace blanqor::test
