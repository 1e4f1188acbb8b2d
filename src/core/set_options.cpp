// SPDX-License-Identifier: GPL-3.0-or-later
#include <vector>

#include "core/option_dlg.h"
#include "core/resources.h"
#include "core/win_const.h"
#include "core/wipe_wnd.h"
#include "desktop_api/range_validator.h"

namespace blanqor {

// OK applies the dialog's values for this run, Save also writes them;
// Escape and the close box leave everything as it was.
void TWipeWnd::SetOptions() {
    TOptionDlg dialog(m_shell, HWindow, kOptionsTemplate);
    std::vector<TransferValue> record = {
        static_cast<std::uint16_t>(SecureWipe ? 1 : 0),
        static_cast<std::uint16_t>(Mute ? 1 : 0),
        std::to_string(CacheSize / kKilobyte),
    };
    dialog.TransferBuffer = &record;
    const int result = m_shell.ExecDialog(dialog);
    if (result == IDCANCEL) return;
    SecureWipe = std::get<std::uint16_t>(record[0]) == 1;
    Mute = std::get<std::uint16_t>(record[1]) == 1;
    if (const std::optional<long> kb = ParseNumber(std::get<std::string>(record[2]))) {
        CacheSize = static_cast<std::uint16_t>(*kb * kKilobyte);
    }
    if (result == id_Save) SaveOptions();
}

}  // namespace blanqor
