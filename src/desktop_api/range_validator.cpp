// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop_api/range_validator.h"

#include <algorithm>
#include <charconv>

#include "desktop_api/translation.h"

namespace blanqor {
namespace {

bool IsNumberChar(char c) {
    return (c >= '0' && c <= '9') || c == '+';
}

}  // namespace

std::optional<long> ParseNumber(const std::string& text) {
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars takes no plus sign itself, so one is skipped here; a second, as in "++5", fails
    // the digit test below.
    if (first != last && *first == '+') ++first;
    // from_chars would accept a minus sign, so this test is what refuses "-5" and "+-5".
    if (first == last || *first < '0' || *first > '9') return std::nullopt;
    long value = 0;
    const auto [end, ec] = std::from_chars(first, last, value);
    // "12+" stops at the plus with `end` short of `last`; a number too big for long sets `ec`.
    if (ec != std::errc() || end != last) return std::nullopt;
    return value;
}

// Looks at characters only, so an empty text and "1+2" pass here and fail in IsValid.
bool TRangeValidator::IsValidInput(const std::string& text) const {
    return std::all_of(text.begin(), text.end(), IsNumberChar);
}

bool TRangeValidator::IsValid(const std::string& text) const {
    const std::optional<long> value = ParseNumber(text);
    return value && *value >= Min && *value <= Max;
}

void TRangeValidator::Error(Shell& shell) const {
    const std::string text = Formatted(Tr("Value is not in the range %s to %s."),
                                       {std::to_string(Min), std::to_string(Max)});
    shell.MessageBox(kNoWindow, text, Tr("Validator"), MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace blanqor
