// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/desktop_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>
#include <algorithm>
#include <utility>

#include "gui/contrast_style.h"
#include "gui/dialog_fit.h"
#include "gui/dialog_placement.h"
#include "gui/dialog_units.h"
#include "gui/window_flags.h"

namespace blanqor {
namespace {

// Room kept between a control added beyond the template's client area and
// the dialog's edge, and between neighbours, in dialog units.
constexpr int kMarginUnits = 4;
constexpr int kGapUnits = 2;
// The smallest font a dialog is drawn in to fit a small screen.
constexpr qreal kSmallestPoints = 7;
// Room between a text and the side and the top or foot of the frame it
// stands in, in dialog units: the templates' own room beside it, and below
// it the gap, as a line carries the room of its descent.
constexpr int kTextInsetAcross = 3;
constexpr int kTextInsetDown = kGapUnits;

// The base units of the font a template was drawn for: the pixel positions
// of the controls added to it count in these. The old system font, or the
// 10-point face the other templates name, on a screen of 96 dots per inch.
constexpr DialogUnits kSystemFontUnits{8, 16};
constexpr DialogUnits kTenPointUnits{7, 16};

DialogUnits DrawnFor(const DialogTemplate& dialogTemplate) {
    return dialogTemplate.PointSize == 0 ? kSystemFontUnits : kTenPointUnits;
}

// The top of the template's lowest row of push buttons, in its units: the
// lines a dialog adds under what it asks go there, above the buttons, so
// that they are read before the answer. The template's foot when it has no
// buttons.
int ButtonRowTop(const DialogTemplate& dialogTemplate) {
    constexpr std::uint32_t kBitmapButton = 0x8000;
    int top = -1;
    for (const TControl& c : dialogTemplate.Controls) {
        if (c.ClassName == "BorBtn" && (c.Style & kBitmapButton) == 0) top = std::max(top, c.Y);
    }
    return top < 0 ? dialogTemplate.H : top;
}

// The bottom of `widget`, a text given the lines it needs at its width.
int TallEnough(QWidget* widget) {
    if (auto* text = qobject_cast<StaticText*>(widget)) {
        const QRect g = text->geometry();
        const int lines = text->LinesNeeded(g.width());
        text->setGeometry(g.x(), g.y(), g.width(),
                          std::max(g.height(), lines * text->fontMetrics().lineSpacing()));
    }
    return widget->geometry().bottom() + 1;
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

// Templates place their controls for a language read from left to right; in
// one read from right to left each control takes the mirrored place, so that
// the dialog reads in the same order from its own start.
void Mirror(const std::vector<QWidget*>& controls, int width) {
    for (QWidget* widget : controls) {
        const QRect place = widget->geometry();
        widget->move(width - place.x() - place.width(), place.y());
    }
}

}  // namespace

// Every dialog is drawn in the desktop's font, whatever its template names,
// and measured in units of it, so that the whole dialog grows with the text.
// One too large for the screen it comes on, framed, has its added lines
// made wider, up to the screen's width, and where that is not enough it is
// drawn in the largest smaller font that fits, so that nothing the user must
// read lies out of sight.
DesktopDialog::DesktopDialog(TDialog& dialog, const DialogTemplate& dialogTemplate, QWidget* parent)
    : QDialog(parent, FixedDialogFlags((dialogTemplate.Style & WS_SYSMENU) != 0)),
      m_dialog(dialog),
      m_style(new ContrastStyle) {
    setWindowTitle(QString::fromStdString(dialogTemplate.Caption));
    setObjectName(QString::fromStdString(dialogTemplate.Name));
    setAccessibleName(windowTitle().trimmed());
    const QSize room = ClientRoom(*this, parent);
    const auto fits = [&room](const QSize& client) {
        return client.width() <= room.width() && client.height() <= room.height();
    };
    QSize client = Build(dialogTemplate, 0);
    if (!fits(client)) client = Build(dialogTemplate, room.width());
    while (!fits(client) && font().pointSizeF() > kSmallestPoints) {
        QFont smaller = font();
        smaller.setPointSizeF(std::max(kSmallestPoints, smaller.pointSizeF() - 1));
        setFont(smaller);
        client = Build(dialogTemplate, room.width());
    }
    setFixedSize(client);
    if (isRightToLeft()) {
        std::vector<QWidget*> widgets;
        for (const auto& control : m_controls) widgets.push_back(control.second);
        Mirror(widgets, client.width());
    }
    // Gone after the controls that use it.
    m_style->setParent(this);
    ChainTabStops();
    connect(qApp, &QApplication::focusChanged, this, &DesktopDialog::OnFocusChanged);
}

// Makes the controls anew in the dialog's font and answers the client's
// size. The lines added under the template take its width, or, where `wide`
// is not 0, as much of `wide` as they need, with the template's controls
// and those added in its place centred above them. Each added line starts below the one before,
// however many lines that one took.
QSize DesktopDialog::Build(const DialogTemplate& dialogTemplate, int wide) {
    for (const auto& control : m_controls) delete control.second;
    m_controls.clear();
    m_tabStops.clear();
    const DialogUnits units = DialogUnits::Of(font());
    const DialogUnits drawnFor = DrawnFor(dialogTemplate);
    QSize templateSize(units.ToPixelsX(dialogTemplate.W), units.ToPixelsY(dialogTemplate.H));
    for (const TControl& c : dialogTemplate.Controls) {
        AddControl(c, units.ToPixels(c.X, c.Y, c.W, c.H));
    }
    const int buttonRow = units.ToPixelsY(ButtonRowTop(dialogTemplate));
    const int lineWidth = std::max(templateSize.width(), std::min(wide, WidestAdded(units)));
    const int shift = (lineWidth - templateSize.width()) / 2;
    for (std::size_t i = 0; i < m_controls.size(); ++i)
        m_controls[i].second->move(m_controls[i].second->pos() + QPoint(shift, 0));
    templateSize.setWidth(lineWidth);
    int below = 0;  // the room the lines added above the buttons take
    for (const TControl& c : m_dialog.Controls) {
        QRect rect = units.Rescale(QRect(c.X, c.Y, c.W, c.H), drawnFor);
        if (c.BelowTemplate) {
            rect.moveTop(buttonRow + std::max(rect.top(), below));
            if (c.W == 0) rect.setWidth(templateSize.width() - 2 * rect.x());
        }
        if (!c.BelowTemplate) rect.translate(shift, 0);
        AddControl(c, rect);
        if (QWidget* added = Control(c.Id); c.BelowTemplate && added != nullptr) {
            below = std::max(below, TallEnough(added) - buttonRow);
        }
    }
    const QSize margin(units.ToPixelsX(kMarginUnits), units.ToPixelsY(kMarginUnits));
    if (below > 0) {
        MakeRoomAbove(buttonRow, below + margin.height(), dialogTemplate.Controls.size());
        templateSize.rheight() += below + margin.height();
    }
    QRect room(QPoint(0, 0), templateSize);
    for (std::size_t i = dialogTemplate.Controls.size(); i < m_controls.size(); ++i) {
        room = room.united(m_controls[i].second->geometry());
    }
    std::vector<QWidget*> widgets;
    for (const auto& control : m_controls) widgets.push_back(control.second);
    GiveMnemonics(widgets);
    FitControls(widgets, room.adjusted(margin.width(), 0, -margin.width(), 0),
                units.ToPixelsX(kGapUnits),
                QSize(units.ToPixelsX(kTextInsetAcross), units.ToPixelsY(kTextInsetDown)));
    QSize client = templateSize;
    for (std::size_t i = dialogTemplate.Controls.size(); i < m_controls.size(); ++i) {
        const QRect rect = m_controls[i].second->geometry();
        client = client.expandedTo(QSize(rect.right() + 1, rect.bottom() + 1) + margin);
    }
    return client;
}

// The width the widest line added under the template needs, with its
// margins, in the dialog's font.
int DesktopDialog::WidestAdded(const DialogUnits& units) const {
    int widest = 0;
    for (const TControl& c : m_dialog.Controls) {
        if (!c.BelowTemplate || c.W != 0) continue;
        for (const QString& line : QString::fromStdString(c.Text).split('\n')) {
            widest =
                std::max(widest, fontMetrics().horizontalAdvance(line) + 2 * units.ToPixelsX(c.X));
        }
    }
    return widest;
}

// Where the window system centres a dialog on the tile (a compositor that
// lets no program place its windows), a click aimed at the tile lands in
// the dialog's middle: the push buttons move down, with all that stands
// from their row down, and the dialog grows, until none meets an area the
// tile's size about the middle. A frame drawn above the dialog only moves
// that middle up, away from the buttons.
void DesktopDialog::KeepButtonsOffCentre(const QSize& tile) {
    const int gap = DialogUnits::Of(font()).ToPixelsY(kGapUnits);
    for (;;) {
        QRect centre(QPoint(0, 0), tile);
        centre.moveCenter(rect().center());
        int row = height();
        for (const auto& control : m_controls) {
            auto* button = qobject_cast<QPushButton*>(control.second);
            const QRect place = control.second->geometry();
            if (button != nullptr && place.intersects(centre)) row = std::min(row, place.top());
        }
        if (row == height()) return;
        const int shift = std::max(gap, centre.bottom() + 1 + gap - row) * 2;
        MakeRoomAbove(row, shift, m_controls.size());
        setFixedSize(width(), height() + shift);
    }
}

// Moves the template's controls from `row` down by `shift`, and last in
// the order a screen reader reads the dialog in.
void DesktopDialog::MakeRoomAbove(int row, int shift, std::size_t templateControls) {
    for (std::size_t i = 0; i < templateControls && i < m_controls.size(); ++i) {
        QWidget* widget = m_controls[i].second;
        if (widget->geometry().top() < row) continue;
        widget->move(widget->pos() + QPoint(0, shift));
        widget->raise();
    }
}

void DesktopDialog::AddControl(const TControl& control, const QRect& place) {
    QWidget* widget = CreateControl(control, place, this);
    if (widget == nullptr) return;
    widget->setObjectName(QString::number(control.Id));
    m_controls.emplace_back(control.Id, widget);
    const bool tabStop = (control.Style & WS_TABSTOP) != 0;
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->installEventFilter(this);
        button->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
        if (qobject_cast<QCheckBox*>(button) != nullptr) {
            button->setStyle(m_style);
        } else {
            const int id = control.Id;
            connect(button, &QAbstractButton::clicked, this, [this, id] { m_dialog.Command(id); });
        }
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setStyle(m_style);
        edit->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
        edit->setValidator(new InputFilter(m_dialog, control.Id, edit));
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

// A button's mnemonic moves the focus to it and then presses it: the move
// is asked about first, and a refused one leaves the button unpressed.
bool DesktopDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Shortcut) return !MayLeaveFor(static_cast<QWidget*>(watched));
    return QDialog::eventFilter(watched, event);
}

bool DesktopDialog::MayLeaveFor(QWidget* to) {
    QWidget* from = focusWidget();
    const int fromId = IdOf(from);
    if (from == to || fromId == -1 || to->focusPolicy() == Qt::NoFocus) return true;
    const bool moved = AskLeaving(fromId, to);
    if (moved) m_allowedTo = to;
    return moved;
}

// The dialog may tell the user in a box and take the focus back; the focus
// moves that causes are its own.
bool DesktopDialog::AskLeaving(int fromId, QWidget* to) {
    m_checkingFocus = true;
    const bool moved = m_dialog.FocusLeaving(fromId, IdOf(to));
    m_checkingFocus = false;
    return moved;
}

void DesktopDialog::OnFocusChanged(QWidget* from, QWidget* to) {
    QWidget* const allowed = std::exchange(m_allowedTo, nullptr);
    if (m_checkingFocus || from == nullptr || to == nullptr || to == allowed) return;
    if (from->window() != this || to->window() != this) return;
    const int fromId = IdOf(from);
    if (fromId == -1) return;
    const bool byMouse = QGuiApplication::mouseButtons() != Qt::NoButton;
    if (!AskLeaving(fromId, to) && byMouse) new PressEater(to);
}

}  // namespace blanqor
