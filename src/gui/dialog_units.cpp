// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/dialog_units.h"

#include <QFontMetrics>
#include <cmath>

namespace blanqor {
namespace {

// Turns dialog units into pixels, and pixels of one font into those of another, using base sizes
// that Of measures from a font. Each coordinate is scaled separately through a double, so the
// product cannot overflow an int.
int MulDiv(int value, int numerator, int denominator) {
    return static_cast<int>(std::lround(static_cast<double>(value) * numerator / denominator));
}

}  // namespace

DialogUnits DialogUnits::Of(const QFont& font) {
    const QFontMetrics metrics(font);
    const int letters =
        metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return {MulDiv(letters, 1, 52), metrics.height()};
}

int DialogUnits::ToPixelsX(int x) const {
    // With a BaseX of 7, 50 units are 87.5 pixels and become 88.
    return MulDiv(x, BaseX, 4);
}

int DialogUnits::ToPixelsY(int y) const {
    return MulDiv(y, BaseY, 8);
}

QRect DialogUnits::ToPixels(int x, int y, int w, int h) const {
    return {ToPixelsX(x), ToPixelsY(y), ToPixelsX(w), ToPixelsY(h)};
}

}  // namespace blanqor

namespace blanqor {

// The bases of `from` are divisors, so it must be measured, not default-constructed with zeros.
QRect DialogUnits::Rescale(const QRect& pixels, const DialogUnits& from) const {
    return {MulDiv(pixels.x(), BaseX, from.BaseX), MulDiv(pixels.y(), BaseY, from.BaseY),
            MulDiv(pixels.width(), BaseX, from.BaseX), MulDiv(pixels.height(), BaseY, from.BaseY)};
}

}  // namespace blanqor
