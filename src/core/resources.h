// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string_view>

#include "desktop_api/dialog.h"

namespace blanqor {

// The program's icon resource.
inline constexpr const char* kIconName = "ICON_1";

// The templates of the program's dialogs.
inline constexpr const char* kQuestionTemplate = "DIALOG_1";  // the question before a file is wiped
inline constexpr const char* kAboutTemplate = "DIALOG_2";     // the About box
inline constexpr const char* kOptionsTemplate = "DIALOG_3";   // the options dialog
inline constexpr const char* kFreeSpaceTemplate = "DIALOG_4";  // the question before free space

// The dialog template of that name with its texts in the user's language,
// or nullopt.
std::optional<DialogTemplate> FindDialogTemplate(std::string_view name);

}  // namespace blanqor
