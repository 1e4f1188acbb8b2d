// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <string>

namespace blanqor::test {

// One event of the wipe driver as a line of its output: the backslash, line
// breaks and other control bytes are escaped, so that every text (a box with
// its carriage return, a question about a name holding a newline) stays on
// one line and reads back unambiguously. Bytes from 0x80 up pass unchanged.
inline std::string EventText(const std::string& text) {
    std::string out;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += ch;
        }
    }
    return out;
}

}  // namespace blanqor::test
