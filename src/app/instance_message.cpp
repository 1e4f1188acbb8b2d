// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/instance_message.h"

#include <cstdint>
#include <optional>

namespace blanqor {
namespace {

// Packs a list of paths into one length-prefixed message and unpacks it from whatever bytes have
// arrived. Decoding keeps no state between calls: each one parses from the first byte again, so
// the caller passes all it has received so far, not just the newest piece. Nothing of a partial
// list is given out.
constexpr std::string_view kMagic = "BLQ1";

void AppendNumber(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

// Reads a number at `pos` and moves past it; nullopt when it has not arrived.
std::optional<std::uint32_t> TakeNumber(std::string_view bytes, std::size_t& pos) {
    // `pos` never passes the end, so this unsigned subtraction cannot wrap.
    if (bytes.size() - pos < 4) return std::nullopt;
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        // Through unsigned char, since a negative plain char would sign-extend and set the higher
        // bits.
        value = (value << 8) | static_cast<unsigned char>(bytes[pos++]);
    }
    return value;
}

bool IsAcceptablePath(std::string_view path) {
    return !path.empty() && path.front() == '/' && path.find('\0') == std::string_view::npos;
}

}  // namespace

std::string EncodeHandOver(const std::vector<std::string>& files) {
    std::string out(kMagic);
    AppendNumber(out, static_cast<std::uint32_t>(files.size()));
    for (const std::string& file : files) {
        AppendNumber(out, static_cast<std::uint32_t>(file.size()));
        out += file;
    }
    return out;
}

DecodedHandOver DecodeHandOver(std::string_view bytes) {
    const auto invalid = [] { return DecodedHandOver{DecodedHandOver::Invalid, {}}; };
    if (bytes.size() > kMaxHandOverBytes) return invalid();
    const std::string_view head = bytes.substr(0, kMagic.size());
    // Compares only as much of the magic as has come: "BL" goes on to count as incomplete, "BX" is
    // refused at once.
    if (head != kMagic.substr(0, head.size())) return invalid();
    if (head.size() < kMagic.size()) return {};

    std::size_t pos = kMagic.size();
    const std::optional<std::uint32_t> count = TakeNumber(bytes, pos);
    if (!count) return {};
    // Every path takes at least its length, so a larger count cannot fit.
    if (*count > kMaxHandOverBytes / 4) return invalid();
    DecodedHandOver result;
    for (std::uint32_t i = 0; i < *count; ++i) {
        const std::optional<std::uint32_t> length = TakeNumber(bytes, pos);
        if (!length) return {};
        if (*length > kMaxHandOverBytes) return invalid();
        // Subtracting from the size, rather than adding to `pos`, leaves no sum that could
        // overflow.
        if (bytes.size() - pos < *length) return {};
        const std::string_view path = bytes.substr(pos, *length);
        if (!IsAcceptablePath(path)) return invalid();
        result.Files.emplace_back(path);
        pos += *length;
    }
    // Bytes after the last path make the whole message invalid.
    if (pos != bytes.size()) return invalid();
    result.Status = DecodedHandOver::Complete;
    return result;
}

}  // namespace blanqor
