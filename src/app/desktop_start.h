// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "app/desktop_app.h"
#include "app/single_instance.h"
#include "app/start_request.h"

namespace blanqor {

// Shows the program with what its command line asks for (files as its
// first drop, or a free-space wipe), and takes what each later start asks
// for, which `instance` hands over, in the same way after it. Every later
// start, with files or without, brings the icon (or the question open on it)
// to the front.
void StartDesktop(DesktopApp& desktop, SingleInstance& instance, const StartRequest& request);

}  // namespace blanqor
