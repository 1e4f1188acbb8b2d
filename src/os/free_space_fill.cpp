// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/free_space_fill.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace blanqor {
namespace {

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
// Large enough that a disk of many terabytes needs a few hundred files at
// most, far from the descriptor limit; FAT holds no file of 4 GiB.
constexpr std::uint64_t kPieceLimit = 64 * kGiB;
constexpr std::uint64_t kFatPieceLimit = 4 * kGiB - FreeSpaceFill::kChunk;
// Buffered writes start their writeback this often, so that dirty pages do
// not pile up until the sync.
constexpr std::uint64_t kWritebackBytes = std::uint64_t{8} << 20;

std::uint64_t BlockSizeOf(int directory) {
    struct statfs fs {};
    if (::fstatfs(directory, &fs) != 0 || fs.f_bsize < 512) return 512;
    return static_cast<std::uint64_t>(fs.f_bsize);
}

// Below the filesystem's largest file and the process's file size limit,
// which a write past would answer with SIGXFSZ, in whole chunks.
std::uint64_t PieceLimitOf(int directory) {
    struct statfs fs {};
    std::uint64_t limit = kPieceLimit;
    if (::fstatfs(directory, &fs) == 0 &&
        static_cast<std::uint32_t>(fs.f_type) == MSDOS_SUPER_MAGIC)
        limit = kFatPieceLimit;
    rlimit size{};
    if (::getrlimit(RLIMIT_FSIZE, &size) == 0 && size.rlim_cur != RLIM_INFINITY)
        limit = std::min<std::uint64_t>(limit, size.rlim_cur);
    return std::max<std::uint64_t>(limit / FreeSpaceFill::kChunk * FreeSpaceFill::kChunk,
                                   FreeSpaceFill::kChunk);
}

// Aligned for writes past the page cache.
std::unique_ptr<unsigned char, void (*)(void*)> MakeBuffer() {
    void* memory = std::aligned_alloc(4096, FreeSpaceFill::kChunk);
    return {static_cast<unsigned char*>(memory), std::free};
}

bool Refusal(int err) {
    return err == ENOSPC || err == EDQUOT;
}

FillEnd EndOf(int err) {
    return err == EDQUOT ? FillEnd::Quota : FillEnd::Full;
}

}  // namespace

int MeasureFreeSpace(int directory, FreeSpace& space) {
    struct statvfs fs {};
    if (::fstatvfs(directory, &fs) != 0) return errno;
    space.BlockSize = fs.f_frsize;
    space.Free = std::uint64_t{fs.f_bfree} * fs.f_frsize;
    space.Available = std::uint64_t{fs.f_bavail} * fs.f_frsize;
    space.ReadOnly = (fs.f_flag & ST_RDONLY) != 0;
    return 0;
}

FreeSpaceFill::FreeSpaceFill(int directory)
    : m_directory(directory),
      m_blockSize(BlockSizeOf(directory)),
      m_pieceLimit(PieceLimitOf(directory)),
      m_buffer(MakeBuffer()) {}

FreeSpaceFill::~FreeSpaceFill() {
    Free();
}

FillPass FreeSpaceFill::Pass(unsigned char pattern,
                             const std::function<bool(std::uint64_t)>& proceed,
                             std::uint64_t limit) {
    FillPass pass;
    if (!m_buffer) return {FillEnd::Failed, ENOMEM, 0};
    std::memset(m_buffer.get(), pattern, kChunk);
    std::uint64_t written = 0;
    bool goOn = true;
    for (Piece& piece : m_pieces) {
        piece.PassBytes = 0;
        if (goOn) goOn = Rewrite(piece, pass, written, proceed);
    }
    if (goOn) Grow(pass, written, limit, proceed);
    if (pass.End != FillEnd::Stopped && pass.End != FillEnd::Failed)
        SyncAll(pass, proceed, written);
    return pass;
}

void FreeSpaceFill::Free() {
    m_pieces.clear();
    if (m_fullSince && !m_freedAt) m_freedAt = std::chrono::steady_clock::now();
}

std::uint64_t FreeSpaceFill::Size() const {
    std::uint64_t size = 0;
    for (const Piece& piece : m_pieces) size += piece.Size;
    return size;
}

std::uint64_t FreeSpaceFill::Covered() const {
    return m_covered;
}

std::optional<std::chrono::steady_clock::duration> FreeSpaceFill::FullFor() const {
    if (!m_fullSince) return std::nullopt;
    return m_freedAt.value_or(std::chrono::steady_clock::now()) - *m_fullSince;
}

// A file of the fill, opened past the page cache where the filesystem
// allows it.
int FreeSpaceFill::OpenPiece(Piece& piece) {
    const int flags = O_WRONLY | O_CLOEXEC;
    for (;;) {
        const int direct = m_direct ? O_DIRECT : 0;
        int err = 0;
        piece.Fd = m_nameless ? OpenNameless(flags | direct, err) : OpenHidden(flags | direct, err);
        if (piece.Fd) return 0;
        if (m_nameless && (err == EOPNOTSUPP || err == EISDIR)) {
            m_nameless = false;
        } else if (m_direct && err == EINVAL) {
            m_direct = false;
        } else {
            return err;
        }
    }
}

UniqueFd FreeSpaceFill::OpenNameless(int flags, int& err) const {
    UniqueFd fd(::openat(m_directory, ".", flags | O_TMPFILE, 0600));
    if (!fd) err = errno;
    return fd;
}

// Where the filesystem cannot make a file without a name: a hidden one of a
// name no one else uses, removed at once.
UniqueFd FreeSpaceFill::OpenHidden(int flags, int& err) {
    std::random_device random;
    for (;;) {
        std::array<char, 32> name{};
        std::snprintf(name.data(), name.size(), ".blanqor-fill-%08x", random());
        UniqueFd fd(
            ::openat(m_directory, name.data(), flags | O_CREAT | O_EXCL | O_NOFOLLOW, 0600));
        if (!fd && errno == EEXIST) continue;
        if (!fd) {
            err = errno;
            return fd;
        }
        m_named = true;
        if (::unlinkat(m_directory, name.data(), 0) != 0) {
            err = errno;
            return {};
        }
        return fd;
    }
}

FreeSpaceFill::Step FreeSpaceFill::WriteAt(Piece& piece, std::uint64_t offset, std::size_t count,
                                           std::size_t& done, int& err) {
    for (;;) {
        const ssize_t n =
            ::pwrite(piece.Fd.Get(), m_buffer.get(), count, static_cast<off_t>(offset));
        if (n > 0) {
            done = static_cast<std::size_t>(n);
            piece.Size = std::max<std::uint64_t>(piece.Size, offset + done);
            piece.PassBytes += done;
            if (!m_direct && (offset + done) / kWritebackBytes != offset / kWritebackBytes) {
                ::sync_file_range(piece.Fd.Get(), 0, 0, SYNC_FILE_RANGE_WRITE);
            }
            return Step::Written;
        }
        err = n == 0 ? ENOSPC : errno;
        if (err == EINTR) continue;
        if (err == EINVAL && m_direct) {
            LeaveDirect();
            continue;
        }
        if (Refusal(err)) return Step::Refused;
        return err == EFBIG ? Step::TooLarge : Step::Error;
    }
}

// The filesystem took the flag but not the writes: every file goes through
// the page cache from now on.
void FreeSpaceFill::LeaveDirect() {
    m_direct = false;
    for (const Piece& piece : m_pieces) {
        const int flags = ::fcntl(piece.Fd.Get(), F_GETFL);
        if (flags >= 0) ::fcntl(piece.Fd.Get(), F_SETFL, flags & ~O_DIRECT);
    }
}

// Over the bytes the file holds. A copy-on-write filesystem needs new blocks
// for them and may refuse: the pass then ends full.
bool FreeSpaceFill::Rewrite(Piece& piece, FillPass& pass, std::uint64_t& written,
                            const std::function<bool(std::uint64_t)>& proceed) {
    std::uint64_t offset = 0;
    while (offset < piece.Size) {
        if (!proceed(written)) return Stop(pass, FillEnd::Stopped, 0);
        const std::size_t count = std::min<std::uint64_t>(kChunk, piece.Size - offset);
        std::size_t done = 0;
        int err = 0;
        switch (WriteAt(piece, offset, count, done, err)) {
            case Step::Written:
                offset += done;
                written += done;
                break;
            case Step::Refused:
                return Stop(pass, EndOf(err), 0);
            case Step::TooLarge:
            case Step::Error:
                return Stop(pass, FillEnd::Failed, err);
        }
    }
    return true;
}

// Adds to the last file, or a new one once it is as large as it may grow,
// until the filesystem refuses even one block.
void FreeSpaceFill::Grow(FillPass& pass, std::uint64_t& written, std::uint64_t limit,
                         const std::function<bool(std::uint64_t)>& proceed) {
    std::uint64_t chunk = kChunk;
    std::uint64_t added = 0;
    while (added < limit) {
        if (!proceed(written)) {
            Stop(pass, FillEnd::Stopped, 0);
            return;
        }
        if (m_pieces.empty() || m_pieces.back().Size + chunk > m_pieceLimit) {
            Piece piece;
            if (const int err = OpenPiece(piece); err != 0) {
                if (Refusal(err)) Refused();
                Stop(pass, Refusal(err) ? EndOf(err) : FillEnd::Failed, Refusal(err) ? 0 : err);
                return;
            }
            m_pieces.push_back(std::move(piece));
        }
        Piece& piece = m_pieces.back();
        const std::size_t count = std::min(chunk, RoundUp(limit - added));
        std::size_t done = 0;
        int err = 0;
        switch (WriteAt(piece, piece.Size, count, done, err)) {
            case Step::Written:
                written += done;
                added += done;
                break;
            case Step::Refused:
                // The last free blocks may not make a whole chunk.
                if (chunk > m_blockSize) {
                    chunk = std::max(m_blockSize, chunk / 2 / m_blockSize * m_blockSize);
                    break;
                }
                Refused();
                Stop(pass, EndOf(err), 0);
                return;
            case Step::TooLarge:
                if (piece.Size == 0) {
                    Stop(pass, FillEnd::Failed, err);
                    return;
                }
                m_pieceLimit = piece.Size;
                break;
            case Step::Error:
                Stop(pass, FillEnd::Failed, err);
                return;
        }
    }
}

// `bytes` in whole blocks, at most a chunk.
std::uint64_t FreeSpaceFill::RoundUp(std::uint64_t bytes) const {
    if (bytes >= kChunk) return kChunk;
    return (bytes + m_blockSize - 1) / m_blockSize * m_blockSize;
}

void FreeSpaceFill::Refused() {
    if (!m_fullSince) m_fullSince = std::chrono::steady_clock::now();
}

bool FreeSpaceFill::Stop(FillPass& pass, FillEnd end, int err) {
    pass.End = end;
    pass.Error = err;
    return false;
}

// Every file this pass wrote to, onto the disk. Only what a sync confirmed
// counts as overwritten.
void FreeSpaceFill::SyncAll(FillPass& pass, const std::function<bool(std::uint64_t)>& proceed,
                            std::uint64_t written) {
    for (Piece& piece : m_pieces) {
        if (piece.PassBytes == 0) continue;
        if (!proceed(written)) {
            Stop(pass, FillEnd::Stopped, 0);
            return;
        }
        if (::fdatasync(piece.Fd.Get()) != 0) {
            Stop(pass, FillEnd::Failed, errno);
            return;
        }
        pass.Synced += piece.PassBytes;
        if (piece.Size > piece.Covered) {
            m_covered += piece.Size - piece.Covered;
            piece.Covered = piece.Size;
        }
    }
}

}  // namespace blanqor
