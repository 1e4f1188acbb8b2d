// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/faulty_file_system.h"

#include <unistd.h>

#include <cerrno>

namespace blanqor::test {

// Holds one fault at a time: a new call replaces the previous limit, error, count and name
// together. Zero `times` or a negative offset switches the fault off.
void FaultyFileSystem::FailWritesBeyond(std::int64_t offset, int err, int times, std::string name) {
    const std::lock_guard lock(m_mutex);
    m_failOffset = offset;
    m_failErr = err;
    m_failTimes = times;
    m_failName = std::move(name);
}

// Passes no file, so the entry appears in Log but in no result of LogOf.
void FaultyFileSystem::Note(const std::string& entry) {
    Record(entry);
}

// Takes m_mutex itself, and the mutex is not recursive, so callers must have released it. Both
// logs grow under one lock, which keeps their order the same.
void FaultyFileSystem::Record(const std::string& entry, const std::string& file) {
    const std::lock_guard lock(m_mutex);
    Log.push_back(entry);
    if (!file.empty()) m_fileLogs[file].push_back(entry);
}

std::vector<std::string> FaultyFileSystem::LogOf(const std::string& name) const {
    const std::lock_guard lock(m_mutex);
    const auto found = m_fileLogs.find(name);
    return found == m_fileLogs.end() ? std::vector<std::string>{} : found->second;
}

std::string FaultyFileSystem::NameOf(int handle) const {
    const std::lock_guard lock(m_mutex);
    const auto found = m_open.find(handle);
    // Record takes the empty name of an unknown handle as "no file" and writes to Log alone.
    return found == m_open.end() ? std::string{} : found->second;
}

// Close leaves m_names untouched, so a rename or erase after closing is still credited to the name
// the file was opened as.
std::string FaultyFileSystem::NameOf(const FileIdentity& identity) const {
    const std::lock_guard lock(m_mutex);
    const auto found = m_names.find({identity.Device, identity.Inode});
    return found == m_names.end() ? std::string{} : found->second;
}

int FaultyFileSystem::OpenForWrite(const FileInDirectory& file, int& handle) {
    const int err = PosixFileSystem::OpenForWrite(file, handle);
    if (err == 0) {
        // The handle means something only after a successful open, so a failed one leaves both
        // maps as they were.
        const std::lock_guard lock(m_mutex);
        m_open[handle] = file.Name;
        m_names[{file.Identity.Device, file.Identity.Inode}] = file.Name;
    }
    return err;
}

bool FaultyFileSystem::Failing(const std::string& name) const {
    const std::lock_guard lock(m_mutex);
    return m_failTimes != 0 && m_failOffset >= 0 && (m_failName.empty() || m_failName == name);
}

int FaultyFileSystem::Write(int handle, const void* data, std::size_t count, std::size_t& written) {
    // Seeking by 0 from the current position reads the offset without moving it.
    const std::int64_t at = ::lseek(handle, 0, SEEK_CUR);
    // Runs without the lock and before the fault is looked up, so the hook may call Note, or set a
    // fault that already applies to this write.
    if (BeforeWrite) BeforeWrite(at);
    const std::string name = NameOf(handle);
    auto stored = static_cast<std::int64_t>(count);
    int err = 0;
    if (Failing(name)) {
        const std::lock_guard lock(m_mutex);
        // With the limit at 100, 50 bytes at 80 are cut to 20 and succeed as a short write; the
        // next write at 100 gets the error. A write of 50 at 50 ends exactly on the limit and
        // passes whole. Short writes do not use up m_failTimes.
        if (at + stored > m_failOffset && at < m_failOffset) {
            // The bytes before the limit reach the file, as on a full disk.
            stored = m_failOffset - at;
        } else if (at + stored > m_failOffset) {
            // A negative count is never lowered, which is what makes the fault last for ever.
            if (m_failTimes > 0) --m_failTimes;
            err = m_failErr;
        }
    }
    if (err != 0) {
        Record("fail " + std::to_string(at) + "+" + std::to_string(count), name);
        return err;
    }
    Record("write " + std::to_string(at) + "+" + std::to_string(stored), name);
    return PosixFileSystem::Write(handle, data, static_cast<std::size_t>(stored), written);
}

int FaultyFileSystem::WriteRepeated(int handle, const void* chunk, std::size_t size,
                                    std::size_t times, std::size_t& written) {
    const std::string name = NameOf(handle);
    // Write runs BeforeWrite and logs by itself, so this must return before either happens here.
    // Because the fault is looked up first, one set by the hook below takes hold only with the
    // next call.
    if (Failing(name)) return Write(handle, chunk, size, written);
    const std::int64_t at = ::lseek(handle, 0, SEEK_CUR);
    if (BeforeWrite) BeforeWrite(at);
    Record("writev " + std::to_string(at) + "+" + std::to_string(size * times), name);
    return PosixFileSystem::WriteRepeated(handle, chunk, size, times, written);
}

int FaultyFileSystem::Seek(int handle, std::int64_t position) {
    Record("seek " + std::to_string(position), NameOf(handle));
    return PosixFileSystem::Seek(handle, position);
}

int FaultyFileSystem::Sync(int handle) {
    const std::string name = NameOf(handle);
    int err = 0;
    {
        // The lock ends with this block because Record needs it. Given the errors {0, EIO}, the
        // first sync is real, the second fails without reaching the file, and later ones are real
        // again.
        const std::lock_guard lock(m_mutex);
        if (!m_syncErrors.empty()) {
            err = m_syncErrors.front();
            m_syncErrors.pop_front();
        }
    }
    if (err != 0) {
        Record("sync failed", name);
        return err;
    }
    Record("sync", name);
    return PosixFileSystem::Sync(handle);
}

int FaultyFileSystem::StartWriteback(int handle, std::int64_t offset, std::int64_t length) {
    Record("writeback " + std::to_string(offset) + "+" + std::to_string(length), NameOf(handle));
    // Unlike the sync errors, this one is not used up; the attempt is logged either way.
    if (m_writebackError != 0) return m_writebackError;
    return PosixFileSystem::StartWriteback(handle, offset, length);
}

// The handle is forgotten before it is closed, since another thread may be
// given the same number at once.
int FaultyFileSystem::Close(int handle) {
    std::string name;
    {
        const std::lock_guard lock(m_mutex);
        if (const auto found = m_open.find(handle); found != m_open.end()) {
            name = found->second;
            m_open.erase(found);
        }
    }
    Record("close", name);
    if (BeforeClose) BeforeClose();
    const int err = PosixFileSystem::Close(handle);
    // The file really is closed even when an error is to be answered, so the handle does not leak.
    return m_closeError != 0 ? m_closeError : err;
}

// The entry shows the current name but is filed by identity: for a file opened as "a", renamed to
// "b" and then erased, LogOf("a") has both "rename a b" and "erase b". It is logged before the
// call, so a failed rename appears too.
int FaultyFileSystem::Rename(const FileInDirectory& from, int toDirectory, const std::string& to) {
    Record("rename " + from.Name + " " + to, NameOf(from.Identity));
    return PosixFileSystem::Rename(from, toDirectory, to);
}

int FaultyFileSystem::Erase(const FileInDirectory& file) {
    Record("erase " + file.Name, NameOf(file.Identity));
    const int err = PosixFileSystem::Erase(file);
    // Runs whether or not the erase succeeded, and without the lock, so it may call Note.
    if (AfterErase) AfterErase();
    return err;
}

int FaultyFileSystem::SyncDirectory(int directory) {
    Record("dirsync");
    return PosixFileSystem::SyncDirectory(directory);
}

}  // namespace blanqor::test
