// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialog_check.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>

#include "gui/contrast.h"
#include "gui/dialog_controls.h"
#include "gui/dialog_units.h"

namespace blanqor::test {
namespace {

// Measures the direct child controls of a dialog and returns a sentence for each fault found, so
// an empty vector means that nothing was wrong. LayoutFaults gathers the visible children into one
// flat list, and the Check helpers append to the vector it passes along instead of stopping at the
// first fault. Size checks ask the widget's style and font how much room the content needs, colour
// checks compare palette entries, and CheckEdges looks at pixels of the rendered dialog. The two
// palette functions supply colours to run such checks under, and ScreenFaults separately compares
// a window's size with its screen.
constexpr int kIconSpacing = 4;
// The least room between a text's letters and the side, and the top or foot,
// of what holds it, in dialog units.
constexpr int kTextMarginAcross = 3;
constexpr int kTextMarginDown = 2;

// Starts a fault message with the widget's class from its meta-object and its object name, so that
// two controls of the same class can be told apart when both have names.
std::string Name(const QWidget* widget) {
    return std::string(widget->metaObject()->className()) + " " +
           widget->objectName().toStdString();
}

// Gives position first and then size, so a 30 by 40 rectangle at x 10, y 20 reads "(10,20 30x40)".
std::string Str(const QRect& r) {
    return "(" + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " +
           std::to_string(r.width()) + "x" + std::to_string(r.height()) + ")";
}

QString Plain(QString text) {
    // A doubled ampersand stands for a visible one and a single one marks the mnemonic. The pairs
    // are parked as \x01 before the single marks are removed, otherwise both halves of a pair
    // would vanish: "Save && &Quit" becomes "Save & Quit".
    text.replace("&&", "\x01");
    text.remove('&');
    text.replace('\x01', '&');
    return text;
}

QString NoSpace(QString text) {
    text.remove(QRegularExpression("\\s"));
    return text;
}

// Expects line breaks to be present in the text as '\n', since each piece between them is measured
// as a single line. Both the width of each line and the height of all lines together must fit the
// label.
void CheckText(const StaticText* text, std::vector<std::string>& faults) {
    const QFontMetrics metrics = text->fontMetrics();
    const QStringList lines = Plain(text->text()).split('\n');
    for (const QString& line : lines) {
        if (metrics.horizontalAdvance(line) > text->width()) {
            faults.push_back(Name(text) + ": \"" + line.toStdString() + "\" is wider than " +
                             std::to_string(text->width()));
        }
    }
    if (lines.size() * metrics.lineSpacing() > text->height()) {
        faults.push_back(Name(text) + ": " + std::to_string(lines.size()) +
                         " lines do not fit in " + std::to_string(text->height()));
    }
    // An ellipsis counts as a sign of shortening only when the full text has none of its own. A
    // text that ends in one by design therefore has to match its full text below.
    const bool shortened =
        text->text().contains(QChar(0x2026)) && !text->FullText().contains(QChar(0x2026));
    if (shortened && text->toolTip().isEmpty()) {
        faults.push_back(Name(text) + ": shortened without the whole text as its tooltip");
    }
    // White space is left out on both sides because a line break may stand where the full text has
    // a space. Mnemonic marks are stripped from the shown text only, so the full text is compared
    // as it is.
    if (!shortened && NoSpace(Plain(text->text())) != NoSpace(text->FullText())) {
        faults.push_back(Name(text) + ": shows \"" + text->text().toStdString() + "\" for \"" +
                         text->FullText().toStdString() + "\"");
    }
}

void CheckButton(const QPushButton* button, std::vector<std::string>& faults) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.rect = button->rect();
    // The feature has to be set before the style is asked for the contents, because a style may
    // reserve extra room around an auto-default button.
    if (button->autoDefault()) option.features |= QStyleOptionButton::AutoDefaultButton;
    const QRect contents =
        button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    const QFontMetrics metrics = button->fontMetrics();
    int width = metrics.horizontalAdvance(Plain(button->text()));
    int height = metrics.height();
    if (!button->icon().isNull()) {
        // Picture and text stand side by side, so widths add up while the taller of the two sets
        // the height. With a 40 pixel text and a 16 pixel icon, the contents must be at least 40 +
        // 16 + 4 = 60 wide.
        width += button->iconSize().width() + kIconSpacing;
        height = std::max(height, button->iconSize().height());
    }
    if (contents.width() < width || contents.height() < height) {
        faults.push_back(Name(button) + ": \"" + button->text().toStdString() + "\" needs " +
                         std::to_string(width) + "x" + std::to_string(height) + ", has " +
                         Str(contents));
    }
}

void CheckCheckBox(const QCheckBox* check, std::vector<std::string>& faults) {
    QStyleOptionButton option;
    option.initFrom(check);
    option.rect = check->rect();
    option.text = check->text();
    const QRect contents =
        check->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, check);
    const QRect indicator =
        check->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, check);
    const QFontMetrics metrics = check->fontMetrics();
    // The label needs its full width and one line of height within the style's contents area,
    // which lies apart from the box. The box itself must also lie wholly inside the widget.
    if (contents.width() < metrics.horizontalAdvance(Plain(check->text())) ||
        contents.height() < metrics.height() || !check->rect().contains(indicator)) {
        faults.push_back(Name(check) + ": \"" + check->text().toStdString() + "\" cut in " +
                         Str(contents));
    }
}

void CheckEdit(const QLineEdit* edit, std::vector<std::string>& faults) {
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
    const QRect contents =
        edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    const QFontMetrics metrics = edit->fontMetrics();
    // Stands in for the longest expected input. A limit of 5 gives "88888"; a limit of 100 or
    // more, such as QLineEdit's large default, says nothing about the usual length, so three
    // digits are used.
    const QString widest(edit->maxLength() < 100 ? edit->maxLength() : 3, '8');
    if (contents.height() < metrics.height() ||
        contents.width() < metrics.horizontalAdvance(widest)) {
        faults.push_back(Name(edit) + ": \"" + widest.toStdString() + "\" cut in " + Str(contents));
    }
}

void CheckContrast(const char* what, const QColor& a, const QColor& b, double wanted,
                   std::vector<std::string>& faults) {
    const double ratio = Contrast(a, b);
    // A ratio equal to the wanted one passes.
    if (ratio < wanted) {
        faults.push_back(std::string(what) + ": contrast " + std::to_string(ratio) + " < " +
                         std::to_string(wanted));
    }
}

// The most opaque colour of `icon` as it is drawn.
QColor InkOf(const QIcon& icon, QSize size) {
    const QImage image = icon.pixmap(size).toImage();
    QColor ink;
    // Starting below zero lets even a fully transparent first pixel be taken. Later pixels replace
    // it only when strictly more opaque, so among equals the first in row order wins. An image
    // without pixels leaves the colour invalid.
    int alpha = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > alpha) {
                alpha = c.alpha();
                ink = c;
            }
        }
    }
    return ink;
}

// Picks the colour pairs by widget class, using the palette the widget itself holds. Widgets that
// match none of the named classes, check boxes among them, are checked for window text on the
// window colour.
void CheckColours(const QWidget* widget, std::vector<std::string>& faults) {
    const QPalette& p = widget->palette();
    if (auto* frame = qobject_cast<const ShadeFrame*>(widget)) {
        CheckContrast("text on the frame", p.color(QPalette::WindowText), frame->Fill(),
                      kTextContrast, faults);
        CheckContrast("frame edge on the frame", frame->Border(), frame->Fill(), kLineContrast,
                      faults);
        // Compares two ratios rather than holding one to a fixed limit: the Base colour must
        // contrast with the frame's fill at least as much as with the window. Ratios of 1.5 on the
        // frame and 1.3 beside it pass; the reverse is a fault.
        if (Contrast(p.color(QPalette::Base), frame->Fill()) <
            Contrast(p.color(QPalette::Base), p.color(QPalette::Window))) {
            faults.push_back("check boxes and edits stand out less on the frame than beside it");
        }
        CheckContrast("frame edge on the window", frame->Border(), p.color(QPalette::Window),
                      kLineContrast, faults);
    } else if (auto* button = qobject_cast<const QPushButton*>(widget)) {
        CheckContrast("button text", p.color(QPalette::ButtonText), p.color(QPalette::Button),
                      kLineContrast, faults);
        if (!button->icon().isNull()) {
            CheckContrast("button picture", InkOf(button->icon(), button->iconSize()),
                          p.color(QPalette::Button), kLineContrast, faults);
        }
    } else if (qobject_cast<const QLineEdit*>(widget) != nullptr) {
        CheckContrast("edit text", p.color(QPalette::Text), p.color(QPalette::Base), kLineContrast,
                      faults);
    } else {
        CheckContrast("window text", p.color(QPalette::WindowText), p.color(QPalette::Window),
                      kLineContrast, faults);
    }
}

// Whether the left edge of `box` (in `control`'s coordinates) stands out by
// `wanted` from what the control stands on, as the dialog is drawn.
void CheckEdge(const char* what, const QImage& drawn, const QWidget* control, const QRect& box,
               const QColor& ground, std::vector<std::string>& faults) {
    const qreal ratio = drawn.devicePixelRatio();
    // The controls are direct children of the dialog, so their parent's coordinates are those of
    // the grabbed image before scaling. The middle row is taken, away from any rounded corners.
    const QPoint left = control->mapToParent(QPoint(box.left(), box.center().y()));
    double best = 0;
    // Scans from one logical pixel left of the edge to two right of it and keeps the best
    // contrast, since a style may draw its line slightly inset or blended. With the edge at 10 and
    // a device pixel ratio of 2, this covers image columns 18 to 24.
    for (int x = static_cast<int>((left.x() - 1) * ratio); x <= (left.x() + 2) * ratio; ++x) {
        const int y = static_cast<int>(left.y() * ratio);
        // A control at the dialog's left side makes the scan start outside the image, and such
        // pixels are skipped.
        if (drawn.valid(x, y)) best = std::max(best, Contrast(drawn.pixelColor(x, y), ground));
    }
    if (best < kLineContrast) {
        faults.push_back(Name(control) + ": the " + what + " stands out only by " +
                         std::to_string(best));
    }
}

// The colour a control stands on: its frame's, or the window's.
QColor GroundOf(const QWidget* control, const std::vector<const QWidget*>& controls) {
    for (const QWidget* other : controls) {
        auto* frame = qobject_cast<const ShadeFrame*>(other);
        // Frames are siblings of the controls drawn on them, not their parents, so belonging is
        // found by geometry. The control must lie wholly inside; the first such frame in the list
        // decides.
        if (frame != nullptr && frame->geometry().contains(control->geometry())) {
            return frame->Fill();
        }
    }
    return control->palette().color(QPalette::Window);
}

void CheckEdges(const DesktopDialog& dialog, const std::vector<const QWidget*>& controls,
                std::vector<std::string>& faults) {
    // Renders the dialog into an image once for all controls. The cast is needed because
    // QWidget::grab is not a const method.
    const QImage drawn = const_cast<DesktopDialog&>(dialog).grab().toImage();
    for (const QWidget* c : controls) {
        if (auto* check = qobject_cast<const QCheckBox*>(c)) {
            QStyleOptionButton option;
            option.initFrom(check);
            option.rect = check->rect();
            CheckEdge("box", drawn, c,
                      check->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, check),
                      GroundOf(c, controls), faults);
        } else if (qobject_cast<const QLineEdit*>(c) != nullptr) {
            CheckEdge("edit's edge", drawn, c, c->rect(), GroundOf(c, controls), faults);
        }
    }
}

// Whether the letters of `text`, as its alignment places them, keep
// `margin` from the edges of what holds them: the frame they stand in, or
// the dialog. A line that runs into an edge reads as cut.
void CheckMargin(const StaticText* text, const std::vector<const QWidget*>& controls,
                 const QRect& client, const QMargins& margin, std::vector<std::string>& faults) {
    // The rectangle of the letters can be smaller than the label or spill over it, depending on
    // alignment and length. Moving it by the label's position puts it in dialog coordinates, where
    // the holder is measured too.
    const QRect letters =
        text->fontMetrics()
            .boundingRect(text->contentsRect(), static_cast<int>(text->alignment()),
                          Plain(text->text()))
            .translated(text->pos());
    QRect holder = client;
    for (const QWidget* other : controls) {
        auto* frame = qobject_cast<const ShadeFrame*>(other);
        // Testing the centre rather than the whole label keeps a text that sticks out of its frame
        // assigned to that frame, so it is reported. If several frames match, the last one in the
        // list counts.
        if (frame != nullptr && frame->geometry().contains(text->geometry().center())) {
            holder = frame->geometry();
        }
    }
    // A 200x100 holder at the origin with margins of 6 across and 4 down leaves (6,4 188x92) for
    // the letters.
    if (!holder.marginsRemoved(margin).contains(letters)) {
        faults.push_back(Name(text) + ": \"" + text->text().toStdString() + "\" " + Str(letters) +
                         " runs into the edge of " + Str(holder));
    }
}

bool Overlap(const QWidget* a, const QWidget* b) {
    const QRect ga = a->geometry();
    const QRect gb = b->geometry();
    if (!ga.intersects(gb)) return false;
    // A control wholly on a frame is intended, but one crossing its border is not. Both directions
    // are tested because each pair is passed once, in list order, and the frame may be either one.
    if (qobject_cast<const ShadeFrame*>(a) != nullptr && ga.contains(gb)) return false;
    if (qobject_cast<const ShadeFrame*>(b) != nullptr && gb.contains(ga)) return false;
    return true;
}

}  // namespace

QPalette LightPalette() {
    // Asks the application's current style, so the QApplication must exist before this is called.
    return QApplication::style()->standardPalette();
}

// Colours of a common dark desktop theme.
QPalette DarkPalette() {
    // The constructor derives the remaining roles from these button and window colours; the calls
    // below then replace the ones listed. Setting a colour without naming a group writes it for
    // active, inactive and disabled widgets alike, so disabled text is not dimmed.
    QPalette p(QColor(0x31, 0x36, 0x3b), QColor(0x31, 0x36, 0x3b));
    p.setColor(QPalette::WindowText, QColor(0xef, 0xf0, 0xf1));
    p.setColor(QPalette::Base, QColor(0x1b, 0x1e, 0x20));
    p.setColor(QPalette::AlternateBase, QColor(0x23, 0x26, 0x29));
    p.setColor(QPalette::Text, QColor(0xef, 0xf0, 0xf1));
    p.setColor(QPalette::Button, QColor(0x31, 0x36, 0x3b));
    p.setColor(QPalette::ButtonText, QColor(0xef, 0xf0, 0xf1));
    p.setColor(QPalette::Light, QColor(0x40, 0x46, 0x4c));
    p.setColor(QPalette::Midlight, QColor(0x3a, 0x40, 0x45));
    p.setColor(QPalette::Mid, QColor(0x2b, 0x2f, 0x33));
    p.setColor(QPalette::Dark, QColor(0x1b, 0x1e, 0x20));
    p.setColor(QPalette::Shadow, QColor(0x10, 0x10, 0x10));
    p.setColor(QPalette::Highlight, QColor(0x3d, 0xae, 0xe9));
    p.setColor(QPalette::HighlightedText, QColor(0xef, 0xf0, 0xf1));
    p.setColor(QPalette::ToolTipBase, QColor(0x31, 0x36, 0x3b));
    p.setColor(QPalette::ToolTipText, QColor(0xef, 0xf0, 0xf1));
    return p;
}

// Faults come out in child order, with those on drawn edges last. The margins are converted from
// dialog units using the dialog's own font, so they grow with it.
std::vector<std::string> LayoutFaults(const DesktopDialog& dialog) {
    std::vector<std::string> faults;
    std::vector<const QWidget*> controls;
    const DialogUnits units = DialogUnits::Of(dialog.font());
    const int across = units.ToPixelsX(kTextMarginAcross);
    const int down = units.ToPixelsY(kTextMarginDown);
    const QMargins margin(across, down, across, down);
    for (const QWidget* child : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Asks whether the child would show if the dialog did, so hidden controls are left out
        // even when the dialog itself has not been shown.
        if (child->isVisibleTo(&dialog)) controls.push_back(child);
    }
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const QWidget* c = controls[i];
        if (!dialog.rect().contains(c->geometry())) {
            faults.push_back(Name(c) + " " + Str(c->geometry()) + " leaves the client area " +
                             Str(dialog.rect()));
        }
        // Starting after i compares each pair once and never a control with itself.
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            if (Overlap(c, controls[j])) {
                faults.push_back(Name(c) + " " + Str(c->geometry()) + " overlaps " +
                                 Name(controls[j]) + " " + Str(controls[j]->geometry()));
            }
        }
        if (auto* text = qobject_cast<const StaticText*>(c)) {
            CheckText(text, faults);
            CheckMargin(text, controls, dialog.rect(), margin, faults);
        }
        if (auto* button = qobject_cast<const QPushButton*>(c)) CheckButton(button, faults);
        if (auto* check = qobject_cast<const QCheckBox*>(c)) CheckCheckBox(check, faults);
        if (auto* edit = qobject_cast<const QLineEdit*>(c)) CheckEdit(edit, faults);
        if (auto* picture = qobject_cast<const Picture*>(c)) {
            // Uses the size in logical pixels, as widget sizes are: a 64x64 pixmap with a device
            // pixel ratio of 2 counts as 32x32. A null pixmap gives an empty size and is reported
            // as missing.
            const QSize drawn = picture->pixmap().deviceIndependentSize().toSize();
            if (drawn.isEmpty() || drawn.width() > c->width() || drawn.height() > c->height()) {
                faults.push_back(Name(c) + ": picture missing or larger than its place");
            }
        }
        CheckColours(c, faults);
    }
    CheckEdges(dialog, controls, faults);
    return faults;
}

std::vector<std::string> ScreenFaults(const QWidget& window) {
    std::vector<std::string> faults;
    const QRect room = window.screen()->availableGeometry();
    // The widget's size excludes the window frame, so an allowance is added: a 400x300 window with
    // a font height of 16 counts as 408x336. Only sizes are compared with the available area; the
    // window's position plays no part.
    const QSize framed = window.size() + QSize(8, 2 * window.fontMetrics().height() + 4);
    if (framed.width() > room.width() || framed.height() > room.height()) {
        faults.push_back(Name(&window) + " framed " + std::to_string(framed.width()) + "x" +
                         std::to_string(framed.height()) + " leaves the screen's room " +
                         Str(room));
    }
    return faults;
}

}  // namespace blanqor::test
