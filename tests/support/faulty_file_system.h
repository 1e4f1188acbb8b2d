// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "os/posix_file_system.h"

namespace blanqor::test {

// The real file services with a log of every call and faults on demand.
// Several threads may call it at once; the test reads the logs once they
// have ended.
class FaultyFileSystem : public PosixFileSystem {
  public:
    // Writes that would reach offset `offset` or beyond store only the bytes
    // before it and then fail with `err`, `times` times (-1: for ever); only
    // the writes to the file opened as `name` where one is given.
    void FailWritesBeyond(std::int64_t offset, int err, int times = -1, std::string name = {});
    // The next syncs answer these errors in turn (0: a real sync).
    void FailSyncs(std::deque<int> errors) { m_syncErrors = std::move(errors); }
    void FailClose(int err) { m_closeError = err; }
    // Every start of writeback answers `err` (0: a real one).
    void FailWritebacks(int err) { m_writebackError = err; }
    // Called with the file offset before every write reaches the file, on
    // the thread that writes.
    std::function<void(std::int64_t offset)> BeforeWrite;
    // Called before every close, on the thread that closes.
    std::function<void()> BeforeClose;
    // Called after every erase, on the thread that erases.
    std::function<void()> AfterErase;
    // Adds `entry` of the test's own to Log, in order with the calls.
    void Note(const std::string& entry);

    using PosixFileSystem::OpenForWrite;
    int OpenForWrite(const FileInDirectory& file, int& handle) override;
    int Write(int handle, const void* data, std::size_t count, std::size_t& written) override;
    // Logged as one "writev <offset>+<bytes>"; while a write fault is set,
    // only the first copy is written, through Write, as a short writev may.
    int WriteRepeated(int handle, const void* chunk, std::size_t size, std::size_t times,
                      std::size_t& written) override;
    int Seek(int handle, std::int64_t position) override;
    int Sync(int handle) override;
    int StartWriteback(int handle, std::int64_t offset, std::int64_t length) override;
    int Close(int handle) override;
    int Rename(const FileInDirectory& from, int toDirectory, const std::string& to) override;
    int Erase(const FileInDirectory& file) override;
    int SyncDirectory(int directory) override;

    // "write <offset>+<count>", "writev <offset>+<bytes>", "fail
    // <offset>+<count>", "seek <pos>", "sync", "sync failed", "writeback
    // <offset>+<length>", "close", "rename <name> <to>", "erase <name>",
    // "dirsync" (the names without their directories).
    std::vector<std::string> Log;
    // The entries of Log about the file opened as `name`: those on its open
    // handle, its rename and its erase under any name.
    std::vector<std::string> LogOf(const std::string& name) const;

  private:
    // Adds `entry` to Log, and to the file's own log where `file` is known.
    void Record(const std::string& entry, const std::string& file = {});
    std::string NameOf(int handle) const;
    std::string NameOf(const FileIdentity& identity) const;
    // Whether a write fault is set for the file opened as `name`.
    bool Failing(const std::string& name) const;

    mutable std::mutex m_mutex;
    std::map<int, std::string> m_open;                                       // handle to name
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::string> m_names;  // file to name
    std::map<std::string, std::vector<std::string>> m_fileLogs;
    std::int64_t m_failOffset = -1;
    int m_failErr = 0;
    int m_failTimes = 0;
    std::string m_failName;
    std::deque<int> m_syncErrors;
    int m_closeError = 0;
    int m_writebackError = 0;
};

}  // namespace blanqor::test
