// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace blanqor {

// Says in one line on stderr that the program runs as root, who may wipe any
// file of the system and whose settings and DELETED.XXX it would use; the
// start goes on, since an administrator may mean it.
void WarnIfRoot();

}  // namespace blanqor
