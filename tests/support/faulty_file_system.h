// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "os/posix_file_system.h"

namespace blanqor::test {

// The real file services with a log of every call and faults on demand.
class FaultyFileSystem : public PosixFileSystem {
  public:
    // Writes that would reach offset `offset` or beyond store only the bytes
    // before it and then fail with `err`, `times` times (-1: for ever).
    void FailWritesBeyond(std::int64_t offset, int err, int times = -1);
    // The next syncs answer these errors in turn (0: a real sync).
    void FailSyncs(std::deque<int> errors) { m_syncErrors = std::move(errors); }
    void FailClose(int err) { m_closeError = err; }
    // Every start of writeback answers `err` (0: a real one).
    void FailWritebacks(int err) { m_writebackError = err; }
    // Direct I/O is refused (EINVAL), as on a filesystem without it.
    void RefuseDirect() { m_refuseDirect = true; }
    // Called with the file offset before every write reaches the file.
    std::function<void(std::int64_t offset)> BeforeWrite;

    int Write(int handle, const void* data, std::size_t count, std::size_t& written) override;
    // Logged as one "writev <offset>+<bytes>"; while a write fault is set,
    // only the first copy is written, through Write, as a short writev may.
    int WriteRepeated(int handle, const void* chunk, std::size_t size, std::size_t times,
                      std::size_t& written) override;
    int SetDirect(int handle, bool direct) override;
    int Seek(int handle, std::int64_t position) override;
    int Sync(int handle) override;
    int StartWriteback(int handle, std::int64_t offset, std::int64_t length) override;
    int Close(int handle) override;
    int Rename(const FileInDirectory& from, int toDirectory, const std::string& to) override;
    int Erase(const FileInDirectory& file) override;
    int SyncDirectory(int directory) override;

    // "write <offset>+<count>", "fail <offset>+<count>", "direct on",
    // "direct off", "direct refused", "seek <pos>", "sync",
    // "sync failed", "writeback <offset>+<length>", "close", "rename <name>
    // <to>", "erase <name>", "dirsync" (the names without their
    // directories).
    std::vector<std::string> Log;

  private:
    std::int64_t m_failOffset = -1;
    int m_failErr = 0;
    int m_failTimes = 0;
    std::deque<int> m_syncErrors;
    int m_closeError = 0;
    int m_writebackError = 0;
    bool m_refuseDirect = false;
};

}  // namespace blanqor::test
