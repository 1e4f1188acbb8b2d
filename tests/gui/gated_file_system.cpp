// SPDX-License-Identifier: GPL-3.0-or-later
#include "gated_file_system.h"

namespace blanqor::test {

void GatedFileSystem::Allow(int writes) {
    {
        const std::lock_guard lock(m_mutex);
        m_allowed += writes;
    }
    m_changed.notify_all();
}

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

void GatedFileSystem::Pass() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_open || m_allowed > 0; });
    if (!m_open) --m_allowed;
    ++m_writes;
}

int GatedFileSystem::Write(int handle, const void* data, std::size_t count, std::size_t& written) {
    Pass();
    return PosixFileSystem::Write(handle, data, count, written);
}

int GatedFileSystem::WriteRepeated(int handle, const void* chunk, std::size_t size,
                                   std::size_t times, std::size_t& written) {
    Pass();
    return PosixFileSystem::WriteRepeated(handle, chunk, size, times, written);
}

}  // namespace blanqor::test
