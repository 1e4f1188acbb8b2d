// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/storage_caution.h"

namespace blanqor {
namespace {

// Gives one sentence at most, so the order of the tests is the ranking: a copy-on-write filesystem
// on flash is reported only as keeping copies.
std::string SurvivalLine(const StorageFindings& findings) {
    switch (findings.Filesystem) {
        case Overwrite::Network:
            return "Caution: network filesystem; the server decides what is kept.";
        case Overwrite::UserSpace:
            return "Caution: user-space filesystem; its program decides what is kept.";
        case Overwrite::CopyOnWrite:
            return "Caution: " + findings.FilesystemName +
                   " keeps copies; the old content may survive.";
        case Overwrite::Memory:
            return "Caution: " + findings.FilesystemName +
                   " lives in memory; swap may hold old copies.";
        case Overwrite::InPlace:
            // Only filesystems that overwrite in place get to the finer findings below; the other
            // kinds have already returned.
            break;
    }
    // Comes before the journal and flash because here the old content will survive, while there it
    // only may.
    if (findings.SharedBlocks) {
        return "Caution: a copy shares these blocks; the old content will survive there.";
    }
    if (findings.DataJournal)
        return "Caution: the journal keeps copies; the old content may survive.";
    if (findings.Flash) return "Caution: on flash storage old content may survive.";
    return {};
}

// Expects a count of at least 1, which CautionLines checks before the call.
std::string OtherNamesLine(std::uint64_t count) {
    if (count == 1) return "Caution: 1 other name shares this content; it will be wiped too.";
    return "Caution: " + std::to_string(count) +
           " other names share this content; they will be wiped too.";
}

}  // namespace

std::vector<std::string> CautionLines(const StorageFindings& findings) {
    std::vector<std::string> lines;
    if (std::string survival = SurvivalLine(findings); !survival.empty()) {
        lines.push_back(std::move(survival));
    }
    // Independent of the first caution, so a file can get both lines, the one about survival
    // first.
    if (findings.OtherNames > 0) lines.push_back(OtherNamesLine(findings.OtherNames));
    return lines;
}

}  // namespace blanqor
