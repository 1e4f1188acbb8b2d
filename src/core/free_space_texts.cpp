// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/free_space_texts.h"

#include <linux/magic.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "core/folder_texts.h"

namespace blanqor {
namespace {

// Space left at the end that is not worth a line: what a filesystem keeps
// back for its own bookkeeping while it is full.
constexpr std::uint64_t kUnremarkable = std::uint64_t{1} << 20;

std::string PassesText(int passes) {
    return std::to_string(passes) + (passes == 1 ? " pass" : " passes");
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    return text;
}

std::string StorageLine(const StorageFindings& storage) {
    if (storage.Filesystem == Overwrite::CopyOnWrite) {
        return "Caution: " + storage.FilesystemName +
               " snapshots keep their blocks; only free blocks are overwritten.";
    }
    if (storage.Flash) {
        return "Caution: flash storage keeps old cells out of reach; this only wears it. "
               "Its own erase, full-disk encryption or TRIM help instead.";
    }
    if (storage.DataJournal) return "Caution: the journal keeps copies that this does not reach.";
    return {};
}

std::string TimeLine(const FreeSpaceFacts& facts) {
    if (!facts.BytesPerSecond || *facts.BytesPerSecond <= 0 || facts.Free == 0) return {};
    const double seconds = static_cast<double>(facts.Free) * facts.Passes / *facts.BytesPerSecond;
    const auto duration = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(seconds));
    return (facts.Passes == 1 ? "The pass" : PassesText(facts.Passes)) + " should take about " +
           DurationText(duration) + " at " +
           SizeText(static_cast<std::uint64_t>(*facts.BytesPerSecond)) + "/s.";
}

std::vector<std::string> NotReachedLines(const FreeSpaceOutcome& outcome) {
    std::vector<std::string> lines;
    const std::uint64_t reserved =
        outcome.Left.Free - std::min(outcome.Left.Free, outcome.Left.Available);
    if (!outcome.Root && reserved >= kUnremarkable) {
        lines.push_back(SizeText(reserved) +
                        " reserved for the system were not reached; run as root to reach them.");
    }
    if (outcome.Left.Available < kUnremarkable) return lines;
    if (outcome.End == FillEnd::Quota) {
        lines.push_back(SizeText(outcome.Left.Available) +
                        " beyond your disk quota were not reached.");
    } else if (outcome.End == FillEnd::Full) {
        lines.push_back(SizeText(outcome.Left.Available) +
                        " freed by other programs meanwhile were not reached.");
    }
    return lines;
}

}  // namespace

std::string DurationText(std::chrono::steady_clock::duration duration) {
    const double seconds = std::chrono::duration<double>(duration).count();
    if (seconds < 9.95) {
        std::array<char, 16> text{};
        std::snprintf(text.data(), text.size(), "%.1f s", seconds);
        return text.data();
    }
    const long long whole = std::llround(seconds);
    if (whole < 60) return std::to_string(whole) + " s";
    if (whole < 3600) {
        return std::to_string(whole / 60) + " min" +
               (whole % 60 != 0 ? " " + std::to_string(whole % 60) + " s" : "");
    }
    const long long minutes = (whole + 30) / 60;
    return std::to_string(minutes / 60) + " h" +
           (minutes % 60 != 0 ? " " + std::to_string(minutes % 60) + " min" : "");
}

std::vector<std::string> FreeSpaceQuestionLines(const FreeSpaceFacts& facts) {
    std::vector<std::string> lines = {facts.Filesystem + " on " + facts.Device + ", " +
                                      SizeText(facts.Free) + " free."};
    if (std::string time = TimeLine(facts); !time.empty()) lines.push_back(std::move(time));
    lines.emplace_back("Other programs may briefly find the disk full.");
    if (std::string storage = StorageLine(facts.Storage); !storage.empty()) {
        lines.push_back(std::move(storage));
    }
    return lines;
}

std::string FreeSpaceRefusal(const FreeSpaceTarget& target) {
    const std::string head = "The free space of " + target.MountPoint + " cannot be wiped: ";
    if (const FilesystemType* type = target.Type) {
        const std::string name = type->Name;
        if (type->KernelWindow) return head + "it is the kernel's " + name + ", not a disk.";
        switch (type->Behaviour) {
            case Overwrite::Network:
                return head + "it is on the network (" + name +
                       "); the server decides what it keeps.";
            case Overwrite::UserSpace:
                return head + "it is a user-space filesystem (" + name +
                       "); its program decides what it keeps.";
            case Overwrite::Memory:
                return head + "it lives in memory (" + name +
                       "); filling it would take the memory other programs need.";
            case Overwrite::InPlace:
            case Overwrite::CopyOnWrite:
                break;
        }
        if (type->Magic == RAMFS_MAGIC) {
            return head + "it lives in memory (" + name +
                   "); filling it would take the memory other programs need.";
        }
    }
    if (target.ReadOnly) return head + "it is mounted read-only.";
    return {};
}

std::string FreeSpaceEndText(const FreeSpaceOutcome& outcome) {
    std::vector<std::string> lines;
    const std::string& where = outcome.MountPoint;
    if (outcome.End == FillEnd::Failed) {
        lines.push_back("The free space of " + where + " was not wholly wiped: " +
                        std::generic_category().message(outcome.Error) + ".");
        lines.push_back(SizeText(outcome.Overwritten) + " were overwritten; " +
                        std::to_string(outcome.PassesDone) + " of " + PassesText(outcome.Passes) +
                        " finished in " + DurationText(outcome.Took) + ".");
    } else if (outcome.Overwritten == 0) {
        lines.push_back(where + " had no free space to wipe.");
    } else {
        lines.push_back("The free space of " + where +
                        " was wiped: " + SizeText(outcome.Overwritten) + " overwritten in " +
                        PassesText(outcome.PassesDone) + ", in " + DurationText(outcome.Took) +
                        ".");
    }
    if (outcome.FullFor)
        lines.push_back("The disk was full for " + DurationText(*outcome.FullFor) + ".");
    for (std::string& line : NotReachedLines(outcome)) lines.push_back(std::move(line));
    return Joined(lines);
}

}  // namespace blanqor
