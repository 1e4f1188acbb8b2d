// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace blanqor::bench {

// Wipes `paths` as one drop on the program's main window, with the stream
// buffer of `cacheSize` bytes and one or three passes, in the current
// directory. Result: 0 when no box appeared; 1 after telling on stderr which
// did. Whether every file is gone is for the caller to look at afterwards,
// outside the time of the wipe.
// `passSeconds` is the time spent in the passes alone, from the start of each
// file's first pass to the sync that ends its last: what is left of the run is
// opening, closing, renaming and erasing.
int WipeAsDropped(std::uint16_t cacheSize, int passes, std::vector<std::string> paths,
                  double& passSeconds);

}  // namespace blanqor::bench
