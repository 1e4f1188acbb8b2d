// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMessageBox>
#include <QObject>
#include <QTimer>
#include <deque>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "gui/desktop_dialog.h"

namespace blanqor::test {

// What a box looked like when it was answered, compared whole so that a
// test states every part of the box it expects and a failure shows them all.
struct SeenBox {
    std::string Text;
    std::string Caption;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons Buttons;
    bool HasOwner = false;
    std::string Detail;  // the informative text beneath

    friend bool operator==(const SeenBox&, const SeenBox&) = default;
};

void PrintTo(const SeenBox& box, std::ostream* os);

// Answers the boxes and dialogs that the program opens, in the order the
// test expects them, as a user would: each step waits until its box or dialog
// is on the screen, then acts on it. The steps run from a timer, so they also
// act inside the modal loops that the boxes and dialogs run.
class ModalAnswerer : public QObject {
    Q_OBJECT
  public:
    ModalAnswerer();

    // When a box with `text` is open: records it and presses `button`.
    void Box(const std::string& text, QMessageBox::StandardButton button);
    // When a box with `text` is open: records it and runs `act`.
    void Box(const std::string& text, std::function<void(QMessageBox&)> act);
    // When the dialog of `templateName` is open: runs `act` on it.
    void Dialog(const std::string& templateName, std::function<void(DesktopDialog&)> act);

    bool Done() const { return m_steps.empty(); }

    std::vector<SeenBox> Boxes;

  private:
    struct Step {
        std::function<QWidget*()> Find;
        std::function<void(QWidget*)> Act;
    };
    void Tick();

    std::deque<Step> m_steps;
    QTimer m_timer;
};

// The visible top-level widgets, for checking that a test left none open.
std::vector<std::string> VisibleWindows();

}  // namespace blanqor::test
