// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/ahead_of_turn.h"
#include "core/folder_texts.h"
#include "core/seen_in_drop.h"
#include "core/storage_caution.h"
#include "desktop_api/drop.h"
#include "desktop_api/shell.h"
#include "os/folder_walk.h"

namespace blanqor {

// What a dropped folder asks of the main window: its question, and the wipe
// of one file at its turn.
struct FolderTurns {
    // Whether each file is still asked about (All Files not yet answered).
    std::function<bool()> Asking;
    // The question about the folder `name` at `path` (both as shown), with
    // its `storage` and what it holds (`contents`).
    std::function<bool(const std::string& name, const std::string& path,
                       const StorageFindings& storage, const std::vector<std::string>& contents)>
        Confirm;
    // Wipes the file `target` in the directory `directory` now, at its turn,
    // where it is still as `expected` says, if it says anything; `path` is
    // the whole path the user knows it by. Result: whether its content was
    // overwritten.
    std::function<bool(const FileInDirectory& target, const FileIdentity& directory,
                       const std::string& path, const std::optional<FileState>& expected)>
        Wipe;
};

// The wipe of a dropped folder: its question, the walk handing over its
// files one at a time, each asked and wiped like a dropped file through the
// folder the walk holds, the removal of the folders then empty, and the box
// that says what stayed.
class FolderWipe {
  public:
    // Boxes are owned by the window whose handle `owner` holds.
    FolderWipe(Shell& shell, const HWnd& owner, const AheadParts& ahead, FolderTurns turns)
        : m_shell(shell), m_owner(owner), m_ahead(ahead), m_turns(std::move(turns)) {}

    // Wipes the files below the dropped folder `file`, as if each had been
    // dropped in its place, after a question about the whole folder, and
    // removes the folders that are then empty. Each file and folder below
    // that it hands over is remembered in `seen`: the drop does not come
    // back to it. Result: false, with nothing done, when `file` is no longer
    // a folder or not the one dropped (then it is refused as a file).
    bool Wipe(const DroppedFile& file, SeenInDrop& seen);

  private:
    // The files the walk has handed over whose turn has not come yet, in the
    // walk's order, each with its number in the walk.
    struct Coming {
        struct File {
            std::uint64_t Turn = 0;
            WalkEntry Entry;
            // Another name of a file coming before it, which that file's
            // wipe changes: its state at the walk's step tells nothing.
            bool Again = false;
        };
        std::deque<File> Files;
        std::uint64_t Taken = 0;  // files the walk has handed over so far
    };
    // Where one walk stands.
    struct Walked {
        SeenInDrop& Seen;
        Coming Turns;
        FolderLeftovers Left;
    };

    void Walk(FolderWalk& walk, Walked& walked);
    void TakeAhead(FolderWalk& walk, AheadOfTurn& ahead, Walked& walked);
    void TakeStep(const WalkEntry& entry, AheadOfTurn* ahead, Walked& walked);
    void FileTurn(AheadOfTurn& ahead, Walked& walked);
    // The box of what stayed of the folder `name`, known as `path`.
    void Left(const std::string& name, const std::string& path, const FolderLeftovers& left);

    Shell& m_shell;
    const HWnd& m_owner;
    AheadParts m_ahead;
    FolderTurns m_turns;
};

}  // namespace blanqor
