// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/folder_texts.h"

#include <array>

#include "desktop_api/translation.h"

namespace blanqor {
namespace {

// "1 link", "2 links".
std::string Counted(std::uint64_t n, Plural forms) {
    return Formatted(TrN(forms, n), {GroupedNumber(n)});
}

struct KindWords {
    Plural Count;
    const char* Why;  // for the box at the end
};

// The words for each kind the walk leaves, in the order of LeftKind.
constexpr std::array<KindWords, kLeftKindCount> kKindWords = {{
    {TrMarkN("%s link", "%s links"), TrMark("links are never followed")},
    {TrMarkN("%s special file", "%s special files"),
     TrMark("FIFOs, sockets and devices are never written")},
    {TrMarkN("%s mount point", "%s mount points"), TrMark("other filesystems are never entered")},
    {TrMarkN("%s unreadable folder", "%s unreadable folders"),
     TrMark("could not be opened or listed")},
}};

// One text for each kind left, with its reason after a colon or without.
std::vector<std::string> KindLines(const LeftCounts& left, bool withWhy) {
    std::vector<std::string> lines;
    for (std::size_t k = 0; k < kLeftKindCount; ++k) {
        if (left.ByKind[k] == 0) continue;
        std::string line = Counted(left.ByKind[k], kKindWords[k].Count);
        // TRANSLATORS: a count of what was left, then why, as in
        // "2 links: links are never followed".
        if (withWhy) line = Formatted(Tr("%s: %s"), {line, Tr(kKindWords[k].Why)});
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string Joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : separator) + part;
    return text;
}

// TRANSLATORS: what stands between the items of a list, as in
// "2 links, 1 special file".
std::string ListSeparator() {
    return Tr(", ");
}

}  // namespace

std::string SizeText(std::uint64_t bytes) {
    if (bytes < 1000) return Counted(bytes, TrMarkN("%s byte", "%s bytes"));
    // TRANSLATORS: the units of sizes, in powers of 1000.
    static constexpr std::array<const char*, 6> kUnits = {TrMark("kB"), TrMark("MB"), TrMark("GB"),
                                                          TrMark("TB"), TrMark("PB"), TrMark("EB")};
    double value = static_cast<double>(bytes) / 1000.0;
    std::size_t unit = 0;
    while (value >= 999.95 && unit + 1 < kUnits.size()) {
        value /= 1000.0;
        ++unit;
    }
    // TRANSLATORS: a size, its number (with the locale's decimal point) and
    // its unit, as in "35.2 MB".
    return Formatted(Tr("%s %s"), {DecimalNumber(value, 1), Tr(kUnits[unit])});
}

std::vector<std::string> FolderQuestionLines(const FolderCount& count) {
    std::vector<std::string> lines = {Formatted(
        TrN("The folder holds %s file, %s.", "The folder holds %s files, %s.", count.Files),
        {GroupedNumber(count.Files), SizeText(count.Bytes)})};
    if (const std::uint64_t total = count.Left.Total(); total != 0) {
        lines.push_back(Formatted(
            TrN("%s entry will be left: %s.", "%s entries will be left: %s.", total),
            {GroupedNumber(total), Joined(KindLines(count.Left, false), ListSeparator())}));
    }
    if (count.NamedOutside != 0) {
        lines.push_back(Counted(
            count.NamedOutside,
            TrMarkN("%s file also has a name outside this folder; that name will show the "
                    "overwritten content.",
                    "%s files also have names outside this folder; those names will show the "
                    "overwritten content.")));
    }
    return lines;
}

std::string FolderLeftText(const std::string& name, const FolderLeftovers& left) {
    const std::uint64_t total = left.Total();
    if (total == 0) return {};
    std::vector<std::string> lines = {
        Formatted(TrN("%s entry of %s was left:", "%s entries of %s were left:", total),
                  {GroupedNumber(total), name})};
    if (left.Files != 0) {
        lines.push_back(Counted(left.Files, TrMarkN("%s file: answered No or not wiped",
                                                    "%s files: answered No or not wiped")));
    }
    if (left.NotRemoved != 0) {
        lines.push_back(
            Counted(left.NotRemoved, TrMarkN("%s file: overwritten but could not be removed",
                                             "%s files: overwritten but could not be removed")));
    }
    for (std::string& line : KindLines(left.Left, true)) lines.push_back(std::move(line));
    if (left.FoldersHolding != 0) {
        lines.push_back(
            Counted(left.FoldersHolding, TrMarkN("%s folder: still holding some of these",
                                                 "%s folders: still holding some of these")));
    }
    if (left.FoldersNotRemoved != 0) {
        lines.push_back(Counted(left.FoldersNotRemoved,
                                TrMarkN("%s folder: emptied but could not be removed",
                                        "%s folders: emptied but could not be removed")));
    }
    return Joined(lines, "\n");
}

}  // namespace blanqor
