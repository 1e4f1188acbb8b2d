// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "os/deferred_unlink.h"
#include "os/file_system.h"
#include "os/unique_fd.h"

namespace blanqor {

// The file services on the real files of a Linux system.
class PosixFileSystem : public FileSystem {
  public:
    PosixFileSystem() = default;
    PosixFileSystem(const PosixFileSystem&) = delete;
    PosixFileSystem& operator=(const PosixFileSystem&) = delete;
    ~PosixFileSystem() override;

    void Identify(std::span<DroppedFile> files) override;
    int OpenDirectory(int at, const std::string& path, const FileIdentity& expected,
                      int& handle) override;
    int OpenForWrite(const FileInDirectory& file, int& handle) override;
    // The same for a path, identified as it is now: for files that were
    // not handed over earlier.
    int OpenForWrite(const std::string& path, int& handle);
    int Write(int handle, const void* data, std::size_t count, std::size_t& written) override;
    int WriteRepeated(int handle, const void* chunk, std::size_t size, std::size_t times,
                      std::size_t& written) override;
    int Seek(int handle, std::int64_t position) override;
    int Size(int handle, std::int64_t& size) override;
    int State(int handle, FileState& state) override;
    int Sync(int handle) override;
    int StartWriteback(int handle, std::int64_t offset, std::int64_t length) override;
    int Close(int handle) override;
    int Rename(const FileInDirectory& from, int toDirectory, const std::string& to) override;
    int Erase(const FileInDirectory& file) override;
    std::vector<ErasedButLeft> EndErases() override;
    void LeaveEraseRoom() override;
    int Check(const FileInDirectory& file) override;
    int SyncDirectory(int directory) override;
    int Layout(int handle, std::int64_t length, FileLayout& layout) override;

  private:
    // The private directory the last erase used, `Name` in the directory
    // `Parent` held open on `ParentHandle`. Each file moved into it takes a
    // name of its own, the next one counted from `Moved`, so that the
    // names moved in earlier need not be unlinked yet.
    struct EraseRoom {
        FileIdentity Parent;
        UniqueFd ParentHandle;
        UniqueFd Handle;
        std::string Name;
        bool UnlinkLater = false;
        std::uint64_t Moved = 0;
    };
    int RoomIn(int directory, int& room);
    int Park(int room, const FileInDirectory& file);
    // Where the room is, for the files that stay in it.
    std::string RoomPath() const;

    EraseRoom m_room;
    DeferredUnlink m_unlinks;
    std::vector<ErasedButLeft> m_left;  // for EndErases to tell
};

}  // namespace blanqor
