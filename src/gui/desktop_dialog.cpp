// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/desktop_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>
#include <algorithm>

#include "gui/dialog_units.h"

namespace blanqor {
namespace {

// Room kept between a control added beyond the template's client area and
// the dialog's edge, in dialog units.
constexpr int kMarginUnits = 4;

// The old system font's base units. A template in the system font, and the
// pixel positions of the controls added to it, were laid out in these; the
// desktop's own font draws the texts.
constexpr DialogUnits kSystemFontUnits{8, 16};

DialogUnits UnitsOf(const DialogTemplate& dialogTemplate, const QFont& font) {
    return dialogTemplate.PointSize == 0 ? kSystemFontUnits : DialogUnits::Of(font);
}

QFont DialogFont(const DialogTemplate& dialogTemplate) {
    if (dialogTemplate.PointSize == 0) return QApplication::font();
    return QFont(QString::fromStdString(dialogTemplate.FaceName), dialogTemplate.PointSize);
}

Qt::WindowFlags DialogFlags(std::uint32_t style) {
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if ((style & WS_SYSMENU) != 0) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    return flags;
}

// Lets through only what the dialog accepts while the user types.
class InputFilter : public QValidator {
  public:
    InputFilter(const TDialog& dialog, int id, QObject* parent)
        : QValidator(parent), m_dialog(dialog), m_id(id) {}

    State validate(QString& input, int&) const override {
        return m_dialog.IsValidInput(m_id, input.toStdString()) ? Acceptable : Invalid;
    }

  private:
    const TDialog& m_dialog;
    int m_id;
};

// Swallows the mouse press that is on its way to `target`: when the press
// moved the focus and the move was refused with a box, the box has taken the
// click, so the press must neither toggle a check box nor press a button
// (which would then ask again). Gone once the press has passed.
class PressEater : public QObject {
  public:
    explicit PressEater(QWidget* target) : QObject(target) {
        target->installEventFilter(this);
        deleteLater();
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        return event->type() == QEvent::MouseButtonPress ||
               event->type() == QEvent::MouseButtonDblClick;
    }
};

}  // namespace

DesktopDialog::DesktopDialog(TDialog& dialog, const DialogTemplate& dialogTemplate, QWidget* parent)
    : QDialog(parent, DialogFlags(dialogTemplate.Style)), m_dialog(dialog) {
    setWindowTitle(QString::fromStdString(dialogTemplate.Caption));
    setObjectName(QString::fromStdString(dialogTemplate.Name));
    setFont(DialogFont(dialogTemplate));
    const DialogUnits units = UnitsOf(dialogTemplate, font());
    QSize client(units.ToPixelsX(dialogTemplate.W), units.ToPixelsY(dialogTemplate.H));
    for (const ControlTemplate& c : dialogTemplate.Controls) {
        AddControl({c.Id, c.ClassName, c.Text, units.ToPixels(c.X, c.Y, c.W, c.H), c.Style},
                   client.width());
    }
    const QSize margin(units.ToPixelsX(kMarginUnits), units.ToPixelsY(kMarginUnits));
    const QSize templateSize = client;
    for (const TControl& c : dialog.Controls) {
        QRect rect(c.X, c.Y, c.W, c.H);
        if (c.BelowTemplate) {
            rect.translate(0, templateSize.height());
            if (c.W == 0) rect.setWidth(templateSize.width() - 2 * c.X);
        }
        AddControl({c.Id, c.ClassName, c.Text, rect, c.Style, c.TextLen}, client.width());
        client = client.expandedTo(QSize(rect.right() + 1, rect.bottom() + 1) + margin);
    }
    setFixedSize(client);
    ChainTabStops();
    connect(qApp, &QApplication::focusChanged, this, &DesktopDialog::OnFocusChanged);
}

void DesktopDialog::AddControl(const ControlSpec& shape, int room) {
    QWidget* widget = CreateControl(shape, this);
    if (widget == nullptr) return;
    if (auto* text = qobject_cast<StaticText*>(widget)) text->Widen(room);
    widget->setObjectName(QString::number(shape.Id));
    m_controls.emplace_back(shape.Id, widget);
    const bool tabStop = (shape.Style & WS_TABSTOP) != 0;
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
        if (qobject_cast<QCheckBox*>(button) == nullptr) {
            const int id = shape.Id;
            connect(button, &QAbstractButton::clicked, this, [this, id] { m_dialog.Command(id); });
        }
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
        edit->setValidator(new InputFilter(m_dialog, shape.Id, edit));
    }
    if (tabStop) m_tabStops.push_back(widget);
}

void DesktopDialog::ChainTabStops() {
    for (std::size_t i = 1; i < m_tabStops.size(); ++i) {
        setTabOrder(m_tabStops[i - 1], m_tabStops[i]);
    }
    if (!m_tabStops.empty()) m_tabStops.front()->setFocus(Qt::OtherFocusReason);
}

QWidget* DesktopDialog::Control(int id) const {
    auto it = std::find_if(m_controls.begin(), m_controls.end(),
                           [id](const auto& control) { return control.first == id; });
    return it == m_controls.end() ? nullptr : it->second;
}

int DesktopDialog::IdOf(const QWidget* widget) const {
    auto it = std::find_if(m_controls.begin(), m_controls.end(),
                           [widget](const auto& control) { return control.second == widget; });
    return it == m_controls.end() ? -1 : it->first;
}

std::string DesktopDialog::GetItemText(int id) const {
    QWidget* widget = Control(id);
    if (auto* text = qobject_cast<StaticText*>(widget)) return text->FullText().toStdString();
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text().toStdString();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        return button->text().toStdString();
    }
    return {};
}

void DesktopDialog::SetItemText(int id, const std::string& text) {
    const QString value = QString::fromStdString(text);
    QWidget* widget = Control(id);
    if (auto* label = qobject_cast<StaticText*>(widget)) {
        label->SetFullText(value);
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setText(value);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(value);
    }
}

std::uint16_t DesktopDialog::IsDlgButtonChecked(int id) const {
    auto* check = qobject_cast<QCheckBox*>(Control(id));
    return check != nullptr && check->isChecked() ? 1 : 0;
}

void DesktopDialog::CheckDlgButton(int id, std::uint16_t check) {
    if (auto* box = qobject_cast<QCheckBox*>(Control(id))) box->setChecked(check != 0);
}

void DesktopDialog::SetFocus(int id) {
    if (QWidget* widget = Control(id)) widget->setFocus(Qt::OtherFocusReason);
}

void DesktopDialog::OnFocusChanged(QWidget* from, QWidget* to) {
    if (m_checkingFocus || from == nullptr || to == nullptr) return;
    if (from->window() != this || to->window() != this) return;
    const int fromId = IdOf(from);
    if (fromId == -1) return;
    // The dialog may tell the user in a box and take the focus back; the
    // focus moves that causes are its own.
    const bool byMouse = QGuiApplication::mouseButtons() != Qt::NoButton;
    m_checkingFocus = true;
    const bool moved = m_dialog.FocusLeaving(fromId, IdOf(to));
    m_checkingFocus = false;
    if (!moved && byMouse) new PressEater(to);
}

}  // namespace blanqor
