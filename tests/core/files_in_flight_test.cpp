// SPDX-License-Identifier: GPL-3.0-or-later
// Several small files of a drop, or of a dropped folder, in flight at once
// after All Files: each file's passes still reach the disk in order before
// its rename, the files are renamed and told about in the order of the drop
// or of the walk, a folder is removed only once its files had their turns,
// and a hold or an abort stops every one of them.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "core/win_const.h"
#include "support/row_name.h"
#include "support/wipe_fixture.h"

namespace blanqor::test {
namespace {

constexpr std::size_t kInFlight = 4;
constexpr auto kPatience = std::chrono::seconds(20);

// A file's own log with each run of writes told as one "write".
std::vector<std::string> StepsOf(const std::vector<std::string>& log) {
    std::vector<std::string> steps;
    for (const std::string& entry : log) {
        const bool write = entry.rfind("write", 0) == 0;
        if (write && !steps.empty() && steps.back() == "write") continue;
        steps.push_back(write ? "write" : entry);
    }
    return steps;
}

std::vector<std::string> Starting(const std::vector<std::string>& log,
                                  const std::vector<std::string>& prefixes) {
    std::vector<std::string> found;
    std::copy_if(log.begin(), log.end(), std::back_inserter(found), [&](const std::string& e) {
        return std::any_of(prefixes.begin(), prefixes.end(),
                           [&](const std::string& p) { return e.rfind(p, 0) == 0; });
    });
    return found;
}

// Holds the first write of each thread but the drop's own until
// `threads` threads are writing at once, so that the test knows that many
// files are in flight; then calls `then` on the last one to arrive.
class InFlightGate {
  public:
    InFlightGate(std::size_t threads, std::function<void()> then)
        : m_threads(threads), m_then(std::move(then)) {}

    void BeforeWrite() {
        std::unique_lock lock(m_mutex);
        if (std::this_thread::get_id() == WipeThread ||
            !m_arrived.insert(std::this_thread::get_id()).second) {
            return;
        }
        if (m_arrived.size() == m_threads) {
            if (m_then) m_then();
            m_all.notify_all();
            return;
        }
        Met = m_all.wait_for(lock, kPatience, [this] { return m_arrived.size() >= m_threads; });
    }

    std::thread::id WipeThread = std::this_thread::get_id();
    bool Met = true;  // no thread waited in vain

  private:
    std::size_t m_threads;
    std::function<void()> m_then;
    std::mutex m_mutex;
    std::condition_variable m_all;
    std::set<std::thread::id> m_arrived;
};

// How the files of a test reach the wipe: dropped one by one, or in the
// dropped folder "tree" that holds them.
enum class DropAs { Files, Folder };

// What is left of the folder "tree" after a drop where one file of it was
// kept, as its box tells it.
constexpr const char* kOneFileLeft =
    "box 2 entries of tree were left:\n"
    "1 file: answered No or not wiped\n"
    "1 folder: still holding some of these";

class FilesInFlight : public WipeFixture {
  protected:
    FilesInFlight() : WipeFixture({.FilesInFlight = kInFlight}) {
        ::mkdir((dir / "kept").c_str(), 0700);
        shell.OnEvent = [this](const std::string& event) {
            if (event.rfind("box ", 0) == 0) files.Note(event);
        };
    }

    // A file of `size` bytes of 'A' at `name` (relative to the test's
    // directory), with a second name, its base name, in kept/ that shows its
    // content after the wipe.
    void MakeFile(const std::string& name, std::size_t size) {
        WriteFile(dir / name, std::string(size, 'A'));
        const std::string kept = dir / ("kept/" + name.substr(name.find_last_of('/') + 1));
        EXPECT_EQ(::link((dir / name).c_str(), kept.c_str()), 0);
    }

    // Files f0, f1 … of `sizes` bytes, in "tree" where they are dropped as a
    // folder; the first question is answered All Files. Result: what to drop.
    std::vector<std::string> Prepare(const std::vector<std::size_t>& sizes, bool secure,
                                     DropAs as = DropAs::Files) {
        const std::string folder = as == DropAs::Folder ? "tree/" : "";
        if (as == DropAs::Folder) ::mkdir((dir / "tree").c_str(), 0700);
        std::vector<std::string> paths;
        for (std::size_t k = 0; k < sizes.size(); ++k) {
            const std::string name = folder + "f" + std::to_string(k);
            MakeFile(name, sizes[k]);
            paths.push_back(dir / name);
        }
        window.SecureWipe = secure;
        shell.AnswerDialog(id_YesAll);
        return as == DropAs::Folder ? std::vector<std::string>{dir / "tree"} : paths;
    }

    static std::vector<std::string> RenamesOf(std::size_t from, std::size_t to) {
        std::vector<std::string> renames;
        for (std::size_t k = from; k < to; ++k) {
            renames.push_back("rename f" + std::to_string(k) + " DELETED.XXX");
        }
        return renames;
    }
};

struct PassesCase {
    const char* Name;
    bool Secure;
    DropAs As = DropAs::Files;
};

class FilesInFlightPasses : public FilesInFlight,
                            public ::testing::WithParamInterface<PassesCase> {};

TEST_P(FilesInFlightPasses, EachFileHasEveryPassOnTheDiskBeforeTheNextAndItsRename) {
    const std::vector<std::size_t> sizes = {3000, 0, 1, 1023, 1024, 5000, 65536, 40000, 9, 777};
    const std::vector<std::string> paths = Prepare(sizes, GetParam().Secure, GetParam().As);
    InFlightGate gate(kInFlight, nullptr);
    files.BeforeWrite = [&](std::int64_t) { gate.BeforeWrite(); };

    Drop(paths);

    EXPECT_TRUE(gate.Met) << "fewer than " << kInFlight << " files were in flight at once";
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"kept"});
    const int passes = GetParam().Secure ? 3 : 1;
    const char last = GetParam().Secure ? '\xF6' : '\xFF';
    for (std::size_t k = 0; k < sizes.size(); ++k) {
        const std::string name = "f" + std::to_string(k);
        const std::size_t length = (sizes[k] / 1024 + 1) * 1024;
        EXPECT_EQ(ReadFile(dir / ("kept/" + name)), std::string(length, last)) << name;
        std::vector<std::string> expected;
        for (int pass = 0; pass < passes; ++pass)
            expected.insert(expected.end(), {"seek 0", "write", "sync"});
        expected.insert(expected.end(),
                        {"close", "rename " + name + " DELETED.XXX", "erase DELETED.XXX"});
        EXPECT_EQ(StepsOf(files.LogOf(name)), expected) << name;
    }
    EXPECT_EQ(Starting(files.Log, {"rename "}), RenamesOf(0, sizes.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FilesInFlightPasses,
    ::testing::Values(PassesCase{.Name = "OnePass", .Secure = false},
                      PassesCase{.Name = "SecureWipe", .Secure = true},
                      PassesCase{.Name = "OnePassInAFolder", .Secure = false, .As = DropAs::Folder},
                      PassesCase{
                          .Name = "SecureWipeInAFolder", .Secure = true, .As = DropAs::Folder}),
    RowName());

// A write fault on one file in the middle of the drop, the answers to
// "Error encountered: continue?", and what is told at that file's turn.
struct FaultInFlightCase {
    const char* Name;
    std::int64_t FailFrom;
    int Err;
    std::vector<std::string> Boxes;
    bool Wiped;
    DropAs As = DropAs::Files;
};

class FaultInFlight : public FilesInFlight,
                      public ::testing::WithParamInterface<FaultInFlightCase> {};

TEST_P(FaultInFlight, IsToldAtItsTurnAndTheOtherFilesAreWiped) {
    const FaultInFlightCase& c = GetParam();
    const std::vector<std::string> paths = Prepare(std::vector<std::size_t>(10, 3000), false, c.As);
    files.FailWritesBeyond(c.FailFrom, c.Err, -1, "f5");
    shell.AnswerBox(IDNO);

    Drop(paths);

    std::vector<std::string> expected = RenamesOf(0, 5);
    for (const std::string& box : c.Boxes) expected.push_back("box " + box);
    if (c.Wiped) expected.push_back("rename f5 DELETED.XXX");
    const std::vector<std::string> after = RenamesOf(6, 10);
    expected.insert(expected.end(), after.begin(), after.end());
    const bool folder = c.As == DropAs::Folder;
    if (folder && !c.Wiped) expected.emplace_back(kOneFileLeft);
    EXPECT_EQ(Starting(files.Log, {"rename ", "box "}), expected);
    std::vector<std::string> left = {"kept"};
    if (!c.Wiped) left.emplace_back(folder ? "tree" : "f5");
    std::sort(left.begin(), left.end());
    EXPECT_EQ(ListDir(dir.Path()), left);
    if (folder && !c.Wiped) {
        EXPECT_EQ(ListDir(dir / "tree"), std::vector<std::string>{"f5"});
    }
    for (int k = 0; k < 10; ++k) {
        const std::string name = "f" + std::to_string(k);
        const bool untouched = k == 5 && !c.Wiped;
        EXPECT_EQ(ReadFile(dir / ("kept/" + name)),
                  untouched ? std::string(3000, 'A') : std::string(k == 5 ? 3000 : 3072, '\xFF'))
            << name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FaultInFlight,
    ::testing::Values(
        FaultInFlightCase{.Name = "WriteErrorKeepsTheFile",
                          .FailFrom = 0,
                          .Err = EIO,
                          .Boxes = {"Access error\rDos error n.29", "Error encountered: continue?",
                                    "f5 was not wiped."},
                          .Wiped = false},
        FaultInFlightCase{
            .Name = "FullDiskPastItsLengthStillWipesIt",
            .FailFrom = 3000,
            .Err = ENOSPC,
            .Boxes = {"Error writing to stream\rDos error n.0", "Error encountered: continue?"},
            .Wiped = true},
        FaultInFlightCase{.Name = "WriteErrorInAFolderIsToldAtItsTurn",
                          .FailFrom = 0,
                          .Err = EIO,
                          .Boxes = {"Access error\rDos error n.29", "Error encountered: continue?",
                                    "f5 was not wiped."},
                          .Wiped = false,
                          .As = DropAs::Folder},
        FaultInFlightCase{
            .Name = "FullDiskInAFolderStillWipesIt",
            .FailFrom = 3000,
            .Err = ENOSPC,
            .Boxes = {"Error writing to stream\rDos error n.0", "Error encountered: continue?"},
            .Wiped = true,
            .As = DropAs::Folder}),
    RowName());

struct AsCase {
    const char* Name;
    DropAs As;
};

const auto kEitherWay = ::testing::Values(AsCase{.Name = "Files", .As = DropAs::Files},
                                          AsCase{.Name = "InAFolder", .As = DropAs::Folder});

class ChangedInFlight : public FilesInFlight, public ::testing::WithParamInterface<AsCase> {};

TEST_P(ChangedInFlight, FileChangedMeanwhileIsToldAtItsTurnAndKept) {
    const bool folder = GetParam().As == DropAs::Folder;
    const std::vector<std::string> paths =
        Prepare(std::vector<std::size_t>(8, 3000), false, GetParam().As);
    // Another program makes f2 longer once the files in flight are being
    // written, f2 among them.
    const std::string f2 = dir / (folder ? "tree/f2" : "f2");
    InFlightGate gate(kInFlight,
                      [&] { std::ofstream(f2, std::ios::app) << std::string(10000, 'B'); });
    files.BeforeWrite = [&](std::int64_t) { gate.BeforeWrite(); };

    Drop(paths);

    EXPECT_TRUE(gate.Met);
    std::vector<std::string> expected = RenamesOf(0, 2);
    expected.push_back(
        "box f2 was changed by another program while it was wiped; its old content "
        "may survive.");
    const std::vector<std::string> after = RenamesOf(3, 8);
    expected.insert(expected.end(), after.begin(), after.end());
    if (folder) expected.emplace_back(kOneFileLeft);
    EXPECT_EQ(Starting(files.Log, {"rename ", "box "}), expected);
    EXPECT_EQ(ListDir(dir.Path()),
              (std::vector<std::string>{folder ? "kept" : "f2", folder ? "tree" : "kept"}));
    EXPECT_TRUE(Exists(f2));
}

INSTANTIATE_TEST_SUITE_P(Cases, ChangedInFlight, kEitherWay, RowName());

// A folder with a subfolder: the files on either side of it and in it are in
// flight together, yet the subfolder is removed only after its files' turns
// (removed too early it would still hold them, and stay), and one file kept
// in it keeps it and its folder, each counted once.
struct SubfolderCase {
    const char* Name;
    const char* Failing;  // the file whose writes fail, or none
    std::vector<std::string> Told;
};

class SubfolderInFlight : public FilesInFlight,
                          public ::testing::WithParamInterface<SubfolderCase> {};

TEST_P(SubfolderInFlight, IsRemovedOnlyAfterItsFilesTurns) {
    const SubfolderCase& c = GetParam();
    const std::vector<std::string> names = {"a0",   "a1",       "b/b0", "b/b1",
                                            "b/b2", "b/empty/", "c0",   "c1"};
    ::mkdir((dir / "tree").c_str(), 0700);
    ::mkdir((dir / "tree/b").c_str(), 0700);
    for (const std::string& name : names) {
        if (name.back() == '/') {
            ::mkdir((dir / ("tree/" + name)).c_str(), 0700);
        } else {
            MakeFile("tree/" + name, 5000);
        }
    }
    window.SecureWipe = false;
    shell.AnswerDialog(id_YesAll);
    if (*c.Failing != '\0') {
        shell.AnswerBox(IDNO);
        files.FailWritesBeyond(0, EIO, -1, c.Failing);
    }
    InFlightGate gate(kInFlight, nullptr);
    files.BeforeWrite = [&](std::int64_t) { gate.BeforeWrite(); };

    Drop({dir / "tree"});

    EXPECT_TRUE(gate.Met);
    EXPECT_EQ(Starting(files.Log, {"rename ", "box "}), c.Told);
    if (*c.Failing == '\0') {
        EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"kept"});
    } else {
        EXPECT_EQ(ListDir(dir / "tree"), std::vector<std::string>{"b"});
        EXPECT_EQ(ListDir(dir / "tree/b"), std::vector<std::string>{c.Failing});
    }
    for (const std::string& name : names) {
        if (name.back() == '/') continue;
        const std::string base = name.substr(name.find_last_of('/') + 1);
        EXPECT_EQ(ReadFile(dir / ("kept/" + base)),
                  base == c.Failing ? std::string(5000, 'A') : std::string(5120, '\xFF'))
            << name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SubfolderInFlight,
    ::testing::Values(SubfolderCase{.Name = "AllWiped",
                                    .Failing = "",
                                    .Told = {"rename a0 DELETED.XXX", "rename a1 DELETED.XXX",
                                             "rename b0 DELETED.XXX", "rename b1 DELETED.XXX",
                                             "rename b2 DELETED.XXX", "rename c0 DELETED.XXX",
                                             "rename c1 DELETED.XXX"}},
                      SubfolderCase{
                          .Name = "OneKeptInTheSubfolder",
                          .Failing = "b1",
                          .Told = {"rename a0 DELETED.XXX", "rename a1 DELETED.XXX",
                                   "rename b0 DELETED.XXX", "box Access error\rDos error n.29",
                                   "box Error encountered: continue?", "box b1 was not wiped.",
                                   "rename b2 DELETED.XXX", "rename c0 DELETED.XXX",
                                   "rename c1 DELETED.XXX",
                                   "box 3 entries of tree were left:\n"
                                   "1 file: answered No or not wiped\n"
                                   "2 folders: still holding some of these"}}),
    RowName());

// The close question holds the wipe while every file in flight is mid-way;
// No lets all of them go on, Yes aborts them all.
struct HoldCase {
    const char* Name;
    bool Abort;
    DropAs As = DropAs::Files;
};

// Fewer than eleven, so that a folder's walk, in byte order, meets them in
// the order of their numbers too.
constexpr std::size_t kHeldFiles = 10;

class HoldInFlight : public FilesInFlight, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(HoldInFlight, StopsEveryFileInFlightUntilTheAnswer) {
    const bool folder = GetParam().As == DropAs::Folder;
    const std::vector<std::string> paths =
        Prepare(std::vector<std::size_t>(kHeldFiles, 20000), true, GetParam().As);
    // The first dropped file is wiped at its turn, where All Files is
    // answered; a folder's files are all after its question.
    const std::size_t first = folder ? 0 : 1;
    // Three passes keep twice as many files in flight as one.
    const std::size_t inFlight = 2 * kInFlight;
    std::optional<WipeHold::Scope> held;
    std::mutex mutex;
    InFlightGate gate(inFlight, [&] {
        const std::lock_guard lock(mutex);
        held.emplace(window.Hold());
    });
    files.BeforeWrite = [&](std::int64_t) { gate.BeforeWrite(); };
    std::thread wipe([&] {
        gate.WipeThread = std::this_thread::get_id();
        Drop(paths);
    });

    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (window.Hold().Waiting() < static_cast<int>(inFlight) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(window.Hold().Waiting(), static_cast<int>(inFlight));
    // Each stopped at its next step after the write the gate let through.
    for (std::size_t k = first; k < first + inFlight; ++k) {
        const std::vector<std::string> log = files.LogOf("f" + std::to_string(k));
        EXPECT_EQ(std::count(log.begin(), log.end(), "sync"), 0) << k;
    }
    if (GetParam().Abort) {
        window.Abort();
        files.Note("abort");
    }
    {
        const std::lock_guard lock(mutex);
        held.reset();
    }
    wipe.join();

    EXPECT_TRUE(gate.Met);
    if (!GetParam().Abort) {
        EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"kept"});
        for (std::size_t k = 0; k < kHeldFiles; ++k) {
            EXPECT_EQ(ReadFile(dir / ("kept/f" + std::to_string(k))), std::string(20480, '\xF6'));
        }
        return;
    }
    // The files in flight were stopped mid-way and closed under their
    // names; nothing was written, synced, renamed or erased after the abort.
    const auto abort = std::find(files.Log.begin(), files.Log.end(), "abort");
    ASSERT_NE(abort, files.Log.end());
    for (auto at = abort + 1; at != files.Log.end(); ++at) {
        EXPECT_TRUE(*at == "close" || *at == "dirsync") << *at;
    }
    std::vector<std::string> names;
    for (std::size_t k = first; k < kHeldFiles; ++k) names.push_back("f" + std::to_string(k));
    if (folder) {
        std::sort(names.begin(), names.end());
        EXPECT_EQ(ListDir(dir / "tree"), names);
        names = {"tree"};
    }
    names.emplace_back("kept");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(ListDir(dir.Path()), names);
    if (!folder) {
        EXPECT_EQ(ReadFile(dir / "kept/f0"), std::string(20480, '\xF6'));
    }
    for (std::size_t k = first + inFlight; k < kHeldFiles; ++k) {
        EXPECT_EQ(ReadFile(dir / ("kept/f" + std::to_string(k))), std::string(20000, 'A'));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HoldInFlight,
    ::testing::Values(HoldCase{.Name = "NoGoesOn", .Abort = false},
                      HoldCase{.Name = "YesAbortsThemAll", .Abort = true},
                      HoldCase{.Name = "NoGoesOnInAFolder", .Abort = false, .As = DropAs::Folder},
                      HoldCase{.Name = "YesAbortsAFolder", .Abort = true, .As = DropAs::Folder}),
    RowName());

}  // namespace
}  // namespace blanqor::test
