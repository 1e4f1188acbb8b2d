// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace blanqor::bench {

// A private directory inside the measured one, removed with all it holds.
class ScratchDir {
  public:
    explicit ScratchDir(const std::string& parent);
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    ~ScratchDir();

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

  private:
    std::string m_path;
};

struct DataFile {
    std::string Path;
    std::uint64_t Size = 0;
};

// Creates the files with data that no filesystem can store sparsely or
// compress away, puts them on the disk and, where the kernel allows, drops
// them from the page cache, so that every contender starts from the same
// state: allocated, clean and uncached.
void CreateDataFiles(const std::vector<DataFile>& files, std::uint64_t variant);

// Bytes an unprivileged writer may still use on the filesystem of `dir`.
std::uint64_t FreeBytes(const std::string& dir);

// The filesystem of `dir`: its type (by name where known, and its statfs
// magic), the mount source and the mount point, e.g.
// "ext2/3/4 (statfs 0xef53), ext4 on /dev/vda mounted at / (rw,relatime;
// rw,discard)": the mount's options, then the filesystem's.
std::string DescribeFilesystem(const std::string& dir);

}  // namespace blanqor::bench
