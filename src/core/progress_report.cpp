// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/progress_report.h"

#include "core/wipe_passes.h"

namespace blanqor {
namespace {

// Hands progress to the m_show callback and keeps the time of the last report. Both Tell overloads
// stamp m_last, and Due measures from that stamp, so a caller can ask it between blocks and skip
// reports that come too soon.
constexpr auto kReportInterval = std::chrono::milliseconds(100);

}  // namespace

void ProgressReport::Tell(const PassPlace& pass, std::int64_t done) {
    // Stamped before the check for an empty callback, so Due keeps the same pace when nothing is
    // shown.
    m_last = std::chrono::steady_clock::now();
    if (!m_show) return;
    m_show({pass.Name, pass.Number, pass.Count, done, PassLength(pass.FileSize), m_folder.Folder,
            m_folder.FolderFile, m_folder.FolderFiles});
}

void ProgressReport::Tell(const WipeProgress& progress) {
    m_last = std::chrono::steady_clock::now();
    if (m_show) m_show(progress);
}

bool ProgressReport::Due() const {
    return std::chrono::steady_clock::now() - m_last >= kReportInterval;
}

// The reset drops the file count reached in an earlier folder.
void ProgressReport::EnterFolder(const std::string& name, std::uint64_t files) {
    m_folder = {};
    m_folder.Folder = name;
    m_folder.FolderFiles = files;
}

}  // namespace blanqor
