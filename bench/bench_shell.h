// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "desktop_api/shell.h"

namespace blanqor::bench {

// A desktop without a user: every confirmation is answered Yes, and every
// message box is kept, since on this road a box only ever tells of a
// failure. The question that follows a failure is answered No, so that a
// lasting fault ends the run instead of repeating for ever.
class BenchShell : public Shell {
  public:
    int MessageBox(HWnd owner, const std::string& text, const std::string& caption,
                   unsigned style) override;
    void MessageBeep(unsigned) override {}
    int ExecDialog(TDialog& dialog) override;
    void DragAcceptFiles(HWnd, bool) override {}
    HMenu GetSystemMenu(HWnd, bool) override { return 0; }
    void AppendMenu(HMenu, unsigned, unsigned, const std::string&) override {}
    void DefWindowProc(HWnd, const TMessage&) override {}

    std::vector<std::string> Boxes;
};

}  // namespace blanqor::bench
