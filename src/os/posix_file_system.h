// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "os/file_system.h"

namespace blanqor {

// The file services on the real files of a Linux system.
class PosixFileSystem : public FileSystem {
  public:
    int OpenForWrite(const std::string& path, int& handle) override;
    int Write(int handle, const void* data, std::size_t count, std::size_t& written) override;
    int WriteRepeated(int handle, const void* chunk, std::size_t size, std::size_t times,
                      std::size_t& written) override;
    int Seek(int handle, std::int64_t position) override;
    int Size(int handle, std::int64_t& size) override;
    int Sync(int handle) override;
    int StartWriteback(int handle, std::int64_t offset, std::int64_t length) override;
    int Close(int handle) override;
    int Identify(int handle, FileIdentity& identity) override;
    int Rename(const std::string& from, const std::string& to,
               const FileIdentity& expected) override;
    int Erase(const std::string& path, const FileIdentity& expected) override;
};

// True for the filesystem types whose "files" are windows into the running
// kernel (proc, sysfs, cgroup …): writing a pattern there changes the system.
bool IsPseudoFilesystem(long filesystemType);

}  // namespace blanqor
