// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "core/wipe_progress.h"

namespace blanqor {

// What the desktop gives the main window for its wipes, once, when it is
// made.
struct WipeDesk {
    // Called on the wiping thread at the start and end of every pass and at
    // least every 100 ms in between; for a file wiped ahead of its turn, at
    // its turn, with its start and its end.
    std::function<void(const WipeProgress&)> OnProgress;
    // For a desktop that queues drops: whether any drop has been taken that
    // is not yet wiped to its end. A close asks about those as about the
    // file being wiped, even between two files.
    std::function<bool()> DropsWaiting;
    // Queues the wipe of the free space of the folder the user chose from
    // the system menu, behind the drops before it; empty: the menu item
    // does nothing.
    std::function<void(const std::string& folder)> FreeSpaceChosen;
    // How long the names that the wipe changed may wait for their
    // directory's sync; the end of the drop syncs them all. Zero syncs after
    // every file.
    std::chrono::milliseconds NameSyncDelay{250};
    // How many small files of a drop are wiped at once once All Files has
    // answered, at one pass (twice as many at three): their syncs then wait
    // for the disk together. Each file still has every pass on the disk
    // before the next and before its rename, and the files are renamed,
    // erased and told about one at a time in the order of the drop. 1: one
    // file after the other.
    std::size_t FilesInFlight = 64;
};

}  // namespace blanqor
