// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>

#include "desktop_api/buf_stream.h"
#include "os/file_system.h"

namespace blanqor {

// The passes write the file in blocks of this size.
inline constexpr std::int64_t kBlock = 1024;
inline constexpr std::array<unsigned char, 3> kPatterns = {0xFF, 0x00, 0xF6};
// From this size on a file is large: its passes keep the disk busy on their
// own for a while. It is never wiped ahead of its turn (files are wiped
// ahead so that the syncs of small files wait for the disk together; a large
// one would only take the disk from them), and the renames of the files
// before it are synced before its passes instead of waiting for them.
inline constexpr std::int64_t kLargeFile = std::int64_t{1} << 20;

// Every pass writes whole blocks while the position is at most the size, so a
// file of n bytes receives n div 1024 + 1 blocks.
inline std::int64_t PassLength(std::int64_t fileSize) {
    return (fileSize / kBlock + 1) * kBlock;
}

// Writes the block of `pattern` at `pos` into `stream`, positioned there, for
// a file of `fileSize` bytes. The part inside the original length goes in a
// write of its own, apart from the growth past it: a full disk then refuses
// only the growth (the kernel refuses a whole write that needs a block it
// cannot have), and the original content is overwritten all the same.
void WriteBlock(TBufStream& stream, const std::array<unsigned char, kBlock>& pattern,
                std::int64_t pos, std::int64_t fileSize);

// The layout of the file open on `handle`, of `size` bytes, before its first
// pass; unmapped where the filesystem cannot tell.
FileLayout LayoutBefore(FileSystem& files, int handle, std::int64_t size);

// Whether another program changed the file open on `handle` since `before`
// so that its old content may lie in blocks the passes did not overwrite: it
// was truncated and written again into new blocks, or grew or shrank. The
// blocks are compared only where a write over the data lands on the old
// blocks.
bool ChangedSince(FileSystem& files, int handle, const FileLayout& before);

}  // namespace blanqor
