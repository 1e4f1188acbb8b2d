// SPDX-License-Identifier: GPL-3.0-or-later
// The message a later start sends to the running Blanqor, which any
// program of the same user can send instead.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/instance_message.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const blanqor::DecodedHandOver decoded = blanqor::DecodeHandOver(bytes);
    if (decoded.Status != blanqor::DecodedHandOver::Complete) {
        FUZZ_CHECK(decoded.Files.empty() && decoded.FreeSpace.empty());
        return 0;
    }
    // A message is taken only whole and exactly: encoding what was taken
    // gives back every byte that arrived, and nothing more. A free-space
    // message names one folder and no files.
    if (!decoded.FreeSpace.empty()) {
        FUZZ_CHECK(decoded.Files.empty());
        FUZZ_CHECK(blanqor::EncodeFreeSpaceHandOver(decoded.FreeSpace) == bytes);
        FUZZ_CHECK(decoded.FreeSpace.front() == '/');
        FUZZ_CHECK(decoded.FreeSpace.find('\0') == std::string::npos);
        return 0;
    }
    FUZZ_CHECK(blanqor::EncodeHandOver(decoded.Files) == bytes);
    for (const std::string& path : decoded.Files) {
        FUZZ_CHECK(!path.empty() && path.front() == '/');
        FUZZ_CHECK(path.find('\0') == std::string::npos);
    }
    return 0;
}
