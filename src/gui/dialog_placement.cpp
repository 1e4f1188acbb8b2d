// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/dialog_placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <array>

namespace blanqor {
namespace {

// Room between the tile and a window beside it.
constexpr int kGap = 8;

// `rect` moved as little as needed to lie in `area` (its top-left corner
// where it is the larger).
QRect Inside(QRect rect, const QRect& area) {
    rect.moveLeft(std::clamp(rect.left(), area.left(),
                             std::max(area.left(), area.right() + 1 - rect.width())));
    rect.moveTop(std::clamp(rect.top(), area.top(),
                            std::max(area.top(), area.bottom() + 1 - rect.height())));
    return rect;
}

int Overlap(const QRect& a, const QRect& b) {
    const QRect both = a.intersected(b);
    return both.isEmpty() ? 0 : both.width() * both.height();
}

// Before the window manager has framed a window its frame is unknown: the
// room is kept for a title bar of two lines of text and thin borders, or for
// the frame a window has shown since, whichever is the larger on each side.
// A frame smaller than the room kept lies inside it, since the window
// manager puts the frame's corner where the program asked.
QMargins g_lastFrame;

QMargins FrameRoom(const QWidget& dialog) {
    const int side = kGap / 2;
    const QMargins guess(side, 2 * dialog.fontMetrics().height(), side, side);
    return {std::max(guess.left(), g_lastFrame.left()), std::max(guess.top(), g_lastFrame.top()),
            std::max(guess.right(), g_lastFrame.right()),
            std::max(guess.bottom(), g_lastFrame.bottom())};
}

}  // namespace

bool ProgramPlacesWindows() {
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

QPoint PlaceClear(const QRect& wanted, const QRect& keepClear, const QRect& workArea, int gap) {
    const QRect first = Inside(wanted, workArea);
    if (keepClear.isEmpty() || !first.intersects(keepClear)) return first.topLeft();
    const std::array<QRect, 4> sides = {
        first.translated(keepClear.right() + 1 + gap - first.left(), 0),
        first.translated(keepClear.left() - gap - first.right() - 1, 0),
        first.translated(0, keepClear.bottom() + 1 + gap - first.top()),
        first.translated(0, keepClear.top() - gap - first.bottom() - 1),
    };
    QRect best = first;
    for (const QRect& side : sides) {
        const QRect placed = Inside(side, workArea);
        if (Overlap(placed, keepClear) == 0 && workArea.contains(placed)) return placed.topLeft();
        if (Overlap(placed, keepClear) < Overlap(best, keepClear)) best = placed;
    }
    return best.topLeft();
}

QSize ClientRoom(const QWidget& dialog, const QWidget* tile) {
    const QScreen* screen = tile != nullptr ? tile->screen() : dialog.screen();
    if (screen == nullptr) return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    return screen->availableGeometry().marginsRemoved(FrameRoom(dialog)).size();
}

DialogPlacement::DialogPlacement(QWidget& dialog, const QWidget* tile, const QWidget* over)
    : QObject(&dialog), m_dialog(dialog), m_tile(tile), m_over(over) {
    if (!ProgramPlacesWindows()) return;
    dialog.winId();
    dialog.windowHandle()->installEventFilter(this);
}

// The window's own Show comes once its size is final (a message box sizes
// itself only then) and before the window system is asked to map it: placed
// then, the window is never seen elsewhere. Moving it once it is framed
// would not be safe (Qt takes the frame twice on X11).
bool DialogPlacement::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::Show) {
        Place(FrameRoom(m_dialog));
    } else if (event->type() == QEvent::Expose) {
        const QMargins frame = m_dialog.windowHandle()->frameMargins();
        if (!frame.isNull()) g_lastFrame = frame;
    }
    return false;
}

void DialogPlacement::Place(const QMargins& frame) {
    const QRect tile = m_tile ? m_tile->frameGeometry() : QRect();
    const QScreen* screen = m_tile ? m_tile->screen() : m_dialog.screen();
    if (screen == nullptr) return;
    QRect window = QRect(QPoint(0, 0), m_dialog.size()).marginsAdded(frame);
    const QRect anchor = m_over ? m_over->frameGeometry() : tile;
    if (anchor.isValid()) window.moveCenter(anchor.center());
    m_dialog.move(PlaceClear(window, tile, screen->availableGeometry(), kGap));
}

}  // namespace blanqor
