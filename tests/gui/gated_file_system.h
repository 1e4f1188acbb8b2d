// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "os/posix_file_system.h"

namespace blanqor::test {

// The real file services, with writes held at a gate so that a test can keep
// a wipe in progress for as long as it needs, and a record of what reached
// the files. The gate starts closed.
class GatedFileSystem : public PosixFileSystem {
  public:
    // Lets `writes` more writes through.
    void Allow(int writes);
    // Lets every write through from now on.
    void Open();
    // Writes that have passed the gate.
    int Writes() const;
    // Whether a write waits at the gate.
    bool Blocked() const;
    // Every write from now on fails with `err` once past the gate, writing
    // nothing.
    void FailWrites(int err);

    // What changed a file or a directory so far, in order: "write", "failed
    // write", "writeback", "sync", "rename", "erase", "sync directory".
    std::vector<std::string> Calls() const;

    int Write(int handle, const void* data, std::size_t count, std::size_t& written) override;
    int WriteRepeated(int handle, const void* chunk, std::size_t size, std::size_t times,
                      std::size_t& written) override;
    int StartWriteback(int handle, std::int64_t offset, std::int64_t length) override;
    int Sync(int handle) override;
    int Rename(const FileInDirectory& from, int toDirectory, const std::string& to) override;
    int Erase(const FileInDirectory& file) override;
    int SyncDirectory(int directory) override;

  private:
    // Waits at the gate; the error the write is to fail with, or 0.
    int Pass();
    int Record(const char* call, int err);

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
    int m_allowed = 0;
    int m_writes = 0;
    bool m_blocked = false;
    int m_writeError = 0;
    std::vector<std::string> m_calls;
};

}  // namespace blanqor::test
