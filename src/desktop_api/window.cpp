// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop_api/window.h"

namespace blanqor {

TWindow::TWindow(std::string title, Shell& shell) : m_shell(shell) {
    Attr.Title = std::move(title);
}

void TWindow::GetWindowClass(TWndClass& windowClass) const {
    windowClass.ClassName = GetClassName();
}

void TWindow::Dispatch(TMessage& message) {
    // A bound handler takes the place of the default handling, so one that still wants the system
    // to act must call DefWndProc itself.
    if (auto it = m_handlers.find(message.Message); it != m_handlers.end()) {
        it->second(message);
    } else {
        DefWndProc(message);
    }
}

}  // namespace blanqor
