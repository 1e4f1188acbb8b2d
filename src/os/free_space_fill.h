// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "os/unique_fd.h"

namespace blanqor {

// What the filesystem holding an open directory has free, in bytes.
struct FreeSpace {
    std::uint64_t Free = 0;       // every free block
    std::uint64_t Available = 0;  // the blocks this process may have
    std::uint64_t BlockSize = 0;
    bool ReadOnly = false;
};

// statfs of the filesystem holding `directory`: 0 or the errno.
int MeasureFreeSpace(int directory, FreeSpace& space);

// Why a pass of the fill stopped.
enum class FillEnd {
    Full,     // the filesystem refused more (ENOSPC): every block it gives was written
    Quota,    // the user's quota refused more (EDQUOT)
    Stopped,  // the caller said not to go on
    Failed,   // a write, open or sync failed otherwise: Error says why
};

struct FillPass {
    FillEnd End = FillEnd::Full;
    int Error = 0;
    // The bytes this pass wrote and synced to the disk. Bytes written but not
    // synced (a failed sync, a stop) are not counted.
    std::uint64_t Synced = 0;
};

// Fills a filesystem's free space with files of a pattern through a
// directory on it, held by the caller for the fill's lifetime.
//
// The files never have a name where the filesystem can make them without
// (O_TMPFILE): whatever ends the program, the kernel frees them. Elsewhere
// each is made under a hidden name that is removed right after it is
// opened, so that only a crash in that moment can leave one behind. They
// are written past the page cache where the filesystem allows it, so that
// the fill neither evicts other programs' cache nor piles up dirty pages,
// and each is kept below the largest file the filesystem and the process's
// file size limit allow. Memory stays at one buffer of kChunk bytes,
// whatever the size of the disk.
class FreeSpaceFill {
  public:
    static constexpr std::size_t kChunk = std::size_t{4} << 20;

    explicit FreeSpaceFill(int directory);
    FreeSpaceFill(const FreeSpaceFill&) = delete;
    FreeSpaceFill& operator=(const FreeSpaceFill&) = delete;
    ~FreeSpaceFill();

    // Writes `pattern` over the files of the earlier passes from their start,
    // then adds to them until the filesystem refuses more or `limit` bytes
    // were added, and syncs every file. `proceed` is called with the bytes of
    // this pass written so far before each write and each sync; false stops
    // the pass.
    FillPass Pass(unsigned char pattern, const std::function<bool(std::uint64_t written)>& proceed,
                  std::uint64_t limit = UINT64_MAX);
    // Frees every file of the fill at once: the files have no name, so
    // closing them frees their blocks.
    void Free();

    // The bytes the files hold.
    std::uint64_t Size() const;
    // The bytes of the files that a pass wrote and synced: what was
    // overwritten at least once.
    std::uint64_t Covered() const;
    // Whether any file had to be made under a name.
    bool Named() const { return m_named; }
    // From the first time the filesystem refused more until Free; nullopt
    // while it never did.
    std::optional<std::chrono::steady_clock::duration> FullFor() const;

  private:
    struct Piece {
        UniqueFd Fd;
        std::uint64_t Size = 0;
        std::uint64_t PassBytes = 0;  // written by the pass under way
        std::uint64_t Covered = 0;    // synced by some pass
    };
    enum class Step { Written, Refused, TooLarge, Error };

    int OpenPiece(Piece& piece);
    UniqueFd OpenNameless(int flags, int& err) const;
    UniqueFd OpenHidden(int flags, int& err);
    Step WriteAt(Piece& piece, std::uint64_t offset, std::size_t count, std::size_t& done,
                 int& err);
    void LeaveDirect();
    bool Rewrite(Piece& piece, FillPass& pass, std::uint64_t& written,
                 const std::function<bool(std::uint64_t)>& proceed);
    void Grow(FillPass& pass, std::uint64_t& written, std::uint64_t limit,
              const std::function<bool(std::uint64_t)>& proceed);
    void SyncAll(FillPass& pass, const std::function<bool(std::uint64_t)>& proceed,
                 std::uint64_t written);
    std::uint64_t RoundUp(std::uint64_t bytes) const;
    void Refused();
    static bool Stop(FillPass& pass, FillEnd end, int err);

    int m_directory;
    std::uint64_t m_blockSize;
    std::uint64_t m_pieceLimit;
    std::unique_ptr<unsigned char, void (*)(void*)> m_buffer;
    std::vector<Piece> m_pieces;
    std::uint64_t m_covered = 0;
    bool m_direct = true;
    bool m_nameless = true;
    bool m_named = false;
    std::optional<std::chrono::steady_clock::time_point> m_fullSince;
    std::optional<std::chrono::steady_clock::time_point> m_freedAt;
};

}  // namespace blanqor
