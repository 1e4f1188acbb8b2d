// SPDX-License-Identifier: GPL-3.0-or-later
// The yardstick for the program's start: the least a Qt Widgets program does
// to put a window of the icon's size on the screen, ending at its first paint.
#include <QApplication>
#include <QWidget>

#include "first_paint.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QWidget window;
    window.resize(96, 90);
    blanqor::bench::QuitOnFirstPaint watcher;
    window.installEventFilter(&watcher);
    window.show();
    return QApplication::exec();
}
