// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <mutex>

#include "os/posix_file_system.h"

namespace blanqor::test {

// The real file services, with writes held at a gate so that a test can keep
// a wipe in progress for as long as it needs. The gate starts closed.
class GatedFileSystem : public PosixFileSystem {
  public:
    // Lets `writes` more writes through.
    void Allow(int writes);
    // Lets every write through from now on.
    void Open();
    // Writes that have passed the gate.
    int Writes() const;

    int Write(int handle, const void* data, std::size_t count, std::size_t& written) override;
    int WriteRepeated(int handle, const void* chunk, std::size_t size, std::size_t times,
                      std::size_t& written) override;

  private:
    void Pass();

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
    int m_allowed = 0;
    int m_writes = 0;
};

}  // namespace blanqor::test
