// SPDX-License-Identifier: GPL-3.0-or-later
// What the wipe does when the file refuses to be written: the boxes in order,
// the retries, and whether the file is erased or kept under its own name.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "desktop_api/buf_stream.h"
#include "support/child_process.h"
#include "support/row_name.h"
#include "support/wipe_fixture.h"

namespace blanqor::test {
namespace {

const std::string kAccess29 = "box Access error\rDos error n.29";
const std::string kFull = "box Error writing to stream\rDos error n.0";
const std::string kContinue = "box Error encountered: continue?";
const std::string kNotWipedText = "a was not wiped.";
const std::string kNotWiped = "box " + kNotWipedText;
// Two megabytes and an odd tail.
constexpr std::size_t kLarge = (std::size_t{2} << 20) + 1500;

std::vector<std::string> BoxesOnly(const std::vector<std::string>& events) {
    std::vector<std::string> boxes;
    std::copy_if(events.begin(), events.end(), std::back_inserter(boxes),
                 [](const std::string& e) { return e.rfind("box ", 0) == 0; });
    return boxes;
}

class WipeFaults : public WipeFixture {
  protected:
    // A file named a of `size` bytes of 'A', with a second name that shows
    // its content after the wipe, confirmed with Yes.
    void Prepare(std::size_t size, bool secure, bool confirm = true) {
        WriteFile(dir / "a", std::string(size, 'A'));
        ASSERT_EQ(::link((dir / "a").c_str(), (dir / "kept").c_str()), 0);
        window.SecureWipe = secure;
        if (confirm) shell.AnswerDialog(IDYES);
    }
    bool Erased() const { return ListDir(dir.Path()) == std::vector<std::string>{"kept"}; }
    bool Kept() const { return ListDir(dir.Path()) == std::vector<std::string>{"a", "kept"}; }
};

// One fault of the file services, the answers to "continue?", and what the
// user must see and find afterwards. The file named a is wiped in one pass
// unless the row asks for three.
struct FaultCase {
    const char* Name;
    std::size_t Size;
    bool Secure = false;
    void (*Inject)(FaultyFileSystem& files);
    std::vector<int> Answers;  // to "Error encountered: continue?", in turn
    std::vector<std::string> Boxes;
    bool Wiped;
    std::optional<std::string> Content;  // what the second name shows after
    std::vector<std::string> Log;        // the file services' calls; empty: not checked
};

class WipeFault : public WipeFaults, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(WipeFault, ShowsItsBoxesInOrderAndErasesOrKeepsTheFile) {
    const FaultCase& c = GetParam();
    Prepare(c.Size, c.Secure);
    c.Inject(files);
    for (const int answer : c.Answers) shell.AnswerBox(answer);

    Drop({dir / "a"});

    EXPECT_EQ(BoxesOnly(shell.Events), c.Boxes);
    EXPECT_TRUE(c.Wiped ? Erased() : Kept()) << testing::PrintToString(ListDir(dir.Path()));
    // The stream's boxes have no owner; the wipe's own questions and its
    // word on the file belong to the main window.
    for (const BoxCall& box : shell.Boxes) {
        const bool wipes = box.Text == "Error encountered: continue?" || box.Text == kNotWipedText;
        EXPECT_EQ(box.Owner, wipes ? kMainWindowHandle : kNoWindow) << box.Text;
    }
    if (!c.Wiped) {
        EXPECT_EQ(shell.Boxes.back().Style, MB_OK | MB_ICONSTOP);
        EXPECT_EQ(shell.Boxes.back().Caption, "Blanqor");
    }
    if (c.Content) {
        EXPECT_EQ(ReadFile(dir / "kept"), *c.Content);
    }
    if (!c.Log.empty()) {
        EXPECT_EQ(files.Log, c.Log);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, WipeFault,
    ::testing::Values(
        FaultCase{.Name = "WriteErrorRetriedWithYesWritesTheBlockAgainAtItsPlace",
                  .Size = 3000,
                  .Inject = [](FaultyFileSystem& f) { f.FailWritesBeyond(0, EIO, 1); },
                  .Answers = {IDYES},
                  .Boxes = {kAccess29, kContinue},
                  .Wiped = true,
                  .Content = std::string(3072, '\xFF')},
        FaultCase{.Name = "WriteErrorGivenUpKeepsTheFileAndSaysSo",
                  .Size = 3000,
                  .Inject = [](FaultyFileSystem& f) { f.FailWritesBeyond(1024, EIO); },
                  .Answers = {IDYES, IDNO},
                  .Boxes = {kAccess29, kContinue, kAccess29, kContinue, kNotWiped},
                  .Wiped = false},
        // Pass one failed; two and three overwrote everything, but one pass
        // short of the promise is not a wipe.
        FaultCase{.Name = "GivenUpPassIsRetriedAfreshByTheNextPass",
                  .Size = 3000,
                  .Secure = true,
                  .Inject = [](FaultyFileSystem& f) { f.FailWritesBeyond(1024, EIO, 1); },
                  .Answers = {IDNO},
                  .Boxes = {kAccess29, kContinue, kNotWiped},
                  .Wiped = false,
                  .Content = std::string(3072, '\xF6')},
        FaultCase{.Name = "FullDiskOnlyPastTheOriginalLengthStillWipes",
                  .Size = 3000,
                  .Secure = true,
                  .Inject = [](FaultyFileSystem& f) { f.FailWritesBeyond(3000, ENOSPC); },
                  .Answers = {IDNO, IDNO, IDNO},
                  .Boxes = {kFull, kContinue, kFull, kContinue, kFull, kContinue},
                  .Wiped = true,
                  .Content = std::string(3000, '\xF6')},
        // The same where the original content goes in long writes of
        // repeated buffers and the growth follows an odd tail.
        FaultCase{.Name = "FullDiskOnlyPastTheOriginalLengthStillWipesALargeFile",
                  .Size = kLarge,
                  .Secure = true,
                  .Inject = [](FaultyFileSystem& f) { f.FailWritesBeyond(kLarge, ENOSPC); },
                  .Answers = {IDNO, IDNO, IDNO},
                  .Boxes = {kFull, kContinue, kFull, kContinue, kFull, kContinue},
                  .Wiped = true,
                  .Content = std::string(kLarge, '\xF6')},
        // The growth given up, the original length overwritten counts only
        // once it is on the disk.
        FaultCase{.Name = "FullDiskOnlyPastTheOriginalLengthWithAFailedSyncKeepsTheFile",
                  .Size = 3000,
                  .Inject =
                      [](FaultyFileSystem& f) {
                          f.FailWritesBeyond(3000, ENOSPC);
                          f.FailSyncs({EIO});
                      },
                  .Answers = {IDNO},
                  .Boxes = {kFull, kContinue, kAccess29, kNotWiped},
                  .Wiped = false},
        FaultCase{.Name = "FailedSyncRewritesThePassFromTheStart",
                  .Size = 2000,
                  .Inject = [](FaultyFileSystem& f) { f.FailSyncs({EIO}); },
                  .Answers = {IDYES},
                  .Boxes = {kAccess29, kContinue},
                  .Wiped = true,
                  .Log = {"seek 0", "write 0+2000", "write 2000+48", "sync failed", "seek 0",
                          "write 0+2000", "write 2000+48", "sync", "close", "rename a DELETED.XXX",
                          "erase DELETED.XXX", "close", "dirsync", "dirsync", "close"}},
        FaultCase{.Name = "FailedSyncGivenUpKeepsTheFile",
                  .Size = 2000,
                  .Inject = [](FaultyFileSystem& f) { f.FailSyncs({EIO}); },
                  .Answers = {IDNO},
                  .Boxes = {kAccess29, kContinue, kNotWiped},
                  .Wiped = false},
        FaultCase{.Name = "FailedCloseKeepsTheFile",
                  .Size = 2000,
                  .Inject = [](FaultyFileSystem& f) { f.FailClose(EIO); },
                  .Boxes = {kAccess29, kNotWiped},
                  .Wiped = false}),
    RowName());

TEST_F(WipeFaults, FileSizeLimitStopsOnlyTheGrowth) {
    Prepare(1024, false, false);
    // The limit lives in a child, where it cannot hurt the test runner; the
    // child answers from its own copy of the script.
    const std::string result = RunAsUser(
        [&] {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{1024, 1024};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            shell.AnswerDialog(IDYES);
            shell.AnswerBox(IDNO);
            Drop({dir / "a"});
            std::string boxes;
            for (const auto& e : BoxesOnly(shell.Events)) boxes += e + "|";
            return boxes;
        },
        0);

    EXPECT_EQ(result, kFull + "|" + kContinue + "|");
    EXPECT_TRUE(Erased());
    EXPECT_EQ(ReadFile(dir / "kept"), std::string(1024, '\xFF'));
}

TEST_F(WipeFaults, ReadOnlyFileIsRefusedWithCodeFive) {
    WriteFile(dir / "a", "secret");
    ::chmod((dir / "a").c_str(), 0444);

    const std::string result = RunAsUser([&] {
        Drop({dir / "a"});
        return shell.Events.size() == 2 ? shell.Events[0] + "|" + shell.Events[1] : "?";
    });

    EXPECT_EQ(result, "beep 0x10|box Cannot initialize stream\rDos error n.5");
    EXPECT_EQ(ReadFile(dir / "a"), "secret");
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"a"});
}

TEST_F(WipeFaults, RefusedFilesAreNotWipedAndTheDropGoesOn) {
    WriteFile(dir / "canary", "canary");
    ASSERT_EQ(::symlink("canary", (dir / "link").c_str()), 0);
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    window.CacheSize = 0;
    WriteFile(dir / "zero", "x");

    Drop({dir / "missing", dir / "link", dir / "fifo", dir / "zero"});

    EXPECT_EQ(BoxesOnly(shell.Events),
              (std::vector<std::string>{"box Cannot initialize stream\rDos error n.2",
                                        "box Cannot initialize stream\rDos error n.5",
                                        "box Cannot initialize stream\rDos error n.5",
                                        "box Cannot initialize stream\rDos error n.0"}));
    EXPECT_EQ(ListDir(dir.Path()), (std::vector<std::string>{"canary", "fifo", "link", "zero"}));
    EXPECT_EQ(ReadFile(dir / "canary"), "canary");
    EXPECT_EQ(ReadFile(dir / "zero"), "x");
}

// The abort comes as the second batch of the second pass starts, on a file
// of three batches: the stream hands a pass to the file a batch per call.
TEST_F(WipeFaults, AbortStopsWithinABatchAndRenamesNothing) {
    constexpr auto batch = static_cast<std::int64_t>(TBufStream::kBatchBytes);
    Prepare(static_cast<std::size_t>(3 * batch), true);
    WriteFile(dir / "b", "next");
    int pass = 0;
    files.BeforeWrite = [&](std::int64_t offset) {
        if (offset == 0) ++pass;
        if (pass == 2 && offset == batch) window.Abort();
    };

    Drop({dir / "a", dir / "b"});

    EXPECT_TRUE(window.Aborted());
    EXPECT_EQ(ListDir(dir.Path()), (std::vector<std::string>{"a", "b", "kept"}));
    EXPECT_EQ(ReadFile(dir / "b"), "next");
    // What had been handed over when the abort came is written; the rest
    // still holds the first pass.
    const std::string content = ReadFile(dir / "kept");
    const auto zeros = static_cast<std::int64_t>(content.find_first_not_of('\0'));
    EXPECT_GE(zeros, batch);
    EXPECT_LE(zeros, 2 * batch);
    EXPECT_EQ(content.find_first_not_of('\xFF', zeros), std::string::npos);
    EXPECT_EQ(files.Log.back(), "close");
}

// The abort comes after the last pass is on the disk, as the file is closed:
// the content is overwritten, but nothing is renamed after the answer.
TEST_F(WipeFaults, AbortAsTheFileClosesRenamesNothing) {
    Prepare(3000, false);
    files.BeforeClose = [&] { window.Abort(); };

    Drop({dir / "a"});

    EXPECT_EQ(ListDir(dir.Path()), (std::vector<std::string>{"a", "kept"}));
    EXPECT_EQ(ReadFile(dir / "kept"), std::string(3072, '\xFF'));
    EXPECT_EQ(std::count(files.Log.begin(), files.Log.end(), "rename a DELETED.XXX"), 0);
}

}  // namespace
}  // namespace blanqor::test
