// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/confirm_dialog.h"

#include "core/win_const.h"

namespace blanqor {

// Ties each of the three buttons to a method that ends the dialog with that button's own id, so
// the result tells which answer was given.
TConfirmDialog::TConfirmDialog(Shell& shell, HWnd parent, std::string templateName)
    : TDialog(shell, parent, std::move(templateName)) {
    Bind(IDYES, [this] { Yes(); });
    Bind(IDNO, [this] { No(); });
    Bind(id_YesAll, [this] { YesAll(); });
}

void TConfirmDialog::Yes() {
    EndDialog(IDYES);
}
void TConfirmDialog::No() {
    EndDialog(IDNO);
}
void TConfirmDialog::YesAll() {
    EndDialog(id_YesAll);
}

}  // namespace blanqor
