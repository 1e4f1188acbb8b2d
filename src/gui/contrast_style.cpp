// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/contrast_style.h"

#include <QPainter>
#include <QStyleOption>
#include <algorithm>
#include <cmath>

#include "gui/contrast.h"

namespace blanqor {
namespace {

// A little more than lines need, so that the edge still stands out on the
// shaded frames, which lean from the window's colour.
constexpr double kEdgeContrast = kLineContrast + 0.5;

}  // namespace

ContrastStyle::ContrastStyle() : QProxyStyle(nullptr) {}

QColor ContrastStyle::EdgeColour(const QPalette& palette) {
    return WithContrast(palette.color(QPalette::Mid), palette.color(QPalette::Window),
                        palette.color(QPalette::WindowText), kEdgeContrast);
}

void ContrastStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                  QPainter* painter, const QWidget* widget) const {
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    if (element != PE_IndicatorCheckBox && element != PE_FrameLineEdit) return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setBrush(Qt::NoBrush);
    // Whole device pixels, so that no scale blends the edge into its ground.
    QPen edge(EdgeColour(option->palette),
              std::max(1.0, std::round(painter->device()->devicePixelRatioF())));
    edge.setCosmetic(true);
    painter->setPen(edge);
    painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
    painter->restore();
}

}  // namespace blanqor
