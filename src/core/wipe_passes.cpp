// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/wipe_passes.h"

#include <algorithm>

#include "core/layout_change.h"
#include "os/storage_probe.h"

namespace blanqor {

// Writes a pass block by block and tells, from layouts taken before and after the passes, whether
// the file changed meanwhile.
void WriteBlock(TBufStream& stream, const std::array<unsigned char, kBlock>& pattern,
                std::int64_t pos, std::int64_t fileSize) {
    // With 1500 bytes, the block at 1024 has 476 inside and 548 past the end.
    const std::int64_t inside = std::clamp<std::int64_t>(fileSize - pos, 0, kBlock);
    if (inside > 0) stream.Write(pattern.data(), static_cast<std::size_t>(inside));
    if (inside < kBlock) {
        // Sends the inside part out first, so that buffering cannot join it with the growth in one
        // write.
        stream.Flush();
        stream.Write(pattern.data(), static_cast<std::size_t>(kBlock - inside));
    }
}

FileLayout LayoutBefore(FileSystem& files, int handle, std::int64_t size) {
    FileLayout before{size, false, {}};
    if (files.Layout(handle, size, before) != 0) before = {size, false, {}};
    return before;
}

bool ChangedSince(FileSystem& files, int handle, const FileLayout& before) {
    FileLayout after;
    // A layout that cannot be read counts as changed, so the callers keep the file instead of
    // erasing it.
    if (files.Layout(handle, before.Size, after) != 0) return true;
    const bool inPlace = OverwriteOf(handle) == Overwrite::InPlace;
    return ChangedMeanwhile(before, after, PassLength(before.Size), inPlace);
}

}  // namespace blanqor
