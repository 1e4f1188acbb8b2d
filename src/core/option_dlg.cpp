// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/option_dlg.h"

#include <memory>

#include "core/win_const.h"
#include "desktop_api/range_validator.h"
#include "desktop_api/translation.h"

namespace blanqor {
namespace {

constexpr long kMinCacheKb = 1;
// Keep this equal to kMaxStoredKb in options_file.cpp: a larger size could be entered and saved,
// but loading would replace it with the default. At 1024 bytes to the kilobyte, 63 gives 64512,
// which still fits the 16 bits it is loaded into.
constexpr long kMaxCacheKb = 63;
constexpr std::uint32_t kCheckBoxStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr std::uint32_t kEditStyle =
    WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;

TControl CheckBox(int id, std::string text, int y) {
    return {.Id = id,
            .ClassName = "BorCheck",
            .Text = std::move(text),
            .X = 118,
            .Y = y,
            .W = 110,
            .H = 15,
            .Style = kCheckBoxStyle,
            .Transfer = true};
}

}  // namespace

TOptionDlg::TOptionDlg(Shell& shell, HWnd parent, std::string templateName)
    : TDialog(shell, parent, std::move(templateName)) {
    Add(CheckBox(id_SecureWipe, Tr("&Secure Wipe"), 55));
    Add(CheckBox(id_NoBeep, Tr("&No Beep"), 85));
    Add({.Id = id_CacheSize,
         .ClassName = "Edit",
         .Text = "0",
         .X = 158,
         .Y = 103,
         .W = 30,
         .H = 22,
         .Style = kEditStyle,
         .TextLen = 3,
         .Transfer = true,
         .Validator = std::make_shared<TRangeValidator>(kMinCacheKb, kMaxCacheKb)});
    Bind(id_Save, [this] { Save(); });
}

void TOptionDlg::Save() {
    // An entry that CanClose turns down leaves the dialog open and the transfer record untouched.
    if (!CanClose()) return;
    // The controls are read while the dialog still runs, so the record is filled by the time the
    // caller sees id_Save.
    TransferData(Transfer::GetData);
    EndDialog(id_Save);
}

}  // namespace blanqor
