// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace blanqor {

// Where a file's birth mark comes from.
enum class BirthMark : std::uint8_t {
    None,        // the filesystem keeps neither: device and inode alone tell the file
    Time,        // the birth time, statx STATX_BTIME, in nanoseconds
    Generation,  // the inode generation, FS_IOC_GETVERSION
};

// Which file a name or an open handle refers to, so that a later operation
// can tell whether a name still leads to the same file. A filesystem gives
// a freed inode number to the next file made (ext4 at once), so the number
// alone takes a file made in place of a removed one for the old; the birth
// mark tells them apart wherever the filesystem keeps one.
struct FileIdentity {
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    BirthMark MarkFrom = BirthMark::None;
    std::uint64_t Birth = 0;
    auto operator<=>(const FileIdentity&) const = default;
};

// A point in time as the filesystem keeps it.
struct FileTime {
    std::int64_t Seconds = 0;
    std::uint32_t Nanoseconds = 0;
    auto operator<=>(const FileTime&) const = default;
};

// What a file's content was like at one moment: its length and when its data
// (Modified) and its inode (Changed, which no program can set back) last
// changed. Any difference means that it may no longer hold what it held.
struct FileState {
    std::int64_t Size = 0;
    FileTime Modified;
    FileTime Changed;
    bool operator==(const FileState&) const = default;
};

// The directory handle that stands for the program's current directory in
// the calls that take a directory (AT_FDCWD).
inline constexpr int kCurrentDirectory = -100;

// A file named within a directory held open, and the file that name must
// still refer to. Every call on it works in that directory, whatever has
// happened since to the path that led there, and acts only on `Identity`.
struct FileInDirectory {
    int Directory = kCurrentDirectory;
    std::string Name;
    FileIdentity Identity;
};

// A file as it was found when it was handed to the program (dropped on the
// window, named on the command line or by a second start): the directory
// that held it and the name itself. At the file's turn the path must still
// lead through that directory to that file.
struct DroppedFile {
    std::string Path;
    FileIdentity Directory;
    FileIdentity File;
    // The file as it was then; at its turn it must still be so.
    FileState State;
    int Error = 0;  // the errno of the lookup; then neither identity is known
    // The name was a folder then. An inode keeps its type, so a name that
    // still leads to `File` at its turn is a folder exactly when this says so.
    bool Folder = false;
};

// One run of a file's data on the device, as FIEMAP tells it.
struct FileExtent {
    std::int64_t Logical = 0;
    std::int64_t Physical = 0;
    std::int64_t Length = 0;
    // The device offset means what it says: the data is not waiting for
    // allocation, packed, inline, encoded or shared with another file (a
    // write to shared blocks goes to new ones by design).
    bool Located = false;
    bool operator==(const FileExtent&) const = default;
};

// Where a file's bytes lie: its size and, where the filesystem can tell
// (Mapped), the extents of its first `length` bytes in logical order.
struct FileLayout {
    std::int64_t Size = 0;
    bool Mapped = false;
    std::vector<FileExtent> Extents;
};

// The file services the program needs, DOS-style: every call answers 0 or an
// errno value, never throws. It is an interface so that tests can count calls
// and inject faults between the program and the real files.
// A file whose name an erase took, overwritten, that could not be
// unlinked afterwards in the private directory it was moved to: it stays
// there, as `Path`, for `Err`.
struct ErasedButLeft {
    std::string Path;
    int Err = 0;
};

class FileSystem {
  public:
    virtual ~FileSystem() = default;

    // For each of `files`: which directory holds its Path (links on the way
    // followed, as the path itself would follow them), which file its last
    // component names (never followed), whether that is a folder and what
    // its content is like now; its Error: 0, or the errno of the failed
    // lookup.
    virtual void Identify(std::span<DroppedFile> files) = 0;
    // Opens the directory `path` (relative to the directory `at`) and holds
    // it in `handle`, for Close, only if it is the directory `expected`:
    // EACCES when the path now leads elsewhere. The handle can be synced
    // wherever the user may read the directory.
    virtual int OpenDirectory(int at, const std::string& path, const FileIdentity& expected,
                              int& handle) = 0;

    // Opens `file` for writing, neither creating nor truncating it (a
    // truncating open would free the old blocks unwritten), only if its name
    // is still a regular file and that file is `file.Identity`. The name is
    // never followed if it is a symbolic link; FIFOs, sockets, devices,
    // directories and files of the kernel's pseudo filesystems are refused
    // with EACCES (EISDIR for a directory) without being opened for writing,
    // so opening never blocks and never disturbs a special file; a name that
    // leads to another file is refused with EACCES.
    virtual int OpenForWrite(const FileInDirectory& file, int& handle) = 0;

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
    // What the content of the file open on `handle` is like now.
    virtual int State(int handle, FileState& state) = 0;
    // fdatasync(2): the written data and what is needed to read it back.
    virtual int Sync(int handle) = 0;
    // Starts writing the range's dirty data to the disk and returns without
    // waiting for it (sync_file_range(2) with SYNC_FILE_RANGE_WRITE alone,
    // which leaves any write error for the next fdatasync to report too). It
    // promises nothing about the data; only Sync does.
    virtual int StartWriteback(int handle, std::int64_t offset, std::int64_t length) = 0;
    // Closes a file or directory handle.
    virtual int Close(int handle) = 0;

    // Renames `from` to `to` in the directory `toDirectory` without ever
    // replacing an existing `to`, and only while `from` is `from.Identity`;
    // should the name have been swapped for another file at the last moment,
    // that file is moved back. EEXIST when `to` exists, ESTALE when `from`
    // is not (or no longer) the file, EXDEV across filesystems.
    virtual int Rename(const FileInDirectory& from, int toDirectory, const std::string& to) = 0;
    // Removes the name only while it refers to `file.Identity` (ESTALE
    // otherwise). The name is first moved into a private directory beside
    // it, where nobody else can swap it, and checked there; where no such
    // directory can be made (a full filesystem) it is checked in place and
    // removed at once.
    //
    // The private directory is kept for the next erases in the same
    // directory until EndErases, so that a drop of many files makes and
    // removes one instead of one per file. The name is gone when Erase
    // returns; the file, checked and alone in the private directory, may be
    // unlinked there (and its blocks freed) a little later, by EndErases at
    // the latest.
    virtual int Erase(const FileInDirectory& file) = 0;
    // Removes the private directory the erases kept, if any, and returns
    // once every file erased is unlinked and its blocks are freed. Result:
    // the files whose late unlink failed, which stay where it was tried.
    virtual std::vector<ErasedButLeft> EndErases() = 0;
    // Removes the private directory the erases kept, if any, once the files
    // erased through it are unlinked: before the directory that holds it is
    // to be removed. The next erase makes a new one. What could not be
    // unlinked is kept for EndErases to tell.
    virtual void LeaveEraseRoom() = 0;
    // Whether the name of `file` still refers to `file.Identity`: 0, ESTALE,
    // or the errno of the lookup (ENOENT once it is gone).
    virtual int Check(const FileInDirectory& file) = 0;
    // fsync(2) on the directory, so that renames and removals in it survive
    // a power cut.
    virtual int SyncDirectory(int directory) = 0;

    // The size of the file open on `handle` and the extents of its first
    // `length` bytes. Mapped stays false where the filesystem has no FIEMAP.
    virtual int Layout(int handle, std::int64_t length, FileLayout& layout) = 0;
};

}  // namespace blanqor
