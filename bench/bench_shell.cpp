// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench_shell.h"

namespace blanqor::bench {

int BenchShell::MessageBox(HWnd, const std::string& text, const std::string&, unsigned style) {
    Boxes.push_back(text);
    constexpr unsigned kButtons = 0x000F;
    // The button set sits in the low four bits of the style, so an icon flag combined with
    // MB_YESNO still counts as a question.
    return (style & kButtons) == MB_YESNO ? IDNO : IDOK;
}

int BenchShell::ExecDialog(TDialog&) {
    return IDYES;
}

}  // namespace blanqor::bench
