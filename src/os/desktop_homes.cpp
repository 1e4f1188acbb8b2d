// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/desktop_homes.h"

#include <cstdlib>

namespace blanqor {
namespace {

std::string AbsoluteVariable(const char* name) {
    const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe): read, never set
    // Null is tested first, as getenv gives it for an unset variable; a relative path such as
    // cache fails the slash test.
    return value != nullptr && value[0] == '/' ? value : "";
}

std::string Below(const std::string& home, const char* variable, const char* fallback) {
    std::string set = AbsoluteVariable(variable);
    // Without a home, appending would yield /.cache at the root; with /home/u it yields
    // /home/u/.cache.
    if (!set.empty() || home.empty()) return set;
    return home + fallback;
}

}  // namespace

DesktopHomes DesktopHomes::FromEnvironment() {
    const std::string home = AbsoluteVariable("HOME");
    return {Below(home, "XDG_CACHE_HOME", "/.cache"), Below(home, "XDG_DATA_HOME", "/.local/share"),
            home};
}

}  // namespace blanqor
