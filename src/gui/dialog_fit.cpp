// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/dialog_fit.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "gui/dialog_controls.h"

namespace blanqor {
namespace {

// Grows the controls of a placed dialog into the free room around them, and hands out keyboard
// mnemonics. FitControls runs Grow over the whole list before FitText, so texts wrap around
// buttons, check boxes and edits that already have their final size. The widgets' geometry is the
// only shared state: each step reads the neighbours as they stand at that moment, so a control
// earlier in the list takes contested room first. GiveMnemonics changes no geometry, but finds an
// edit's label by position, so the controls must be placed before it runs.
constexpr int kIconSpacing = 4;

bool IsFrame(const QWidget* widget) {
    return qobject_cast<const ShadeFrame*>(widget) != nullptr;
}

// The frame whose place holds the centre of `widget`'s, if any.
const QWidget* FrameOf(const QWidget* widget, const std::vector<QWidget*>& controls) {
    // The centre decides, so a control that sticks out over a frame's edge still belongs to it.
    // Where frames overlap, the first in the list wins.
    const QPoint centre = widget->geometry().center();
    for (const QWidget* other : controls) {
        if (IsFrame(other) && other != widget && other->geometry().contains(centre)) return other;
    }
    return nullptr;
}

// The room `widget` may take: inside the frame that holds it, `inset` from
// its edges, or else the client area.
QRect Container(const QWidget* widget, const std::vector<QWidget*>& controls, const QRect& client,
                const QSize& inset) {
    const QWidget* frame = FrameOf(widget, controls);
    if (frame == nullptr) return client;
    return frame->geometry().adjusted(inset.width(), inset.height(), -inset.width(),
                                      -inset.height());
}

bool IsObstacle(const QWidget* other, const QWidget* widget,
                const std::vector<QWidget*>& controls) {
    // isVisibleTo() also holds while the dialog itself is not shown yet, so fitting can run before
    // that. Hidden controls give up their room, and the frame around `widget` does not block it,
    // while other frames do.
    return other != widget && other->isVisibleTo(other->parentWidget()) &&
           !(IsFrame(other) && FrameOf(widget, controls) == other);
}

// The free room left and right of `widget` within `container`, on the rows
// from `top` to `bottom`.
std::pair<int, int> FreeColumns(const QWidget* widget, int top, int bottom,
                                const std::vector<QWidget*>& controls, const QRect& container,
                                int gap) {
    int left = container.left();
    int right = container.right();
    const int centre = widget->geometry().center().x();
    for (const QWidget* other : controls) {
        if (!IsObstacle(other, widget, controls)) continue;
        const QRect g = other->geometry();
        if (g.bottom() < top || g.top() > bottom) continue;
        // QRect edges are inclusive, hence the 1: a neighbour on columns 10 to 59 with a gap of 4
        // gives 64, which leaves 60 to 63 empty. A neighbour that covers the centre column limits
        // neither side.
        if (g.right() < centre) left = std::max(left, g.right() + 1 + gap);
        if (g.left() > centre) right = std::min(right, g.left() - 1 - gap);
    }
    return {left, right};
}

// The free rows above and below the centre of `widget` in the columns from
// `left` to `right`, within `container`.
std::pair<int, int> FreeRows(const QWidget* widget, int left, int right,
                             const std::vector<QWidget*>& controls, const QRect& container) {
    int top = container.top();
    int bottom = container.bottom();
    const int centre = widget->geometry().center().y();
    for (const QWidget* other : controls) {
        if (!IsObstacle(other, widget, controls)) continue;
        const QRect g = other->geometry();
        if (g.right() < left || g.left() > right) continue;
        // No gap is kept here, unlike in FreeColumns: controls may touch the ones above and below
        // them.
        if (g.bottom() < centre) top = std::max(top, g.bottom() + 1);
        if (g.top() > centre) bottom = std::min(bottom, g.top() - 1);
    }
    return {top, bottom};
}

// The lowest row a control from `top` in columns `left` to `right` may reach.
int FreeBottom(const QWidget* widget, int top, int left, int right,
               const std::vector<QWidget*>& controls, const QRect& container, int gap) {
    int bottom = container.bottom();
    for (const QWidget* other : controls) {
        if (!IsObstacle(other, widget, controls)) continue;
        const QRect g = other->geometry();
        // Controls that start above `top` do not count. One that starts level with it does, and
        // puts the result above `top`; FitText then falls back to one line.
        if (g.right() < left || g.left() > right || g.top() < top) continue;
        bottom = std::min(bottom, g.top() - 1 - gap);
    }
    return bottom;
}

// Where a run of `width` goes in the columns `left` to `right`, from `place`
// cut to them: at its left edge or about its centre, kept inside.
int PlaceRun(const QRect& place, int left, int right, int width, bool fromLeft) {
    const int cutLeft = std::clamp(place.left(), left, right);
    const int cutRight = std::clamp(place.right(), left, right);
    // For a place on columns 20 to 59 and a width of 60, the centred run starts at (20 + 59 + 1 -
    // 60) / 2 = 10 and covers 10 to 69.
    int x = fromLeft ? cutLeft : (cutLeft + cutRight + 1 - width) / 2;
    x = std::min(x, right + 1 - width);
    // The left limit is applied last, so it wins over the right one when the run is wider than the
    // columns.
    return std::max(x, left);
}

QString WithoutMnemonic(QString text) {
    // Doubled ampersands stand for a literal one and are parked first, or the removal of the
    // single ones would take them too: "R&&D &Now" becomes "R&D Now".
    text.replace("&&", "\x01");
    text.remove('&');
    text.replace('\x01', '&');
    return text;
}

// What a control needs to show its content whole, or an empty size for one
// that keeps its place.
QSize Needed(QWidget* widget) {
    if (auto* check = qobject_cast<QCheckBox*>(widget)) return check->sizeHint();
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        // An edit scrolls its text, so only its height has to follow the font; the width asked for
        // is the least one.
        return {edit->minimumSizeHint().width(), edit->sizeHint().height()};
    }
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        QStyle* style = button->style();
        const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button) +
                          style->pixelMetric(QStyle::PM_ButtonDefaultIndicator, nullptr, button);
        const int margin = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
        const QFontMetrics metrics = button->fontMetrics();
        int width = metrics.horizontalAdvance(WithoutMnemonic(button->text()));
        int height = metrics.height();
        if (!button->icon().isNull()) {
            width += button->iconSize().width() + kIconSpacing;
            height = std::max(height, button->iconSize().height());
        }
        // With a text 40 wide, an icon of 16, a frame of 3 and a margin of 6, the width is 40 + 16
        // + 4 + 2 * 9 = 78.
        return {width + 2 * (frame + margin), height + 2 * frame + margin};
    }
    // Texts, pictures and frames end here. The default QSize counts as empty, so Grow leaves them
    // alone.
    return {};
}

// Grows a control to what it needs, about the centre of its place (a check
// box from its left edge), within the free room.
void Grow(QWidget* widget, const std::vector<QWidget*>& controls, const QRect& client, int gap) {
    const QSize needed = Needed(widget);
    if (needed.isEmpty()) return;
    const QRect place = widget->geometry();
    const QRect container = Container(widget, controls, client, QSize(gap, gap));
    const int height = std::max(place.height(), needed.height());
    const bool fromLeft = qobject_cast<QCheckBox*>(widget) != nullptr;
    const int reach = std::max(place.width(), needed.width());
    const int reachLeft = fromLeft ? place.left() : place.center().x() - reach / 2;
    const auto [above, below] =
        FreeRows(widget, reachLeft, reachLeft + reach - 1, controls, container);
    const int top =
        std::clamp(place.center().y() - height / 2, above, std::max(above, below + 1 - height));
    const auto [left, right] = FreeColumns(widget, top, top + height - 1, controls, container, gap);
    const int width = std::min(reach, right - left + 1);
    widget->setGeometry(PlaceRun(place, left, right, width, fromLeft), top, width, height);
}

// Gives a text the width it needs in the free room of its rows, then the
// lines it needs below as far as they are free.
void FitText(StaticText* text, const std::vector<QWidget*>& controls, const QRect& client, int gap,
             const QSize& textInset) {
    const QRect place = text->geometry();
    const QRect container = Container(text, controls, client, textInset);
    const int line = text->fontMetrics().lineSpacing();
    const int top = place.top();
    const int firstBottom = top + std::max(place.height(), line) - 1;
    const auto [left, right] = FreeColumns(text, top, firstBottom, controls, container, gap);
    const int width = std::min(std::max(place.width(), text->WidthNeeded()), right - left + 1);
    const bool fromLeft = (text->alignment() & Qt::AlignHCenter) == 0;
    const int x = PlaceRun(place, left, right, width, fromLeft);
    const int bottom = FreeBottom(text, top, x, x + width - 1, controls, container, gap);
    const int room = std::max(1, (bottom - top + 1) / line);
    const int lines = std::min(room, text->LinesNeeded(width));
    text->SetLines(room);
    text->setGeometry(x, top, width, std::max(place.height(), lines * line));
}

// The index of the letter that `text` marks with '&', or -1.
int MarkedAt(const QString& text) {
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] != '&') return i + 1;
        ++i;
    }
    return -1;
}

QChar MnemonicOf(const QString& text) {
    const int at = MarkedAt(text);
    return at < 0 ? QChar() : text[at].toLower();
}

// Whether a keyboard types `letter` with Alt: not an ideograph or a
// syllable, which come from an input method, never from a key.
bool TypedWithAlt(QChar letter) {
    switch (letter.script()) {
        case QChar::Script_Han:
        case QChar::Script_Hiragana:
        case QChar::Script_Katakana:
        case QChar::Script_Bopomofo:
        case QChar::Script_Hangul:
        case QChar::Script_Yi:
            return false;
        default:
            return letter.isLetter();
    }
}

// The index of the letter of `text` to mark, or -1.
int ChooseMnemonic(const QString& text, std::set<QChar>& taken) {
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < text.size(); ++i) {
            const bool wordStart = i == 0 || !text[i - 1].isLetterOrNumber();
            if (!TypedWithAlt(text[i]) || (pass == 0 && !wordStart)) continue;
            if (taken.insert(text[i].toLower()).second) return i;
        }
    }
    return -1;
}

// The text left of `edit` on its rows, if any.
StaticText* LabelOf(const QLineEdit* edit, const std::vector<QWidget*>& controls) {
    StaticText* label = nullptr;
    const QRect g = edit->geometry();
    for (QWidget* widget : controls) {
        auto* text = qobject_cast<StaticText*>(widget);
        if (text == nullptr) continue;
        const QRect t = text->geometry();
        // The text must share a row with the edit and have its centre left of it, so one that
        // reaches slightly into the edit still counts.
        if (t.bottom() < g.top() || t.top() > g.bottom() || t.center().x() >= g.left()) continue;
        // The nearest text is the one whose right edge lies furthest right.
        if (label == nullptr || t.right() > label->geometry().right()) label = text;
    }
    return label;
}

}  // namespace

void FitControls(const std::vector<QWidget*>& controls, const QRect& client, int gap,
                 const QSize& textInset) {
    for (QWidget* widget : controls) Grow(widget, controls, client, gap);
    for (QWidget* widget : controls) {
        if (auto* text = qobject_cast<StaticText*>(widget)) {
            FitText(text, controls, client, gap, textInset);
        }
    }
}

void GiveMnemonics(const std::vector<QWidget*>& controls) {
    // The texts that label an edit, with the edit each labels.
    std::vector<std::pair<StaticText*, QLineEdit*>> labels;
    for (QWidget* widget : controls) {
        auto* edit = qobject_cast<QLineEdit*>(widget);
        if (StaticText* label = edit != nullptr ? LabelOf(edit, controls) : nullptr) {
            labels.emplace_back(label, edit);
        }
    }
    std::set<QChar> taken;
    for (QWidget* widget : controls) {
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            if (const QChar key = MnemonicOf(button->text()); !key.isNull()) taken.insert(key);
        }
    }
    for (const auto& [label, edit] : labels) {
        if (const QChar key = MnemonicOf(label->FullText()); !key.isNull()) taken.insert(key);
    }
    for (QWidget* widget : controls) {
        auto* button = qobject_cast<QPushButton*>(widget);
        if (button == nullptr || button->text().isEmpty() || !MnemonicOf(button->text()).isNull()) {
            continue;
        }
        const int at = ChooseMnemonic(button->text(), taken);
        if (at >= 0) button->setText(button->text().insert(at, '&'));
    }
    // A label's own key, as a translation marks it ("キャッシュサイズ(&C):"),
    // or one given here.
    for (const auto& [label, edit] : labels) {
        const QString text = label->FullText();
        if (const int marked = MarkedAt(text); marked >= 0) {
            label->SetFullText(text.left(marked - 1) + text.mid(marked));
            label->SetMnemonic(marked - 1);
        } else {
            label->SetMnemonic(ChooseMnemonic(text, taken));
        }
        label->setBuddy(edit);
    }
}

}  // namespace blanqor
