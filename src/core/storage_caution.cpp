// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/storage_caution.h"

#include "desktop_api/translation.h"

namespace blanqor {
namespace {

// Chooses the cautions by testing the storage findings in a fixed order and returning at the first
// that holds. A filesystem kind other than InPlace settles the line by itself; only InPlace goes
// on to shared blocks, then the data journal, then flash. An empty string means no caution, and
// CautionLines leaves it out. Other names are judged apart from this order, so their line can
// stand beside any of these.
std::string SurvivalLine(const StorageFindings& findings) {
    switch (findings.Filesystem) {
        case Overwrite::Network:
            return Tr("Caution: network filesystem; the server decides what is kept.");
        case Overwrite::UserSpace:
            return Tr("Caution: user-space filesystem; its program decides what is kept.");
        case Overwrite::CopyOnWrite:
            // TRANSLATORS: %s is the name of a filesystem, as "Btrfs".
            return Formatted(Tr("Caution: %s keeps copies; the old content may survive."),
                             {findings.FilesystemName});
        case Overwrite::Memory:
            // TRANSLATORS: %s is the name of a filesystem, as "tmpfs".
            return Formatted(Tr("Caution: %s lives in memory; swap may hold old copies."),
                             {findings.FilesystemName});
        case Overwrite::InPlace:
            break;
    }
    // With SharedBlocks and Flash both set, only this line is told.
    if (findings.SharedBlocks) {
        return Tr("Caution: a copy shares these blocks; the old content will survive there.");
    }
    if (findings.DataJournal)
        return Tr("Caution: the journal keeps copies; the old content may survive.");
    if (findings.Flash) return Tr("Caution: on flash storage old content may survive.");
    return {};
}

// The raw count picks the singular or plural text, while the grouped form is only for display.
std::string OtherNamesLine(std::uint64_t count) {
    return Formatted(
        TrN("Caution: %s other name shares this content; it will be wiped too.",
            "Caution: %s other names share this content; they will be wiped too.", count),
        {GroupedNumber(count)});
}

}  // namespace

std::vector<std::string> CautionLines(const StorageFindings& findings) {
    std::vector<std::string> lines;
    if (std::string survival = SurvivalLine(findings); !survival.empty()) {
        lines.push_back(std::move(survival));
    }
    if (findings.OtherNames > 0) lines.push_back(OtherNamesLine(findings.OtherNames));
    return lines;
}

}  // namespace blanqor
