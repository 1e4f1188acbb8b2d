// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace blanqor {

// A file name (a byte string) as it can be shown to the user: valid UTF-8 is
// kept, control characters and bytes that are not UTF-8 become \n, \t or
// \xNN, so that every name is visible and none can forge a line of the text.
std::string DisplayName(const std::string& bytes);

}  // namespace blanqor
