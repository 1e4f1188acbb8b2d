// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/dialog_controls.h"

#include <QCheckBox>
#include <QIcon>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <algorithm>
#include <array>

#include "desktop_api/windows.h"
#include "gui/pictures.h"

namespace blanqor {
namespace {

constexpr std::uint32_t kTypeMask = 0x000F;
constexpr int kIconSize = 32;
constexpr int kButtonIconSize = 20;
constexpr int kBitmapBase = 1000;
constexpr qreal kShadeRadius = 8;

// The buttons that draw a picture of their own beside a standard caption.
struct StandardButton {
    int Id;
    const char* Text;
    const char* ThemeIcon;
    QStyle::StandardPixmap Fallback;
};
constexpr std::array<StandardButton, 3> kStandardButtons = {{
    {IDOK, "OK", "dialog-ok", QStyle::SP_DialogOkButton},
    {IDYES, "&Yes", "dialog-ok-apply", QStyle::SP_DialogYesButton},
    {IDNO, "&No", "dialog-cancel", QStyle::SP_DialogNoButton},
}};

bool IsClass(const ControlSpec& shape, const char* name) {
    return QString::fromStdString(shape.ClassName).compare(name, Qt::CaseInsensitive) == 0;
}

QWidget* CreateStatic(const ControlSpec& shape, QWidget* parent) {
    const QString text = QString::fromStdString(shape.Text);
    if ((shape.Style & kTypeMask) == SS_ICON) {
        auto* icon = new QLabel(parent);
        icon->setPixmap(
            RenderPicture(IconPath(text), {kIconSize, kIconSize}, parent->devicePixelRatioF()));
        icon->setGeometry({shape.Rect.topLeft(), QSize(kIconSize, kIconSize)});
        return icon;
    }
    const Qt::Alignment alignment =
        (shape.Style & kTypeMask) == SS_CENTER ? Qt::AlignHCenter : Qt::AlignLeft;
    auto* label = new StaticText(text, alignment | Qt::AlignTop, parent);
    label->setGeometry(shape.Rect);
    return label;
}

QWidget* CreatePushButton(const ControlSpec& shape, QWidget* parent) {
    if ((shape.Style & BBS_BITMAP) != 0) {
        auto* bitmap = new BitmapButton(BitmapPath(kBitmapBase + shape.Id), parent);
        bitmap->setGeometry(shape.Rect);
        return bitmap;
    }
    auto* button = new QPushButton(QString::fromStdString(shape.Text), parent);
    for (const StandardButton& standard : kStandardButtons) {
        if (standard.Id != shape.Id) continue;
        button->setText(standard.Text);
        button->setIcon(
            QIcon::fromTheme(standard.ThemeIcon, button->style()->standardIcon(standard.Fallback)));
        button->setIconSize({kButtonIconSize, kButtonIconSize});
    }
    button->setAutoDefault(true);
    button->setDefault((shape.Style & kTypeMask) == BS_DEFPUSHBUTTON);
    button->setGeometry(shape.Rect);
    return button;
}

QWidget* CreateShade(const ControlSpec& shape, QWidget* parent) {
    auto* shade = new ShadeFrame(parent);
    shade->setAttribute(Qt::WA_TransparentForMouseEvents);
    shade->setGeometry(shape.Rect);
    // Drawn behind the controls it frames, whatever the template's order.
    shade->lower();
    return shade;
}

QWidget* CreateCheckBox(const ControlSpec& shape, QWidget* parent) {
    auto* check = new QCheckBox(QString::fromStdString(shape.Text), parent);
    check->setGeometry(shape.Rect);
    return check;
}

QWidget* CreateEdit(const ControlSpec& shape, QWidget* parent) {
    auto* edit = new QLineEdit(QString::fromStdString(shape.Text), parent);
    if (shape.TextLen > 1) edit->setMaxLength(static_cast<int>(shape.TextLen - 1));
    edit->setGeometry(shape.Rect);
    return edit;
}

}  // namespace

QWidget* CreateControl(const ControlSpec& shape, QWidget* parent) {
    if (IsClass(shape, "STATIC")) return CreateStatic(shape, parent);
    if (IsClass(shape, "BorBtn")) return CreatePushButton(shape, parent);
    if (IsClass(shape, "BorShade")) return CreateShade(shape, parent);
    if (IsClass(shape, "BorCheck")) return CreateCheckBox(shape, parent);
    if (IsClass(shape, "Edit")) return CreateEdit(shape, parent);
    return nullptr;
}

StaticText::StaticText(const QString& text, Qt::Alignment alignment, QWidget* parent)
    : QLabel(parent), m_text(text) {
    setTextFormat(Qt::PlainText);
    setAlignment(alignment);
    Fit();
}

void StaticText::SetFullText(const QString& text) {
    m_text = text;
    Fit();
}

void StaticText::Widen(int room) {
    const QFontMetrics metrics = fontMetrics();
    if (2 * height() > 3 * metrics.height()) return;
    QRect place = geometry();
    place.setHeight(std::max(place.height(), metrics.height()));
    const int excess = std::min(metrics.horizontalAdvance(m_text), room) - place.width();
    if (excess > 0) {
        const int left = (alignment() & Qt::AlignHCenter) != 0 ? excess / 2 : 0;
        place.adjust(-left, 0, excess - left, 0);
        place.moveLeft(std::clamp(place.left(), 0, room - place.width()));
    }
    setGeometry(place);
}

void StaticText::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    Fit();
}

void StaticText::Fit() {
    // More than one and a half lines of room: the text may take several.
    const bool wrap = 2 * height() > 3 * fontMetrics().height();
    setWordWrap(wrap);
    if (wrap) {
        setText(m_text);
        setToolTip(QString());
        return;
    }
    const QString shown = fontMetrics().elidedText(m_text, Qt::ElideMiddle, width());
    setText(shown);
    setToolTip(shown == m_text ? QString() : m_text);
}

BitmapButton::BitmapButton(QString picturePath, QWidget* parent)
    : QAbstractButton(parent), m_picturePath(std::move(picturePath)) {}

void BitmapButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPixmap picture = RenderPicture(m_picturePath, size(), devicePixelRatioF());
    painter.drawPixmap(isDown() ? QPoint(1, 1) : QPoint(0, 0), picture);
}

void ShadeFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -2.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 30));
    painter.drawRoundedRect(frame.translated(0, 1.5), kShadeRadius, kShadeRadius);
    QLinearGradient fill(frame.topLeft(), frame.bottomLeft());
    fill.setColorAt(0, palette().color(QPalette::Base));
    fill.setColorAt(1, palette().color(QPalette::Window).darker(104));
    painter.setBrush(fill);
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    painter.drawRoundedRect(frame, kShadeRadius, kShadeRadius);
}

}  // namespace blanqor
