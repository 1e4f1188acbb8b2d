// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/faulty_file_system.h"

#include <unistd.h>

#include <cerrno>

namespace blanqor::test {

void FaultyFileSystem::FailWritesBeyond(std::int64_t offset, int err, int times) {
    m_failOffset = offset;
    m_failErr = err;
    m_failTimes = times;
}

int FaultyFileSystem::Write(int handle, const void* data, std::size_t count, std::size_t& written) {
    const std::int64_t at = ::lseek(handle, 0, SEEK_CUR);
    if (BeforeWrite) BeforeWrite(at);
    const std::string where = std::to_string(at) + "+" + std::to_string(count);
    const bool failing = m_failTimes != 0 && m_failOffset >= 0;
    if (failing && at + static_cast<std::int64_t>(count) > m_failOffset) {
        if (at < m_failOffset) {
            // The bytes before the limit reach the file, as on a full disk.
            Log.push_back("write " + std::to_string(at) + "+" + std::to_string(m_failOffset - at));
            return PosixFileSystem::Write(handle, data, static_cast<std::size_t>(m_failOffset - at),
                                          written);
        }
        if (m_failTimes > 0) --m_failTimes;
        Log.push_back("fail " + where);
        return m_failErr;
    }
    Log.push_back("write " + where);
    return PosixFileSystem::Write(handle, data, count, written);
}

int FaultyFileSystem::WriteRepeated(int handle, const void* chunk, std::size_t size,
                                    std::size_t times, std::size_t& written) {
    if (m_failTimes != 0 && m_failOffset >= 0) return Write(handle, chunk, size, written);
    const std::int64_t at = ::lseek(handle, 0, SEEK_CUR);
    if (BeforeWrite) BeforeWrite(at);
    Log.push_back("writev " + std::to_string(at) + "+" + std::to_string(size * times));
    return PosixFileSystem::WriteRepeated(handle, chunk, size, times, written);
}

int FaultyFileSystem::SetDirect(int handle, bool direct) {
    if (direct && m_refuseDirect) {
        Log.push_back("direct refused");
        return EINVAL;
    }
    Log.push_back(direct ? "direct on" : "direct off");
    return PosixFileSystem::SetDirect(handle, direct);
}

int FaultyFileSystem::Seek(int handle, std::int64_t position) {
    Log.push_back("seek " + std::to_string(position));
    return PosixFileSystem::Seek(handle, position);
}

int FaultyFileSystem::Sync(int handle) {
    if (!m_syncErrors.empty()) {
        const int err = m_syncErrors.front();
        m_syncErrors.pop_front();
        if (err != 0) {
            Log.push_back("sync failed");
            return err;
        }
    }
    Log.push_back("sync");
    return PosixFileSystem::Sync(handle);
}

int FaultyFileSystem::StartWriteback(int handle, std::int64_t offset, std::int64_t length) {
    Log.push_back("writeback " + std::to_string(offset) + "+" + std::to_string(length));
    if (m_writebackError != 0) return m_writebackError;
    return PosixFileSystem::StartWriteback(handle, offset, length);
}

int FaultyFileSystem::Close(int handle) {
    Log.push_back("close");
    const int err = PosixFileSystem::Close(handle);
    return m_closeError != 0 ? m_closeError : err;
}

int FaultyFileSystem::Rename(const FileInDirectory& from, int toDirectory, const std::string& to) {
    Log.push_back("rename " + from.Name + " " + to);
    return PosixFileSystem::Rename(from, toDirectory, to);
}

int FaultyFileSystem::Erase(const FileInDirectory& file) {
    Log.push_back("erase " + file.Name);
    return PosixFileSystem::Erase(file);
}

int FaultyFileSystem::SyncDirectory(int directory) {
    Log.push_back("dirsync");
    return PosixFileSystem::SyncDirectory(directory);
}

}  // namespace blanqor::test
