// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

#include "desktop_api/dialog.h"

namespace blanqor {

// The program's icon resource.
inline constexpr const char* IconName = "ICON_1";

// The dialog template of that name, or nullptr.
const DialogTemplate* FindDialogTemplate(std::string_view name);

}  // namespace blanqor
