// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace blanqor {

// Which file an open handle refers to, so that a later operation by name can
// tell whether the name still leads to the same file.
struct FileIdentity {
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The file services the program needs, DOS-style: every call answers 0 or an
// errno value, never throws. It is an interface so that tests can count calls
// and inject faults between the program and the real files.
class FileSystem {
  public:
    virtual ~FileSystem() = default;

    // Opens an existing regular file for writing, neither creating nor
    // truncating it (a truncating open would free the old blocks unwritten).
    // The last path component is never followed if it is a symbolic link;
    // FIFOs, sockets, devices, directories and files of the kernel's pseudo
    // filesystems are refused with EACCES without being opened for writing,
    // so opening never blocks and never disturbs a special file.
    virtual int OpenForWrite(const std::string& path, int& handle) = 0;

    // One write(2) at the current position; `written` may be less than
    // `count`. EINTR is retried inside.
    virtual int Write(int handle, const void* data, std::size_t count, std::size_t& written) = 0;
    // One writev(2) of `times` copies of the `size` bytes at `chunk` (times
    // at most 1024), so that many equal chunks cost one call; `written` may
    // be less than times * size.
    virtual int WriteRepeated(int handle, const void* chunk, std::size_t size, std::size_t times,
                              std::size_t& written) = 0;
    virtual int Seek(int handle, std::int64_t position) = 0;
    virtual int Size(int handle, std::int64_t& size) = 0;
    // fdatasync(2): the written data and what is needed to read it back.
    virtual int Sync(int handle) = 0;
    // Starts writing the range's dirty data to the disk and returns without
    // waiting for it (sync_file_range(2) with SYNC_FILE_RANGE_WRITE alone,
    // which leaves any write error for the next fdatasync to report too). It
    // promises nothing about the data; only Sync does.
    virtual int StartWriteback(int handle, std::int64_t offset, std::int64_t length) = 0;
    virtual int Close(int handle) = 0;
    virtual int Identify(int handle, FileIdentity& identity) = 0;

    // Renames `from` to `to` without ever replacing an existing `to`, and only
    // while `from` is the file `expected`; should `from` have been swapped for
    // another file at the last moment, that file is moved back. EEXIST when
    // `to` exists, ESTALE when `from` is not (or no longer) `expected`.
    virtual int Rename(const std::string& from, const std::string& to,
                       const FileIdentity& expected) = 0;
    // Removes the name `path` only while it refers to `expected` (ESTALE
    // otherwise). The name is first moved into a private directory beside it,
    // where nobody else can swap it, and checked there.
    virtual int Erase(const std::string& path, const FileIdentity& expected) = 0;
};

}  // namespace blanqor
