// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace blanqor {

// What a later start sends to the running Blanqor over its socket: the files
// it was given, as one drop. Paths are byte strings, so every number is a
// length and no byte of a path (a newline, invalid UTF-8) needs escaping.
//
// Wire format, numbers unsigned 32-bit big-endian:
//   "BLQ1", count, then count times: length, that many bytes of an absolute path
// A count of 0 names no files: the running window only comes to the front.
// A free-space wipe is its own message: "BLQF", length, that many bytes of the
// folder's absolute path. The running
// instance answers the single byte kHandOverAccepted once the files are queued, or
// kHandOverRefused when it takes none because it is closing.
constexpr char kHandOverAccepted = '\x06';
constexpr char kHandOverRefused = '\x15';
constexpr std::size_t kMaxHandOverBytes = std::size_t{16} << 20;

std::string EncodeHandOver(const std::vector<std::string>& files);
std::string EncodeFreeSpaceHandOver(const std::string& folder);

struct DecodedHandOver {
    enum { Incomplete, Invalid, Complete } Status = Incomplete;
    std::vector<std::string> Files;
    std::string FreeSpace;  // the folder of a free-space message
};

// Decodes what has arrived so far: Incomplete until the whole message is
// there; Invalid for anything that is not exactly one message of absolute
// paths without NUL bytes, or that would exceed kMaxHandOverBytes.
DecodedHandOver DecodeHandOver(std::string_view bytes);

}  // namespace blanqor
