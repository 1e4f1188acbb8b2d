// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "os/storage_probe.h"

namespace blanqor {

// The caution lines for the question before the wipe; none when the
// overwrite does what the user expects. At most two: the weightiest reason
// why old content may survive, and the other names that share the content.
std::vector<std::string> CautionLines(const StorageFindings& findings);

}  // namespace blanqor
