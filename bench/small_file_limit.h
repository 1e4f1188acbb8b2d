// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace blanqor::bench {

// The limit for many small files doing the durable work the program does
// for each, and nothing more: the file opened once, each of `passes` passes
// of the program's patterns written in one call over the length the program
// writes and synced before the next, the file closed, renamed to a hidden
// name of its thread's in its directory and unlinked there, the directories
// synced once their oldest change is a quarter of a second old and at the
// end. `threads` threads take the files in turn. With `removeFolder`, the
// folder of the first file is removed at the end and its parent synced, as
// a dropped folder goes. Result: 0, or 1 after saying on stderr what failed.
int WipeSmallFilesAtLimit(const std::vector<std::string>& paths, int passes, int threads,
                          bool removeFolder);

}  // namespace blanqor::bench
