// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>

namespace blanqor {

// The contrast of two colours as the accessibility guidelines count it, from
// 1 (the same) to 21 (black on white): text wants 4.5, lines and pictures 3.
double Contrast(const QColor& a, const QColor& b);

// `colour` moved toward `toward` just far enough to stand out from
// `against` by `ratio`; `toward` itself where no step short of it does.
QColor WithContrast(const QColor& colour, const QColor& against, const QColor& toward,
                    double ratio);

// What a text or a line needs against its background.
inline constexpr double kTextContrast = 4.5;
inline constexpr double kLineContrast = 3.0;

}  // namespace blanqor
