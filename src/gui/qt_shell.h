// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "desktop_api/shell.h"
#include "gui/event_sounds.h"

class QDialog;

namespace blanqor {

class IconWindow;

// The desktop services on Qt Widgets. Whichever thread asks, boxes and
// dialogs are shown on the thread that owns this object, and the asking
// thread waits there for the user's answer.
//
// A box or dialog with an owner is modal to it; one without an owner that the
// wipe asks for is modal to nothing, so the icon stays a drop target and can
// still be closed; any other one is modal to the whole program.
class QtShell : public QObject, public Shell {
    Q_OBJECT
  public:
    QtShell() = default;

    // Makes `window` known under the handle that the window object will hold.
    HWnd Attach(IconWindow* window);

    // For a program that is ending: every open box and dialog is ended and
    // every later one is answered at once, without being shown, as Cancel,
    // No or OK would answer it; beeps stay silent.
    void EndAll();

    int MessageBox(HWnd owner, const std::string& text, const std::string& caption,
                   unsigned style) override;
    // The file and the reason stand beneath the text, as its informative text.
    int FileMessageBox(HWnd owner, const std::string& text, const std::string& caption,
                       unsigned style, const FileTrouble& trouble) override;
    void MessageBeep(unsigned type) override;
    int ExecDialog(TDialog& dialog) override;
    void DragAcceptFiles(HWnd window, bool accept) override;
    HMenu GetSystemMenu(HWnd window, bool revert) override;
    void AppendMenu(HMenu menu, unsigned flags, unsigned id, const std::string& text) override;
    void DefWindowProc(HWnd window, const TMessage& message) override;

  signals:
    // A beep was asked for, whether the desktop played a sound or the bell.
    void Beeped(unsigned type);

  private:
    int ShowBox(HWnd owner, const std::string& text, const std::string& caption, unsigned style,
                const QString& detail, bool fromWipe);
    int ShowDialog(TDialog& dialog);
    int RunModal(QDialog& dialog, std::function<void()> dismiss);
    IconWindow* WindowOf(HWnd window) const;

    IconWindow* m_window = nullptr;
    EventSounds m_sounds;
    std::atomic<bool> m_ending{false};
    // What ends each box and dialog that is open, innermost last.
    std::vector<std::pair<QDialog*, std::function<void()>>> m_open;
};

}  // namespace blanqor
