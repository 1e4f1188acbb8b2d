// SPDX-License-Identifier: GPL-3.0-or-later
// What the user is told about where a file lives: the caution texts for
// every kind of finding.
#include "core/storage_caution.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/row_name.h"

namespace blanqor::test {
namespace {

// Checks the wording that CautionLines makes of a set of storage findings. A row sets only the
// findings it is about and leaves the rest at their defaults, which call for no caution. The
// expected result has at most one line for the storage itself, followed by one for other names of
// the same file. Rows with several storage findings fix which one wins: copy-on-write over shared
// blocks, shared blocks over the journal, and the journal over flash.
const std::string kFlash = "Caution: on flash storage old content may survive.";
const std::string kJournal = "Caution: the journal keeps copies; the old content may survive.";
// This text says "will survive" where the flash, journal and btrfs texts say "may".
const std::string kShared =
    "Caution: a copy shares these blocks; the old content will survive there.";
// The name in this text comes from FilesystemName, so the constant fits only rows that set it to
// btrfs.
const std::string kBtrfsText = "Caution: btrfs keeps copies; the old content may survive.";

// Lines holds the expected cautions in order; an empty list means that nothing is said.
struct TextCase {
    const char* Name;
    StorageFindings Findings;
    std::vector<std::string> Lines;
};

class CautionTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(CautionTexts, SayTheWeightiestReasonAndTheOtherNames) {
    // Comparing whole vectors checks the number and order of the lines as well as their words.
    EXPECT_EQ(CautionLines(GetParam().Findings), GetParam().Lines);
}

// A name alone is no reason for a caution, as the ramfs row shows. One other name takes the
// singular, "shares" and "it", two or more the plural. Designated initializers must keep the order
// in which StorageFindings declares its fields.
INSTANTIATE_TEST_SUITE_P(
    Findings, CautionTexts,
    ::testing::Values(
        TextCase{"InPlaceOnDiskSaysNothing", {}, {}},
        TextCase{"RamfsSaysNothing", {.FilesystemName = "ramfs"}, {}},
        TextCase{"Flash", {.Flash = true}, {kFlash}},
        TextCase{"DataJournal", {.DataJournal = true}, {kJournal}},
        TextCase{"SharedBlocks", {.SharedBlocks = true}, {kShared}},
        TextCase{"CopyOnWriteNamesTheFilesystem",
                 {.Filesystem = Overwrite::CopyOnWrite, .FilesystemName = "btrfs"},
                 {kBtrfsText}},
        TextCase{"Network",
                 {.Filesystem = Overwrite::Network, .FilesystemName = "NFS"},
                 {"Caution: network filesystem; the server decides what is kept."}},
        TextCase{"UserSpace",
                 {.Filesystem = Overwrite::UserSpace, .FilesystemName = "FUSE"},
                 {"Caution: user-space filesystem; its program decides what is kept."}},
        TextCase{"Memory",
                 {.Filesystem = Overwrite::Memory, .FilesystemName = "tmpfs"},
                 {"Caution: tmpfs lives in memory; swap may hold old copies."}},
        TextCase{"OneOtherName",
                 {.OtherNames = 1},
                 {"Caution: 1 other name shares this content; it will be wiped too."}},
        TextCase{"TwoOtherNames",
                 {.OtherNames = 2},
                 {"Caution: 2 other names share this content; they will be wiped too."}},
        TextCase{"CopyOnWriteOutweighsSharingAndFlash",
                 {.Filesystem = Overwrite::CopyOnWrite,
                  .FilesystemName = "btrfs",
                  .SharedBlocks = true,
                  .Flash = true},
                 {kBtrfsText}},
        TextCase{"SharingOutweighsJournalAndFlash",
                 {.DataJournal = true, .SharedBlocks = true, .Flash = true},
                 {kShared}},
        TextCase{"JournalOutweighsFlash", {.DataJournal = true, .Flash = true}, {kJournal}},
        TextCase{"NetworkOutweighsLinks",
                 {.Filesystem = Overwrite::Network, .FilesystemName = "SMB", .OtherNames = 3},
                 {"Caution: network filesystem; the server decides what is kept.",
                  "Caution: 3 other names share this content; they will be wiped too."}},
        TextCase{"ReasonAndLinksMakeTwoLines",
                 {.Flash = true, .OtherNames = 1},
                 {kFlash, "Caution: 1 other name shares this content; it will be wiped too."}}),
    RowName());

}  // namespace
}  // namespace blanqor::test
