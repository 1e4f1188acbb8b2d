// SPDX-License-Identifier: GPL-3.0-or-later
#include "modal_answerer.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMetaEnum>
#include <QPointer>
#include <QTest>

namespace blanqor::test {
namespace {

// How often the front step looks for its window; a tick that finds none costs only a walk over the
// top-level widgets.
constexpr int kTickMs = 5;

// The active visible window of the wanted type that `match` accepts, or null, which Tick takes as
// not there yet. `match` sees only widgets that passed the type and activity checks, so it needs
// none of its own.
template <typename Widget>
Widget* FindVisible(const std::function<bool(Widget*)>& match) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* candidate = qobject_cast<Widget*>(widget);
        // A user acts on a window once it has come up and taken the focus.
        if (candidate != nullptr && candidate->isActiveWindow() && match(candidate)) {
            return candidate;
        }
    }
    return nullptr;
}

// The buttons by name, each once: the enum gives some a second name
// (FirstButton is Ok).
std::string ButtonNames(QMessageBox::StandardButtons buttons) {
    const QMetaEnum keys = QMetaEnum::fromType<QMessageBox::StandardButtons>();
    std::string names;
    int named = 0;
    for (int i = 0; i < keys.keyCount(); ++i) {
        const int value = keys.value(i);
        // Skips the zero entry, values not wholly in the set and values already named. Asking for
        // the whole value keeps out masks such as ButtonMask, which share bits with a button. Ok
        // and Cancel together give "Ok|Cancel".
        if (value == 0 || (buttons.toInt() & value) != value || (named & value) == value) continue;
        names += (names.empty() ? "" : "|") + std::string(keys.key(i));
        named |= value;
    }
    return names.empty() ? "none" : names;
}

// What a text of `box` says whole, as a screen reader hears it: the box
// breaks it into lines, and shortens a long name, to fit the screen.
QString Whole(const QMessageBox& box, const QString& shown) {
    for (const QLabel* label : box.findChildren<QLabel*>()) {
        if (!shown.isEmpty() && label->text() == shown) return label->accessibleName();
    }
    return shown;
}

}  // namespace

// GoogleTest finds this by its name and namespace when a comparison fails. PrintToString quotes
// and escapes, so a line break in the detail shows as \n.
void PrintTo(const SeenBox& box, std::ostream* os) {
    *os << "{text " << ::testing::PrintToString(box.Text) << ", caption "
        << ::testing::PrintToString(box.Caption) << ", icon "
        << QMetaEnum::fromType<QMessageBox::Icon>().valueToKey(box.Icon) << ", buttons "
        << ButtonNames(box.Buttons) << (box.HasOwner ? ", owned" : ", no owner") << ", detail "
        << ::testing::PrintToString(box.Detail) << "}";
}

// The timer runs for the answerer's whole life, but it ticks only while some event loop runs, be
// it the test's own wait or a modal one.
ModalAnswerer::ModalAnswerer() {
    connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::Tick);
    m_timer.start(kTickMs);
}

// The button must be one of the box's standard buttons, as button() gives null for others.
void ModalAnswerer::Box(const std::string& text, QMessageBox::StandardButton button) {
    Box(text,
        [button](QMessageBox& box) { QTest::mouseClick(box.button(button), Qt::LeftButton); });
}

void ModalAnswerer::Box(const std::string& text, std::function<void(QMessageBox&)> act) {
    const QString wanted = QString::fromStdString(text);
    m_steps.push_back(
        {[wanted]() -> QWidget* {
             return FindVisible<QMessageBox>(
                 [&](QMessageBox* box) { return Whole(*box, box->text()) == wanted; });
         },
         [this, act = std::move(act)](QWidget* widget) {
             auto* box = static_cast<QMessageBox*>(widget);
             Boxes.push_back({.Text = Whole(*box, box->text()).toStdString(),
                              .Caption = box->windowTitle().toStdString(),
                              .Icon = box->icon(),
                              .Buttons = box->standardButtons(),
                              .HasOwner = box->parentWidget() != nullptr,
                              .Detail = Whole(*box, box->informativeText()).toStdString()});
             act(*box);
         }});
}

// Matches by object name and, unlike Box, leaves no record in Boxes.
void ModalAnswerer::Dialog(const std::string& templateName,
                           std::function<void(DesktopDialog&)> act) {
    const QString name = QString::fromStdString(templateName);
    m_steps.push_back(
        {[name]() -> QWidget* {
             return FindVisible<DesktopDialog>(
                 [&](DesktopDialog* dialog) { return dialog->objectName() == name; });
         },
         [act = std::move(act)](QWidget* widget) { act(*static_cast<DesktopDialog*>(widget)); }});
}

// A step leaves the queue and acts from an event of its own, so that one
// whose action opens a modal loop holds up neither the timer nor the next.
void ModalAnswerer::Tick() {
    // Only the front step is looked at, so a window that a later step expects stays unanswered
    // until the earlier ones are taken.
    if (m_steps.empty()) return;
    QPointer<QWidget> widget = m_steps.front().Find();
    if (widget == nullptr) return;
    // Moved out first, as popping destroys the step. From the pop on Done() no longer counts this
    // step, though its action is still to run.
    auto act = std::move(m_steps.front().Act);
    m_steps.pop_front();
    QMetaObject::invokeMethod(
        this,
        [widget, act = std::move(act)] {
            // The window may have been destroyed between the tick and this event; the QPointer is
            // null then and the action is dropped.
            if (widget != nullptr) act(widget);
        },
        Qt::QueuedConnection);
}

// One entry for each window, its class and title, such as QMessageBox "Validator", so that a
// failed comparison names what was left open.
std::vector<std::string> VisibleWindows() {
    std::vector<std::string> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible()) {
            windows.push_back(std::string(widget->metaObject()->className()) + " \"" +
                              widget->windowTitle().toStdString() + "\"");
        }
    }
    return windows;
}

}  // namespace blanqor::test
