// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace blanqor {

// The files named on the command line, which a start hands on as one drop.
//
// Reads argv as the bytes the system passed, before Qt sees it: a path need
// not be valid in any encoding, and Qt would take its own options out of it.
// A relative path is joined to the start directory and nothing else about a
// path changes: a symbolic link stays a link, so that the wipe can refuse it.
//
// Options are answered at once, without a display: --help and --version
// print and end the program with 0; any other option is refused with a
// message and ends it with 1. "--" ends the options; "-" is a file name.
std::vector<std::string> FilesFromCommandLine(int argc, char* argv[]);

}  // namespace blanqor
