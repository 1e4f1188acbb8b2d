// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/free_space_texts.h"

#include <linux/magic.h>

#include <algorithm>
#include <cmath>
#include <system_error>

#include "core/folder_texts.h"
#include "desktop_api/translation.h"

namespace blanqor {
namespace {

// Space left at the end that is not worth a line: what a filesystem keeps
// back for its own bookkeeping while it is full.
constexpr std::uint64_t kUnremarkable = std::uint64_t{1} << 20;

// TRANSLATORS: the units of durations, as a clock shows them: "42 s",
// "4 min", "2 h". Plural forms where the language's abbreviations take them;
// seconds with a decimal ("0.4 s") take the form of their whole seconds.
constexpr Plural kSeconds = TrMarkN("%s s", "%s s");
constexpr Plural kMinutes = TrMarkN("%s min", "%s min");
constexpr Plural kHours = TrMarkN("%s h", "%s h");

std::string InUnits(long long n, Plural unit) {
    const auto count = static_cast<std::uint64_t>(n);
    return Formatted(TrN(unit, count), {GroupedNumber(count)});
}

// "4 min 10 s": the larger unit, then the smaller, or the larger alone when
// the smaller is nothing.
std::string TwoUnits(long long large, Plural largeUnit, long long small, Plural smallUnit) {
    if (small == 0) return InUnits(large, largeUnit);
    // TRANSLATORS: a duration in two units, the larger first, as in
    // "4 min 10 s".
    return Formatted(TrC("duration", "%s %s"),
                     {InUnits(large, largeUnit), InUnits(small, smallUnit)});
}

// The speed of the disk, as in "150.0 MB/s".
std::string SpeedText(double bytesPerSecond) {
    // TRANSLATORS: a speed: a size per second, as in "150.0 MB/s".
    return Formatted(Tr("%s/s"), {SizeText(static_cast<std::uint64_t>(bytesPerSecond))});
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    return text;
}

std::string StorageLine(const StorageFindings& storage) {
    if (storage.Filesystem == Overwrite::CopyOnWrite) {
        // TRANSLATORS: the filesystem's name, as in "btrfs".
        return Formatted(
            Tr("Caution: %s snapshots keep their blocks; only free blocks are overwritten."),
            {storage.FilesystemName});
    }
    if (storage.Flash) {
        return Tr(
            "Caution: flash storage keeps old cells out of reach; this only wears it. "
            "Its own erase, full-disk encryption or TRIM help instead.");
    }
    if (storage.DataJournal)
        return Tr("Caution: the journal keeps copies that this does not reach.");
    return {};
}

std::string TimeLine(const FreeSpaceFacts& facts) {
    if (!facts.BytesPerSecond || *facts.BytesPerSecond <= 0 || facts.Free == 0) return {};
    const double seconds = static_cast<double>(facts.Free) * facts.Passes / *facts.BytesPerSecond;
    const auto duration = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(seconds));
    const std::string took = DurationText(duration);
    const std::string speed = SpeedText(*facts.BytesPerSecond);
    if (facts.Passes == 1) {
        // TRANSLATORS: how long the one pass should take, and the speed
        // measured just before.
        return Formatted(Tr("The pass should take about %s at %s."), {took, speed});
    }
    const auto passes = static_cast<std::uint64_t>(facts.Passes);
    // TRANSLATORS: how many passes, how long they should take together, and
    // the speed measured just before.
    return Formatted(
        TrN("%s pass should take about %s at %s.", "%s passes should take about %s at %s.", passes),
        {GroupedNumber(passes), took, speed});
}

std::vector<std::string> NotReachedLines(const FreeSpaceOutcome& outcome) {
    std::vector<std::string> lines;
    const std::uint64_t reserved =
        outcome.Left.Free - std::min(outcome.Left.Free, outcome.Left.Available);
    if (!outcome.Root && reserved >= kUnremarkable) {
        lines.push_back(
            Formatted(Tr("%s reserved for the system were not reached; run as root to reach them."),
                      {SizeText(reserved)}));
    }
    if (outcome.Left.Available < kUnremarkable) return lines;
    if (outcome.End == FillEnd::Quota) {
        lines.push_back(Formatted(Tr("%s beyond your disk quota were not reached."),
                                  {SizeText(outcome.Left.Available)}));
    } else if (outcome.End == FillEnd::Full) {
        lines.push_back(Formatted(Tr("%s freed by other programs meanwhile were not reached."),
                                  {SizeText(outcome.Left.Available)}));
    }
    return lines;
}

// The refusal for a filesystem of `type` the fill should not go to, or
// nothing where it may.
std::string TypeRefusal(const std::string& where, const FilesystemType& type) {
    const std::string name = type.Name;
    // TRANSLATORS: the mount point, then the kernel's filesystem, as in "proc".
    if (type.KernelWindow)
        return Formatted(
            Tr("The free space of %s cannot be wiped: it is the kernel's %s, not a disk."),
            {where, name});
    // TRANSLATORS: the mount point, then the filesystem, as in "tmpfs".
    const char* memory = TrMark(
        "The free space of %s cannot be wiped: it lives in memory (%s); filling it would take the "
        "memory other programs need.");
    switch (type.Behaviour) {
        case Overwrite::Network:
            // TRANSLATORS: the mount point, then the network filesystem, as
            // in "NFS".
            return Formatted(Tr("The free space of %s cannot be wiped: it is on the network (%s); "
                                "the server decides what it keeps."),
                             {where, name});
        case Overwrite::UserSpace:
            // TRANSLATORS: the mount point, then the kind of filesystem, as
            // in "FUSE".
            return Formatted(Tr("The free space of %s cannot be wiped: it is a user-space "
                                "filesystem (%s); its program decides what it keeps."),
                             {where, name});
        case Overwrite::Memory:
            return Formatted(Tr(memory), {where, name});
        case Overwrite::InPlace:
        case Overwrite::CopyOnWrite:
            break;
    }
    if (type.Magic == RAMFS_MAGIC) return Formatted(Tr(memory), {where, name});
    return {};
}

}  // namespace

std::string DurationText(std::chrono::steady_clock::duration duration) {
    const double seconds = std::chrono::duration<double>(duration).count();
    if (seconds < 9.95) {
        return Formatted(TrN(kSeconds, static_cast<std::uint64_t>(seconds)),
                         {DecimalNumber(seconds, 1)});
    }
    const long long whole = std::llround(seconds);
    if (whole < 60) return InUnits(whole, kSeconds);
    if (whole < 3600) return TwoUnits(whole / 60, kMinutes, whole % 60, kSeconds);
    const long long minutes = (whole + 30) / 60;
    return TwoUnits(minutes / 60, kHours, minutes % 60, kMinutes);
}

std::vector<std::string> FreeSpaceQuestionLines(const FreeSpaceFacts& facts) {
    // TRANSLATORS: the filesystem, the device it is on, and its free space,
    // as in "ext4 on /dev/sda2, 37.2 GB free."
    std::vector<std::string> lines = {Formatted(
        Tr("%s on %s, %s free."), {facts.Filesystem, facts.Device, SizeText(facts.Free)})};
    if (std::string time = TimeLine(facts); !time.empty()) lines.push_back(std::move(time));
    lines.emplace_back(Tr("Other programs may briefly find the disk full."));
    if (std::string storage = StorageLine(facts.Storage); !storage.empty()) {
        lines.push_back(std::move(storage));
    }
    return lines;
}

std::string FreeSpaceRefusal(const FreeSpaceTarget& target) {
    if (target.Type != nullptr) {
        if (std::string refusal = TypeRefusal(target.MountPoint, *target.Type); !refusal.empty()) {
            return refusal;
        }
    }
    if (target.ReadOnly) {
        return Formatted(Tr("The free space of %s cannot be wiped: it is mounted read-only."),
                         {target.MountPoint});
    }
    return {};
}

std::string FreeSpaceEndText(const FreeSpaceOutcome& outcome) {
    std::vector<std::string> lines;
    const std::string& where = outcome.MountPoint;
    const std::string took = DurationText(outcome.Took);
    if (outcome.End == FillEnd::Failed) {
        // TRANSLATORS: the mount point, then the system's reason.
        lines.push_back(Formatted(Tr("The free space of %s was not wholly wiped: %s."),
                                  {where, std::generic_category().message(outcome.Error)}));
        const auto passes = static_cast<std::uint64_t>(outcome.Passes);
        // TRANSLATORS: the size overwritten, how many passes reached the end
        // of the free space, of how many, and how long it took.
        lines.push_back(
            Formatted(TrN("%s were overwritten; %s of %s pass finished in %s.",
                          "%s were overwritten; %s of %s passes finished in %s.", passes),
                      {SizeText(outcome.Overwritten),
                       GroupedNumber(static_cast<std::uint64_t>(outcome.PassesDone)),
                       GroupedNumber(passes), took}));
    } else if (outcome.Overwritten == 0) {
        lines.push_back(Formatted(Tr("%s had no free space to wipe."), {where}));
    } else {
        const auto passes = static_cast<std::uint64_t>(outcome.PassesDone);
        // TRANSLATORS: the mount point, the size overwritten, in how many
        // passes, and how long it took.
        lines.push_back(Formatted(
            TrN("The free space of %s was wiped: %s overwritten in %s pass, in %s.",
                "The free space of %s was wiped: %s overwritten in %s passes, in %s.", passes),
            {where, SizeText(outcome.Overwritten), GroupedNumber(passes), took}));
    }
    if (outcome.FullFor) {
        lines.push_back(
            Formatted(Tr("The disk was full for %s."), {DurationText(*outcome.FullFor)}));
    }
    for (std::string& line : NotReachedLines(outcome)) lines.push_back(std::move(line));
    return Joined(lines);
}

}  // namespace blanqor
