// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "core/wipe_wnd.h"
#include "desktop_api/drop.h"
#include "support/faulty_file_system.h"
#include "support/scripted_shell.h"
#include "support/temp_dir.h"

namespace blanqor::test {

// The handle the desktop gives the main window in these tests: not
// kNoWindow, so that a box owned by the main window and one owned by no
// window are told apart.
inline constexpr HWnd kMainWindowHandle = 0x7E57;

// A main window on a scripted shell and the logged file services, working in
// a fresh current directory.
class WipeFixture : public ::testing::Test {
  protected:
    // The window is made with `desk`, whose progress, drops waiting and
    // free space chosen are the fixture's own: a test sets `progress`,
    // `dropsWaiting` and `freeSpaceChosen`.
    explicit WipeFixture(WipeDesk desk = {})
        : window("Blanqor", shell, files, WithFixture(std::move(desk))) {
        window.HWindow = kMainWindowHandle;
    }

    // Sends one drop of `paths` to the window, as the desktop does.
    void Drop(const std::vector<std::string>& paths) {
        TDropFiles drop = TakeDrop(files, paths);
        Send(drop);
    }
    // Sends a drop taken earlier, when its files' turn comes.
    void Send(TDropFiles& drop) {
        window.WipeDrop(&drop);
        EXPECT_TRUE(drop.Finished);
    }
    // Expects the file services' log to show a directory sync after every
    // erase and before the next rename: no old name waits for later files.
    void ExpectNamesSyncedBeforeEachNextRename() const {
        const auto& log = files.Log;
        for (auto at = log.begin(); at != log.end(); ++at) {
            if (*at != "erase DELETED.XXX") continue;
            const auto nextRename = std::find_if(
                at, log.end(), [](const std::string& e) { return e.rfind("rename", 0) == 0; });
            EXPECT_LT(std::find(at, log.end(), "dirsync"), nextRename);
        }
    }

    TempDir dir;
    ScriptedShell shell;
    FaultyFileSystem files;
    TWipeWnd window;
    std::function<void(const WipeProgress&)> progress;
    std::function<bool()> dropsWaiting;
    std::function<void(const std::string&)> freeSpaceChosen;

  private:
    WipeDesk WithFixture(WipeDesk desk) {
        desk.OnProgress = [this](const WipeProgress& p) {
            if (progress) progress(p);
        };
        desk.DropsWaiting = [this] { return dropsWaiting && dropsWaiting(); };
        desk.FreeSpaceChosen = [this](const std::string& folder) {
            if (freeSpaceChosen) freeSpaceChosen(folder);
        };
        return desk;
    }
};

}  // namespace blanqor::test
