// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/box_texts.h"

#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QScreen>
#include <algorithm>

#include "gui/fitted_text.h"

namespace blanqor {
namespace {

// A message box wraps its text at word boundaries only and cuts a word that
// is longer than its line: its texts come broken into lines here, and each
// label is made at least as wide as its longest line, so that the box keeps
// those lines whatever width it would choose. The lines are at most as long
// as this many average characters, or the half of the screen that a box
// takes before it wraps, whichever is wider.
constexpr int kLineCharacters = 60;

QSize LayoutSize(QMessageBox& box, const QString& text, const QString& detail) {
    box.setText(text);
    box.setInformativeText(detail);
    box.layout()->activate();
    return box.layout()->totalMinimumSize();
}

int WidestLine(const QString& text, const QFontMetrics& metrics) {
    int widest = 0;
    for (const QString& line : text.split('\n')) {
        widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    return widest;
}

// The box's label that shows `fitted` keeps its lines, is named by the whole
// text, described by the path, and shows the path, or the text where it was
// shortened, as its tooltip.
void Describe(QMessageBox& box, const FittedText& fitted, const QString& whole,
              const QString& path) {
    if (fitted.Shown.isEmpty()) return;
    for (QLabel* label : box.findChildren<QLabel*>()) {
        if (label->text() != fitted.Shown) continue;
        // A pixel more than the lines take, so that no rounding wraps them.
        label->setMinimumWidth(WidestLine(fitted.Shown, label->fontMetrics()) + 2);
        label->setAccessibleName(whole);
        label->setAccessibleDescription(path);
        label->setToolTip(!path.isEmpty() ? path : fitted.Shortened ? whole : QString());
    }
}

}  // namespace

void SetBoxTexts(QMessageBox& box, const BoxTexts& texts, const QSize& room) {
    const bool hasDetail = !texts.Detail.isEmpty();
    const QString x = QStringLiteral("x");
    const QFontMetrics metrics = box.fontMetrics();
    const int line = metrics.lineSpacing();
    // The room the box takes around its texts, and the lines it has for them.
    const QSize around = LayoutSize(box, x, hasDetail ? x : QString());
    const int aroundWidth = around.width() - metrics.horizontalAdvance(x);
    const int oneLineEach = hasDetail ? 2 : 1;
    const int lines = std::max(oneLineEach, (room.height() - around.height()) / line + oneLineEach);
    const int wide = std::max(kLineCharacters * metrics.averageCharWidth(),
                              box.screen()->availableGeometry().width() / 2 - aroundWidth);
    const int width = std::max(line, std::min(wide, room.width() - aroundWidth));
    const QFont font = box.font();
    const int textNeeds = LinesOf(texts.Text, font, &box, width);
    const int detailNeeds = hasDetail ? LinesOf(texts.Detail, font, &box, width) : 0;
    // The path beneath gets the lines the text leaves, and at least half.
    const int detailLines =
        std::clamp(lines - textNeeds, std::min(detailNeeds, lines / 2), detailNeeds);
    const FittedText text =
        FitText(texts.Text, font, &box, width, std::max(1, lines - detailLines), texts.Named);
    const FittedText detail =
        hasDetail ? FitText(texts.Detail, font, &box, width, std::max(1, detailLines),
                            texts.Named.isEmpty() ? texts.Path : QString())
                  : FittedText{};
    box.setText(text.Shown);
    box.setInformativeText(detail.Shown);
    Describe(box, text, texts.Text, texts.Path);
    Describe(box, detail, texts.Detail, texts.Path);
}

}  // namespace blanqor
