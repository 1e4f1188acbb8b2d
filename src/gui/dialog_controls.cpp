// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/dialog_controls.h"

#include <QCheckBox>
#include <QEvent>
#include <QFile>
#include <QIcon>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <cmath>

#include "desktop_api/translation.h"
#include "desktop_api/windows.h"
#include "gui/contrast.h"
#include "gui/fitted_text.h"
#include "gui/pictures.h"

namespace blanqor {
namespace {

// Added to a control's id to number its bitmap: id 1 asks BitmapPath for 1001.
constexpr int kBitmapBase = 1000;
constexpr qreal kShadeRadius = 8;
// How far the frame's fill leans from the window's colour toward its text's.
constexpr double kShadeLean = 0.06;

enum class Glyph { Check, Cross };

// The buttons that draw a picture of their own beside a standard caption,
// all from the one set below.
struct StandardButton {
    int Id;
    const char* Text;
    Glyph Picture;
    QColor Colour;
};
const std::array<StandardButton, 3> kStandardButtons = {{
    {IDOK, TrMark("OK"), Glyph::Check, QColor(0x26, 0x8a, 0x3c)},
    {IDYES, TrMark("&Yes"), Glyph::Check, QColor(0x26, 0x8a, 0x3c)},
    {IDNO, TrMark("&No"), Glyph::Cross, QColor(0xc0, 0x1c, 0x28)},
}};

// The titles of the pictures (their SVG <title>), which a screen reader
// speaks; marked here for the catalogue.
const std::array<const char*, 2> kPictureTitles = {TrMark("Blanqor logo"), TrMark("Question")};

QString TitleInLanguage(const QString& title) {
    for (const char* known : kPictureTitles) {
        if (title == QLatin1String(known)) return QString::fromUtf8(Tr(known));
    }
    return title;
}

bool IsClass(const TControl& control, const char* name) {
    return QString::fromStdString(control.ClassName).compare(name, Qt::CaseInsensitive) == 0;
}

// A check mark or a cross, in `colour` made to stand out from the button.
QIcon ButtonIcon(Glyph glyph, const QColor& colour, const QPalette& palette, int size,
                 qreal pixelRatio) {
    const QColor ink = WithContrast(colour, palette.color(QPalette::Button),
                                    palette.color(QPalette::ButtonText), kLineContrast);
    // The pixmap is sized in device pixels but painted in logical ones: size 16 at a ratio of 2
    // gives 32 by 32 pixels, and the path below still counts to 16.
    QPixmap pixmap(QSize(size, size) * pixelRatio);
    pixmap.setDevicePixelRatio(pixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ink, size / 6.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const qreal s = size;
    // The points are fractions of the size, with y growing downward, so the glyph scales with the
    // font height it is made for.
    QPainterPath path;
    if (glyph == Glyph::Check) {
        path.moveTo(0.18 * s, 0.52 * s);
        path.lineTo(0.42 * s, 0.76 * s);
        path.lineTo(0.84 * s, 0.26 * s);
    } else {
        path.moveTo(0.24 * s, 0.24 * s);
        path.lineTo(0.76 * s, 0.76 * s);
        // A second moveTo keeps the two strokes of the cross apart; a lineTo would join them along
        // the side.
        path.moveTo(0.76 * s, 0.24 * s);
        path.lineTo(0.24 * s, 0.76 * s);
    }
    painter.drawPath(path);
    return QIcon(pixmap);
}

QWidget* CreateStatic(const TControl& control, QWidget* parent) {
    const QString text = QString::fromStdString(control.Text);
    // The text of an icon control is not shown: it names the picture to load.
    if ((control.Style & kControlKindMask) == SS_ICON) {
        return new Picture(IconPath(text), parent);
    }
    const Qt::Alignment alignment =
        (control.Style & kControlKindMask) == SS_CENTER ? Qt::AlignHCenter : Qt::AlignLeft;
    auto* label = new StaticText(text, alignment | Qt::AlignTop, parent);
    label->SetDescription(QString::fromStdString(control.Description));
    return label;
}

QWidget* CreatePushButton(const TControl& control, QWidget* parent) {
    if ((control.Style & BBS_BITMAP) != 0) {
        return new Picture(BitmapPath(kBitmapBase + control.Id), parent);
    }
    auto* button = new QPushButton(QString::fromStdString(control.Text), parent);
    for (const StandardButton& standard : kStandardButtons) {
        if (standard.Id != control.Id) continue;
        const int size = button->fontMetrics().height();
        button->setText(QString::fromUtf8(Tr(standard.Text)));
        button->setIcon(ButtonIcon(standard.Picture, standard.Colour, button->palette(), size,
                                   parent->devicePixelRatioF()));
        button->setIconSize({size, size});
    }
    button->setAutoDefault(true);
    button->setDefault((control.Style & kControlKindMask) == BS_DEFPUSHBUTTON);
    return button;
}

QWidget* CreateShade(QWidget* parent) {
    auto* shade = new ShadeFrame(parent);
    // The frame covers the controls it surrounds, so clicks have to pass through it.
    shade->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Drawn behind the controls it frames, whatever the template's order.
    shade->lower();
    return shade;
}

QWidget* CreateCheckBox(const TControl& control, QWidget* parent) {
    return new QCheckBox(QString::fromStdString(control.Text), parent);
}

QWidget* CreateEdit(const TControl& control, QWidget* parent) {
    auto* edit = new QLineEdit(QString::fromStdString(control.Text), parent);
    // TextLen is one more than the characters allowed: 13 lets in 12. With 0 or 1 no limit is set,
    // since a maximum of 0 would refuse all typing.
    if (control.TextLen > 1) edit->setMaxLength(static_cast<int>(control.TextLen - 1));
    return edit;
}

// The widget of `control`'s class, not yet placed.
QWidget* CreateWidget(const TControl& control, QWidget* parent) {
    if (IsClass(control, "STATIC")) return CreateStatic(control, parent);
    if (IsClass(control, "BorBtn")) return CreatePushButton(control, parent);
    if (IsClass(control, "BorShade")) return CreateShade(parent);
    if (IsClass(control, "BorCheck")) return CreateCheckBox(control, parent);
    if (IsClass(control, "Edit")) return CreateEdit(control, parent);
    // A class not listed gives no widget; CreateControl passes the nullptr on and
    // DesktopDialog::AddControl leaves the control out.
    return nullptr;
}

// Where the letter at `index` of `text` stands in `shown`, the same text
// broken into lines: its letters keep their order, only the spaces where
// the lines break change.
int IndexInLines(const QString& text, int index, const QString& shown) {
    int before = 0;
    for (int i = 0; i < index; ++i) {
        if (!text[i].isSpace()) ++before;
    }
    for (int i = 0; i < shown.size(); ++i) {
        if (shown[i].isSpace()) continue;
        if (before-- == 0) return i;
    }
    return -1;
}

// `text` for a label: its ampersands doubled, and the letter at `mnemonic`
// (where it is not -1) marked as the label's key.
QString Marked(const QString& text, int mnemonic) {
    QString marked;
    for (int i = 0; i < text.size(); ++i) {
        if (i == mnemonic) marked += u'&';
        marked += text[i];
        if (text[i] == u'&') marked += u'&';
    }
    return marked;
}

}  // namespace

QWidget* CreateControl(const TControl& control, const QRect& place, QWidget* parent) {
    QWidget* widget = CreateWidget(control, parent);
    if (widget != nullptr) widget->setGeometry(place);
    return widget;
}

StaticText::StaticText(const QString& text, Qt::Alignment alignment, QWidget* parent)
    : QLabel(parent), m_text(text) {
    // Otherwise QLabel would guess the format and render a text that looks like markup as rich
    // text.
    setTextFormat(Qt::PlainText);
    setAlignment(alignment);
    Fit();
}

void StaticText::SetFullText(const QString& text) {
    m_text = text;
    // The index counted characters of the old text and may point at the wrong one, or past the
    // end, in the new.
    m_mnemonic = -1;
    Fit();
}

void StaticText::SetDescription(const QString& description) {
    m_description = description;
    Fit();
}

void StaticText::SetLines(int lines) {
    // Fit reads lines[m_lines - 1], so at least one line must be allowed.
    m_lines = std::max(1, lines);
    Fit();
}

void StaticText::SetMnemonic(int index) {
    m_mnemonic = index;
    Fit();
}

int StaticText::LinesNeeded(int width) const {
    return LinesOf(m_text, font(), const_cast<StaticText*>(this), width);
}

// The lines are laid out in fractions of a pixel: a width rounded down would
// break the widest of them.
int StaticText::WidthNeeded() const {
    const QFontMetricsF metrics(font(), const_cast<StaticText*>(this));
    qreal widest = 0;
    for (const QString& line : m_text.split('\n')) {
        widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    return static_cast<int>(std::ceil(widest));
}

void StaticText::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    Fit();
}

void StaticText::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) Fit();
}

void StaticText::Fit() {
    const FittedText fitted = FitText(m_text, font(), this, width(), m_lines);
    const bool shortened = fitted.Shortened;
    QString text = fitted.Shown;
    if (!shortened)
        text = Marked(text, m_mnemonic >= 0 ? IndexInLines(m_text, m_mnemonic, text) : -1);
    setText(text);
    setAccessibleName(m_text);
    setAccessibleDescription(m_description);
    setToolTip(!m_description.isEmpty() ? m_description : shortened ? m_text : QString());
}

Picture::Picture(QString path, QWidget* parent) : QLabel(parent), m_path(std::move(path)) {
    setFocusPolicy(Qt::NoFocus);
    setAlignment(Qt::AlignCenter);
    QFile svg(m_path);
    if (svg.open(QIODevice::ReadOnly)) {
        static const QRegularExpression kTitle("<title>([^<]*)</title>");
        const QRegularExpressionMatch title = kTitle.match(QString::fromUtf8(svg.readAll()));
        if (title.hasMatch()) setAccessibleName(TitleInLanguage(title.captured(1)));
    }
    Render();
}

void Picture::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    Render();
}

void Picture::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    // The palette goes into the rendering, so the pixmap has to be made anew when it changes.
    if (event->type() == QEvent::PaletteChange) Render();
}

void Picture::Render() {
    setPixmap(RenderPicture(m_path, size(), devicePixelRatioF(), palette()));
}

// A shade away from the base colour that check boxes and edits are filled
// with, so that they stand out on the frame at least as well as on the
// window, in light palettes and dark.
QColor ShadeFrame::Fill() const {
    const QColor window = palette().color(QPalette::Window).toRgb();
    const QColor text = palette().color(QPalette::WindowText).toRgb();
    // A white window with black text gives 1 - 0.06 = 0.94 in each channel; with light text on a
    // dark window the fill becomes lighter instead.
    const QColor fill = QColor::fromRgbF(
        static_cast<float>(window.redF() + (text.redF() - window.redF()) * kShadeLean),
        static_cast<float>(window.greenF() + (text.greenF() - window.greenF()) * kShadeLean),
        static_cast<float>(window.blueF() + (text.blueF() - window.blueF()) * kShadeLean));
    // Where the shade would bring the text below 4.5, the plain window colour is used and only the
    // border sets the frame apart.
    return Contrast(fill, text) >= kTextContrast ? fill : window;
}

QColor ShadeFrame::Border() const {
    const QColor fill = Fill();
    const QColor text = palette().color(QPalette::WindowText);
    // The border has the fill on one side and the window on the other, so it is tested against
    // both; the second pass moves it further toward the text only if it is still too close to the
    // window.
    const QColor border = WithContrast(palette().color(QPalette::Mid), fill, text, kLineContrast);
    return WithContrast(border, palette().color(QPalette::Window), text, kLineContrast);
}

void ShadeFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half pixel centres the pen of width 1 on whole pixels: in a widget 100 wide, at a ratio
    // of 1, the sides run at 1.5 and 98.5 and fill pixels 1 and 98.
    const QRectF frame = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    painter.setBrush(Fill());
    painter.setPen(QPen(Border(), 1));
    painter.drawRoundedRect(frame, kShadeRadius, kShadeRadius);
}

}  // namespace blanqor
