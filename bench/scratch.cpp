// SPDX-License-Identifier: GPL-3.0-or-later
#include "scratch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "os/filesystem_types.h"

namespace blanqor::bench {
namespace {

// Creates temporary directories and data files, and reports the free space and the mount of a
// directory. The data files are written in pieces of this size from one generator state that runs
// on through all of them, and syncing begins once the last is written. The description joins the
// type from statfs with the matching line of mountinfo. A failed open, write or sync ends the work
// with an exception naming the path.
constexpr std::size_t kPiece = 1 << 20;

std::runtime_error Failure(const std::string& what, const std::string& path) {
    return std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

// xorshift64*: cheap, and no two pieces of a file alike.
void FillPseudoRandom(std::vector<unsigned char>& piece, std::uint64_t& state) {
    // Only whole groups of 8 bytes are filled, so a piece's size should be a multiple of 8, as
    // kPiece is; a remainder would keep its old bytes.
    for (std::size_t i = 0; i + 8 <= piece.size(); i += 8) {
        // The state must not be zero, since shifts and XOR would keep it zero; CreateDataFiles
        // adds 1 so that variant 0 does not start there.
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        const std::uint64_t value = state * 0x2545F4914F6CDD1DULL;
        std::memcpy(piece.data() + i, &value, 8);
    }
}

// The line of /proc/self/mountinfo for the device of `dir` whose mount point
// is the longest that holds `dir`: fields 3 (major:minor), 5 (mount point)
// and 6 (its options), and after the " - " separator the type, the source and
// the filesystem's own options (where discard and the journal mode show).
std::string MountOf(const std::string& dir, dev_t device) {
    const std::string real = std::filesystem::canonical(dir).string();
    const std::string wanted = std::to_string(major(device)) + ":" + std::to_string(minor(device));
    std::ifstream mountinfo("/proc/self/mountinfo");
    std::string line, best, bestPoint;
    while (std::getline(mountinfo, line)) {
        std::istringstream fields(line);
        std::string id, parent, numbers, root, point, options;
        fields >> id >> parent >> numbers >> root >> point >> options;
        if (numbers != wanted) continue;
        // The added slash keeps /data from holding /database; the root is a case of its own, since
        // adding a slash to it would give "//".
        const bool holds = point == "/" || real == point || real.rfind(point + "/", 0) == 0;
        // On equal length the later line wins, so a second mount on the same point replaces the
        // first.
        if (!holds || point.size() < bestPoint.size()) continue;
        // The number of optional fields before the separator varies, so it is searched for and not
        // counted to.
        const auto dash = line.find(" - ");
        if (dash == std::string::npos) continue;
        std::istringstream tail(line.substr(dash + 3));
        std::string type, source, superOptions;
        tail >> type >> source >> superOptions;
        best = type + " on " + source + " mounted at " + point + " (" + options + "; " +
               superOptions + ")";
        bestPoint = point;
    }
    return best.empty() ? "mount not found in /proc/self/mountinfo" : best;
}

}  // namespace

ScratchDir::ScratchDir(const std::string& parent) {
    m_path = parent + "/blanqor-bench-XXXXXX";
    // mkdtemp replaces the six X in place, so m_path then holds the real name.
    if (::mkdtemp(m_path.data()) == nullptr) throw Failure("cannot create a directory in", parent);
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

void CreateDataFiles(const std::vector<DataFile>& files, std::uint64_t variant) {
    std::vector<unsigned char> piece(kPiece);
    std::uint64_t state = variant * 0x9E3779B97F4A7C15ULL + 1;
    for (const DataFile& file : files) {
        const int fd = ::open(file.Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) throw Failure("cannot create", file.Path);
        for (std::uint64_t done = 0; done < file.Size;) {
            FillPseudoRandom(piece, state);
            // A file of 2.5 MiB asks for 1 MiB twice and then for 0.5 MiB; a short write advances
            // only by what was written.
            const auto n =
                static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, file.Size - done));
            const ssize_t written = ::write(fd, piece.data(), n);
            if (written <= 0) {
                ::close(fd);
                throw Failure("cannot write", file.Path);
            }
            done += static_cast<std::uint64_t>(written);
        }
        ::close(fd);
    }
    // Dirty pages are not dropped from the cache, so fsync comes before the advice, whose length
    // of 0 means up to the end of the file.
    for (const DataFile& file : files) {
        const int fd = ::open(file.Path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::fsync(fd) != 0) throw Failure("cannot sync", file.Path);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

std::uint64_t FreeBytes(const std::string& dir) {
    struct statvfs vfs {};
    if (::statvfs(dir.c_str(), &vfs) != 0) throw Failure("cannot statvfs", dir);
    return vfs.f_bavail * vfs.f_frsize;
}

std::string DescribeFilesystem(const std::string& dir) {
    struct statfs fs {};
    struct stat st {};
    if (::statfs(dir.c_str(), &fs) != 0 || ::stat(dir.c_str(), &st) != 0) {
        throw Failure("cannot statfs", dir);
    }
    const FilesystemType* type = FindFilesystemType(fs.f_type);
    char magic[16];
    std::snprintf(magic, sizeof magic, "0x%x", static_cast<std::uint32_t>(fs.f_type));
    return std::string(type ? type->Name : "unknown") + " (statfs " + magic + "), " +
           MountOf(dir, st.st_dev);
}

}  // namespace blanqor::bench
