// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace blanqor::bench {

// The disk's limit for buffered writing done the way the program's stream
// writes: `passes` times `size` bytes of the program's patterns over the
// start of `path`, a megabyte per write, writeback started every 8 MiB,
// fdatasync at the end of each pass. Result: 0, or 1 after saying on stderr
// what failed.
int WriteBufferedWithEarlyWriteback(const std::string& path, std::uint64_t size, int passes);

// Empties the page cache (as root) and lets the machine sit idle for
// `idleSeconds`, the state in which a desktop finds a disk it has not used
// for a while. Result: empty, or why the cache could not be dropped.
std::string DropCachesAndIdle(double idleSeconds);

}  // namespace blanqor::bench
