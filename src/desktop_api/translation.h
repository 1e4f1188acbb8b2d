// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace blanqor {

// The program's texts in the user's language, from the gettext catalogue
// "blanqor" (po/ in the source, share/locale/<language>/LC_MESSAGES/blanqor.mo
// where it is installed). The English text is the key and the fallback: a
// text without a translation, or a language without a catalogue, shows as
// written. A text is marked where it is written, by passing its literal to
// Tr (or TrN with its plural, or TrMark in a table translated later); the
// catalogue's template lists exactly those (xgettext looks for these names).
// Placeholders are %s; Formatted fills them.

// The catalogues of `directory` (a share/locale folder) for the language the
// environment asks for (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), texts in UTF-8.
void UseCatalogues(const std::string& directory);

// `english` in the user's language.
const char* Tr(const char* english);

// `english` in the user's language, as meant in `context`: for a short text
// that says different things in different places ("%s %s" joining a number
// and its unit, or the two units of a duration).
const char* TrC(const char* context, const char* english);

// `one` or `many` as the user's language counts `n`.
const char* TrN(const char* one, const char* many, std::uint64_t n);

// The two forms of a counted text, each with a %s for the number.
struct Plural {
    const char* One;
    const char* Many;
};

// Marks a text of a table for the catalogue; Tr translates it where it is
// used.
constexpr const char* TrMark(const char* english) {
    return english;
}

// Marks a counted text of a table for the catalogue; TrN translates it where
// it is used.
constexpr Plural TrMarkN(const char* one, const char* many) {
    return {one, many};
}

// `forms` as the user's language counts `n`.
const char* TrN(Plural forms, std::uint64_t n);

// `format` with its placeholders filled from `args`: each %s takes the next
// one, %2$s the second (so that a translation may put them in its own
// order), %% is a percent sign. Numbers are made text first
// (GroupedNumber, DecimalNumber), so that they follow the locale.
std::string Formatted(std::string_view format, std::initializer_list<std::string_view> args);

// `value` with `digits` decimals and the locale's decimal point ("35.2",
// "35,2").
std::string DecimalNumber(double value, int digits);

// `n` with its digits grouped as the locale groups them ("1,234,567" in
// English, "1.234.567" in German); by threes with commas where the locale
// does not group (C).
std::string GroupedNumber(std::uint64_t n);

// The language of the catalogue the texts come from ("de", "pt_BR"), as its
// header names it; empty where they are the English ones.
std::string CatalogueLanguage();

// Whether the user's language is written from right to left.
bool RightToLeft();

}  // namespace blanqor
