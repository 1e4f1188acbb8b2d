// SPDX-License-Identifier: GPL-3.0-or-later
// The text/uri-list of a drop, which any program on the display can send.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/uri_list.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view list(reinterpret_cast<const char*>(data), size);
    for (const std::string& path : blanqor::LocalFilePaths(list, "thishost")) {
        // Only absolute paths without a NUL byte may reach the wipe.
        FUZZ_CHECK(!path.empty() && path.front() == '/');
        FUZZ_CHECK(path.find('\0') == std::string::npos);
    }
    return 0;
}
