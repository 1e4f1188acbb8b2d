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
// What the wipe asks for (from its own thread) is modal to nothing, so that
// the icon stays a drop target and can be closed whatever the wipe waits
// for, unless a dialog of the desktop thread is open: then it is modal to
// the whole program, so that it comes over that dialog and answers. What the
// desktop thread asks for while something of the wipe is open is modal to
// the whole program, so that it comes over the wipe's box and is answered
// first (the question before a close); otherwise a box or dialog with an
// owner is modal to it, one without an owner to the whole program. When a
// box or dialog ends, the one still open beneath it takes the focus.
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
    // The box or dialog opened last of those still open; nullptr when none is.
    QDialog* Innermost() const { return m_open.empty() ? nullptr : m_open.back().Dialog; }

    int MessageBox(HWnd owner, const std::string& text, const std::string& caption,
                   unsigned style) override;
    // The file and the reason stand beneath the text, as its informative text.
    int FileMessageBox(HWnd owner, const std::string& text, const std::string& caption,
                       unsigned style, const FileTrouble& trouble) override;
    void MessageBeep(unsigned type) override;
    int ExecDialog(TDialog& dialog) override;
    std::string ChooseFolder(HWnd owner, const std::string& caption) override;
    void DragAcceptFiles(HWnd window, bool accept) override;
    HMenu GetSystemMenu(HWnd window, bool revert) override;
    void AppendMenu(HMenu menu, unsigned flags, unsigned id, const std::string& text) override;
    void DefWindowProc(HWnd window, const TMessage& message) override;

  signals:
    // A beep was asked for, whether the desktop played a sound or the bell.
    void Beeped(unsigned type);

  private:
    int ShowBox(HWnd owner, const std::string& text, const std::string& caption, unsigned style,
                const FileTrouble& trouble, bool fromWipe);
    int ShowDialog(TDialog& dialog, bool fromWipe);
    Qt::WindowModality ModalityFor(const QWidget* parent, bool fromWipe) const;
    int RunModal(QDialog& dialog, bool fromWipe, std::function<void()> dismiss);
    IconWindow* WindowOf(HWnd window) const;
    QWidget* ParentFor(HWnd owner, bool fromWipe) const;

    IconWindow* m_window = nullptr;
    EventSounds m_sounds;
    std::atomic<bool> m_ending{false};
    struct Open {
        QDialog* Dialog;
        bool FromWipe;
        std::function<void()> Dismiss;  // ends it
    };
    // Each box and dialog that is open, innermost last.
    std::vector<Open> m_open;
};

}  // namespace blanqor
