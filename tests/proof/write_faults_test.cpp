// SPDX-License-Identifier: GPL-3.0-or-later
// Writes that fail on the real kernel: a full tmpfs and a full ext4 with
// 1 KiB blocks, errors injected by
// strace into write, fdatasync and close, and a file-size limit. Each row
// gives the boxes the user must see, in order, and whether the file was
// wiped (erased, its content overwritten) or kept under its own name with
// "… was not wiped." because its original length was not overwritten and
// synced in every pass.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

#include "proof_fixture.h"
#include "support/loop_mount.h"
#include "support/row_name.h"

namespace blanqor::test {
namespace {

const std::string kFull = EventText("Error writing to stream\rDos error n.0");
const std::string kAccess29 = EventText("Access error\rDos error n.29");
const std::string kContinue = "Error encountered: continue?";
const std::string kNotWiped = "a was not wiped.";

enum class Fault {
    FullTmpfs,      // a tmpfs with no free page: only growth fails
    FullExt4,       // ext4 with 1 KiB blocks and no free block: only growth fails
    Injected,       // strace -e inject=<Inject>, only on the file being wiped
    FileSizeLimit,  // RLIMIT_FSIZE of <Limit> bytes, SIGXFSZ ignored
};

// A row names what differs from a 3000-byte file wiped in one pass with a
// 1 KiB buffer and no answers.
struct WriteFaultCase {
    const char* Name;
    Fault How;
    const char* Inject = "";  // strace's inject expression
    rlim_t Limit = 0;
    std::size_t Size = 3000;
    int Passes = 1;
    unsigned Cache = 1024;
    const char* Answers = "";  // to "Error encountered: continue?"
    std::vector<std::string> Boxes;
    bool Wiped;
};

class WriteFaults : public ProofTest, public ::testing::WithParamInterface<WriteFaultCase> {
  protected:
    // Fills the tmpfs so that not one more page can be had.
    static void FillUp(const std::string& path) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        const std::string page(4096, 'f');
        while (::write(fd, page.data(), page.size()) > 0) {
        }
        // The last few blocks of a filesystem with 1 KiB blocks.
        while (::write(fd, page.data(), 1024) > 0) {
        }
        ::fsync(fd);
        ::close(fd);
    }
};

TEST_P(WriteFaults, BoxesAndWhetherTheFileIsErasedOrKept) {
    const WriteFaultCase& c = GetParam();
    std::optional<LoopMount> mount;
    std::string where = dir.Path();
    DriverOptions options{.Passes = c.Passes, .Cache = c.Cache, .Boxes = c.Answers};
    if (c.How == Fault::FullTmpfs) {
        mount.emplace(LoopMountSetup{.Type = "tmpfs", .Size = 4 * 4096UL});
        if (!mount->SkipReason().empty()) GTEST_SKIP() << mount->SkipReason();
        where = mount->MountPoint();
    }
    if (c.How == Fault::FullExt4) {
        // No blocks reserved for root, who runs the driver.
        mount.emplace(LoopMountSetup{
            .Type = "ext4", .Size = 8 << 20, .MkfsOptions = {"-q", "-b", "1024", "-m", "0"}});
        if (!mount->SkipReason().empty()) GTEST_SKIP() << mount->SkipReason();
        where = mount->MountPoint();
    }
    const std::string path = where + "/a";
    WriteMarked(path, c.Size, "A");
    // A second name shows the content after the first one is erased.
    ASSERT_EQ(::link(path.c_str(), (where + "/witness").c_str()), 0);
    if (c.How == Fault::FullTmpfs || c.How == Fault::FullExt4) {
        FillUp(where + "/filler");
        ::sync();
        // What the first filling left in reservations for its own blocks.
        FillUp(where + "/filler2");
    }
    if (c.How == Fault::Injected) {
        if (const std::string reason = StraceSkipReason(); !reason.empty()) GTEST_SKIP() << reason;
        // -P limits tracing, and so the injection, to calls on the file.
        options.Strace = {"-P", path, "-e", std::string("inject=") + c.Inject};
    }
    if (c.How == Fault::FileSizeLimit) {
        options.BeforeExec = [limit = c.Limit]() -> std::string {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit fsize{limit, limit};
            return ::setrlimit(RLIMIT_FSIZE, &fsize) == 0 ? "" : "setrlimit failed";
        };
    }
    options.Cwd = where;

    const DriverRun run = RunDriver(options, {path});

    ASSERT_TRUE(run.Done) << run.Describe();
    EXPECT_EQ(BoxTexts(run.Events), c.Boxes);
    const std::string content = ReadFile(where + "/witness");
    if (c.Wiped) {
        EXPECT_FALSE(Exists(path)) << "a wiped file must be erased";
        EXPECT_FALSE(Exists(where + "/DELETED.XXX"));
        const char last = c.Passes == 3 ? '\xF6' : '\xFF';
        EXPECT_TRUE(IsPattern(content.substr(0, c.Size), c.Size, last))
            << "the original length must hold the last pass's pattern";
    } else {
        EXPECT_TRUE(Exists(path)) << "a file not wiped must keep its own name";
        EXPECT_FALSE(Exists(where + "/DELETED.XXX"));
        EXPECT_EQ(InodeOf(path), InodeOf(where + "/witness"));
    }
}

// With a 1 KiB buffer each write(2) is one block: a file of 3000 bytes is
// written in three, so "when=2" is the block at 1024, inside the original
// length. The first close on the file is that of the descriptor that only
// looks at it (O_PATH); the second is the stream's.
INSTANTIATE_TEST_SUITE_P(
    Table, WriteFaults,
    ::testing::Values(WriteFaultCase{.Name = "FullTmpfsGrowthGivenUp",
                                     .How = Fault::FullTmpfs,
                                     .Size = 4096,
                                     .Cache = 4096,
                                     .Answers = "N",
                                     .Boxes = {kFull, kContinue},
                                     .Wiped = true},
                      WriteFaultCase{.Name = "FullExt4WithKilobyteBlocksGrowthGivenUp",
                                     .How = Fault::FullExt4,
                                     .Size = 9216,
                                     .Cache = 4096,
                                     .Answers = "N",
                                     .Boxes = {kFull, kContinue},
                                     .Wiped = true},
                      WriteFaultCase{.Name = "FullTmpfsGrowthRetriedThenGivenUp",
                                     .How = Fault::FullTmpfs,
                                     .Size = 4096,
                                     .Passes = 3,
                                     .Cache = 4096,
                                     .Answers = "YNNN",
                                     .Boxes = {kFull, kContinue, kFull, kContinue, kFull, kContinue,
                                               kFull, kContinue},
                                     .Wiped = true},
                      WriteFaultCase{.Name = "NoSpaceInsideTheFileRetried",
                                     .How = Fault::Injected,
                                     .Inject = "write:error=ENOSPC:when=2",
                                     .Answers = "Y",
                                     .Boxes = {kFull, kContinue},
                                     .Wiped = true},
                      WriteFaultCase{.Name = "NoSpaceInsideTheFileGivenUp",
                                     .How = Fault::Injected,
                                     .Inject = "write:error=ENOSPC:when=2+",
                                     .Answers = "N",
                                     .Boxes = {kFull, kContinue, kNotWiped},
                                     .Wiped = false},
                      WriteFaultCase{.Name = "NoSpaceInTheSecondPassRetried",
                                     .How = Fault::Injected,
                                     .Inject = "write:error=ENOSPC:when=5",
                                     .Passes = 3,
                                     .Answers = "Y",
                                     .Boxes = {kFull, kContinue},
                                     .Wiped = true},
                      WriteFaultCase{.Name = "WriteErrorRetried",
                                     .How = Fault::Injected,
                                     .Inject = "write:error=EIO:when=1",
                                     .Answers = "Y",
                                     .Boxes = {kAccess29, kContinue},
                                     .Wiped = true},
                      WriteFaultCase{
                          .Name = "WriteErrorRetriedAndGivenUp",
                          .How = Fault::Injected,
                          .Inject = "write:error=EIO:when=2+",
                          .Answers = "YN",
                          .Boxes = {kAccess29, kContinue, kAccess29, kContinue, kNotWiped},
                          .Wiped = false},
                      WriteFaultCase{.Name = "SyncErrorRewritesThePass",
                                     .How = Fault::Injected,
                                     .Inject = "fdatasync:error=EIO:when=1",
                                     .Answers = "Y",
                                     .Boxes = {kAccess29, kContinue},
                                     .Wiped = true},
                      WriteFaultCase{.Name = "SyncErrorGivenUp",
                                     .How = Fault::Injected,
                                     .Inject = "fdatasync:error=EIO:when=1+",
                                     .Answers = "N",
                                     .Boxes = {kAccess29, kContinue, kNotWiped},
                                     .Wiped = false},
                      WriteFaultCase{.Name = "SyncErrorInTheLastPassGivenUp",
                                     .How = Fault::Injected,
                                     .Inject = "fdatasync:error=EIO:when=3",
                                     .Passes = 3,
                                     .Answers = "N",
                                     .Boxes = {kAccess29, kContinue, kNotWiped},
                                     .Wiped = false},
                      WriteFaultCase{.Name = "CloseError",
                                     .How = Fault::Injected,
                                     .Inject = "close:error=EIO:when=2",
                                     .Boxes = {kAccess29, kNotWiped},
                                     .Wiped = false},
                      WriteFaultCase{.Name = "FileSizeLimitOnlyOnTheGrowth",
                                     .How = Fault::FileSizeLimit,
                                     .Limit = 4096,
                                     .Size = 4096,
                                     .Cache = 4096,
                                     .Answers = "N",
                                     .Boxes = {kFull, kContinue},
                                     .Wiped = true},
                      WriteFaultCase{.Name = "FileSizeLimitInsideTheFile",
                                     .How = Fault::FileSizeLimit,
                                     .Limit = 2048,
                                     .Answers = "N",
                                     .Boxes = {kFull, kContinue, kNotWiped},
                                     .Wiped = false}),
    RowName());

}  // namespace
}  // namespace blanqor::test
