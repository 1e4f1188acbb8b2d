// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMenu>
#include <QPoint>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "core/wipe_progress.h"
#include "desktop_api/window.h"

namespace blanqor {

// The program on the desktop: a small window without a frame that shows the
// icon of the window object's class with its title beneath, at the place its
// attributes ask for where the window system lets a program choose.
//
// A click or right-click on it, Alt+Space, Shift+F10 or the Menu key opens
// its system menu, placed wholly on the screen: Move and Close, which it
// carries out itself, then what the window object appends, whose commands go
// to the window object as WM_SYSCOMMAND. Dragging it moves it. Local files
// dropped on it are announced by FilesDropped once the drop has returned.
class IconWindow : public QWidget {
    Q_OBJECT
  public:
    explicit IconWindow(TWindow& window);

    QMenu* SystemMenu() { return m_menu; }
    const QString& Caption() const { return m_caption; }
    void AppendSeparator() { m_menu->addSeparator(); }
    void AppendMenuItem(unsigned command, const QString& text);
    void ShowSystemMenu(QPoint globalPosition);

    // The window follows the mouse and the arrow keys until a click or Enter;
    // Escape puts it back.
    void BeginMove();
    bool Moving() const { return m_moving; }

    // Shows where the wipe of a file stands, until ClearProgress.
    void ShowProgress(const WipeProgress& progress);
    void ClearProgress();

  signals:
    void FilesDropped(const std::vector<std::string>& paths);
    // The user or the window system asked the window to close; it stays open
    // until it is hidden.
    void CloseRequested();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    QAction* AddCommand(unsigned command, const QString& text);
    void SysCommand(unsigned command);
    void EndMove(bool keep);
    void ShowStatus(const QString& text);

    TWindow& m_window;
    QString m_caption;
    QString m_iconPath;
    QMenu* m_menu;
    std::optional<WipeProgress> m_progress;

    QPoint m_pressedAt;
    QPoint m_grabOffset;
    bool m_dragging = false;
    bool m_draggingByHand = false;
    bool m_moving = false;
    QPoint m_moveStart;
};

}  // namespace blanqor
