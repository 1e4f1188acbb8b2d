// SPDX-License-Identifier: GPL-3.0-or-later
// What the user is told about a free-space wipe: the lines under its
// question, why a filesystem is refused, and the box at its end.
#include "core/free_space_texts.h"

#include <gtest/gtest.h>
#include <linux/magic.h>

#include <string>
#include <vector>

#include "support/row_name.h"

namespace blanqor::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// The texts count in decimal units: 37'200 * kMB is expected as "37.2 GB". The first factor is 64
// bits wide, so such products do not overflow an int.
constexpr std::uint64_t kMB = std::uint64_t{1000} * 1000;

// The rows fill this in by position, so the order of the fields matters.
struct DurationCase {
    const char* Name;
    // The table's seconds and milliseconds convert to this finer unit without loss, and {} is a
    // duration of zero.
    std::chrono::steady_clock::duration Duration;
    const char* Text;
};

class Durations : public ::testing::TestWithParam<DurationCase> {};

TEST_P(Durations, AreShownInTheLargestUnitsThatMatter) {
    EXPECT_EQ(DurationText(GetParam().Duration), GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Durations,
    ::testing::Values(DurationCase{"Nothing", {}, "0.0 s"},
                      DurationCase{"Tenths", milliseconds(430), "0.4 s"},
                      DurationCase{"JustUnderTen", milliseconds(9940), "9.9 s"},
                      DurationCase{"RoundedToTen", milliseconds(9960), "10 s"},
                      DurationCase{"Seconds", seconds(42), "42 s"},
                      DurationCase{"WholeMinutes", seconds(120), "2 min"},
                      DurationCase{"MinutesAndSeconds", seconds(250), "4 min 10 s"},
                      DurationCase{"Hours", seconds(2 * 3600 + 5 * 60 + 10), "2 h 5 min"},
                      DurationCase{"WholeHour", seconds(3600 + 20), "1 h"}),
    RowName());

struct QuestionCase {
    const char* Name;
    // A fact that a row does not name keeps its default; the rows without Passes expect the
    // wording for a single pass.
    FreeSpaceFacts Facts;
    // Compared as a whole, so a line too many, one missing or one out of order fails the row.
    std::vector<std::string> Lines;
};

// Expected in every row, after the estimate if there is one and before the caution if there is
// one.
const std::string kFullMeanwhile = "Other programs may briefly find the disk full.";

class QuestionLines : public ::testing::TestWithParam<QuestionCase> {};

TEST_P(QuestionLines, TellWhereHowMuchHowLongAndWhatStaysOutOfReach) {
    EXPECT_EQ(FreeSpaceQuestionLines(GetParam().Facts), GetParam().Lines);
}

// The estimate is free space times passes divided by speed: 3000 MB * 3 / 100 MB/s is 90 s, told
// as "1 min 30 s". It is left out when the speed is unknown and also when nothing is free, even at
// a known speed. At most one caution is expected: on btrfs over flash, the one about snapshots
// stands alone.
INSTANTIATE_TEST_SUITE_P(
    Table, QuestionLines,
    ::testing::Values(
        QuestionCase{"SpeedUnknown",
                     {.Filesystem = "ext4", .Device = "/dev/sda2", .Free = 37'200 * kMB},
                     {"ext4 on /dev/sda2, 37.2 GB free.", kFullMeanwhile}},
        QuestionCase{"OnePass",
                     {.Filesystem = "xfs",
                      .Device = "/dev/nvme0n1p3",
                      .Free = 3000 * kMB,
                      .BytesPerSecond = 150.0 * kMB},
                     {"xfs on /dev/nvme0n1p3, 3.0 GB free.",
                      "The pass should take about 20 s at 150.0 MB/s.", kFullMeanwhile}},
        QuestionCase{"ThreePasses",
                     {.Filesystem = "ext4",
                      .Device = "/dev/sdb1",
                      .Free = 3000 * kMB,
                      .Passes = 3,
                      .BytesPerSecond = 100.0 * kMB},
                     {"ext4 on /dev/sdb1, 3.0 GB free.",
                      "3 passes should take about 1 min 30 s at 100.0 MB/s.", kFullMeanwhile}},
        QuestionCase{"NothingFreeHasNoEstimate",
                     {.Filesystem = "ext4", .Device = "/dev/sdb1", .BytesPerSecond = 1e8},
                     {"ext4 on /dev/sdb1, 0 bytes free.", kFullMeanwhile}},
        QuestionCase{"Flash",
                     {.Filesystem = "vfat",
                      .Device = "/dev/sdc1",
                      .Free = 8 * kMB,
                      .Storage = {.Flash = true}},
                     {"vfat on /dev/sdc1, 8.0 MB free.", kFullMeanwhile,
                      "Caution: flash storage keeps old cells out of reach; this only wears it. "
                      "Its own erase, full-disk encryption or TRIM help instead."}},
        QuestionCase{"CopyOnWriteOutweighsFlash",
                     {.Filesystem = "btrfs",
                      .Device = "/dev/sda3",
                      .Free = 8 * kMB,
                      .Storage = {.Filesystem = Overwrite::CopyOnWrite,
                                  .FilesystemName = "btrfs",
                                  .Flash = true}},
                     {"btrfs on /dev/sda3, 8.0 MB free.", kFullMeanwhile,
                      "Caution: btrfs snapshots keep their blocks; only free blocks are "
                      "overwritten."}},
        QuestionCase{"DataJournal",
                     {.Filesystem = "ext4",
                      .Device = "/dev/sda3",
                      .Free = 8 * kMB,
                      .Storage = {.DataJournal = true}},
                     {"ext4 on /dev/sda3, 8.0 MB free.", kFullMeanwhile,
                      "Caution: the journal keeps copies that this does not reach."}}),
    RowName());

struct RefusalCase {
    const char* Name;
    // Unsigned, since magics such as that of btrfs have the top bit set and would not fit a signed
    // 32-bit value.
    std::uint32_t Magic;
    bool ReadOnly;
    std::string Text;  // after "The free space of /mnt/x cannot be wiped: "; empty: allowed
};

class Refusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusals, SayWhyOrAllow) {
    const RefusalCase& c = GetParam();
    // The braces give mount point, type and read-only flag by position. The type comes from the
    // real lookup, so a row tests the magic's entry and the wording together; a magic made up for
    // the table must still end in no refusal.
    const std::string text =
        FreeSpaceRefusal({"/mnt/x", FindFilesystemType(static_cast<long>(c.Magic)), c.ReadOnly});
    // For an allowed filesystem the whole result must be empty, without even the common opening.
    EXPECT_EQ(text, c.Text.empty() ? "" : "The free space of /mnt/x cannot be wiped: " + c.Text);
}

// Starts with the parenthesis that closes the one each row opens before the filesystem's name.
const std::string kMemory = "); filling it would take the memory other programs need.";

// A read-only mount is refused even where its type is allowed. Where both reasons apply, as for
// NFS mounted read-only, only the one about the network is told.
INSTANTIATE_TEST_SUITE_P(
    Table, Refusals,
    ::testing::Values(
        RefusalCase{"Ext4", EXT4_SUPER_MAGIC, false, ""},
        RefusalCase{"Btrfs", BTRFS_SUPER_MAGIC, false, ""},
        RefusalCase{"UnknownType", 0x12345678, false, ""},
        RefusalCase{"ReadOnly", EXT4_SUPER_MAGIC, true, "it is mounted read-only."},
        RefusalCase{"Nfs", NFS_SUPER_MAGIC, false,
                    "it is on the network (NFS); the server decides what it keeps."},
        RefusalCase{"Fuse", FUSE_SUPER_MAGIC, false,
                    "it is a user-space filesystem (FUSE); its program decides what it keeps."},
        RefusalCase{"Tmpfs", TMPFS_MAGIC, false, "it lives in memory (tmpfs" + kMemory},
        RefusalCase{"Ramfs", RAMFS_MAGIC, false, "it lives in memory (ramfs" + kMemory},
        RefusalCase{"Proc", PROC_SUPER_MAGIC, false, "it is the kernel's proc, not a disk."},
        RefusalCase{"NetworkOutweighsReadOnly", NFS_SUPER_MAGIC, true,
                    "it is on the network (NFS); the server decides what it keeps."}),
    RowName());

struct EndCase {
    const char* Name;
    FreeSpaceOutcome Outcome;
    std::string Text;
};

class EndTexts : public ::testing::TestWithParam<EndCase> {};

TEST_P(EndTexts, ClaimNoMoreThanWasSyncedAndSayWhatWasNotReached) {
    EXPECT_EQ(FreeSpaceEndText(GetParam().Outcome), GetParam().Text);
}

// The complete wipe from which the other rows differ in a few fields. Nothing is left free, so no
// line about unreached space is due.
const FreeSpaceOutcome kWiped{.MountPoint = "/home",
                              .Overwritten = 37'200 * kMB,
                              .PassesDone = 3,
                              .Passes = 3,
                              .Took = seconds(250),
                              .FullFor = milliseconds(800),
                              .Left = {.Free = 0, .Available = 0},
                              .Root = false};
// The 37.2 GB are the space covered, not multiplied by the 3 passes; 250 s and 800 ms become "4
// min 10 s" and "0.8 s".
const std::string kWipedText =
    "The free space of /home was wiped: 37.2 GB overwritten in 3 passes, in 4 min 10 s.\n"
    "The disk was full for 0.8 s.";

// Takes the outcome by value, so each row changes its own copy and kWiped stays as it is for the
// next.
FreeSpaceOutcome With(FreeSpaceOutcome outcome,
                      const std::function<void(FreeSpaceOutcome&)>& change) {
    change(outcome);
    return outcome;
}

INSTANTIATE_TEST_SUITE_P(
    Table, EndTexts,
    ::testing::Values(
        EndCase{"Wiped", kWiped, kWipedText},
        EndCase{
            "ReservedLeftToAUser",
            With(kWiped,
                 [](FreeSpaceOutcome& o) { o.Left = {.Free = 12'800'000, .Available = 0}; }),
            kWipedText +
                "\n12.8 MB reserved for the system were not reached; run as root to reach them."},
        EndCase{"RootReachesTheReserve",
                With(kWiped,
                     [](FreeSpaceOutcome& o) {
                         // The same numbers as in the row before: 12.8 MB free but none available,
                         // which is the reserve. Only Root differs, so it alone must silence the
                         // advice to run as root.
                         o.Left = {.Free = 12'800'000, .Available = 0};
                         o.Root = true;
                     }),
                kWipedText},
        EndCase{
            "AFewBlocksLeftAreNotWorthALine",
            With(kWiped, [](FreeSpaceOutcome& o) { o.Left = {.Free = 8192, .Available = 8192}; }),
            kWipedText},
        EndCase{"Quota",
                With(kWiped,
                     [](FreeSpaceOutcome& o) {
                         // Space that is still available is put down to the quota only because of
                         // this; the next row has the same kind of remainder without it and blames
                         // other programs.
                         o.End = FillEnd::Quota;
                         // Free and available are equal, so no part of the rest counts as reserved
                         // for the system.
                         o.Left = {.Free = 5 * kMB, .Available = 5 * kMB};
                     }),
                kWipedText + "\n5.0 MB beyond your disk quota were not reached."},
        EndCase{"FreedMeanwhile",
                With(kWiped,
                     [](FreeSpaceOutcome& o) { o.Left = {.Free = 2 * kMB, .Available = 2 * kMB}; }),
                kWipedText + "\n2.0 MB freed by other programs meanwhile were not reached."},
        EndCase{"NothingFree",
                With(kWiped,
                     [](FreeSpaceOutcome& o) {
                         // Zero bytes replace the whole first sentence, passes and time included,
                         // although PassesDone is still 3.
                         o.Overwritten = 0;
                         // A duration of zero is still a value, so the line about the full disk
                         // stays, with "0.0 s".
                         o.FullFor = milliseconds(0);
                     }),
                "/home had no free space to wipe.\nThe disk was full for 0.0 s."},
        EndCase{"FailedSaysWhatWasSynced",
                With(kWiped,
                     [](FreeSpaceOutcome& o) {
                         o.End = FillEnd::Failed;
                         // Told in the system's own words for the error, "Input/output error".
                         o.Error = EIO;
                         o.Overwritten = 1200 * kMB;
                         // Differs from Passes, which stays 3, to give "1 of 3 passes"; the time
                         // is still the 250 s of kWiped.
                         o.PassesDone = 1;
                         // No value at all, unlike the zero in the row before, so the line about
                         // the full disk is left out.
                         o.FullFor.reset();
                     }),
                "The free space of /home was not wholly wiped: Input/output error.\n"
                "1.2 GB were overwritten; 1 of 3 passes finished in 4 min 10 s."}),
    RowName());

}  // namespace
}  // namespace blanqor::test
