// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/instance_message.h"

#include <cstdint>
#include <optional>

namespace blanqor {
namespace {

// Turns a later start's request into one byte message and back. The encoders write a four-byte tag
// and length-prefixed paths. DecodeHandOver reads its input from the first byte on each call and
// keeps nothing between calls, so it can be run again whenever more has come. It picks the layout
// by the tag; TakeNumber and TakePath then move one position forward and tell bytes still to come
// from bytes that can never become a message.
constexpr std::string_view kMagic = "BLQ1";
constexpr std::string_view kFreeSpaceMagic = "BLQF";

// Most significant byte first: 258 goes out as 00 00 01 02.
void AppendNumber(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

// Reads a number at `pos` and moves past it; nullopt when it has not arrived.
std::optional<std::uint32_t> TakeNumber(std::string_view bytes, std::size_t& pos) {
    // The callers keep `pos` within `bytes`, so this unsigned subtraction cannot wrap.
    if (bytes.size() - pos < 4) return std::nullopt;
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        // Through unsigned char, since a negative char would be sign-extended and overwrite the
        // higher bytes already read.
        value = (value << 8) | static_cast<unsigned char>(bytes[pos++]);
    }
    return value;
}

bool IsAcceptablePath(std::string_view path) {
    return !path.empty() && path.front() == '/' && path.find('\0') == std::string_view::npos;
}

// A length and an absolute path at `pos`, moved past; nullopt until it has
// arrived, an empty string when it is no acceptable path.
std::optional<std::string_view> TakePath(std::string_view bytes, std::size_t& pos, bool& invalid) {
    const std::optional<std::uint32_t> length = TakeNumber(bytes, pos);
    if (!length) return std::nullopt;
    // Told apart from a path that is merely late: waiting for this many bytes would be pointless.
    if (*length > kMaxHandOverBytes) {
        invalid = true;
        return std::nullopt;
    }
    if (bytes.size() - pos < *length) return std::nullopt;
    const std::string_view path = bytes.substr(pos, *length);
    pos += *length;
    // The path is returned even when it is refused, so callers look at `invalid` before they use
    // it.
    invalid = !IsAcceptablePath(path);
    return path;
}

DecodedHandOver DecodeFreeSpace(std::string_view bytes) {
    std::size_t pos = kFreeSpaceMagic.size();
    bool invalid = false;
    const std::optional<std::string_view> folder = TakePath(bytes, pos, invalid);
    // Bytes after the path make the message invalid; a missing path only means that more may come.
    if (invalid || (folder && pos != bytes.size())) return {DecodedHandOver::Invalid, {}, {}};
    if (!folder) return {};
    return {DecodedHandOver::Complete, {}, std::string(*folder)};
}

}  // namespace

std::string EncodeFreeSpaceHandOver(const std::string& folder) {
    std::string out(kFreeSpaceMagic);
    AppendNumber(out, static_cast<std::uint32_t>(folder.size()));
    return out + folder;
}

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
    const auto invalid = [] { return DecodedHandOver{DecodedHandOver::Invalid, {}, {}}; };
    if (bytes.size() > kMaxHandOverBytes) return invalid();
    const std::string_view head = bytes.substr(0, kMagic.size());
    if (head == kFreeSpaceMagic) return DecodeFreeSpace(bytes);
    // A partial tag is compared as far as it goes: "BL" fits both and waits for more, "BX" is
    // refused at once.
    if (head != kMagic.substr(0, head.size()) && head != kFreeSpaceMagic.substr(0, head.size()))
        return invalid();
    if (head.size() < kMagic.size()) return {};

    std::size_t pos = kMagic.size();
    const std::optional<std::uint32_t> count = TakeNumber(bytes, pos);
    if (!count) return {};
    // Every path takes at least its length, so a larger count cannot fit.
    if (*count > kMaxHandOverBytes / 4) return invalid();
    DecodedHandOver result;
    for (std::uint32_t i = 0; i < *count; ++i) {
        bool bad = false;
        const std::optional<std::string_view> path = TakePath(bytes, pos, bad);
        if (bad) return invalid();
        // The paths gathered so far are dropped here; the next call reads them again.
        if (!path) return {};
        result.Files.emplace_back(*path);
    }
    if (pos != bytes.size()) return invalid();
    result.Status = DecodedHandOver::Complete;
    return result;
}

}  // namespace blanqor
