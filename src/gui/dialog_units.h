// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QRect>

namespace blanqor {

// Dialog templates measure in units of their font, as the old dialog manager
// did: a horizontal unit is a quarter of the font's average character width
// (that of the 52 Latin letters, rounded), a vertical unit an eighth of its
// height. Conversions round to the nearest pixel.
struct DialogUnits {
    int BaseX = 0;
    int BaseY = 0;

    static DialogUnits Of(const QFont& font);

    int ToPixelsX(int x) const;
    int ToPixelsY(int y) const;
    QRect ToPixels(int x, int y, int w, int h) const;
    // `pixels` measured for a font of the base units `from`, in this font.
    QRect Rescale(const QRect& pixels, const DialogUnits& from) const;
};

}  // namespace blanqor
