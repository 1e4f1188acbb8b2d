// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/contrast.h"

#include <algorithm>
#include <cmath>

namespace blanqor {
namespace {

constexpr int kSteps = 20;

// Undoes the sRGB gamma of a channel from 0 to 1, because luminance is a weighted sum of light,
// not of coded values.
double Linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    return 0.2126 * Linear(rgb.redF()) + 0.7152 * Linear(rgb.greenF()) +
           0.0722 * Linear(rgb.blueF());
}

QColor Mix(const QColor& from, const QColor& to, double share) {
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * share),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * share),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * share));
}

}  // namespace

double Contrast(const QColor& a, const QColor& b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. Black and
    // white give 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor WithContrast(const QColor& colour, const QColor& against, const QColor& toward,
                    double ratio) {
    for (int step = 0; step < kSteps; ++step) {
        // Step 0 is the colour itself, so one that already stands out is not moved. The last step
        // tried is 19/20 of the way; after it `toward` is returned without a test of its own.
        const QColor candidate = Mix(colour, toward, static_cast<double>(step) / kSteps);
        if (Contrast(candidate, against) >= ratio) return candidate;
    }
    return toward;
}

}  // namespace blanqor
