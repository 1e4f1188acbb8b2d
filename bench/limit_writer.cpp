// SPDX-License-Identifier: GPL-3.0-or-later
#include "limit_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace blanqor::bench {
namespace {

constexpr std::uint64_t kPiece = 1 << 20;
constexpr std::uint64_t kWritebackEvery = 8 << 20;

int Fail(const char* what, const std::string& path) {
    // Reads errno, so call it straight after the failing call, before anything that may overwrite
    // it.
    std::fprintf(stderr, "blanqor_bench: %s %s: %s\n", what, path.c_str(), std::strerror(errno));
    return 1;
}

// Reads all of `path` into the page cache; a file that cannot be read is
// simply left out.
void ReadThrough(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    std::vector<char> piece(kPiece);
    // Stops at the end of the file and equally at a read error, which leaves the file partly
    // cached.
    while (::read(fd, piece.data(), piece.size()) > 0) {
    }
    ::close(fd);
}

}  // namespace

int WriteBufferedWithEarlyWriteback(const std::string& path, std::uint64_t size, int passes) {
    // Neither created nor truncated: the file must exist, and its present contents are overwritten
    // in place.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return Fail("cannot open", path);
    // The program's patterns: some virtual disks store zeros for nothing.
    static constexpr char kPatterns[] = {'\xFF', '\x00', '\xF6'};
    for (int pass = 0; pass < passes; ++pass) {
        // Passes 0, 1 and 2 write FF, 00 and F6; pass 3 would begin again with FF.
        const std::vector<char> pattern(kPiece, kPatterns[pass % 3]);
        std::uint64_t started = 0;
        if (::lseek(fd, 0, SEEK_SET) != 0) return Fail("cannot seek", path);
        for (std::uint64_t done = 0; done < size;) {
            // The last piece is cut to what is left: 2.5 MiB goes out as 1, 1 and 0.5 MiB. A short
            // write only advances done by what was taken.
            const auto n = static_cast<std::size_t>(std::min(kPiece, size - done));
            const ssize_t written = ::write(fd, pattern.data(), n);
            if (written <= 0) return Fail("cannot write", path);
            done += static_cast<std::uint64_t>(written);
            // With 20 MiB, writeback starts for 0-8 and 8-16 MiB; the last 4 MiB are left to the
            // fdatasync.
            if (done - started >= kWritebackEvery) {
                ::sync_file_range(fd, static_cast<off_t>(started),
                                  static_cast<off_t>(done - started), SYNC_FILE_RANGE_WRITE);
                started = done;
            }
        }
        // The early writeback is only started, not awaited, so this sync is what puts the pass on
        // the disk before the next one overwrites it in the cache.
        if (::fdatasync(fd) != 0) return Fail("cannot sync", path);
    }
    return ::close(fd) == 0 ? 0 : Fail("cannot close", path);
}

// The sync has to come first, because the kernel drops clean pages only and would keep dirty ones
// cached.
std::string DropCachesAndIdle(double idleSeconds, const std::vector<std::string>& programs) {
    ::sync();
    const int fd = ::open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
    if (fd < 0) return std::string("cannot open /proc/sys/vm/drop_caches: ") + std::strerror(errno);
    // Writing 3 drops the cached directory entries and inodes along with the page cache.
    const bool dropped = ::write(fd, "3\n", 2) == 2;
    // Saved before close, which may set errno itself.
    const int err = errno;
    ::close(fd);
    if (!dropped) return std::string("cannot drop the page cache: ") + std::strerror(err);
    // Must follow the drop, which would otherwise evict the programs again.
    for (const std::string& program : programs) ReadThrough(program);
    std::this_thread::sleep_for(std::chrono::duration<double>(idleSeconds));
    return {};
}

}  // namespace blanqor::bench
