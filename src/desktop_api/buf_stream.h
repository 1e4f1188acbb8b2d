// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "desktop_api/dos_error.h"
#include "os/file_system.h"

namespace blanqor {

enum StreamStatus : int {
    stOk = 0,
    stError = -1,
    stInitError = -2,
    stReadError = -3,
    stWriteError = -4,
    stGetError = -5,
    stPutError = -6,
};

// The one mode the program opens a stream with: an existing file, for
// writing, neither created nor truncated.
enum StreamMode : unsigned {
    stOpenWrite = 0x3D01,
};

// A stream records its first failure in Status and ErrorInfo and then ignores
// every further operation until Reset.
class TStream {
  public:
    virtual ~TStream() = default;

    int Status = stOk;
    int ErrorInfo = 0;
    // The errno behind the failure, for telling the user why; 0 where the
    // failure has none (a zero buffer size, a short write).
    int SystemError = 0;

    // Records a failure; derived streams add the telling of it.
    virtual void Error(int code, int info);

  protected:
    TStream() = default;
};

// A buffered stream on one file, writing through FileSystem and the page
// cache. Writes collect in a buffer of the size given at creation and reach
// the file each time it is full, and at Seek, GetSize, Flush, Sync and Close.
//
// Full buffers that repeat the one before (as every buffer of a pass does)
// are written kBatchBytes at a time in one call: small writes cost the
// kernel far more per byte than long ones, and on a file that is not cached
// a write that covers only part of a cache page makes it read the rest from
// the disk first.
//
// The disk is not left idle until the Sync: every kWritebackPiece bytes
// written, the stream asks the kernel to start writing them out, so that the
// disk works while the next ones are being written and the Sync only waits
// for the last few.
class TBufStream : public TStream {
  public:
    // The longest write call of repeated buffers: a megabyte reaches the
    // speed of long writes through the cache, and it is also the most that
    // an abort lets finish.
    static constexpr std::size_t kBatchBytes = std::size_t{1} << 20;
    // Large enough that the kernel writes it out in long runs, small enough
    // that the disk gets its first work after a few milliseconds.
    static constexpr std::int64_t kWritebackPiece = std::int64_t{8} << 20;

    TBufStream(const TBufStream&) = delete;
    TBufStream& operator=(const TBufStream&) = delete;
    ~TBufStream() override;

    // The logical position: bytes written to the file plus those pending.
    std::int64_t GetPos() const {
        return FilePos + static_cast<std::int64_t>(BatchCount * BufSize + BufPtr);
    }
    // Writes out pending data, then answers the file's length; -1 on error.
    std::int64_t GetSize();
    // Writes out pending data, then moves to `position`.
    void Seek(std::int64_t position);
    void Write(const void* data, std::size_t count);
    // Writes out pending data; a write that stores only part is retried
    // until the file refuses more.
    void Flush();
    // Flush, then fdatasync: on success the data written so far is on disk.
    void Sync();
    // Writes out pending data (while the stream is sound) and closes the
    // file; a failing close is an error like a failing write.
    void Close();
    // Clears the error for a retry. A failed write has dropped what it could
    // not write, so GetPos tells the first byte that did not reach the file.
    void Reset();
    // Drops the pending data unwritten: a stream that is abandoned writes
    // nothing more, not even at Close.
    void Discard();

    int Handle = -1;
    std::size_t BufSize = 0;
    std::size_t BufPtr = 0;

  protected:
    explicit TBufStream(FileSystem& files) : Files(files) {}
    // Opens `file` with `mode` (only stOpenWrite: an existing file for
    // writing) and a buffer of `size` bytes. The open is reported before a
    // zero size, as the old stream did.
    void Init(const FileInDirectory& file, unsigned mode, std::uint16_t size);

  private:
    void WriteFailed(int err);
    // Records the failure `code` of a call that failed with `err`.
    void Failed(int code, int err, IoDirection direction);
    void QueueFullBuffer();
    void WriteBatch();
    bool WriteOut(const unsigned char* data, std::size_t count);
    int Put(const unsigned char* data, std::size_t size, std::size_t times, std::size_t& written);
    void Advance(std::size_t written);
    void StartWriteback();

    FileSystem& Files;
    std::unique_ptr<unsigned char[]> Buffer;
    // A full buffer, due BatchCount times over, held as BatchCopies copies
    // side by side.
    std::unique_ptr<unsigned char[]> Batch;
    std::size_t BatchCopies = 1;
    std::size_t BatchCount = 0;
    std::size_t BatchLimit = 1;
    std::int64_t FilePos = 0;        // where Buffer[0] goes in the file
    std::int64_t WritebackFrom = 0;  // the first byte written since the last start
    bool CanStartWriteback = true;
    // A failed start of writeback since the last Sync: the data of that range
    // may be lost, so the Sync fails with it even where fdatasync succeeds.
    int WritebackError = 0;
};

}  // namespace blanqor
