// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/confirm_dialog.h"

#include "core/win_const.h"

namespace blanqor {
namespace {

constexpr int kLineRoom = 36;

}  // namespace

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
    // Ends with its own id, not IDYES, so the result tells a yes for the whole drop from one for a
    // single file.
    EndDialog(id_YesAll);
}

// Blocks stack when `top` is the sum of earlier results: two lines at 0 return 72, where the next
// block starts. No lines add no control.
int AddBelow(TDialog& dialog, int id, const std::vector<std::string>& lines, int top) {
    if (lines.empty()) return 0;
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    // Three entries take 3 * 36 = 108 pixels, whether or not they wrap.
    const int height = kLineRoom * static_cast<int>(lines.size());
    dialog.Add(CenteredText({.Id = id,
                             .Text = std::move(text),
                             .X = 12,
                             .Y = top,
                             .W = 0,
                             .H = height,
                             .BelowTemplate = true}));
    return height;
}

}  // namespace blanqor
