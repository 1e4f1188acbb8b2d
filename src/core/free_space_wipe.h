// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/progress_report.h"
#include "core/wipe_gate.h"
#include "desktop_api/shell.h"
#include "os/file_system.h"

namespace blanqor {

// The question before the free space of `mountPoint` is filled, with
// `lines` beneath it, in the question's own look: true for Yes. No is the
// safe answer, and Escape and closing it answer No too.
bool AskToWipeFreeSpace(Shell& shell, HWnd owner, const std::string& mountPoint,
                        const std::vector<std::string>& lines);

// A folder whose filesystem's free space is to be wiped, as it was found
// when it was chosen; at its turn the path must still lead to that folder.
struct FreeSpaceRequest {
    DroppedFile Folder;
};

// The wipe of a filesystem's free space: refuses what cannot be wiped,
// asks, fills the free space with the passes' patterns, frees it all at once
// and tells what it did and what it could not reach.
class FreeSpaceWipe {
  public:
    struct Settings {
        int Passes = 1;
        bool Mute = false;
    };

    // Every step of the fill passes `gate`: it waits while the wipe is held,
    // and once aborted the fill is freed at once and the wipe ends without a
    // box. Its progress goes to `progress`.
    FreeSpaceWipe(Shell& shell, HWnd window, Settings settings, WipeGate& gate,
                  ProgressReport& progress)
        : m_shell(shell),
          m_window(window),
          m_settings(settings),
          m_gate(gate),
          m_progress(progress) {}

    // The free space of the filesystem holding `directory`, open, which the
    // user chose as `path`.
    void Run(int directory, const std::string& path);

  private:
    bool Confirm(const std::string& mountPoint, const std::vector<std::string>& lines);
    void Report(const std::string& mountPoint, int pass, std::uint64_t done, std::uint64_t total,
                bool now);

    Shell& m_shell;
    HWnd m_window;
    Settings m_settings;
    WipeGate& m_gate;
    ProgressReport& m_progress;
};

}  // namespace blanqor
