// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

#include "desktop_api/dialog.h"

namespace blanqor {

// A whole decimal number with an optional leading plus sign, as the range
// validator accepts it; nullopt for anything else (an empty text included).
std::optional<long> ParseNumber(const std::string& text);

// Accepts numbers from Min to Max. While typing only digits and '+' get in
// (refused keys make no sound); the value is checked when the user leaves.
class TRangeValidator : public TValidator {
  public:
    TRangeValidator(long min, long max) : Min(min), Max(max) {}

    bool IsValidInput(const std::string& text) const override;
    bool IsValid(const std::string& text) const override;
    void Error(Shell& shell) const override;

    long Min;
    long Max;
};

}  // namespace blanqor
