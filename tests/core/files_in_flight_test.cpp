// SPDX-License-Identifier: GPL-3.0-or-later
// Several small files of a drop in flight at once after All Files: each
// file's passes still reach the disk in order before its rename, the files
// are renamed and told about in the order of the drop, and a hold or an
// abort stops every one of them.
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

class FilesInFlight : public WipeFixture {
  protected:
    FilesInFlight() {
        window.FilesInFlight = kInFlight;
        ::mkdir((dir / "kept").c_str(), 0700);
        shell.OnEvent = [this](const std::string& event) {
            if (event.rfind("box ", 0) == 0) files.Note(event);
        };
    }

    // Files f0, f1 … of `sizes` bytes of 'A', each with a second name in
    // kept/ that shows its content after the wipe; the first question is
    // answered All Files.
    std::vector<std::string> Prepare(const std::vector<std::size_t>& sizes, bool secure) {
        std::vector<std::string> paths;
        for (std::size_t k = 0; k < sizes.size(); ++k) {
            const std::string name = "f" + std::to_string(k);
            WriteFile(dir / name, std::string(sizes[k], 'A'));
            EXPECT_EQ(::link((dir / name).c_str(), (dir / ("kept/" + name)).c_str()), 0);
            paths.push_back(dir / name);
        }
        window.SecureWipe = secure;
        shell.AnswerDialog(id_YesAll);
        return paths;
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
};

class FilesInFlightPasses : public FilesInFlight,
                            public ::testing::WithParamInterface<PassesCase> {};

TEST_P(FilesInFlightPasses, EachFileHasEveryPassOnTheDiskBeforeTheNextAndItsRename) {
    const std::vector<std::size_t> sizes = {3000, 0, 1, 1023, 1024, 5000, 65536, 40000, 9, 777};
    const std::vector<std::string> paths = Prepare(sizes, GetParam().Secure);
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

INSTANTIATE_TEST_SUITE_P(Cases, FilesInFlightPasses,
                         ::testing::Values(PassesCase{.Name = "OnePass", .Secure = false},
                                           PassesCase{.Name = "SecureWipe", .Secure = true}),
                         RowName());

// A write fault on one file in the middle of the drop, the answers to
// "Error encountered: continue?", and what is told at that file's turn.
struct FaultInFlightCase {
    const char* Name;
    std::int64_t FailFrom;
    int Err;
    std::vector<std::string> Boxes;
    bool Wiped;
};

class FaultInFlight : public FilesInFlight,
                      public ::testing::WithParamInterface<FaultInFlightCase> {};

TEST_P(FaultInFlight, IsToldAtItsTurnAndTheOtherFilesAreWiped) {
    const FaultInFlightCase& c = GetParam();
    const std::vector<std::string> paths = Prepare(std::vector<std::size_t>(10, 3000), false);
    files.FailWritesBeyond(c.FailFrom, c.Err, -1, "f5");
    shell.AnswerBox(IDNO);

    Drop(paths);

    std::vector<std::string> expected = RenamesOf(0, 5);
    for (const std::string& box : c.Boxes) expected.push_back("box " + box);
    if (c.Wiped) expected.push_back("rename f5 DELETED.XXX");
    const std::vector<std::string> after = RenamesOf(6, 10);
    expected.insert(expected.end(), after.begin(), after.end());
    EXPECT_EQ(Starting(files.Log, {"rename ", "box "}), expected);
    const std::vector<std::string> left =
        c.Wiped ? std::vector<std::string>{"kept"} : std::vector<std::string>{"f5", "kept"};
    EXPECT_EQ(ListDir(dir.Path()), left);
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
    ::testing::Values(FaultInFlightCase{.Name = "WriteErrorKeepsTheFile",
                                        .FailFrom = 0,
                                        .Err = EIO,
                                        .Boxes = {"Access error\rDos error n.29",
                                                  "Error encountered: continue?",
                                                  "f5 was not wiped."},
                                        .Wiped = false},
                      FaultInFlightCase{.Name = "FullDiskPastItsLengthStillWipesIt",
                                        .FailFrom = 3000,
                                        .Err = ENOSPC,
                                        .Boxes = {"Error writing to stream\rDos error n.0",
                                                  "Error encountered: continue?"},
                                        .Wiped = true}),
    RowName());

TEST_F(FilesInFlight, FileChangedMeanwhileIsToldAtItsTurnAndKept) {
    const std::vector<std::string> paths = Prepare(std::vector<std::size_t>(8, 3000), false);
    // Another program makes f2 longer once the files in flight are being
    // written, f2 among them.
    InFlightGate gate(kInFlight,
                      [&] { std::ofstream(dir / "f2", std::ios::app) << std::string(10000, 'B'); });
    files.BeforeWrite = [&](std::int64_t) { gate.BeforeWrite(); };

    Drop(paths);

    EXPECT_TRUE(gate.Met);
    std::vector<std::string> expected = RenamesOf(0, 2);
    expected.push_back(
        "box f2 was changed by another program while it was wiped; its old content "
        "may survive.");
    const std::vector<std::string> after = RenamesOf(3, 8);
    expected.insert(expected.end(), after.begin(), after.end());
    EXPECT_EQ(Starting(files.Log, {"rename ", "box "}), expected);
    EXPECT_EQ(ListDir(dir.Path()), (std::vector<std::string>{"f2", "kept"}));
}

// The close question holds the wipe while every file in flight is mid-way;
// No lets all of them go on, Yes aborts them all.
struct HoldCase {
    const char* Name;
    bool Abort;
};

class HoldInFlight : public FilesInFlight, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(HoldInFlight, StopsEveryFileInFlightUntilTheAnswer) {
    const std::vector<std::string> paths = Prepare(std::vector<std::size_t>(12, 20000), true);
    std::optional<WipeHold::Scope> held;
    std::mutex mutex;
    InFlightGate gate(kInFlight, [&] {
        const std::lock_guard lock(mutex);
        held.emplace(window.Hold);
    });
    files.BeforeWrite = [&](std::int64_t) { gate.BeforeWrite(); };
    std::thread wipe([&] {
        gate.WipeThread = std::this_thread::get_id();
        Drop(paths);
    });

    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (window.Hold.Waiting() < static_cast<int>(kInFlight) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(window.Hold.Waiting(), static_cast<int>(kInFlight));
    // Each stopped at its next step after the write the gate let through.
    for (std::size_t k = 1; k <= kInFlight; ++k) {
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
        for (int k = 0; k < 12; ++k) {
            EXPECT_EQ(ReadFile(dir / ("kept/f" + std::to_string(k))), std::string(20480, '\xF6'));
        }
        return;
    }
    // The four files in flight were stopped mid-way and closed under their
    // names; nothing was written, synced, renamed or erased after the abort.
    const auto abort = std::find(files.Log.begin(), files.Log.end(), "abort");
    ASSERT_NE(abort, files.Log.end());
    for (auto at = abort + 1; at != files.Log.end(); ++at) {
        EXPECT_TRUE(*at == "close" || *at == "dirsync") << *at;
    }
    std::vector<std::string> names = {"kept"};
    for (int k = 1; k < 12; ++k) names.push_back("f" + std::to_string(k));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(ListDir(dir.Path()), names);
    EXPECT_EQ(ReadFile(dir / "kept/f0"), std::string(20480, '\xF6'));
    for (std::size_t k = 1 + kInFlight; k < 12; ++k) {
        EXPECT_EQ(ReadFile(dir / ("kept/f" + std::to_string(k))), std::string(20000, 'A'));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HoldInFlight,
                         ::testing::Values(HoldCase{.Name = "NoGoesOn", .Abort = false},
                                           HoldCase{.Name = "YesAbortsThemAll", .Abort = true}),
                         RowName());

}  // namespace
}  // namespace blanqor::test
