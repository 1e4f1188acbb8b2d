// SPDX-License-Identifier: GPL-3.0-or-later
#include "gated_file_system.h"

namespace blanqor::test {

// Holds writes at a gate until a test lets them through, by number or for good, can make them
// fail, and logs the calls. Write and WriteRepeated go through Pass before PosixFileSystem; the
// other overrides are only logged. One mutex guards all the state, and Allow and Open wake the
// waiting writes.
void GatedFileSystem::Allow(int writes) {
    {
        const std::lock_guard lock(m_mutex);
        m_allowed += writes;
    }
    m_changed.notify_all();
}

// Nothing here closes the gate again.
void GatedFileSystem::Open() {
    {
        const std::lock_guard lock(m_mutex);
        m_open = true;
    }
    m_changed.notify_all();
}

int GatedFileSystem::Writes() const {
    const std::lock_guard lock(m_mutex);
    return m_writes;
}

bool GatedFileSystem::Blocked() const {
    const std::lock_guard lock(m_mutex);
    return m_blocked;
}

void GatedFileSystem::FailWrites(int err) {
    const std::lock_guard lock(m_mutex);
    m_writeError = err;
}

std::vector<std::string> GatedFileSystem::Calls() const {
    const std::lock_guard lock(m_mutex);
    return m_calls;
}

// Returns the error to inject, or 0 for a real write. It is read after the wait, so FailWrites
// also strikes a write already held. Failed writes count in m_writes too.
int GatedFileSystem::Pass() {
    std::unique_lock lock(m_mutex);
    m_blocked = true;
    m_changed.wait(lock, [this] { return m_open || m_allowed > 0; });
    m_blocked = false;
    // After Allow(2) two writes pass and the third waits; once open, no permits are used up.
    if (!m_open) --m_allowed;
    ++m_writes;
    return m_writeError;
}

// The real call has finished before its result arrives here, so the log is in order of completion
// and the lock is not held during disk work.
int GatedFileSystem::Record(const char* call, int err) {
    const std::lock_guard lock(m_mutex);
    m_calls.emplace_back(call);
    return err;
}

int GatedFileSystem::Write(int handle, const void* data, std::size_t count, std::size_t& written) {
    if (const int err = Pass()) {
        written = 0;
        return Record("failed write", err);
    }
    return Record("write", PosixFileSystem::Write(handle, data, count, written));
}

int GatedFileSystem::WriteRepeated(int handle, const void* chunk, std::size_t size,
                                   std::size_t times, std::size_t& written) {
    if (const int err = Pass()) {
        written = 0;
        return Record("failed write", err);
    }
    return Record("write", PosixFileSystem::WriteRepeated(handle, chunk, size, times, written));
}

int GatedFileSystem::StartWriteback(int handle, std::int64_t offset, std::int64_t length) {
    return Record("writeback", PosixFileSystem::StartWriteback(handle, offset, length));
}

int GatedFileSystem::Sync(int handle) {
    return Record("sync", PosixFileSystem::Sync(handle));
}

int GatedFileSystem::Rename(const FileInDirectory& from, int toDirectory, const std::string& to) {
    return Record("rename", PosixFileSystem::Rename(from, toDirectory, to));
}

int GatedFileSystem::Erase(const FileInDirectory& file) {
    return Record("erase", PosixFileSystem::Erase(file));
}

int GatedFileSystem::SyncDirectory(int directory) {
    return Record("sync directory", PosixFileSystem::SyncDirectory(directory));
}

}  // namespace blanqor::test
