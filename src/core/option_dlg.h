// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "desktop_api/dialog.h"

namespace blanqor {

// The controls the options dialog adds to its template.
constexpr int id_SecureWipe = 10000;
constexpr int id_NoBeep = 10001;
constexpr int id_CacheSize = 10002;

// The options: Secure Wipe, No Beep and the buffer size in kilobytes, 1 to
// 63. Its transfer record is the two check states and the size's text.
class TOptionDlg : public TDialog {
  public:
    TOptionDlg(Shell& shell, HWnd parent, std::string templateName);

    // Like OK, but ends the dialog with id_Save so that the settings are
    // also written.
    void Save();
};

}  // namespace blanqor
