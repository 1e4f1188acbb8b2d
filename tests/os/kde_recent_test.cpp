// SPDX-License-Identifier: GPL-3.0-or-later
// The file a KDE recent document names, in each way KDE has written its URL.
#include "os/kde_recent.h"

#include <gtest/gtest.h>

#include "support/row_name.h"

namespace blanqor::test {
namespace {

// Gives KdeRecentPath the text of an entry, with /home/ann as the home directory, and compares the
// path it answers, one row for each way of writing the URL. An empty expected path means that the
// entry names no local file.
struct EntryCase {
    const char* Name;
    const char* Text;
    const char* Path;
};

class KdeEntries : public ::testing::TestWithParam<EntryCase> {};

TEST_P(KdeEntries, NameTheFileOfTheirUrl) {
    EXPECT_EQ(KdeRecentPath(GetParam().Text, "/home/ann"), GetParam().Path);
}

// A doubled dollar sign stands for a plain one, so $$HOME becomes the literal name $HOME. A URL
// outside the [Desktop Entry] group does not count.
INSTANTIATE_TEST_SUITE_P(
    Urls, KdeEntries,
    ::testing::Values(
        EntryCase{"EncodedUri", "[Desktop Entry]\nURL=file:///home/ann/a%20b.png\n",
                  "/home/ann/a b.png"},
        EntryCase{"HomeSpeltOut", "[Desktop Entry]\nType=Link\nURL[$e]=file:$HOME/a.png\n",
                  "/home/ann/a.png"},
        EntryCase{"HomeInBraces", "[Desktop Entry]\nURL[$e]=${HOME}/a.png\n", "/home/ann/a.png"},
        EntryCase{"DollarDoubled", "[Desktop Entry]\nURL[$e]=file:///srv/$$HOME.png\n",
                  "/srv/$HOME.png"},
        EntryCase{"PlainPath", "[Desktop Entry]\nURL=/srv/a.png\n", "/srv/a.png"},
        EntryCase{"OtherGroup", "[Other]\nURL=file:///srv/a.png\n[Desktop Entry]\nName=a\n", ""},
        EntryCase{"RemoteFile", "[Desktop Entry]\nURL=sftp://host/srv/a.png\n", ""},
        EntryCase{"OtherHost", "[Desktop Entry]\nURL=file://host/srv/a.png\n", ""}),
    RowName());

}  // namespace
}  // namespace blanqor::test
