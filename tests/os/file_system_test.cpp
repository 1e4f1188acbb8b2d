// SPDX-License-Identifier: GPL-3.0-or-later
// The file services refuse what must not be written and never act on a name
// that no longer leads to the file they were given.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string_view>
#include <thread>
#include <vector>

#include "os/file_identity.h"
#include "os/posix_file_system.h"
#include "support/child_process.h"
#include "support/row_name.h"
#include "support/temp_dir.h"

namespace blanqor::test {
namespace {

// Runs PosixFileSystem and the identity functions on real files in a temporary directory, and
// checks both the errno they answer and what is left on disk. Table rows carry a function that
// prepares or disturbs the directory, and one test body makes the call for all rows. Tests of
// swapped names take a FileIdentity first, change what the name leads to, and then pass the old
// identity back in. HeldDirectoryTest adds an open directory that calls work in by descriptor;
// after erasing there, EndErases has to run before the directory can be expected to hold no
// private directory.
struct RefusedCase {
    const char* Name;
    // Returns the path to open, which may also lie outside the temporary directory, as /dev/null
    // does.
    std::string (*Prepare)(const TempDir&);
    int Errno;
};

class RefusedOpen : public ::testing::TestWithParam<RefusedCase> {};

// The canary is written before Prepare runs, so the symlink row has a real, writable target: an
// open that followed the link would answer 0 instead of EACCES.
TEST_P(RefusedOpen, IsRefusedAtOnceAndLeavesEverythingAsItWas) {
    TempDir dir;
    WriteFile(dir / "canary", "canary");
    const std::string path = GetParam().Prepare(dir);
    PosixFileSystem files;
    int handle = -1;

    EXPECT_EQ(files.OpenForWrite(path, handle), GetParam().Errno);

    EXPECT_EQ(handle, -1);
    EXPECT_EQ(ReadFile(dir / "canary"), "canary");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedOpen,
    ::testing::Values(
        RefusedCase{"Missing", [](const TempDir& d) { return d / "missing"; }, ENOENT},
        RefusedCase{"SymlinkToCanary",
                    [](const TempDir& d) {
                        // The relative target is resolved from the link's own directory, so it
                        // leads to the canary written by the test body.
                        EXPECT_EQ(::symlink("canary", (d / "link").c_str()), 0);
                        return d / "link";
                    },
                    EACCES},
        RefusedCase{"FifoWithoutReader",
                    [](const TempDir& d) {
                        ::mkfifo((d / "fifo").c_str(), 0600);
                        // Nobody reads from this fifo. A blocking open for writing would hang here
                        // and a nonblocking one would fail with ENXIO, so EACCES shows that the
                        // kind of file was judged and not the missing reader.
                        return d / "fifo";
                    },
                    EACCES},
        RefusedCase{"Socket",
                    [](const TempDir& d) {
                        EXPECT_TRUE(MakeSocketFile(d / "sock"));
                        return d / "sock";
                    },
                    EACCES},
        RefusedCase{"Directory", [](const TempDir& d) { return d.Path(); }, EISDIR},
        RefusedCase{"CharacterDevice", [](const TempDir&) { return std::string("/dev/null"); },
                    EACCES},
        RefusedCase{"ProcFile",
                    [](const TempDir&) { return std::string("/proc/sys/kernel/hostname"); },
                    EACCES}),
    RowName());

// With a reader present the kernel lets a fifo be opened for writing at once, so here the refusal
// can come only from the check of the file's kind.
TEST(RefusedOpen, FifoWithAReaderIsNotOpened) {
    TempDir dir;
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // O_NONBLOCK lets the read end open without a writer; without it this call would wait forever.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    PosixFileSystem files;
    int handle = -1;

    EXPECT_EQ(files.OpenForWrite(fifo, handle), EACCES);

    EXPECT_EQ(handle, -1);
    ::close(reader);
}

// Root passes over the permission bits, so mode 0444 means something only to the user RunAsUser
// switches to. The errno comes back from there as text.
TEST(RefusedOpen, ReadOnlyFileIsRefusedForAnOrdinaryUser) {
    TempDir dir;
    const std::string path = dir / "readonly";
    WriteFile(path, "secret");
    ::chmod(path.c_str(), 0444);

    const std::string result = RunAsUser([&] {
        PosixFileSystem files;
        int handle = -1;
        return std::to_string(files.OpenForWrite(path, handle));
    });

    EXPECT_EQ(result, std::to_string(EACCES));
    EXPECT_EQ(ReadFile(path), "secret");
}

// The error of IdentityAt is dropped, so this is only for names that exist at the moment of the
// call.
FileIdentity IdentityOf(const std::string& path) {
    FileIdentity identity;
    IdentityAt(kCurrentDirectory, path, identity);
    return identity;
}

// What may have happened to a name between the file's identity being taken
// and a later check of it.
struct CheckCase {
    const char* Name;
    void (*Meanwhile)(const TempDir&);
    // 0 while the name leads to the same file, even with new contents; ENOENT when the name is
    // gone; ESTALE when it leads to something else.
    int Result;
};

class IdentityCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(IdentityCheck, TellsWhetherTheNameStillLeadsToTheFile) {
    TempDir dir;
    WriteFile(dir / "a", "secret");
    // Must come before Meanwhile: taken afterwards, the identity would be that of the replacement,
    // and the check would compare the new file with itself.
    const FileIdentity identity = IdentityOf(dir / "a");
    GetParam().Meanwhile(dir);

    EXPECT_EQ(IsTheFileAt(kCurrentDirectory, dir / "a", identity), GetParam().Result);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IdentityCheck,
    ::testing::Values(
        CheckCase{"Unchanged", [](const TempDir&) {}, 0},
        CheckCase{"WrittenTo", [](const TempDir& d) { WriteFile(d / "a", "changed"); }, 0},
        CheckCase{"Gone", [](const TempDir& d) { ::unlink((d / "a").c_str()); }, ENOENT},
        CheckCase{"RenamedOver",
                  [](const TempDir& d) {
                      // Both files exist side by side before the rename, so their inode numbers
                      // differ and the check needs no birth mark to tell them apart.
                      WriteFile(d / "b", "other");
                      ::rename((d / "b").c_str(), (d / "a").c_str());
                  },
                  ESTALE},
        CheckCase{"ADirectoryInItsPlace",
                  [](const TempDir& d) {
                      ::unlink((d / "a").c_str());
                      ::mkdir((d / "a").c_str(), 0700);
                  },
                  ESTALE}),
    RowName());

// A file made anew under the name often gets the inode number the old one
// had (ext4 hands it out again at once): only its birth mark tells them
// apart.
TEST(IdentityCheck, AFileMadeAnewUnderTheOldInodeNumberIsAnotherFile) {
    TempDir dir;
    const std::string path = dir / "a";
    WriteFile(path, "secret");
    const FileIdentity identity = IdentityOf(path);
    // Without a birth mark nothing is left to tell two files with one inode number apart, so there
    // is nothing to test.
    if (identity.MarkFrom == BirthMark::None) GTEST_SKIP() << "this filesystem keeps no birth mark";
    bool reused = false;
    // Deletes and creates the file until the new one gets the old inode number, giving up after
    // 100 attempts.
    for (int attempt = 0; attempt < 100 && !reused; ++attempt) {
        ::unlink(path.c_str());
        WriteFile(path, "other");
        reused = IdentityOf(path).Inode == identity.Inode;
    }
    // With a different number ESTALE would follow from the number alone and say nothing about the
    // birth mark.
    if (!reused) GTEST_SKIP() << "this filesystem gave every new file another inode number";

    EXPECT_EQ(IsTheFileAt(kCurrentDirectory, path, identity), ESTALE);
}

TEST(IdentityCheck, AHeldDescriptorIsCheckedByItself) {
    TempDir dir;
    WriteFile(dir / "a", "secret");
    const FileIdentity identity = IdentityOf(dir / "a");
    // The descriptor keeps the unlinked file's inode in use, so the new "a" cannot be given the
    // same number.
    const int held = ::open((dir / "a").c_str(), O_PATH | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ::unlink((dir / "a").c_str());
    WriteFile(dir / "a", "other");

    // An empty name asks about the descriptor itself. It is still the first file although its name
    // now leads to another one, whose identity therefore gives ESTALE on the next line.
    EXPECT_EQ(IsTheFileAt(held, "", identity), 0);
    EXPECT_EQ(IsTheFileAt(held, "", IdentityOf(dir / "a")), ESTALE);
    ::close(held);
}

// A drop's files, mostly one directory after another but not only: each is
// known by its own directory, and a directory that cannot be opened fails
// only its own files.
TEST(Identify, KnowsEachFileOfADropByItsOwnDirectory) {
    TempDir dir;
    for (const char* folder : {"a", "b"}) ASSERT_EQ(::mkdir((dir / folder).c_str(), 0700), 0);
    // a/2 follows a file of its own directory, while a/3 comes back to that directory after b and
    // after one that is missing. A directory or an error carried over wrongly from an earlier
    // entry would show up there.
    const std::vector<std::string> paths = {dir / "a/1", dir / "a/2", dir / "b/1",
                                            dir / "missing/1", dir / "a/3"};
    for (const std::string& path : paths) {
        if (path.find("missing") == std::string::npos) WriteFile(path, path);
    }
    std::vector<DroppedFile> drop;
    for (const std::string& path : paths) drop.push_back({.Path = path});
    PosixFileSystem files;

    files.Identify(drop);

    for (const DroppedFile& file : drop) {
        if (file.Path.find("missing") != std::string::npos) {
            EXPECT_EQ(file.Error, ENOENT);
            continue;
        }
        EXPECT_EQ(file.Error, 0) << file.Path;
        EXPECT_EQ(file.File, IdentityOf(file.Path)) << file.Path;
        // Cutting at the last slash turns ".../a/1" into ".../a", the directory the file must have
        // been given.
        EXPECT_EQ(file.Directory, IdentityOf(file.Path.substr(0, file.Path.rfind('/'))))
            << file.Path;
        EXPECT_FALSE(file.Folder);
        // Each file was filled with its own path, so its size is the length of that path.
        EXPECT_EQ(file.State.Size, static_cast<std::int64_t>(file.Path.size()));
    }
}

// A directory held open for the calls below, as the wipe holds the dropped
// file's directory.
class HeldDirectoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0700), 0);
        // OpenDirectory compares what it opens with this identity, so it has to be taken first.
        // The tests also use it to try the same path again after a swap.
        subIdentity = IdentityOf(dir / "sub");
        ASSERT_EQ(files.OpenDirectory(kCurrentDirectory, dir / "sub", subIdentity, sub), 0);
    }
    void TearDown() override { files.Close(sub); }

    // The identity is looked up by path while the calls go through the descriptor `sub`. Call this
    // while the name still leads to the wanted file, before any rename or swap.
    FileInDirectory In(const std::string& name) {
        return {sub, name, IdentityOf(dir / ("sub/" + name))};
    }

    TempDir dir;
    // Declared after `dir` and so destroyed before it, while the temporary directory object still
    // exists.
    PosixFileSystem files;
    FileIdentity subIdentity;
    int sub = -1;
};

// Names whose private directory is there: the erases' own, and nothing else.
std::vector<std::string> PrivateDirectories(const std::string& dir) {
    std::vector<std::string> found;
    for (const std::string& name : ListDir(dir)) {
        // rfind with position 0 looks at the start of the name only, which makes this a prefix
        // test.
        if (name.rfind(".blanqor-", 0) == 0) found.push_back(name);
    }
    return found;
}

// Erases in one directory share one private directory, in the current
// directory as in a held one, and EndErases removes it.
TEST_F(HeldDirectoryTest, ErasesInOneDirectoryShareItsPrivateDirectoryUntilTheEnd) {
    // The same two names exist in "sub" and in the directory above it, so an erase working in the
    // wrong directory would leave a name where none is expected.
    for (const char* name : {"a", "b"}) {
        WriteFile(dir / ("sub/" + std::string(name)), name);
        WriteFile(dir / name, name);
    }

    ASSERT_EQ(files.Erase(In("a")), 0);
    const std::vector<std::string> room = PrivateDirectories(dir / "sub");
    ASSERT_EQ(room.size(), 1u);
    ASSERT_EQ(files.Erase(In("b")), 0);
    EXPECT_EQ(PrivateDirectories(dir / "sub"), room);
    // Both names are gone and the private directory is all that remains.
    EXPECT_EQ(ListDir(dir / "sub"), room);

    // Another directory: the first one's is removed, and the new one serves.
    ASSERT_EQ(files.Erase({kCurrentDirectory, "a", IdentityOf(dir / "a")}), 0);
    // EndErases has not been called yet: the first erase in another directory was enough to clear
    // this one.
    EXPECT_TRUE(ListDir(dir / "sub").empty());
    const std::vector<std::string> current = PrivateDirectories(dir.Path());
    ASSERT_EQ(current.size(), 1u);
    ASSERT_EQ(files.Erase({kCurrentDirectory, "b", IdentityOf(dir / "b")}), 0);
    EXPECT_EQ(PrivateDirectories(dir.Path()), current);

    files.EndErases();
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"sub"});
}

TEST_F(HeldDirectoryTest, RenameAndEraseNeverReplaceAndNeverTouchAnotherFile) {
    WriteFile(dir / "sub/mine", "mine");
    WriteFile(dir / "sub/other", "other");
    WriteFile(dir / "sub/taken", "taken");
    const FileInDirectory mine = In("mine");
    // Stands for a name that has come to lead to another file: the name is "other", the identity
    // that of "mine".
    const FileInDirectory otherAsMine{sub, "other", mine.Identity};

    EXPECT_EQ(files.Rename(mine, sub, "taken"), EEXIST);
    EXPECT_EQ(files.Rename(otherAsMine, sub, "new"), ESTALE);
    EXPECT_EQ(files.Erase(otherAsMine), ESTALE);
    // Ends the erases even though the only one was refused, so that the listing below can be
    // compared with the exact names.
    files.EndErases();
    EXPECT_EQ(files.Check(otherAsMine), ESTALE);
    EXPECT_EQ(ListDir(dir / "sub"), (std::vector<std::string>{"mine", "other", "taken"}));
    EXPECT_EQ(ReadFile(dir / "sub/taken"), "taken");

    EXPECT_EQ(files.Rename(mine, sub, "new"), 0);
    // A rename changes the name and not the file, so the identity taken under "mine" stays good
    // for "new".
    const FileInDirectory renamed{sub, "new", mine.Identity};
    EXPECT_EQ(files.Check(renamed), 0);
    EXPECT_EQ(files.Erase(renamed), 0);
    files.EndErases();
    EXPECT_EQ(files.Check(renamed), ENOENT);
    EXPECT_EQ(files.SyncDirectory(sub), 0);
    EXPECT_EQ(ListDir(dir / "sub"), (std::vector<std::string>{"other", "taken"}));
}

TEST_F(HeldDirectoryTest, NameSwappedForASymlinkIsNotFollowed) {
    WriteFile(dir / "sub/mine", "mine");
    const FileInDirectory mine = In("mine");
    WriteFile(dir / "canary", "canary");
    ASSERT_EQ(::rename((dir / "sub/mine").c_str(), (dir / "sub/moved").c_str()), 0);
    ASSERT_EQ(::symlink("../canary", (dir / "sub/mine").c_str()), 0);
    int handle = -1;

    // The two calls answer differently: the open refuses the link as a kind of file it does not
    // write to, while the erase reports that the name no longer leads to its file.
    EXPECT_EQ(files.OpenForWrite(mine, handle), EACCES);
    EXPECT_EQ(files.Erase(mine), ESTALE);
    files.EndErases();

    EXPECT_EQ(ListDir(dir / "sub"), (std::vector<std::string>{"mine", "moved"}));
    // Reading goes through the link, so this shows both that the link is still in place and that
    // its target is unchanged.
    EXPECT_EQ(ReadFile(dir / "sub/mine"), "canary");
}

TEST_F(HeldDirectoryTest, NameForAnotherFileIsNotOpened) {
    WriteFile(dir / "sub/mine", "mine");
    const FileInDirectory mine = In("mine");
    ASSERT_EQ(::rename((dir / "sub/mine").c_str(), (dir / "sub/moved").c_str()), 0);
    WriteFile(dir / "sub/mine", "intruder");
    int handle = -1;

    // An open answers EACCES for a wrong identity too, where Rename, Erase and Check answer
    // ESTALE.
    EXPECT_EQ(files.OpenForWrite(mine, handle), EACCES);

    EXPECT_EQ(handle, -1);
}

// Once held, the directory is the one every call works in, whatever its
// path leads to afterwards; opening it again by that path is refused.
TEST_F(HeldDirectoryTest, EveryCallStaysInTheHeldDirectoryWhenItsPathIsSwapped) {
    WriteFile(dir / "sub/a", "aaaa");
    // Looked up before the directory is moved; afterwards the same path would lead to decoy/a.
    const FileInDirectory a = In("a");
    ASSERT_EQ(::mkdir((dir / "decoy").c_str(), 0700), 0);
    WriteFile(dir / "decoy/a", "decoy");
    ASSERT_EQ(::rename((dir / "sub").c_str(), (dir / "sub.moved").c_str()), 0);
    ASSERT_EQ(::symlink("decoy", (dir / "sub").c_str()), 0);
    int again = -1;
    int handle = -1;

    EXPECT_EQ(files.OpenDirectory(kCurrentDirectory, dir / "sub", subIdentity, again), EACCES);
    ASSERT_EQ(files.OpenForWrite(a, handle), 0);
    std::size_t written = 0;
    // Four bytes over the four already there, written through the held directory into what is now
    // sub.moved/a. Neither this nor the rename changes the file's identity, so a.Identity still
    // serves for the erase.
    EXPECT_EQ(files.Write(handle, "AAAA", 4, written), 0);
    EXPECT_EQ(files.Close(handle), 0);
    EXPECT_EQ(files.Rename(a, sub, "b"), 0);
    EXPECT_EQ(files.Erase({sub, "b", a.Identity}), 0);
    files.EndErases();

    EXPECT_EQ(again, -1);
    EXPECT_EQ(ListDir(dir / "sub.moved"), std::vector<std::string>{});
    EXPECT_EQ(ListDir(dir / "decoy"), std::vector<std::string>{"a"});
    EXPECT_EQ(ReadFile(dir / "decoy/a"), "decoy");
}

// How many descriptors of this process are open on files under `dir` whose
// names are all gone.
int OpenOnErasedFiles(const std::string& dir) {
    int found = 0;
    for (const std::string& fd : ListDir("/proc/self/fd")) {
        std::array<char, 4096> target{};
        const ssize_t n =
            ::readlink(("/proc/self/fd/" + fd).c_str(), target.data(), target.size() - 1);
        // readlink adds no terminating zero, so the length comes from its result. A descriptor
        // closed since the listing gives -1, hence an empty text that matches nothing.
        const std::string_view link(target.data(), n > 0 ? static_cast<std::size_t>(n) : 0);
        if (link.starts_with(dir) && link.ends_with(" (deleted)")) ++found;
    }
    return found;
}

// The erase waits for nothing but the name; whatever frees the file's
// blocks afterwards is over once EndErases returns.
TEST_F(HeldDirectoryTest, EraseTakesTheNameAtOnceAndEndErasesLetsEveryFileGo) {
    // Enough of them, and large enough, that freeing them takes a while.
    std::vector<FileInDirectory> erased;
    // 32 files of 1 MiB each, 32 MiB in all.
    for (int k = 0; k < 32; ++k) {
        const std::string name = "f" + std::to_string(k);
        WriteFile(dir / ("sub/" + name), std::string(1024 * 1024UL, 'x'));
        erased.push_back(In(name));
    }

    for (const FileInDirectory& file : erased) {
        ASSERT_EQ(files.Erase(file), 0);
        // Asked straight after each erase and before EndErases: the name must be gone by the time
        // Erase returns.
        EXPECT_EQ(files.Check(file), ENOENT);
    }
    EXPECT_EQ(ListDir(dir / "sub"), PrivateDirectories(dir / "sub"));
    files.EndErases();

    EXPECT_EQ(OpenOnErasedFiles(dir.Path()), 0);
    EXPECT_TRUE(ListDir(dir / "sub").empty());
}

TEST_F(HeldDirectoryTest, EraseStillTakesTheNameWithNoDescriptorToSpare) {
    WriteFile(dir / "sub/first", "first");
    WriteFile(dir / "sub/second", "second");
    const FileInDirectory first = In("first");
    const FileInDirectory second = In("second");

    // uid 0: the caller's user, in a child whose limit of open files can be
    // used up without harm.
    const std::string result = RunAsUser(
        [&] {
            PosixFileSystem mine;
            // Done while descriptors are still plentiful, so the directory's private directory is
            // already there when the second erase meets the limit.
            if (mine.Erase(first) != 0) return std::string("first not erased");
            // Limits the descriptor numbers to those below 64; descriptors already open stay open.
            const rlimit few{64, 64};
            if (::setrlimit(RLIMIT_NOFILE, &few) != 0) return std::string("no limit set");
            std::vector<int> filler;
            // Opens /dev/null until open fails, which leaves no free number for the erase that
            // follows.
            for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) {
                filler.push_back(fd);
            }
            const int err = mine.Erase(second);
            for (int fd : filler) ::close(fd);
            mine.EndErases();
            return std::to_string(err);
        },
        0);

    EXPECT_EQ(result, "0");
    EXPECT_TRUE(ListDir(dir / "sub").empty());
}

TEST(Layout, GivesTheSizeAndTheExtentsOfTheOriginalLength) {
    TempDir dir;
    WriteFile(dir / "f", std::string(64 * 1024UL, 'x'));
    PosixFileSystem files;
    int handle = -1;
    ASSERT_EQ(files.OpenForWrite(dir / "f", handle), 0);
    // Many filesystems choose blocks only when data is written out. Without the sync an extent
    // could still have no known place, and the Located check would fail.
    ASSERT_EQ(files.Sync(handle), 0);
    FileLayout layout;

    ASSERT_EQ(files.Layout(handle, 64 * 1024L, layout), 0);

    EXPECT_EQ(layout.Size, 64 * 1024);
    if (!layout.Mapped) {
        // GTEST_SKIP returns from the test, so the handle is closed first.
        files.Close(handle);
        GTEST_SKIP() << "the test directory's filesystem has no FIEMAP";
    }
    // The end of the last extent seen. Two extents of 32768 bytes would have to start at 0 and
    // 32768, taking this to 65536; a start anywhere else is a hole or an overlap.
    std::int64_t covered = 0;
    for (const FileExtent& e : layout.Extents) {
        EXPECT_TRUE(e.Located) << "synced data lies in known blocks";
        EXPECT_EQ(e.Logical, covered) << "no hole in a file written whole";
        covered = e.Logical + e.Length;
    }
    // Not an exact match, because extents consist of whole blocks and the last may reach past the
    // end of the data.
    EXPECT_GE(covered, 64 * 1024);
    files.Close(handle);
}

}  // namespace
}  // namespace blanqor::test
