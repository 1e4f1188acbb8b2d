// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace blanqor::bench {

// The disk's limit for buffered writing done the way the program's stream
// writes: `passes` times `size` bytes of the program's patterns over the
// start of `path`, a megabyte per write, writeback started every 8 MiB,
// fdatasync at the end of each pass. Result: 0, or 1 after saying on stderr
// what failed.
int WriteBufferedWithEarlyWriteback(const std::string& path, std::uint64_t size, int passes);

// Empties the page cache (as root), reads the files `programs` back into it
// and lets the machine sit idle for `idleSeconds`: the state in which a
// desktop finds a disk it has not used for a while. The programs stay
// cached, as installed programs in use are (and the wipe's own window is
// resident while it waits for a drop), so that a cold run times the data
// and the memory, not how fast each contender's executable loads. Result:
// empty, or why the cache could not be dropped.
std::string DropCachesAndIdle(double idleSeconds, const std::vector<std::string>& programs = {});

}  // namespace blanqor::bench
