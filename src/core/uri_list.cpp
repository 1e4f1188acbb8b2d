// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/uri_list.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace blanqor {
namespace {

// Turns a URI list into local paths, one line at a time. LocalFilePaths cuts the lines,
// LocalFilePath checks scheme, host and form, and PercentDecoded produces the final bytes. A line
// that fails a check yields nullopt and is skipped, so one bad entry does not cost the others.
// Results keep the order of the list, duplicates included.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> PercentDecoded(std::string_view text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            bytes += text[i];
            continue;
        }
        // Both digits must exist: "%4" at the end fails, while in "a%41" the last digit sits at
        // index 3 of 4 and passes.
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = HexDigit(text[i + 1]);
        const int low = HexDigit(text[i + 2]);
        if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::nullopt;
        // "%C3" gives 12 * 16 + 3 = 195, one byte of the name.
        bytes += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return bytes;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && StartsWithNoCase(a, b);
}

bool IsLocalHost(std::string_view host, std::string_view hostName) {
    return host.empty() || EqualsNoCase(host, "localhost") ||
           (!hostName.empty() && EqualsNoCase(host, hostName));
}

// A URI holds no control byte unencoded; a sender that puts one there is
// broken or hostile, and a raw zero byte would end the name at the open, so
// that another file than the one named would be wiped.
bool HasControlByte(std::string_view uri) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and count as
    // control bytes.
    return std::any_of(uri.begin(), uri.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == '\x7f'; });
}

std::optional<std::string> LocalFilePath(std::string_view uri, std::string_view hostName) {
    constexpr std::string_view kScheme = "file:";
    if (!StartsWithNoCase(uri, kScheme) || HasControlByte(uri)) return std::nullopt;
    if (uri.find_first_of("?#") != std::string_view::npos) return std::nullopt;
    std::string_view rest = uri.substr(kScheme.size());
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        if (slash == std::string_view::npos || !IsLocalHost(rest.substr(0, slash), hostName)) {
            return std::nullopt;
        }
        rest.remove_prefix(slash);
    }
    if (rest.empty() || rest.front() != '/') return std::nullopt;
    // Decoded last, so an encoded "%3F" or "%23" becomes part of the name and is not taken for a
    // query or fragment.
    return PercentDecoded(rest);
}

}  // namespace

std::vector<std::string> LocalFilePaths(std::string_view uriList, std::string_view hostName) {
    std::vector<std::string> paths;
    while (!uriList.empty()) {
        // Without a newline, find gives npos and the minimum makes the rest the last line.
        const std::size_t end = std::min(uriList.find('\n'), uriList.size());
        std::string_view line = uriList.substr(0, end);
        uriList.remove_prefix(std::min(end + 1, uriList.size()));
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        if (std::optional<std::string> path = LocalFilePath(line, hostName)) {
            paths.push_back(std::move(*path));
        }
    }
    return paths;
}

}  // namespace blanqor
