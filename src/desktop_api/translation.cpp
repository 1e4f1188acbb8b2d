// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop_api/translation.h"

#include <langinfo.h>
#include <libintl.h>

#include <array>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

namespace blanqor {
namespace {

constexpr const char* kDomain = "blanqor";

// The sizes of the groups from the right, as nl_langinfo(GROUPING) gives
// them: the last repeats; CHAR_MAX ends the grouping; empty means none.
std::string WithGroups(const std::string& digits, const char* separator, const char* grouping) {
    std::string out = digits;
    std::size_t at = out.size();
    int size = 0;
    for (const char* g = grouping;;) {
        if (*g != '\0') size = static_cast<unsigned char>(*g++);
        if (size <= 0 || size == CHAR_MAX || at <= static_cast<std::size_t>(size)) break;
        at -= static_cast<std::size_t>(size);
        out.insert(at, separator);
    }
    return out;
}

constexpr std::size_t kNotAPlaceholder = static_cast<std::size_t>(-1);
constexpr std::size_t kPercent = kNotAPlaceholder - 1;

// What the placeholder whose text starts at `at` (after its '%') stands for:
// the index of its argument ("s" the next one, counted in `next`; "2$s" the
// second), a percent sign ("%"), or nothing it knows.
std::size_t ArgumentAt(std::string_view format, std::size_t at, std::size_t& next) {
    if (format[at] == '%') return kPercent;
    if (format[at] == 's') return next++;
    std::size_t position = 0;
    std::size_t end = at;
    while (end < format.size() && format[end] >= '0' && format[end] <= '9') {
        position = position * 10 + static_cast<std::size_t>(format[end++] - '0');
    }
    if (end == at || position == 0 || format.substr(end, 2) != "$s") return kNotAPlaceholder;
    return position - 1;
}

}  // namespace

void UseCatalogues(const std::string& directory) {
    bindtextdomain(kDomain, directory.c_str());
    bind_textdomain_codeset(kDomain, "UTF-8");
}

const char* Tr(const char* english) {
    // gettext answers the empty text with the catalogue's header.
    if (*english == '\0') return english;
    return dgettext(kDomain, english);
}

const char* TrC(const char* context, const char* english) {
    // gettext's key for a text in a context, as pgettext makes it.
    const std::string key = std::string(context) + '\004' + english;
    const char* translated = dgettext(kDomain, key.c_str());
    return translated == key.c_str() ? english : translated;
}

const char* TrN(const char* one, const char* many, std::uint64_t n) {
    return dngettext(kDomain, one, many, n);
}

const char* TrN(Plural forms, std::uint64_t n) {
    return TrN(forms.One, forms.Many, n);
}

std::string Formatted(std::string_view format, std::initializer_list<std::string_view> args) {
    std::string out;
    std::size_t next = 0;
    for (std::size_t at = 0; at < format.size(); ++at) {
        if (format[at] != '%' || at + 1 == format.size()) {
            out += format[at];
            continue;
        }
        const std::size_t argument = ArgumentAt(format, at + 1, next);
        if (argument == kNotAPlaceholder) {
            out += format[at];
        } else if (argument == kPercent) {
            out += '%';
            ++at;
        } else {
            if (argument < args.size()) out += *(args.begin() + argument);
            at = format.find('s', at);
        }
    }
    return out;
}

std::string DecimalNumber(double value, int digits) {
    std::array<char, 64> text{};
    std::snprintf(text.data(), text.size(), "%.*f", digits, value);
    return text.data();
}

std::string GroupedNumber(std::uint64_t n) {
    const char* separator = nl_langinfo(THOUSEP);
    if (separator == nullptr || *separator == '\0') return WithGroups(std::to_string(n), ",", "\3");
    return WithGroups(std::to_string(n), separator, nl_langinfo(GROUPING));
}

std::string CatalogueLanguage() {
    // gettext answers the empty text with the header of the catalogue it
    // took, which has a line "Language: de".
    const std::string header = dgettext(kDomain, "");
    constexpr std::string_view kField = "Language: ";
    std::size_t at = header.starts_with(kField) ? 0 : header.find("\n" + std::string(kField));
    if (at == std::string::npos) return {};
    at = header.find(kField, at) + kField.size();
    return header.substr(at, header.find('\n', at) - at);
}

bool RightToLeft() {
    // The translators' own word for the direction, as GTK asks for it.
    return std::strcmp(Tr("default:LTR"), "default:RTL") == 0;
}

}  // namespace blanqor
