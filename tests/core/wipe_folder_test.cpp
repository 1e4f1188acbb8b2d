// SPDX-License-Identifier: GPL-3.0-or-later
// Dropped folders end to end on real files: the question for the folder,
// each file below asked and wiped as a dropped file, the folders emptied
// removed, one box for what was left, and nothing outside the folder touched.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>

#include "core/win_const.h"
#include "support/child_process.h"
#include "support/row_name.h"
#include "support/wipe_fixture.h"

namespace blanqor::test {
namespace {

// The content a file of `size` bytes has after the default three passes.
std::string Wiped(std::size_t size) {
    // The division rounds down and one block is added, so 0 and 5 bytes both give 1024, while 1024
    // bytes give 2048: a size that is already a multiple of 1024 still grows by a block.
    return std::string((size / 1024 + 1) * 1024, '\xF6');
}

// Every name under `root`, recursively and sorted, relative to it; folders
// end in "/", links in "@" and FIFOs in "|".
std::vector<std::string> Names(const std::string& root) {
    std::vector<std::string> names;
    namespace fs = std::filesystem;
    // With an error code the iterator does not throw. A root that cannot be opened gives the end
    // iterator at once, so a tree that was removed yields an empty list.
    std::error_code error;
    // By default the iterator does not descend into links to folders, so such a link is one entry
    // and its target's content stays out of the list.
    for (auto it = fs::recursive_directory_iterator(root, error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
        std::string name = it->path().lexically_relative(root).native();
        // This looks at the link itself; a status that followed it would report a link to a folder
        // as a folder.
        const fs::file_status status = it->symlink_status();
        if (fs::is_symlink(status)) {
            name += "@";
        } else if (fs::is_directory(status)) {
            name += "/";
        } else if (fs::is_fifo(status)) {
            name += "|";
        }
        names.push_back(name);
    }
    // A directory is read in no promised order, so the names are sorted to be comparable. The
    // marks are already appended and take part in the sorting.
    std::sort(names.begin(), names.end());
    return names;
}

// The folder "tree" to drop, built by a test row, with a second name kept in
// "keep" for every file so that its bytes can be read after the wipe; and
// "outside", which links inside point to and which must never change.
class Tree {
  public:
    explicit Tree(const TempDir& dir) : m_dir(dir) {
        ::mkdir((m_dir / "tree").c_str(), 0755);
        ::mkdir((m_dir / "keep").c_str(), 0755);
        ::mkdir((m_dir / "outside").c_str(), 0755);
        WriteFile(m_dir / "outside/file", "outside file");
    }

    // Without a name this is the dropped folder itself; any other name is taken relative to it.
    std::string Path(const std::string& name = "") const {
        return name.empty() ? m_dir / "tree" : m_dir / ("tree/" + name);
    }
    // One level is made per call, so a parent has to be added before its subfolder. Returning the
    // tree lets a test chain the calls.
    Tree& Folder(const std::string& name) {
        EXPECT_EQ(::mkdir(Path(name).c_str(), 0755), 0) << name;
        return *this;
    }
    Tree& File(const std::string& name, const std::string& bytes) {
        WriteFile(Path(name), bytes);
        std::string kept = name;
        // The second names all lie in one flat folder, so "sub/deeper/c" is kept as
        // "sub_deeper_c". Two files whose names become equal this way, such as "sub/b" and
        // "sub_b", would clash and fail the link below.
        std::replace(kept.begin(), kept.end(), '/', '_');
        // A hard link shares the file's content, so what the wipe wrote can still be read after
        // the name in the tree is gone. It is also why the folder question speaks of names outside
        // the folder.
        EXPECT_EQ(::link(Path(name).c_str(), (m_dir / ("keep/" + kept)).c_str()), 0);
        m_files[name] = {kept, bytes};
        return *this;
    }
    // The target is stored as given, and a relative one counts from the folder that holds the
    // link, not from the tree.
    Tree& Link(const std::string& name, const std::string& target) {
        EXPECT_EQ(::symlink(target.c_str(), Path(name).c_str()), 0) << name;
        return *this;
    }
    Tree& Fifo(const std::string& name) {
        EXPECT_EQ(::mkfifo(Path(name).c_str(), 0600), 0) << name;
        return *this;
    }

    // Every file still named in the tree holds its own bytes; every other one
    // was overwritten in full.
    void ExpectBytes() const {
        // This covers the files added through File; a name that a test links into the tree by
        // itself has to be checked there.
        for (const auto& [name, file] : m_files) {
            const std::string bytes = ReadFile(m_dir / ("keep/" + file.Kept));
            if (Exists(Path(name))) {
                EXPECT_EQ(bytes, file.Bytes) << name << " was left but changed";
            } else {
                // The expected length comes from the size before the wipe: a file of 1024 bytes
                // must now show 2048 bytes of the last pass. Old bytes here mean that the name was
                // removed without the content being overwritten.
                EXPECT_EQ(bytes, Wiped(file.Bytes.size())) << name << " vanished unwiped";
            }
        }
    }
    void ExpectOutsideUnchanged() const {
        // The list of names catches a file added, renamed or removed outside, which the content
        // check below would not tell on its own.
        EXPECT_EQ(Names(m_dir / "outside"), std::vector<std::string>{"file"});
        EXPECT_EQ(ReadFile(m_dir / "outside/file"), "outside file");
    }

  private:
    // Kept is the flat name under "keep", and Bytes is the content before the wipe.
    struct Kept {
        std::string Kept;
        std::string Bytes;
    };
    // This is a reference, so the temporary directory must outlive the tree.
    const TempDir& m_dir;
    std::map<std::string, Kept> m_files;
};

class WipeFolder : public WipeFixture {
  protected:
    // The fixtures derived from this one pass their own desk settings here; without any, the
    // defaults apply.
    explicit WipeFolder(WipeDesk desk = {}) : WipeFixture(std::move(desk)) {}

    // The texts of the question lines asked, in order: "tree ?" and, for the
    // question about a folder, what it holds after a " | ".
    std::vector<std::string> Questions() const {
        std::vector<std::string> texts;
        for (const DialogCall& call : shell.Dialogs) {
            std::string text;
            for (const TControl& c : call.Added) {
                // The name is put in front and the contents behind, so the text reads "tree ? |
                // ..." whichever of the two controls was added first.
                if (c.Id == id_Name) text = c.Text + text;
                if (c.Id == id_Contents) text += " | " + c.Text;
            }
            texts.push_back(text);
        }
        return texts;
    }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const BoxCall& box : shell.Boxes) texts.push_back(box.Text);
        return texts;
    }
    // The whole outcome of a drop, as one text: questions, boxes, names left.
    std::string Outcome() const {
        // The three groups are written one after the other, so this text shows the order within
        // each group but not whether a box came before or after a question.
        std::ostringstream text;
        for (const std::string& q : Questions()) text << "? " << q << "\n";
        for (const std::string& b : BoxTexts()) text << "box " << b << "\n";
        for (const std::string& n : Names(tree.Path())) text << "left " << n << "\n";
        // An empty tree that still stands gives no "left" line either, so its removal needs a line
        // of its own.
        if (!Exists(tree.Path())) text << "tree removed\n";
        return text.str();
    }

    // dir belongs to the base fixture, so it is built before this member and destroyed after it,
    // as the reference inside the tree requires.
    Tree tree{dir};
};

struct TreeCase {
    const char* Name;
    void (*Build)(Tree&);
    // One answer per dialog, in the order they come up: the first goes to the folder, the rest to
    // the files below it.
    std::vector<int> Answers;
    const char* Outcome;
};

class WipeFolderTrees : public WipeFolder, public ::testing::WithParamInterface<TreeCase> {};

TEST_P(WipeFolderTrees, AsksWipesAndRemovesWhatItMayAndTellsWhatWasLeft) {
    GetParam().Build(tree);
    // The answers are queued before the drop because the dialogs come up while it runs.
    for (int answer : GetParam().Answers) shell.AnswerDialog(answer);

    Drop({tree.Path()});

    EXPECT_EQ(Outcome(), GetParam().Outcome);
    tree.ExpectBytes();
    tree.ExpectOutsideUnchanged();
    // The folder around the tree is listed too, so that a file moved or renamed out of the tree
    // during the wipe cannot go unnoticed.
    std::vector<std::string> beside = {"keep", "outside"};
    if (Exists(tree.Path())) beside.push_back("tree");
    EXPECT_EQ(ListDir(dir.Path()), beside);
}

// Three files at three depths hold 5 + 1024 + 0 = 1029 bytes, shown as 1.0 kB. One has no content
// and one fills exactly a block, and the two empty folders show that folders without files are
// removed as well.
void Nested(Tree& t) {
    t.Folder("sub").Folder("sub/deeper").Folder("empty").Folder("sub/deeper/empty-too");
    t.File("a", "first").File("sub/b", std::string(1024, 'b')).File("sub/deeper/c", "");
}

// The files hold 5 + 1 = 6 bytes. The link in "sub" needs one more "../" than the one beside it,
// and both lead to real things outside, so following either could show up in the check of the
// outside folder.
void WithLinksAndFifo(Tree& t) {
    t.File("plain", "plain").Folder("sub").File("sub/x", "x");
    t.Link("file-link", "../outside/file").Link("sub/dir-link", "../../outside").Fifo("fifo");
}

// With no file below there is nothing to overwrite, yet the folder is still asked about before it
// is removed.
void OnlyEmptyFolders(Tree& t) {
    t.Folder("e1").Folder("e1/e2").Folder("e3");
}

// The boxes count the dropped folder too. With No for b, what is left is b, "sub" and the tree, so
// 3 entries, although two names are listed below it. In the row with links it is 2 links, 1 FIFO,
// "sub" and the tree, so 5. No or Escape at the folder leaves everything without a box, since the
// wipe never began there.
INSTANTIATE_TEST_SUITE_P(
    Trees, WipeFolderTrees,
    ::testing::Values(TreeCase{"NestedAskedFileByFile",
                               Nested,
                               {IDYES, IDYES, IDYES, IDYES},
                               "? tree ? | The folder holds 3 files, 1.0 kB.\n"
                               "3 files also have names outside this folder; those names will show "
                               "the overwritten content.\n"
                               "? a ?\n"
                               "? b ?\n"
                               "? c ?\n"
                               "tree removed\n"},
                      TreeCase{"NestedAllFilesAtTheFolder",
                               Nested,
                               {id_YesAll},
                               "? tree ? | The folder holds 3 files, 1.0 kB.\n"
                               "3 files also have names outside this folder; those names will show "
                               "the overwritten content.\n"
                               "tree removed\n"},
                      TreeCase{"NestedAllFilesAtTheFirstFile",
                               Nested,
                               {IDYES, id_YesAll},
                               "? tree ? | The folder holds 3 files, 1.0 kB.\n"
                               "3 files also have names outside this folder; those names will show "
                               "the overwritten content.\n"
                               "? a ?\n"
                               "tree removed\n"},
                      TreeCase{"NoAtTheFolderTouchesNothing",
                               Nested,
                               {IDNO},
                               "? tree ? | The folder holds 3 files, 1.0 kB.\n"
                               "3 files also have names outside this folder; those names will show "
                               "the overwritten content.\n"
                               "left a\nleft empty/\nleft sub/\nleft sub/b\nleft sub/deeper/\n"
                               "left sub/deeper/c\nleft sub/deeper/empty-too/\n"},
                      TreeCase{"EscapeAtTheFolderTouchesNothing",
                               Nested,
                               {IDCANCEL},
                               "? tree ? | The folder holds 3 files, 1.0 kB.\n"
                               "3 files also have names outside this folder; those names will show "
                               "the overwritten content.\n"
                               "left a\nleft empty/\nleft sub/\nleft sub/b\nleft sub/deeper/\n"
                               "left sub/deeper/c\nleft sub/deeper/empty-too/\n"},
                      TreeCase{"FileAnsweredNoKeepsItsFolders",
                               Nested,
                               {IDYES, IDYES, IDNO, IDYES},
                               "? tree ? | The folder holds 3 files, 1.0 kB.\n"
                               "3 files also have names outside this folder; those names will show "
                               "the overwritten content.\n"
                               "? a ?\n"
                               "? b ?\n"
                               "? c ?\n"
                               "box 3 entries of tree were left:\n"
                               "1 file: answered No or not wiped\n"
                               "2 folders: still holding some of these\n"
                               "left sub/\nleft sub/b\n"},
                      TreeCase{"OnlyEmptyFolders",
                               OnlyEmptyFolders,
                               {IDYES},
                               "? tree ? | The folder holds 0 files, 0 bytes.\n"
                               "tree removed\n"},
                      TreeCase{"LinksAndFifoAreLeftAndNotFollowed",
                               WithLinksAndFifo,
                               {id_YesAll},
                               "? tree ? | The folder holds 2 files, 6 bytes.\n"
                               "3 entries will be left: 2 links, 1 special file.\n"
                               "2 files also have names outside this folder; those names will show "
                               "the overwritten content.\n"
                               "box 5 entries of tree were left:\n"
                               "2 links: links are never followed\n"
                               "1 special file: FIFOs, sockets and devices are never written\n"
                               "2 folders: still holding some of these\n"
                               "left fifo|\nleft file-link@\nleft sub/\nleft sub/dir-link@\n"}),
    RowName());

struct EntriesCase {
    const char* Name;
    std::vector<std::string> Entries;  // of the tree, dropped after it
    // The answers run on through the whole drop: first those for the folder and its files, then
    // those for entries asked at their own turn.
    std::vector<int> Answers;
    const char* Outcome;
};

class WipeFolderAndItsEntries : public WipeFolder,
                                public ::testing::WithParamInterface<EntriesCase> {};

// Entries of a folder dropped after it in the same drop: what the folder's
// walk handed over was decided there, wiped or kept, and is neither asked
// about nor told again; a file kept by No stays kept after a later All
// Files. Where the folder itself was answered No, each entry comes up at its
// own turn.
TEST_P(WipeFolderAndItsEntries, WhatTheFolderDecidedStandsForTheDrop) {
    Nested(tree);
    for (int answer : GetParam().Answers) shell.AnswerDialog(answer);
    // The folder goes first, so its decisions exist by the time its entries come up.
    std::vector<std::string> paths = {tree.Path()};
    for (const std::string& entry : GetParam().Entries) paths.push_back(tree.Path(entry));

    Drop(paths);

    EXPECT_EQ(Outcome(), GetParam().Outcome);
    tree.ExpectBytes();
    tree.ExpectOutsideUnchanged();
}

// In the third row b gets No and c gets All Files, and the later drop of b still neither asks nor
// wipes. In the last row the folder's No leaves the entries open: a is asked and wiped, b is asked
// and kept, and no box follows because no folder was walked.
INSTANTIATE_TEST_SUITE_P(
    Entries, WipeFolderAndItsEntries,
    ::testing::Values(EntriesCase{.Name = "AllFilesAtTheFolder",
                                  .Entries = {"a", "sub", "sub/deeper/c"},
                                  .Answers = {id_YesAll},
                                  .Outcome = "? tree ? | The folder holds 3 files, 1.0 kB.\n"
                                             "3 files also have names outside this folder; those "
                                             "names will show the overwritten content.\n"
                                             "tree removed\n"},
                      EntriesCase{.Name = "NoInsideTheFolder",
                                  .Entries = {"sub/b", "a"},
                                  .Answers = {IDYES, IDYES, IDNO, IDYES},
                                  .Outcome = "? tree ? | The folder holds 3 files, 1.0 kB.\n"
                                             "3 files also have names outside this folder; those "
                                             "names will show the overwritten content.\n"
                                             "? a ?\n"
                                             "? b ?\n"
                                             "? c ?\n"
                                             "box 3 entries of tree were left:\n"
                                             "1 file: answered No or not wiped\n"
                                             "2 folders: still holding some of these\n"
                                             "left sub/\nleft sub/b\n"},
                      EntriesCase{.Name = "NoInsideTheFolderThenAllFiles",
                                  .Entries = {"sub/b"},
                                  .Answers = {IDYES, IDYES, IDNO, id_YesAll},
                                  .Outcome = "? tree ? | The folder holds 3 files, 1.0 kB.\n"
                                             "3 files also have names outside this folder; those "
                                             "names will show the overwritten content.\n"
                                             "? a ?\n"
                                             "? b ?\n"
                                             "? c ?\n"
                                             "box 3 entries of tree were left:\n"
                                             "1 file: answered No or not wiped\n"
                                             "2 folders: still holding some of these\n"
                                             "left sub/\nleft sub/b\n"},
                      EntriesCase{
                          .Name = "NoAtTheFolder",
                          .Entries = {"a", "sub/b"},
                          .Answers = {IDNO, IDYES, IDNO},
                          .Outcome = "? tree ? | The folder holds 3 files, 1.0 kB.\n"
                                     "3 files also have names outside this folder; those names "
                                     "will show the overwritten content.\n"
                                     "? a ?\n"
                                     "? b ?\n"
                                     "left empty/\nleft sub/\nleft sub/b\nleft sub/deeper/\n"
                                     "left sub/deeper/c\nleft sub/deeper/empty-too/\n"}),
    RowName());

// The file answered No at its own turn is not reached by the All Files given
// to the folder that holds it, dropped after it.
TEST_F(WipeFolder, AFileKeptBeforeItsFolderStaysKept) {
    Nested(tree);
    // The first answer is for the file, which is dropped ahead of its folder; All Files then goes
    // to the folder.
    shell.AnswerDialog(IDNO);
    shell.AnswerDialog(id_YesAll);

    Drop({tree.Path("sub/b"), tree.Path()});

    // The file kept earlier is still counted among the 3 files of the question and told in the
    // box: b, "sub" and the tree make the 3 entries left.
    EXPECT_EQ(Outcome(),
              "? b ?\n"
              "? tree ? | The folder holds 3 files, 1.0 kB.\n"
              "3 files also have names outside this folder; those names will show the overwritten "
              "content.\n"
              "box 3 entries of tree were left:\n"
              "1 file: answered No or not wiped\n"
              "2 folders: still holding some of these\n"
              "left sub/\nleft sub/b\n");
    tree.ExpectBytes();
}

// A file answered No under one name is not wiped under another name further
// on in the folder once All Files has been answered since.
TEST_F(WipeFolder, AFileKeptUnderOneNameStaysKeptUnderAnother) {
    Nested(tree);
    // This name is made without File, so the tree does not know it and the check at the end reads
    // it directly. It sorts after b, where All Files is answered, so it is reached with that
    // answer already given.
    ASSERT_EQ(::link(tree.Path("a").c_str(), tree.Path("sub/z-again").c_str()), 0);
    shell.AnswerDialog(IDYES);
    shell.AnswerDialog(IDNO);
    shell.AnswerDialog(id_YesAll);

    Drop({tree.Path()});

    // The question counts 4 names in the tree but 3 files with names outside, since a and z-again
    // are one file. Left are those two names, "sub" and the tree, so 4 entries.
    EXPECT_EQ(Outcome(),
              "? tree ? | The folder holds 4 files, 1.0 kB.\n"
              "3 files also have names outside this folder; those names will show the overwritten "
              "content.\n"
              "? a ?\n"
              "? b ?\n"
              "box 4 entries of tree were left:\n"
              "2 files: answered No or not wiped\n"
              "2 folders: still holding some of these\n"
              "left a\nleft sub/\nleft sub/z-again\n");
    tree.ExpectBytes();
    EXPECT_EQ(ReadFile(tree.Path("sub/z-again")), "first");
}

TEST_F(WipeFolder, AllFilesAtTheFolderAnswersTheRestOfTheDrop) {
    tree.File("a", "a");
    // This file lies beside the tree and has no second name, so the test can see that it went, but
    // not its bytes.
    WriteFile(dir / "loose", "loose");
    shell.AnswerDialog(id_YesAll);

    Drop({tree.Path(), dir / "loose"});

    // A single question for both dropped paths shows that the answer given at the folder also
    // covered the loose file after it.
    EXPECT_EQ(Questions(),
              std::vector<std::string>{
                  "tree ? | The folder holds 1 file, 1 byte.\n1 file also has a name outside this "
                  "folder; that name will show the overwritten content."});
    EXPECT_FALSE(Exists(tree.Path()));
    EXPECT_FALSE(Exists(dir / "loose"));
    tree.ExpectBytes();
}

class WipeFolderSyncingNames : public WipeFolder {
  protected:
    // A delay of zero makes the sync of names due at once, so the test does not depend on how fast
    // the files are wiped.
    WipeFolderSyncingNames() : WipeFolder({.NameSyncDelay = std::chrono::milliseconds(0)}) {}
};

TEST_F(WipeFolderSyncingNames, NamesOfItsFilesAreSyncedAsTheWalkGoesOn) {
    for (const char* name : {"a", "b", "c", "d", "e", "f"}) tree.File(name, "secret");
    shell.AnswerDialog(id_YesAll);

    Drop({tree.Path()});

    EXPECT_FALSE(Exists(tree.Path()));
    // One erase per file makes sure there were six renames to look at; the order check below would
    // say little about a log without them.
    tree.ExpectBytes();
    // With no delay, each file's names are synced before the next rename.
    EXPECT_EQ(std::count(files.Log.begin(), files.Log.end(), "erase DELETED.XXX"), 6);
    ExpectNamesSyncedBeforeEachNextRename();
}

TEST_F(WipeFolder, FolderQuestionBeepsUnlessMuted) {
    tree.File("a", "a");
    // No both times leaves the tree as it was, so the second drop finds the same folder and asks
    // again.
    shell.AnswerDialog(IDNO);
    shell.AnswerDialog(IDNO);

    Drop({tree.Path()});
    window.Mute = true;
    Drop({tree.Path()});

    // One beep against two dialogs: the second question did come up, but without a sound.
    EXPECT_EQ(shell.Beeps, std::vector<unsigned>{MB_ICONQUESTION});
    EXPECT_EQ(shell.Dialogs.size(), 2u);
}

// A folder's link count counts its subfolders: no caution of other names.
TEST_F(WipeFolder, FolderQuestionTellsNoOtherNames) {
    // On many filesystems a folder has two links and one more for each subfolder, so this one
    // would have 2 + 3 = 5. Read like a file's count, that would announce names that do not exist.
    tree.Folder("s1").Folder("s2").Folder("s3");
    shell.AnswerDialog(IDNO);

    Drop({tree.Path()});

    // This stops the test when no dialog came up, before the first one is read below.
    ASSERT_EQ(shell.Dialogs.size(), 1u);
    for (const TControl& c : shell.Dialogs[0].Added) {
        EXPECT_EQ(c.Text.find("other name"), std::string::npos) << c.Text;
    }
}

TEST_F(WipeFolder, ProgressNamesTheFolderAndCountsItsFiles) {
    tree.File("a", "a").Folder("sub").File("sub/b", "b");
    std::vector<std::string> seen;
    progress = [&](const WipeProgress& p) {
        const std::string line = p.Folder + " " + std::to_string(p.FolderFile) + "/" +
                                 std::to_string(p.FolderFiles) + " " + p.FileName;
        // Progress may be reported more than once for the same file, so a line is kept only when
        // it differs from the one before.
        if (seen.empty() || seen.back() != line) seen.push_back(line);
    };
    shell.AnswerDialog(id_YesAll);

    Drop({tree.Path()});

    // The total of 2 includes the file in the subfolder, and that file is shown as "b", without
    // the path to it.
    EXPECT_EQ(seen, (std::vector<std::string>{"tree 1/2 a", "tree 2/2 b"}));
}

// One file at a time, so that b is not begun ahead of its turn; the files in
// flight are held and aborted in files_in_flight_test.
class WipeFolderOneAtATime : public WipeFolder {
  protected:
    WipeFolderOneAtATime() : WipeFolder({.FilesInFlight = 1}) {}
};

TEST_F(WipeFolderOneAtATime, AbortDuringAFileStopsTheWholeFolder) {
    tree.File("a", std::string(4096, 'a')).File("b", "b").Folder("empty");
    // The abort comes with the first progress report, while a is being wiped and before b has had
    // its turn.
    progress = [&](const WipeProgress&) { window.Abort(); };
    shell.AnswerDialog(id_YesAll);

    Drop({tree.Path()});

    // The empty folder stays as well, so the abort also ends the removing of folders. The bytes of
    // a are not checked, because part of them may already be overwritten.
    EXPECT_EQ(Names(tree.Path()), (std::vector<std::string>{"a", "b", "empty/"}));
    EXPECT_EQ(ReadFile(tree.Path("b")), "b");
    // What an abort leaves behind is not told in a box, unlike what a finished walk leaves.
    EXPECT_TRUE(shell.Boxes.empty());
}

TEST_F(WipeFolder, ALinkToAFolderIsRefusedAsAFile) {
    tree.File("a", "a");
    ASSERT_EQ(::symlink(tree.Path().c_str(), (dir / "link").c_str()), 0);

    Drop({dir / "link"});

    // No question may come up: the link is refused before anything is asked, with the same code 5
    // that a link to a file gets.
    EXPECT_TRUE(shell.Dialogs.empty());
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Cannot initialize stream\rDos error n.5"});
    EXPECT_EQ(ReadFile(tree.Path("a")), "a");
    ::unlink((dir / "link").c_str());
}

// Once the wipe is inside a folder, swapping that folder for a link to
// another one sends nothing there: the files go on being wiped in the folder
// the walk holds, wherever it now is, and the link stays.
TEST_F(WipeFolder, FolderSwappedForALinkMidWipeSendsNothingOutside) {
    tree.Folder("sub").File("sub/1", "one").File("sub/2", "two");
    // This has the same name as the second file in "sub". If the wipe looked that file up by its
    // path again, it would come through the link to this one.
    WriteFile(dir / "outside/2", "outside two");
    shell.AnswerDialog(IDYES);
    // The script runs while the question for the first file is open, so the walk is already inside
    // "sub" when the folder is moved away and the link takes its name.
    shell.ScriptDialog([&](ScriptedDialog& d) {
        ASSERT_EQ(::rename(tree.Path("sub").c_str(), (dir / "moved").c_str()), 0);
        ASSERT_EQ(::symlink((dir / "outside").c_str(), tree.Path("sub").c_str()), 0);
        // All Files lets the wipe go on to the second file without another question, which is the
        // file that the swap could have led astray.
        d.Press(id_YesAll);
    });

    Drop({tree.Path()});

    EXPECT_EQ(Questions(),
              (std::vector<std::string>{
                  "tree ? | The folder holds 2 files, 6 bytes.\n2 files also have names outside "
                  "this folder; those names will show the overwritten content.",
                  "1 ?"}));
    // The two entries are the tree, which now holds the link, and "sub", whose files are gone but
    // which no longer stands under its name.
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"2 entries of tree were left:\n"
                                                   "1 folder: still holding some of these\n"
                                                   "1 folder: emptied but could not be removed"});
    // The moved folder is empty, so both files were found there and not through the path in the
    // tree.
    EXPECT_EQ(Names(dir / "moved"), std::vector<std::string>{});
    EXPECT_EQ(Names(tree.Path()), std::vector<std::string>{"sub@"});
    EXPECT_EQ(ReadFile(dir / "outside/2"), "outside two");
    // The two files are checked by name because ExpectBytes would go wrong here: the path
    // tree/sub/2 now leads through the link to the outside file, so it would count as a file left
    // unwiped.
    EXPECT_EQ(ReadFile(dir / "keep/sub_1"), Wiped(3));
    EXPECT_EQ(ReadFile(dir / "keep/sub_2"), Wiped(3));
    ::unlink(tree.Path("sub").c_str());
    ::rmdir((dir / "moved").c_str());
}

// A mount inside the folder, in a mount namespace of a child's own.
TEST_F(WipeFolder, MountPointInsideIsLeftAlone) {
    if (!IsRoot()) GTEST_SKIP() << "mounting needs root";
    tree.File("a", "a").Folder("mnt");
    const std::string seen = RunAsUser(
        [&]() -> std::string {
            // The order matters: first a mount table of the child's own, then "/" made private
            // with everything below it so that no mount spreads back, and only then the tmpfs. The
            // mount is gone when the child ends.
            if (::unshare(CLONE_NEWNS) != 0 ||
                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("blanqor-test", tree.Path("mnt").c_str(), "tmpfs", 0, "size=64k") != 0) {
                // A skip inside the child would not reach the test runner, so the reason travels
                // back as text and the parent skips on its prefix.
                return "skip: no private tmpfs mount";
            }
            // The file is written after mounting, so it lies on the tmpfs and not in the folder
            // underneath.
            WriteFile(tree.Path("mnt/on-tmpfs"), "tmpfs");
            shell.AnswerDialog(id_YesAll);
            Drop({tree.Path()});
            // The outcome is put together in the child, since the mount and the record of dialogs
            // and boxes from this drop exist only there. The content of the file on the tmpfs is
            // added at the end.
            return Outcome() + ReadFile(tree.Path("mnt/on-tmpfs"));
        },
        0);
    if (seen.rfind("skip: ", 0) == 0) GTEST_SKIP() << seen.substr(6);

    // The box counts the mount point and the tree that holds it. The file on the tmpfs appears
    // among the names because the listing, unlike the wipe, does enter the mount.
    EXPECT_EQ(
        seen,
        "? tree ? | The folder holds 1 file, 1 byte.\n"
        "1 entry will be left: 1 mount point.\n"
        "1 file also has a name outside this folder; that name will show the overwritten content.\n"
        "box 2 entries of tree were left:\n"
        "1 mount point: other filesystems are never entered\n"
        "1 folder: still holding some of these\n"
        "left mnt/\n"
        "left mnt/on-tmpfs\n"
        "tmpfs");
    tree.ExpectBytes();
    // Seen from the parent, the mount point is the plain empty folder it was before.
    EXPECT_EQ(Names(tree.Path()), std::vector<std::string>{"mnt/"});
}

// Root reads every folder, so the drop runs in a child as an ordinary user.
TEST_F(WipeFolder, UnreadableSubfolderIsLeftWithWhatItHolds) {
    tree.File("a", "a").Folder("closed").File("closed/secret", "secret");
    // The child runs as another user when the tests run as root, so that user needs to own the
    // folders to rename and remove in them, and the files to write them.
    for (const std::string& path :
         {dir.Path(), tree.Path(), tree.Path("a"), tree.Path("closed"), tree.Path("closed/secret"),
          dir / "keep", dir / "keep/a", dir / "keep/closed_secret"}) {
        ASSERT_TRUE(GiveToUser(path)) << path;
    }
    // Write and search without read: the folder cannot be listed, although a file in it could
    // still be opened by its name.
    ASSERT_EQ(::chmod(tree.Path("closed").c_str(), 0300), 0);

    const std::string seen = RunAsUser([&] {
        shell.AnswerDialog(id_YesAll);
        Drop({tree.Path()});
        // The names left are not collected here, because the listing would end at the closed
        // folder too; the parent does it once the folder can be read again.
        std::string text;
        for (const std::string& q : Questions()) text += "? " + q + "\n";
        for (const std::string& b : BoxTexts()) text += "box " + b + "\n";
        return text;
    });

    // The secret file is missing from the count of 1 file and 1 byte, since nothing below an
    // unreadable folder is known. The box counts that folder and the tree around it.
    EXPECT_EQ(
        seen,
        "? tree ? | The folder holds 1 file, 1 byte.\n"
        "1 entry will be left: 1 unreadable folder.\n"
        "1 file also has a name outside this folder; that name will show the overwritten content.\n"
        "box 2 entries of tree were left:\n"
        "1 unreadable folder: could not be opened or listed\n"
        "1 folder: still holding some of these\n");
    // Reading is allowed again so that the names and the bytes inside can be checked, also when
    // the tests do not run as root.
    ASSERT_EQ(::chmod(tree.Path("closed").c_str(), 0755), 0);
    EXPECT_EQ(Names(tree.Path()), (std::vector<std::string>{"closed/", "closed/secret"}));
    tree.ExpectBytes();
}

}  // namespace
}  // namespace blanqor::test
