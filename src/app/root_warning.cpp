// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/root_warning.h"

#include <unistd.h>

#include <cstdio>

#include "desktop_api/translation.h"

namespace blanqor {

// Goes by the effective user id, so a set-user-ID start counts too, and prints one translated
// line.
void WarnIfRoot() {
    if (::geteuid() != 0) return;
    std::fprintf(stderr, "blanqor: %s\n",
                 Tr("running as root: it can wipe any file of the system"));
}

}  // namespace blanqor
