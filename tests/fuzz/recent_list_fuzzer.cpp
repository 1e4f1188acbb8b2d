// SPDX-License-Identifier: GPL-3.0-or-later
// The recently-used lists of the desktop, which any program of the user
// writes: GTK's XBEL list and one of KDE's recent-document entries.
#include <fcntl.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>

#include "fuzz_check.h"
#include "os/kde_recent.h"
#include "os/recent_list.h"
#include "os/trace_files.h"
#include "support/temp_dir.h"

namespace {

constexpr const char* kList = "recently-used.xbel";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const blanqor::test::TempDir dir;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    blanqor::KdeRecentPath(bytes, "/home/someone");

    blanqor::test::WriteFile(dir / kList, bytes);
    blanqor::TraceDirectory home;
    FUZZ_CHECK(blanqor::OpenHomeDirectory(dir.Path(), home) == 0);
    std::unordered_set<std::string> listed;
    if (blanqor::ReadRecentPaths(home, kList, listed) != 0 || listed.empty()) return 0;

    // Removing one entry leaves a list that reads as the others, and every
    // byte of it stood in the old list.
    const std::string gone = *listed.begin();
    int removed = 0;
    FUZZ_CHECK(blanqor::RemoveRecentEntries(home, kList, {gone}, removed) == 0);
    FUZZ_CHECK(removed > 0);
    std::unordered_set<std::string> left;
    FUZZ_CHECK(blanqor::ReadRecentPaths(home, kList, left) == 0);
    listed.erase(gone);
    FUZZ_CHECK(left == listed);
    FUZZ_CHECK(blanqor::test::ReadFile(dir / kList).size() < bytes.size());
    return 0;
}
