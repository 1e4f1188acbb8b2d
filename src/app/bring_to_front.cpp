// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/bring_to_front.h"

#include <QApplication>
#include <QWidget>

namespace blanqor {

// Prefers the active modal dialog to the given window and clears only the minimized flag, so that
// a maximized window stays maximized when shown.
void BringToFront(QWidget& window) {
    QWidget* const modal = QApplication::activeModalWidget();
    QWidget& target = modal ? *modal : window;
    target.setWindowState(target.windowState() & ~Qt::WindowMinimized);
    target.show();
    target.raise();
    target.activateWindow();
    QApplication::alert(&target);
}

}  // namespace blanqor
