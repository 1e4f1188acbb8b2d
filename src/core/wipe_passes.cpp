// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/wipe_passes.h"

#include "core/layout_change.h"
#include "os/storage_probe.h"

namespace blanqor {

FileLayout LayoutBefore(FileSystem& files, int handle, std::int64_t size) {
    FileLayout before{size, false, {}};
    if (files.Layout(handle, size, before) != 0) before = {size, false, {}};
    return before;
}

bool ChangedSince(FileSystem& files, int handle, const FileLayout& before) {
    FileLayout after;
    if (files.Layout(handle, before.Size, after) != 0) return true;
    const bool inPlace = OverwriteOf(handle) == Overwrite::InPlace;
    return ChangedMeanwhile(before, after, PassLength(before.Size), inPlace);
}

}  // namespace blanqor
