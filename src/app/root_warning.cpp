// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/root_warning.h"

#include <unistd.h>

#include <cstdio>

namespace blanqor {

void WarnIfRoot() {
    if (::geteuid() != 0) return;
    std::fputs("blanqor: running as root: it can wipe any file of the system\n", stderr);
}

}  // namespace blanqor
