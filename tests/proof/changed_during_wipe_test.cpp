// SPDX-License-Identifier: GPL-3.0-or-later
// Another process changes the file while it is wiped on a loop-mounted ext4
// image: it truncates it during the first pass (the wipe then writes into
// new blocks, and the old ones keep the content), or appends to it during
// the last. The file must keep its name, the user must be told that its old
// content may survive, and the raw image shows that it does.
#include <fcntl.h>
#include <unistd.h>

#include "desktop_api/buf_stream.h"
#include "proof_fixture.h"
#include "stopped_run.h"
#include "support/loop_mount.h"
#include "support/row_name.h"

namespace blanqor::test {
namespace {

const std::string kMarker = "<<BLANQOR-CHANGED-CONTENT-5e1b>>";
// The stream writes a pass in writev calls of a batch; the change comes
// between two of them.
constexpr int kWritesPerPass = 48;
constexpr std::size_t kFileSize = kWritesPerPass * TBufStream::kBatchBytes;
const std::string kChanged = EventText(
    "secret.doc was changed by another program while it was wiped; its old content may "
    "survive.");

struct ChangeCase {
    const char* Name;
    int Passes;
    int AtWrite;  // the writev on the file after which the change is made
    void (*Change)(const std::string& path);
};

void TruncateToZero(const std::string& path) {
    ASSERT_EQ(::truncate(path.c_str(), 0), 0);
}

// More of the content, as a program still saving it would add.
void AppendMarked(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::string chunk;
    while (chunk.size() < (1 << 20)) chunk += kMarker;
    ASSERT_EQ(::write(fd, chunk.data(), chunk.size()), static_cast<ssize_t>(chunk.size()));
    ASSERT_EQ(::fsync(fd), 0);
    ::close(fd);
}

class ChangedDuringWipe : public ProofTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangedDuringWipe, FileKeepsItsNameTheUserIsToldAndTheImageStillHoldsTheContent) {
    const ChangeCase& c = GetParam();
    if (const std::string reason = StraceSkipReason(); !reason.empty()) GTEST_SKIP() << reason;
    LoopMount mount({.Type = "ext4", .Size = 128 << 20, .MkfsOptions = {"-q"}});
    if (!mount.SkipReason().empty()) GTEST_SKIP() << mount.SkipReason();
    const std::string path = mount / "secret.doc";
    WriteMarked(path, kFileSize, kMarker);
    ::sync();
    bool changed = false;

    const DriverRun run =
        RunStopped({.Passes = c.Passes,
                    .Strace = {"-P", path, "-e", "trace=writev", "-e",
                               "inject=writev:signal=SIGSTOP:when=" + std::to_string(c.AtWrite)},
                    .Cwd = mount.MountPoint()},
                   {path}, [&](const std::string&) {
                       if (changed) return;
                       changed = true;
                       c.Change(path);
                   });

    ASSERT_TRUE(run.Done) << run.Describe();
    ASSERT_TRUE(changed) << "the driver never stopped for the change:\n" << run.Trace;
    EXPECT_EQ(Question(run.Events), "secret.doc ?");
    EXPECT_EQ(BoxTexts(run.Events), std::vector<std::string>{kChanged});
    EXPECT_NE(std::find(run.Events.begin(), run.Events.end(), "beep 0x10"), run.Events.end());
    EXPECT_TRUE(Exists(path)) << "the changed file must keep its own name";
    EXPECT_FALSE(Exists(mount / "DELETED.XXX"));
    mount.Unmount();
    EXPECT_GT(CountInImage(mount.ImagePath(), kMarker), 0u)
        << "the content the box warns of is not in the image; the test shows nothing";
}

INSTANTIATE_TEST_SUITE_P(Table, ChangedDuringWipe,
                         ::testing::Values(ChangeCase{.Name = "TruncatedAtAThirdOfTheFirstPass",
                                                      .Passes = 1,
                                                      .AtWrite = kWritesPerPass / 3,
                                                      .Change = TruncateToZero},
                                           ChangeCase{.Name = "AppendedToDuringTheLastPass",
                                                      .Passes = 3,
                                                      .AtWrite = 2 * kWritesPerPass + 1,
                                                      .Change = AppendMarked}),
                         RowName());

}  // namespace
}  // namespace blanqor::test
