// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop_api/buf_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "desktop_api/dos_error.h"

namespace blanqor {
namespace {

// The batch is kept as copies of the buffer side by side, at least this
// long, so that a call needs few pieces (writev takes at most 1024).
constexpr std::size_t kBatchChunk = std::size_t{64} << 10;
constexpr std::size_t kMaxPieces = 1024;

// What sync_file_range answers where it is not available (a filesystem or a
// sandbox without it): then the stream simply leaves the writing to the Sync.
bool IsUnsupported(int err) {
    return err == ENOSYS || err == EINVAL || err == ESPIPE || err == EPERM || err == EOPNOTSUPP;
}

}  // namespace

void TStream::Error(int code, int info) {
    Status = code;
    ErrorInfo = info;
}

TBufStream::~TBufStream() {
    // Errors here have no one to tell them to; owners that care close first.
    if (Handle >= 0) Files.Close(Handle);
}

void TBufStream::Init(const FileInDirectory& file, unsigned mode, std::uint16_t size) {
    if (mode != stOpenWrite) {
        Failed(stInitError, EINVAL, IoDirection::Write);
        return;
    }
    if (int err = Files.OpenForWrite(file, Handle)) {
        Handle = -1;
        Failed(stInitError, err, IoDirection::Write);
        return;
    }
    if (size == 0) {
        Error(stInitError, 0);
        return;
    }
    BufSize = size;
    Buffer = std::make_unique_for_overwrite<unsigned char[]>(size);
    BatchCopies = (kBatchChunk + size - 1) / size;
    Batch = std::make_unique_for_overwrite<unsigned char[]>(BatchCopies * size);
    // Buffers per call: as many as make up the call's length, in whole chunks.
    BatchLimit = std::clamp<std::size_t>(kBatchBytes / size / BatchCopies * BatchCopies, 1,
                                         kMaxPieces * BatchCopies);
}

// What could not be written is dropped: a retry starts again from the file
// position, which tells the first byte that did not reach the file.
void TBufStream::WriteFailed(int err) {
    BufPtr = 0;
    BatchCount = 0;
    if (err == 0 || IsDiskFull(err)) {
        SystemError = err;
        Error(stWriteError, 0);
    } else {
        Failed(stError, err, IoDirection::Write);
    }
}

std::int64_t TBufStream::GetSize() {
    Flush();
    if (Status != stOk) return -1;
    std::int64_t size = -1;
    if (int err = Files.Size(Handle, size)) {
        Failed(stError, err, IoDirection::Read);
        return -1;
    }
    return size;
}

void TBufStream::Seek(std::int64_t position) {
    Flush();
    if (Status != stOk) return;
    if (int err = Files.Seek(Handle, position)) {
        Failed(stError, err, IoDirection::Write);
        return;
    }
    FilePos = position;
    WritebackFrom = position;
}

void TBufStream::Write(const void* data, std::size_t count) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (count > 0 && Status == stOk) {
        const std::size_t room = BufSize - BufPtr;
        const std::size_t n = count < room ? count : room;
        std::memcpy(Buffer.get() + BufPtr, bytes, n);
        BufPtr += n;
        bytes += n;
        count -= n;
        if (BufPtr == BufSize) QueueFullBuffer();
    }
}

void TBufStream::QueueFullBuffer() {
    if (BatchCount > 0 && std::memcmp(Batch.get(), Buffer.get(), BufSize) != 0) {
        WriteBatch();
        if (Status != stOk) return;
    }
    if (BatchCount == 0) {
        for (std::size_t k = 0; k < BatchCopies; ++k) {
            std::memcpy(Batch.get() + k * BufSize, Buffer.get(), BufSize);
        }
    }
    ++BatchCount;
    BufPtr = 0;
    if (BatchCount == BatchLimit) WriteBatch();
}

// The batch goes in one call of whole chunks and one of the buffers left
// over; whatever a short call left goes buffer by buffer, as single writes.
void TBufStream::WriteBatch() {
    const std::size_t count = BatchCount;
    if (count == 0) return;
    BatchCount = 0;
    const std::size_t chunk = BatchCopies * BufSize;
    const std::size_t calls[2][2] = {{chunk, count / BatchCopies},
                                     {count % BatchCopies * BufSize, 1}};
    std::size_t done = 0;
    for (const auto& [size, times] : calls) {
        if (size == 0 || times == 0 || count == 1) continue;
        std::size_t written = 0;
        if (int err = Put(Batch.get(), size, times, written)) {
            WriteFailed(err);
            return;
        }
        Advance(written);
        done += written;
        if (written < size * times) break;
    }
    while (done < count * BufSize) {
        const std::size_t at = done % BufSize;
        if (!WriteOut(Batch.get() + at, BufSize - at)) return;
        done += BufSize - at;
    }
}

void TBufStream::Flush() {
    if (Status != stOk) return;
    WriteBatch();
    if (Status != stOk) return;
    const std::size_t pending = BufPtr;
    BufPtr = 0;
    WriteOut(Buffer.get(), pending);
}

// Writes `count` bytes, retrying what a call leaves unwritten until the file
// refuses more. Result: false after telling the failure.
bool TBufStream::WriteOut(const unsigned char* data, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        std::size_t written = 0;
        const int err = Put(data + done, count - done, 1, written);
        if (err != 0 || written == 0) {
            WriteFailed(err);
            return false;
        }
        Advance(written);
        done += written;
    }
    return true;
}

// One call of `times` copies of `size` bytes.
int TBufStream::Put(const unsigned char* data, std::size_t size, std::size_t times,
                    std::size_t& written) {
    return times > 1 ? Files.WriteRepeated(Handle, data, size, times, written)
                     : Files.Write(Handle, data, size, written);
}

void TBufStream::Advance(std::size_t written) {
    FilePos += static_cast<std::int64_t>(written);
    if (FilePos - WritebackFrom >= kWritebackPiece) StartWriteback();
}

void TBufStream::StartWriteback() {
    if (CanStartWriteback) {
        const int err = Files.StartWriteback(Handle, WritebackFrom, FilePos - WritebackFrom);
        if (IsUnsupported(err)) {
            CanStartWriteback = false;
        } else if (err != 0 && WritebackError == 0) {
            WritebackError = err;
        }
    }
    WritebackFrom = FilePos;
}

void TBufStream::Sync() {
    Flush();
    if (Status != stOk) return;
    int err = Files.Sync(Handle);
    if (err == 0) err = WritebackError;
    WritebackError = 0;
    if (err != 0) WriteFailed(err);
}

void TBufStream::Close() {
    if (Handle < 0) return;
    Flush();
    const int err = Files.Close(Handle);
    Handle = -1;
    if (err != 0 && Status == stOk) Failed(stError, err, IoDirection::Write);
}

void TBufStream::Failed(int code, int err, IoDirection direction) {
    SystemError = err;
    Error(code, DosErrorCode(err, direction));
}

void TBufStream::Reset() {
    Status = stOk;
    ErrorInfo = 0;
    SystemError = 0;
    Discard();
}

void TBufStream::Discard() {
    BufPtr = 0;
    BatchCount = 0;
}

}  // namespace blanqor
