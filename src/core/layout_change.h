// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "os/file_system.h"

namespace blanqor {

// Whether someone else changed the file between `before`, taken when it was
// opened (its original size and the extents of its original length), and
// `after`, taken once the last pass of `passLength` bytes reached the disk,
// so that the blocks overwritten may not be the ones that held its content:
// it ended shorter than it was or longer than the pass made it, or (where
// `compareExtents`, for filesystems that overwrite in place) a byte of its
// original length that lay in a known block lies elsewhere or nowhere now.
bool ChangedMeanwhile(const FileLayout& before, const FileLayout& after, std::int64_t passLength,
                      bool compareExtents);

}  // namespace blanqor
