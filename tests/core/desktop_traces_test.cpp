// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop's traces of a wiped file (thumbnails, recently-used entries)
// on real files in a home of the test's own: what goes, what stays, and the
// one box that says what stayed.
#include "support/desktop_traces.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>
#include <utility>

#include "core/win_const.h"
#include "support/row_name.h"
#include "support/wipe_fixture.h"

namespace blanqor::test {
namespace {

const std::vector<std::string> kNone;

class Traces : public WipeFixture {
  protected:
    // The only box of the drop, or "" when there was none.
    std::string OnlyBox() const {
        EXPECT_LE(shell.Boxes.size(), 1u);
        return shell.Boxes.empty() ? "" : shell.Boxes.back().Text;
    }

    DesktopTraces desktop;
};

TEST_F(Traces, YesTakesEveryTraceOfItsFileAndNoKeepsEveryOneOfTheOther) {
    const std::string wiped = dir / "holiday photo.png";
    const std::string kept = dir / "kept.png";
    WriteFile(wiped, "secret");
    WriteFile(kept, "other");
    desktop.Plant(wiped);
    desktop.Plant(kept);
    // Another name of a thumbnail reads what the wipe left in its blocks.
    const std::string large = desktop.Thumbnail("large", UriOf(wiped));
    const std::size_t size = ReadFile(large).size();
    ASSERT_EQ(::link(large.c_str(), (desktop.Home + "/kept-thumbnail").c_str()), 0);
    shell.AnswerDialog(IDYES);
    shell.AnswerDialog(IDNO);

    Drop({wiped, kept});

    EXPECT_EQ(desktop.Remaining(wiped), kNone);
    EXPECT_EQ(desktop.Remaining(kept), DesktopTraces::All());
    EXPECT_EQ(ReadFile(desktop.Home + "/kept-thumbnail"), std::string(size, '\xF6'));
    EXPECT_EQ(desktop.List(), ListWith(ListEntry(UriOf(kept))));
    EXPECT_EQ(OnlyBox(), "");
}

TEST_F(Traces, FilesWipedAheadOfTheirTurnTakeTheirsToo) {
    std::vector<std::string> paths;
    for (const char* name : {"a.png", "b.png", "c.png", "d.png"}) {
        paths.push_back(dir / name);
        WriteFile(paths.back(), "secret");
        desktop.Plant(paths.back());
    }
    shell.AnswerDialog(id_YesAll);

    Drop(paths);

    for (const std::string& path : paths) EXPECT_EQ(desktop.Remaining(path), kNone) << path;
    EXPECT_EQ(desktop.List(), ListWith(""));
    EXPECT_EQ(OnlyBox(), "");
}

// A path given relative to the current directory, through a link the
// desktop does not resolve: its thumbnail is keyed by the whole path as
// given, made absolute against the directory current at the drop.
TEST_F(Traces, AFileGivenByARelativePathThroughALinkTakesItsThumbnail) {
    ASSERT_EQ(::mkdir((dir / "real").c_str(), 0700), 0);
    ASSERT_EQ(::symlink("real", (dir / "link").c_str()), 0);
    const std::string given = dir / "link/a.png";
    WriteFile(given, "secret");
    desktop.Plant(given);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    shell.AnswerDialog(IDYES);

    Drop({"link/a.png"});

    std::filesystem::current_path(before);
    EXPECT_EQ(desktop.Remaining(given), kNone);
    EXPECT_EQ(OnlyBox(), "");
}

TEST_F(Traces, AFolderTakesThoseOfItsFilesAndItsOwnOnceRemoved) {
    const std::string folder = dir / "album";
    std::filesystem::create_directories(folder + "/inner");
    const std::vector<std::string> inside = {folder + "/one.png", folder + "/inner/two.png"};
    for (const std::string& file : inside) {
        WriteFile(file, "secret");
        desktop.Plant(file);
    }
    desktop.WriteList({UriOf(inside[0]), UriOf(folder), UriOf(inside[1]), UriOf(dir / "other")});
    shell.AnswerDialog(id_YesAll);

    Drop({folder});

    for (const std::string& file : inside) EXPECT_EQ(desktop.Remaining(file), kNone) << file;
    EXPECT_EQ(desktop.List(), ListWith(ListEntry(UriOf(dir / "other"))));
    EXPECT_FALSE(Exists(folder));
}

TEST_F(Traces, AFolderKeptKeepsItsEntry) {
    const std::string folder = dir / "album";
    std::filesystem::create_directories(folder);
    WriteFile(folder + "/one.png", "secret");
    desktop.WriteList({UriOf(folder)});
    shell.AnswerDialog(IDNO);

    Drop({folder});

    EXPECT_EQ(desktop.List(), ListWith(ListEntry(UriOf(folder))));
}

// Outside DesktopTraces, every wipe of the tests looks for traces in empty
// homes of the test program's own, never in the real user's.
class OwnHomes : public WipeFixture {};

TEST_F(OwnHomes, AreWhereEveryWipeOfTheTestsLooksForTraces) {
    const char* home = std::getenv("HOME");
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* data = std::getenv("XDG_DATA_HOME");
    ASSERT_NE(cache, nullptr);
    ASSERT_NE(data, nullptr);
    for (const std::string folder : {cache, data}) {
        EXPECT_EQ(ListDir(folder), kNone) << folder;
        const bool inHome = home != nullptr && folder.starts_with(std::string(home) + "/");
        EXPECT_FALSE(inHome) << folder;
    }
    const std::string path = dir / "a.png";
    WriteFile(path, "secret");
    const std::string thumbnails = std::string(cache) + "/thumbnails";
    std::filesystem::create_directories(thumbnails + "/normal");
    const std::string thumbnail = thumbnails + "/normal/" + ThumbnailNameOf(UriOf(path));
    WriteFile(thumbnail, "picture");
    shell.AnswerDialog(IDYES);

    Drop({path});

    EXPECT_FALSE(Exists(thumbnail));
    std::filesystem::remove_all(thumbnails);
}

// The close question holds the traces of a file gone as it holds the file
// wipe; after the answer they go, also where the answer aborts the drop:
// its file is destroyed already, and only the files after it are kept.
struct HoldCase {
    const char* Name;
    bool Abort;
};

class HeldTraces : public Traces, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(HeldTraces, WaitForTheAnswerAndGoOnceTheirFileIsGone) {
    std::vector<std::string> paths;
    for (const char* name : {"a.png", "b.png", "c.png"}) {
        paths.push_back(dir / name);
        WriteFile(paths.back(), "secret");
        desktop.Plant(paths.back());
    }
    const std::string normal = desktop.Thumbnail("normal", UriOf(paths[0]));
    const std::string before = ReadFile(normal);
    // The files after it are asked about only where the drop goes on.
    const std::size_t asked = GetParam().Abort ? 1 : paths.size();
    for (std::size_t k = 0; k < asked; ++k) shell.AnswerDialog(IDYES);
    // The question opens as the first file's name is gone.
    std::optional<WipeHold::Scope> held;
    bool opened = false;
    files.AfterErase = [&] {
        if (!std::exchange(opened, true)) held.emplace(window.Hold());
    };
    std::thread wipe([&] { Drop(paths); });

    // The wipe thread, and a thread for each of the first file's traces
    // that are files (all but GTK's entry).
    const int waiting = 1 + static_cast<int>(DesktopTraces::All().size()) - 1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (window.Hold().Waiting() < waiting && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(window.Hold().Waiting(), waiting);
    EXPECT_EQ(desktop.Remaining(paths[0]), DesktopTraces::All());
    EXPECT_EQ(ReadFile(normal), before);
    if (GetParam().Abort) window.Abort();
    held.reset();
    wipe.join();

    EXPECT_EQ(desktop.Remaining(paths[0]), kNone);
    for (std::size_t k = 1; k < paths.size(); ++k) {
        if (!GetParam().Abort) {
            EXPECT_EQ(desktop.Remaining(paths[k]), kNone) << paths[k];
            continue;
        }
        EXPECT_EQ(ReadFile(paths[k]), "secret");
        EXPECT_EQ(desktop.Remaining(paths[k]), DesktopTraces::All()) << paths[k];
    }
    EXPECT_EQ(OnlyBox(), "");
}

INSTANTIATE_TEST_SUITE_P(Answers, HeldTraces,
                         ::testing::Values(HoldCase{"No", false}, HoldCase{"Yes", true}),
                         RowName());

struct NameCase {
    const char* Name;
    const char* File;
    const char* UriName;  // as a thumbnailer spells it in the URI
};

class EncodedNames : public Traces, public ::testing::WithParamInterface<NameCase> {};

// The thumbnail is found by the URI spelt out here, not by the program's
// own spelling of it.
TEST_P(EncodedNames, FindTheThumbnailOfTheURIAsTheDesktopSpellsIt) {
    const NameCase& c = GetParam();
    const std::string path = dir / c.File;
    WriteFile(path, "secret");
    const std::string uri = "file://" + dir.Path() + "/" + c.UriName;
    ASSERT_EQ(UriOf(path), uri);
    WriteFile(desktop.Thumbnail("normal", uri), "picture");
    shell.AnswerDialog(IDYES);

    Drop({path});

    EXPECT_FALSE(Exists(desktop.Thumbnail("normal", uri)));
    EXPECT_EQ(OnlyBox(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Names, EncodedNames,
    ::testing::Values(NameCase{"Space", "holiday photo.png", "holiday%20photo.png"},
                      NameCase{"Percent", "100%.png", "100%25.png"},
                      NameCase{"Hash", "a#b?.png", "a%23b%3F.png"},
                      NameCase{"KeptPunctuation", "a!$&'()*+,;=:@~_-.png",
                               "a!$&'()*+,%3B=:@~_-.png"},
                      NameCase{"Utf8", "caf\xC3\xA9.png", "caf%C3%A9.png"},
                      NameCase{"NotUtf8", "\xFF\xFE.png", "%FF%FE.png"},
                      NameCase{"Brackets", "[1]{2}<3>.png", "%5B1%5D%7B2%7D%3C3%3E.png"}),
    RowName());

TEST_F(Traces, TheSpecificationsExampleHasItsMd5) {
    EXPECT_EQ(ThumbnailNameOf("file:///home/jens/photos/me.png"),
              "c6ee772d9e49320e97ec29a7eb5b1697.png");
}

TEST_F(Traces, AThumbnailThatIsALinkIsLeftWithItsTargetAndTold) {
    const std::string path = dir / "a.png";
    WriteFile(path, "secret");
    const std::string target = desktop.Home + "/precious";
    WriteFile(target, "precious");
    const std::string normal = desktop.Thumbnail("normal", UriOf(path));
    ASSERT_EQ(::symlink(target.c_str(), normal.c_str()), 0);
    shell.AnswerDialog(IDYES);

    Drop({path});

    EXPECT_EQ(ReadFile(target), "precious");
    EXPECT_TRUE(std::filesystem::is_symlink(normal));
    EXPECT_EQ(OnlyBox(), "1 trace of the wiped files could not be removed:\n1 in " + desktop.Cache +
                             "/thumbnails/normal");
}

TEST_F(Traces, AThumbnailFolderReplacedByALinkIsNotFollowedAndTold) {
    const std::string path = dir / "a.png";
    WriteFile(path, "secret");
    desktop.Plant(path);
    const std::string elsewhere = desktop.Home + "/elsewhere";
    const std::string large = desktop.Cache + "/thumbnails/large";
    std::filesystem::rename(large, elsewhere);
    ASSERT_EQ(::symlink(elsewhere.c_str(), large.c_str()), 0);
    const std::string there = elsewhere + "/" + ThumbnailNameOf(UriOf(path));
    const std::string before = ReadFile(there);
    shell.AnswerDialog(IDYES);

    Drop({path});

    EXPECT_EQ(ReadFile(there), before);
    EXPECT_EQ(desktop.Remaining(path), std::vector<std::string>{"large"});
    EXPECT_EQ(OnlyBox(), large + " is a link and was not searched for thumbnails.");
}

struct BadListCase {
    const char* Name;
    const char* Text;  // "@" stands for the wiped file's URI
};

class BadLists : public Traces, public ::testing::WithParamInterface<BadListCase> {};

TEST_P(BadLists, AreLeftByteForByteAndNamedInTheBox) {
    const std::string path = dir / "a.png";
    WriteFile(path, "secret");
    desktop.Plant(path);
    std::string text = GetParam().Text;
    for (auto at = text.find('@'); at != std::string::npos; at = text.find('@')) {
        text.replace(at, 1, UriOf(path));
    }
    WriteFile(desktop.ListPath, text);
    shell.AnswerDialog(IDYES);

    Drop({path});

    EXPECT_EQ(desktop.List(), text);
    EXPECT_EQ(desktop.Remaining(path), std::vector<std::string>{"gtk"});
    EXPECT_EQ(OnlyBox(), desktop.ListPath +
                             " could not be read; it was left as it was and may still name the "
                             "wiped files.");
}

INSTANTIATE_TEST_SUITE_P(
    Lists, BadLists,
    ::testing::Values(
        BadListCase{"Truncated",
                    "<?xml version=\"1.0\"?>\n<xbel version=\"1.0\">\n"
                    "  <bookmark href=\"@\" added=\"2026"},
        BadListCase{"NotAnXbel", "<?xml version=\"1.0\"?>\n<html><bookmark href=\"@\"/></html>"},
        BadListCase{"EntryMadeByAnEntity",
                    "<?xml version=\"1.0\"?>\n<!DOCTYPE xbel [<!ENTITY e "
                    "'<bookmark href=\"@\"/>'>]>\n<xbel>&e;<bookmark href=\"@\"/></xbel>"},
        BadListCase{"EntitiesThatMultiply",
                    "<?xml version=\"1.0\"?>\n<!DOCTYPE xbel [<!ENTITY a \"aaaaaaaaaaaaaaaa\">"
                    "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                    "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                    "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
                    "<!ENTITY f \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
                    "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">]>\n"
                    "<xbel><bookmark href=\"@\" title=\"&g;\"/></xbel>"},
        BadListCase{"TwoRoots", "<xbel><bookmark href=\"@\"/></xbel><xbel/>"}),
    RowName());

TEST_F(Traces, TwoEntriesOfTheSameFileBothGo) {
    const std::string path = dir / "a-b.png";
    WriteFile(path, "secret");
    const std::string other = UriOf(dir / "other");
    // The second spells an unreserved character escaped: the same file.
    const std::string escaped = "file://" + dir.Path() + "/a%2Db.png";
    desktop.WriteList({UriOf(path), other, UriOf(path), escaped});
    shell.AnswerDialog(IDYES);

    Drop({path});

    EXPECT_EQ(desktop.List(), ListWith(ListEntry(other)));
}

TEST_F(Traces, AListOfMoreThanTenMebibytesKeepsEveryOtherEntry) {
    const std::string path = dir / "a.png";
    WriteFile(path, "secret");
    std::vector<std::string> uris;
    for (int i = 0; i < 21000; ++i) uris.push_back(UriOf(desktop.Home + "/f" + std::to_string(i)));
    std::vector<std::string> all = uris;
    all.insert(all.begin() + 10000, UriOf(path));
    desktop.WriteList(all);
    ASSERT_GT(desktop.List().size(), std::size_t{10} << 20);
    shell.AnswerDialog(IDYES);

    Drop({path});

    std::string entries;
    for (const std::string& uri : uris) entries += ListEntry(uri);
    EXPECT_TRUE(desktop.List() == ListWith(entries));
    EXPECT_EQ(OnlyBox(), "");
}

TEST_F(Traces, AThumbnailFolderOfAnotherUserIsNotTouchedAndTold) {
    if (!IsRoot()) GTEST_SKIP() << "only root can give a folder to another user";
    const std::string path = dir / "a.png";
    WriteFile(path, "secret");
    desktop.Plant(path);
    const std::string normal = desktop.Cache + "/thumbnails/normal";
    const std::string thumbnail = desktop.Thumbnail("normal", UriOf(path));
    const std::string before = ReadFile(thumbnail);
    ASSERT_EQ(::chown(normal.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown(thumbnail.c_str(), 65534, 65534), 0);
    shell.AnswerDialog(IDYES);

    Drop({path});

    EXPECT_EQ(ReadFile(thumbnail), before);
    EXPECT_EQ(desktop.Remaining(path), std::vector<std::string>{"normal"});
    EXPECT_EQ(OnlyBox(), "1 trace of the wiped files could not be removed:\n1 in " + normal);
}

TEST_F(Traces, AThumbnailFolderTheUserMayNotWriteIsTold) {
    if (IsRoot()) GTEST_SKIP() << "root writes in a folder whatever its permissions";
    const std::string path = dir / "a.png";
    WriteFile(path, "secret");
    desktop.Plant(path);
    const std::string large = desktop.Cache + "/thumbnails/large";
    ASSERT_EQ(::chmod(large.c_str(), 0500), 0);
    shell.AnswerDialog(IDYES);

    Drop({path});

    ::chmod(large.c_str(), 0700);
    EXPECT_EQ(desktop.Remaining(path), std::vector<std::string>{"large"});
    EXPECT_EQ(OnlyBox(), "1 trace of the wiped files could not be removed:\n1 in " + large);
}

TEST_F(Traces, AFolderOfAThousandImagesTakesEveryThumbnail) {
    const std::string folder = dir / "photos";
    std::filesystem::create_directories(folder);
    std::vector<std::string> thumbnails;
    for (int i = 0; i < 1000; ++i) {
        const std::string file = folder + "/IMG_" + std::to_string(i) + ".jpg";
        WriteFile(file, "secret");
        for (const char* size : {"normal", "large"}) {
            thumbnails.push_back(desktop.Thumbnail(size, UriOf(file)));
            WriteFile(thumbnails.back(), "picture");
        }
    }
    window.SecureWipe = false;
    shell.AnswerDialog(id_YesAll);

    Drop({folder});

    EXPECT_EQ(ListDir(desktop.Cache + "/thumbnails/normal"), kNone);
    EXPECT_EQ(ListDir(desktop.Cache + "/thumbnails/large"), kNone);
    EXPECT_EQ(OnlyBox(), "");
}

// A drop of many files reads the thumbnail folders once; a thumbnail made
// after that, while the drop goes on, is still found, also one a
// thumbnailer writes under another name and renames into place.
TEST_F(Traces, AThumbnailMadeWhileALargeDropGoesOnIsFound) {
    std::vector<std::string> paths;
    for (int i = 0; i < 300; ++i) {
        paths.push_back(dir / ("IMG_" + std::to_string(i) + ".jpg"));
        WriteFile(paths.back(), "secret");
    }
    const std::string late = paths.back();
    const std::string normal = desktop.Thumbnail("normal", UriOf(late));
    const std::string large = desktop.Thumbnail("large", UriOf(late));
    int erased = 0;
    files.AfterErase = [&] {
        if (++erased != 250) return;
        WriteFile(normal, "picture");
        WriteFile(large + ".tmp", "picture");
        std::filesystem::rename(large + ".tmp", large);
    };
    window.SecureWipe = false;
    shell.AnswerDialog(id_YesAll);

    Drop(paths);

    EXPECT_EQ(erased, 300);
    EXPECT_FALSE(Exists(normal));
    EXPECT_FALSE(Exists(large));
    EXPECT_EQ(OnlyBox(), "");
}

}  // namespace
}  // namespace blanqor::test
