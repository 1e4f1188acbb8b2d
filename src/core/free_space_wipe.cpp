// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/free_space_wipe.h"

#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

#include "core/confirm_dialog.h"
#include "core/display_name.h"
#include "core/free_space_texts.h"
#include "core/resources.h"
#include "core/win_const.h"
#include "core/wipe_passes.h"
#include "desktop_api/translation.h"
#include "os/free_space_fill.h"
#include "os/mount_info.h"
#include "os/storage_probe.h"

namespace blanqor {
namespace {

// The speed for the question's estimate is measured with this much of the
// free space, at most, written past the cache and synced before asking.
constexpr std::uint64_t kProbeBytes = std::uint64_t{16} << 20;

// What the process may fill: root takes the reserved blocks too.
std::uint64_t Reachable(const FreeSpace& space) {
    return ::geteuid() == 0 ? space.Free : space.Available;
}

// Writes a short trial fill and divides the bytes that reached the disk by the time they took.
// Without a usable figure the result is nullopt, and the question is then put without a measured
// speed.
std::optional<double> MeasureSpeed(int directory, std::uint64_t reachable) {
    // A quarter of the reachable space caps the trial on a nearly full disk: with 40 MiB reachable
    // it writes 10 MiB, and from 64 MiB upwards the full 16 MiB.
    const std::uint64_t bytes = std::min(kProbeBytes, reachable / 4);
    if (bytes < FreeSpaceFill::kChunk) return std::nullopt;
    FreeSpaceFill probe(directory);
    const auto start = std::chrono::steady_clock::now();
    const FillPass pass = probe.Pass(
        kPatterns[0], [](std::uint64_t) { return true; }, bytes);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The rate is taken from what was synced, not from what was asked for, so a trial that ended
    // early still gives a true speed. Nothing synced would give a speed of zero, and no elapsed
    // time a division by zero.
    if (pass.Synced == 0 || seconds <= 0) return std::nullopt;
    return static_cast<double>(pass.Synced) / seconds;
}

const FilesystemType* TypeOf(int directory) {
    struct statfs fs {};
    return ::fstatfs(directory, &fs) == 0 ? FindFilesystemType(fs.f_type) : nullptr;
}

}  // namespace

// Nothing is written before the answer but the few megabytes that measure
// the disk's speed, into a file that has no name and is freed at once.
void FreeSpaceWipe::Run(int directory, const std::string& path) {
    const std::optional<MountInfo> mount = FindMount(directory);
    // When no mount entry is found, the chosen path stands in for the mount point, and the
    // question shows "?" for type and device.
    const std::string mountPoint = DisplayName(mount ? mount->MountPoint : path);
    FreeSpace space;
    if (const int err = MeasureFreeSpace(directory, space); err != 0) {
        m_shell.FileMessageBox(m_window,
                               Formatted(Tr("The free space of %s cannot be wiped."), {mountPoint}),
                               kAppName, MB_OK | MB_ICONHAND, {DisplayName(path), err});
        return;
    }
    const std::string refusal = FreeSpaceRefusal({mountPoint, TypeOf(directory), space.ReadOnly});
    if (!refusal.empty()) {
        m_shell.MessageBox(m_window, refusal, kAppName, MB_OK | MB_ICONHAND);
        return;
    }
    const std::uint64_t reachable = Reachable(space);
    const FreeSpaceFacts facts{
        .Filesystem = DisplayName(mount ? mount->Type : "?"),
        .Device = DisplayName(mount ? mount->Source : "?"),
        .Free = reachable,
        .Passes = m_settings.Passes,
        .BytesPerSecond = MeasureSpeed(directory, reachable),
        .Storage = ClassifyStorage(directory),
    };
    if (!Confirm(mountPoint, FreeSpaceQuestionLines(facts))) return;

    FreeSpaceOutcome outcome{
        .MountPoint = mountPoint, .Passes = m_settings.Passes, .Root = ::geteuid() == 0};
    const auto start = std::chrono::steady_clock::now();
    FreeSpaceFill fill(directory);
    // `k` indexes kPatterns unchecked, so Passes must not exceed the number of patterns. One
    // `fill` serves all passes.
    for (int k = 0; k < m_settings.Passes; ++k) {
        // A fill that has grown beyond the first measurement raises the total: with 100 MiB
        // reachable at the start and a fill of 104 MiB, the next pass counts towards 104 MiB.
        const std::uint64_t total = std::max(reachable, fill.Size());
        Report(mountPoint, k + 1, 0, total, true);
        const FillPass pass =
            fill.Pass(kPatterns[static_cast<std::size_t>(k)], [&](std::uint64_t written) {
                // Progress is told before the gate is asked, so the latest figure is offered even
                // when Proceed then holds the wipe or ends the pass.
                Report(mountPoint, k + 1, written, total, false);
                return m_gate.Proceed();
            });
        outcome.End = pass.End;
        outcome.Error = pass.Error;
        // A stopped wipe leaves here without a box, whereas a failed one only leaves the loop: its
        // box still tells of the passes completed before, as PassesDone does not count the failed
        // one.
        if (pass.End == FillEnd::Stopped) return;
        if (pass.End == FillEnd::Failed) break;
        ++outcome.PassesDone;
        // A pass may end with less written than `total`, for instance when other programs took
        // some of the space, so its end is reported as the full total.
        Report(mountPoint, k + 1, total, total, true);
    }
    // This has to come before Free: afterwards the fill's own blocks would count as space left
    // over.
    MeasureFreeSpace(directory, outcome.Left);
    fill.Free();
    outcome.Took = std::chrono::steady_clock::now() - start;
    outcome.Overwritten = fill.Covered();
    outcome.FullFor = fill.FullFor();
    m_shell.MessageBox(m_window, FreeSpaceEndText(outcome), kAppName,
                       MB_OK | (outcome.End == FillEnd::Failed ? MB_ICONHAND : MB_ICONASTERISK));
}

bool AskToWipeFreeSpace(Shell& shell, HWnd owner, const std::string& mountPoint,
                        const std::vector<std::string>& lines) {
    TConfirmDialog dialog(shell, owner, kFreeSpaceTemplate);
    dialog.Add(CenteredText({.Id = id_Name,
                             .Text = Formatted(Tr("%s ?"), {mountPoint}),
                             .X = 75,
                             .Y = 75,
                             .W = 165,
                             .H = 15,
                             .Description = mountPoint}));
    AddBelow(dialog, id_Caution, lines, 0);
    // Any result other than IDYES counts as No.
    return shell.ExecDialog(dialog) == IDYES;
}

bool FreeSpaceWipe::Confirm(const std::string& mountPoint, const std::vector<std::string>& lines) {
    if (!m_settings.Mute) m_shell.MessageBeep(MB_ICONQUESTION);
    return AskToWipeFreeSpace(m_shell, m_window, mountPoint, lines);
}

void FreeSpaceWipe::Report(const std::string& mountPoint, int pass, std::uint64_t done,
                           std::uint64_t total, bool now) {
    // `now` skips the Due check, so the start and end of a pass are told even if a report was made
    // just before. Further down, `done` is capped at `total`: 1010 bytes written of an expected
    // 1000 show as 1000.
    if (!now && !m_progress.Due()) return;
    // TRANSLATORS: what the tile's progress names as being wiped, with the
    // mount point.
    m_progress.Tell({.FileName = Formatted(Tr("free space of %s"), {mountPoint}),
                     .Pass = pass,
                     .Passes = m_settings.Passes,
                     .Done = static_cast<std::int64_t>(std::min(done, total)),
                     .Total = static_cast<std::int64_t>(total),
                     .FreeSpace = true});
}

}  // namespace blanqor
