// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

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

}  // namespace blanqor
