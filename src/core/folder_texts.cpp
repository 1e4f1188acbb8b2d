// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/folder_texts.h"

#include <array>
#include <cstdio>

namespace blanqor {
namespace {

// "1,234,567"
std::string Grouped(std::uint64_t n) {
    std::string digits = std::to_string(n);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
        digits.insert(static_cast<std::size_t>(at), ",");
    }
    return digits;
}

// "1 link", "2 links"
std::string Counted(std::uint64_t n, const char* one, const char* many) {
    return Grouped(n) + " " + (n == 1 ? one : many);
}

struct KindWords {
    const char* One;
    const char* Many;
    const char* Why;  // for the box at the end
};

// The words for each kind the walk leaves, in the order of LeftKind.
constexpr std::array<KindWords, kLeftKindCount> kKindWords = {{
    {"link", "links", "links are never followed"},
    {"special file", "special files", "FIFOs, sockets and devices are never written"},
    {"mount point", "mount points", "other filesystems are never entered"},
    {"unreadable folder", "unreadable folders", "could not be opened or listed"},
}};

// One text for each kind left, with its reason after a colon or without.
std::vector<std::string> KindLines(const LeftCounts& left, bool withWhy) {
    std::vector<std::string> lines;
    for (std::size_t k = 0; k < kLeftKindCount; ++k) {
        if (left.ByKind[k] == 0) continue;
        std::string line = Counted(left.ByKind[k], kKindWords[k].One, kKindWords[k].Many);
        if (withWhy) line += std::string(": ") + kKindWords[k].Why;
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string Joined(const std::vector<std::string>& parts, const char* separator) {
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : separator) + part;
    return text;
}

}  // namespace

std::string SizeText(std::uint64_t bytes) {
    if (bytes < 1000) return Counted(bytes, "byte", "bytes");
    static constexpr std::array<const char*, 6> kUnits = {"kB", "MB", "GB", "TB", "PB", "EB"};
    double value = static_cast<double>(bytes) / 1000.0;
    std::size_t unit = 0;
    while (value >= 999.95 && unit + 1 < kUnits.size()) {
        value /= 1000.0;
        ++unit;
    }
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%.1f %s", value, kUnits[unit]);
    return text.data();
}

std::vector<std::string> FolderQuestionLines(const FolderCount& count) {
    std::vector<std::string> lines = {"The folder holds " + Counted(count.Files, "file", "files") +
                                      ", " + SizeText(count.Bytes) + "."};
    if (const std::uint64_t total = count.Left.Total(); total != 0) {
        lines.push_back(Counted(total, "entry", "entries") +
                        " will be left: " + Joined(KindLines(count.Left, false), ", ") + ".");
    }
    if (count.NamedOutside == 1) {
        lines.push_back(
            "1 file also has a name outside this folder; that name will show the overwritten "
            "content.");
    } else if (count.NamedOutside > 1) {
        lines.push_back(Grouped(count.NamedOutside) +
                        " files also have names outside this folder; those names will show the "
                        "overwritten content.");
    }
    return lines;
}

std::string FolderLeftText(const std::string& name, const FolderLeftovers& left) {
    const std::uint64_t total = left.Total();
    if (total == 0) return {};
    std::vector<std::string> lines = {Counted(total, "entry", "entries") + " of " + name +
                                      (total == 1 ? " was left:" : " were left:")};
    if (left.Files != 0) {
        lines.push_back(Counted(left.Files, "file", "files") + ": answered No or not wiped");
    }
    if (left.NotRemoved != 0) {
        lines.push_back(Counted(left.NotRemoved, "file", "files") +
                        ": overwritten but could not be removed");
    }
    for (std::string& line : KindLines(left.Left, true)) lines.push_back(std::move(line));
    if (left.FoldersHolding != 0) {
        lines.push_back(Counted(left.FoldersHolding, "folder", "folders") +
                        ": still holding some of these");
    }
    if (left.FoldersNotRemoved != 0) {
        lines.push_back(Counted(left.FoldersNotRemoved, "folder", "folders") +
                        ": emptied but could not be removed");
    }
    return Joined(lines, "\n");
}

}  // namespace blanqor
