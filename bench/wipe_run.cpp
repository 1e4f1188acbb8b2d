// SPDX-License-Identifier: GPL-3.0-or-later
#include "wipe_run.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>

#include "core/win_const.h"
#include "core/wipe_wnd.h"
#include "desktop_api/drop.h"
#include "os/posix_file_system.h"
#include "support/scripted_shell.h"

namespace blanqor::bench {

int WipeAsDropped(std::uint16_t cacheSize, int passes, std::vector<std::string> paths,
                  double& passSeconds) {
    // A desktop without a user: the first question is answered All Files, as
    // a user wiping many files would, and every box is kept, since on this
    // road a box only ever tells of a failure. The question that follows a
    // failure is answered No, so that a lasting fault ends the run instead
    // of repeating for ever.
    test::ScriptedShell shell;
    shell.WhenUnscripted = [](const std::string& kind) -> std::optional<int> {
        if (kind == "dialog") return id_YesAll;
        return std::nullopt;
    };
    PosixFileSystem files;
    using Clock = std::chrono::steady_clock;
    Clock::time_point start, end;
    std::chrono::duration<double> inPasses{0};
    const auto timePasses = [&](const WipeProgress& p) {
        if (p.Pass == 1 && p.Done == 0) {
            inPasses += end - start;
            start = end = Clock::now();
        } else if (p.Pass == p.Passes && p.Done == p.Total) {
            end = Clock::now();
        }
    };
    TWipeWnd window("Blanqor", shell, files, {.OnProgress = timePasses});
    window.CacheSize = cacheSize;
    window.SecureWipe = passes == 3;
    window.Mute = true;

    // The desktop lets its own list go once the drop is taken.
    TDropFiles drop = TakeDrop(files, paths);
    std::vector<std::string>().swap(paths);
    window.WipeDrop(&drop);
    inPasses += end - start;
    passSeconds = inPasses.count();

    int failures = 0;
    for (const test::BoxCall& call : shell.Boxes) {
        std::string box = call.Text;
        std::replace(box.begin(), box.end(), '\r', ' ');
        std::fprintf(stderr, "blanqor_bench: the wipe showed a box: %s\n", box.c_str());
        ++failures;
    }
    return failures == 0 ? 0 : 1;
}

}  // namespace blanqor::bench
