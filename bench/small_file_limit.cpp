// SPDX-License-Identifier: GPL-3.0-or-later
#include "small_file_limit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

namespace blanqor::bench {
namespace {

using Clock = std::chrono::steady_clock;
// The program's patterns, and its passes' length: whole blocks of a
// kilobyte past the last byte of the file.
constexpr unsigned char kPatterns[] = {0xFF, 0x00, 0xF6};
constexpr std::int64_t kBlock = 1024;
constexpr auto kNameSyncDelay = std::chrono::milliseconds(250);

// The division drops the remainder and one block is added, so a size that is already a whole
// multiple gains a full block: 0 and 1000 give 1024, 1024 gives 2048.
std::int64_t PassLength(std::int64_t size) {
    return (size / kBlock + 1) * kBlock;
}

// The longest pass of a small file; longer ones are not this limit's.
constexpr std::size_t kLongest = std::size_t{1} << 20;

std::mutex g_report;

// Returns false so that callers can chain it after a failed call with ||. It reads errno before
// taking the lock or printing, as either could change it; call it before anything else touches
// errno.
bool Fail(const char* what, const std::string& path) {
    const int err = errno;
    const std::lock_guard lock(g_report);
    std::fprintf(stderr, "blanqor_bench: %s %s: %s\n", what, path.c_str(), std::strerror(err));
    return false;
}

// One thread's directories: each held open from its first file on, synced
// when its names have waited long enough.
class Directories {
  public:
    // Closes without syncing, so SyncAll must have run before if the removed names are to be on
    // the disk.
    ~Directories() {
        for (const auto& [path, held] : m_held) ::close(held.Fd);
    }

    int Open(const std::string& path) {
        auto found = m_held.find(path);
        if (found != m_held.end()) return found->second.Fd;
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) m_held[path] = {fd, false};
        return fd;
    }
    // The path must have been opened through Open, or the map would gain an entry with descriptor
    // -1. The clock starts at the oldest unsynced change, so a steady stream of files cannot keep
    // putting the sync off.
    void Changed(const std::string& path) {
        if (!m_pending) m_since = Clock::now();
        m_pending = true;
        m_held[path].Changed = true;
    }
    // True also when nothing is due. No timer runs: the delay is looked at only after a file, so
    // the last names wait for the final SyncAll.
    bool SyncIfDue() { return !m_pending || Clock::now() - m_since < kNameSyncDelay || SyncAll(); }
    bool SyncAll() {
        for (auto& [path, held] : m_held) {
            if (held.Changed && ::fsync(held.Fd) != 0) return Fail("cannot sync", path);
            held.Changed = false;
        }
        m_pending = false;
        return true;
    }

  private:
    struct Held {
        int Fd = -1;
        bool Changed = false;
    };
    std::map<std::string, Held> m_held;
    bool m_pending = false;
    Clock::time_point m_since;
};

// After the first failure the later steps are skipped, except the close.
bool WipeOne(const std::string& path, int passes, Directories& directories,
             const std::string& hidden, const unsigned char* const* patterns) {
    const std::filesystem::path p(path);
    const std::string folder = p.parent_path().string();
    const int dirFd = directories.Open(folder);
    if (dirFd < 0) return Fail("cannot open", folder);
    const std::string name = p.filename().string();
    const int fd = ::openat(dirFd, name.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return Fail("cannot open", path);
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 || Fail("cannot look at", path);
    const auto length = static_cast<std::size_t>(PassLength(st.st_size));
    // A size of 1048575 gives exactly 1048576 and passes; one byte more gives 1049600 and is
    // refused, as the pattern buffers end at kLongest.
    if (ok && length > kLongest) {
        errno = EFBIG;
        ok = Fail("too long for this limit:", path);
    }
    for (int pass = 0; ok && pass < passes; ++pass) {
        // Each pass is synced before the next, or the page cache could merge them and only the
        // last would reach the disk.
        ok = (::pwrite(fd, patterns[pass], length, 0) == static_cast<ssize_t>(length) ||
              Fail("cannot write", path)) &&
             (::fdatasync(fd) == 0 || Fail("cannot sync", path));
    }
    // The close stands first so that it runs even when ok is already false.
    ok = (::close(fd) == 0 || Fail("cannot close", path)) && ok;
    ok = ok && (::renameat(dirFd, name.c_str(), dirFd, hidden.c_str()) == 0 ||
                Fail("cannot rename", path));
    ok = ok && (::unlinkat(dirFd, hidden.c_str(), 0) == 0 || Fail("cannot unlink", path));
    if (ok) directories.Changed(folder);
    return ok && directories.SyncIfDue();
}

}  // namespace

// Needs passes of at most 3, one per pattern, and at least one thread. The workers share the
// pattern buffers, which are only read once filled.
int WipeSmallFilesAtLimit(const std::vector<std::string>& paths, int passes, int threads,
                          bool removeFolder) {
    static unsigned char buffers[3][kLongest];
    const unsigned char* patterns[3];
    for (int k = 0; k < 3; ++k) {
        std::memset(buffers[k], kPatterns[k], kLongest);
        patterns[k] = buffers[k];
    }
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            Directories directories;
            const std::string hidden = ".limit-" + std::to_string(t);
            // The atomic increment gives each index to one worker; after a failure the others
            // finish their current file and stop.
            for (std::size_t k = next++; k < paths.size() && !failed; k = next++) {
                if (!WipeOne(paths[k], passes, directories, hidden, patterns)) failed = true;
            }
            if (!directories.SyncAll()) failed = true;
        });
    }
    for (std::thread& worker : workers) worker.join();
    if (failed) return 1;
    // Only the first path names the folder, and rmdir refuses one that is not empty, so it must
    // hold nothing but the wiped files. Syncing the parent makes the removal last.
    if (removeFolder && !paths.empty()) {
        const std::filesystem::path folder = std::filesystem::path(paths.front()).parent_path();
        const std::string parent = folder.parent_path().string();
        const int fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool removed = (::rmdir(folder.c_str()) == 0 || Fail("cannot remove", folder)) &&
                             ((fd >= 0 && ::fsync(fd) == 0) || Fail("cannot sync", parent));
        if (fd >= 0) ::close(fd);
        if (!removed) return 1;
    }
    return 0;
}

}  // namespace blanqor::bench
