// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "app/desktop_app.h"
#include "app/single_instance.h"

namespace blanqor {

// Shows the program with the files of its command line as its first drop,
// and takes each later start's files, which `instance` hands over, as one
// more drop. Every later start, with files or without, brings the icon (or
// the question open on it) to the front.
void StartDesktop(DesktopApp& desktop, SingleInstance& instance,
                  const std::vector<std::string>& files);

}  // namespace blanqor
