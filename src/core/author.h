// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace blanqor {

// The About box's credit line, 24 characters, kept out of the program's
// plain text.
std::string MyName();

}  // namespace blanqor
