// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "desktop_api/dialog.h"

namespace blanqor {

// The question before a file is wiped: Yes, No, or All Files of this drop.
class TConfirmDialog : public TDialog {
  public:
    TConfirmDialog(Shell& shell, HWnd parent, std::string templateName);

    void Yes();
    void No();
    void YesAll();
};

// Adds `lines` below the question and the buttons (and below the `top`
// pixels added there before) and across the dialog. Each line is given room
// to wrap once in the dialog's font. Result: the room taken.
int AddBelow(TDialog& dialog, int id, const std::vector<std::string>& lines, int top);

}  // namespace blanqor
