// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

class QWidget;

namespace blanqor {

// Where a window whose frame is `frame` big goes so that it lies wholly in
// `workArea` and meets nothing of `keepClear`: at `wanted` when that is clear,
// else beside `keepClear`, `gap` away, on the first side with room (right,
// left, below, above), slid as little as needed. Should no side have room,
// the side that leaves most of the window clear, inside the work area.
QPoint PlaceClear(const QRect& wanted, const QRect& keepClear, const QRect& workArea, int gap);

// The room the client of `dialog` may take so that its frame stays within
// the work area of the screen it comes on: the tile's, where there is one.
QSize ClientRoom(const QWidget& dialog, const QWidget* tile);

// Whether the window system lets a program say where its windows go (X11),
// or places them itself (Wayland).
bool ProgramPlacesWindows();

// Places a box or dialog as it is shown: over `over` (the dialog that caused
// it), or beside the tile when there is none, never over the tile, on the
// tile's screen and inside its work area. Where the window system lets no program place its windows
// (Wayland), it does nothing. Gone with `dialog`.
class DialogPlacement : public QObject {
  public:
    DialogPlacement(QWidget& dialog, const QWidget* tile, const QWidget* over);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Place(const QMargins& frame);

    QWidget& m_dialog;
    QPointer<const QWidget> m_tile;
    QPointer<const QWidget> m_over;
};

}  // namespace blanqor
