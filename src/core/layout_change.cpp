// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/layout_change.h"

#include <algorithm>
#include <vector>

namespace blanqor {
namespace {

// Whether the bytes of `old` below `limit` still lie where `old` put them,
// through the extents of `now` from `next` on (both in logical order).
// `next` moves past the extents that end before `old` does, for the next call.
bool StillInPlace(const FileExtent& old, std::int64_t limit, const std::vector<FileExtent>& now,
                  std::size_t& next) {
    std::int64_t from = old.Logical;
    const std::int64_t to = std::min(old.Logical + old.Length, limit);
    while (from < to) {
        while (next < now.size() && now[next].Logical + now[next].Length <= from) ++next;
        if (next == now.size()) return false;
        const FileExtent& e = now[next];
        if (e.Logical > from || !e.Located) return false;
        if (e.Physical - e.Logical != old.Physical - old.Logical) return false;
        from = e.Logical + e.Length;
    }
    return true;
}

}  // namespace

bool ChangedMeanwhile(const FileLayout& before, const FileLayout& after, std::int64_t passLength,
                      bool compareExtents) {
    if (after.Size < before.Size || after.Size > passLength) return true;
    if (!compareExtents || !before.Mapped || !after.Mapped) return false;
    std::size_t next = 0;
    for (const FileExtent& old : before.Extents) {
        if (old.Logical >= before.Size) break;
        if (old.Located && !StillInPlace(old, before.Size, after.Extents, next)) return true;
    }
    return false;
}

}  // namespace blanqor
