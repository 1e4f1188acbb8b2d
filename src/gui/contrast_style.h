// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProxyStyle>

namespace blanqor {

// The desktop's style, with the edges of check boxes and edits drawn over in
// a colour that stands out from the window, so that an unchecked box or an
// empty edit stays visible in dark palettes too, where styles often draw
// them barely darker than what they stand on.
class ContrastStyle : public QProxyStyle {
    Q_OBJECT
  public:
    ContrastStyle();

    // The colour of those edges for `palette`.
    static QColor EdgeColour(const QPalette& palette);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

}  // namespace blanqor
