// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/author.h"

#include <array>
#include <cstdint>

namespace blanqor {
namespace {

// Builds a text from a table of numbers: each value plus the offset, divided by the divisor, gives
// one character code, and the integer division drops the remainder.
constexpr unsigned kOffset = 1000;
constexpr unsigned kDivisor = 53;
constexpr std::array<std::uint16_t, 24> kScrambled = {
    2503, 4746, 4180, 4833, 5009, 4920, 5043, 714, 4335, 4405, 5270, 4386,
    4774, 4897, 4967, 4401, 5054, 5124, 1378, 706, 1677, 1588, 1658, 1887,
};

}  // namespace

std::string MyName() {
    std::string name;
    for (std::uint16_t value : kScrambled) {
        name += static_cast<char>((value + kOffset) / kDivisor);
    }
    return name;
}

}  // namespace blanqor
