// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "core/wipe_progress.h"

namespace blanqor {

// One pass over a file, as its progress names it.
struct PassPlace {
    std::string Name;  // as shown to the user
    std::int64_t FileSize = 0;
    int Number = 0;
    int Count = 0;
};

// Where the wipe stands, handed to the desktop on the wipe thread: at the
// start and end of every pass and at least every 100 ms in between, with
// the place in a dropped folder while one is walked.
class ProgressReport {
  public:
    using Show = std::function<void(const WipeProgress&)>;

    // `show` may be empty: then nothing is shown.
    explicit ProgressReport(Show show) : m_show(std::move(show)) {}

    // `done` bytes of `pass` written.
    void Tell(const PassPlace& pass, std::int64_t done);
    // `progress` as it stands, for a wipe that is no pass over a file.
    void Tell(const WipeProgress& progress);
    // Whether the last Tell is long enough ago for the next.
    bool Due() const;

    // The files told from now on are those of the folder `name` (as shown)
    // of `files` files, the first one first.
    void EnterFolder(const std::string& name, std::uint64_t files);
    void NextFolderFile() { ++m_folder.FolderFile; }
    void LeaveFolder() { m_folder = {}; }

  private:
    Show m_show;
    std::chrono::steady_clock::time_point m_last;
    WipeProgress m_folder;  // only its folder's fields; empty outside a folder
};

}  // namespace blanqor
