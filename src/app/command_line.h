// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "app/start_request.h"

namespace blanqor {

// The command line as given, split into options and files, with nothing
// done about either yet.
//
// Reads argv as the bytes the system passed, before Qt sees it: a path need
// not be valid in any encoding, and Qt would take its own options out of it.
// "--" ends the options; "-" is a file name. The first --free-space FOLDER
// (or --free-space=FOLDER) names the folder whose filesystem's free space is
// to be wiped; a later one is an option like any other.
struct CommandLine {
    QStringList Options;
    std::vector<std::string> Files;  // as given: relative ones are not yet joined
    std::string FreeSpace;           // as given; empty: none
};
CommandLine ReadCommandLine(int argc, char* argv[]);

// What the options answer, without a display: --help and --version print
// their text on standard output and end with 0; any other option is refused
// with a message on standard error and ends with 1. Needs a
// QCoreApplication, for the parser's texts.
struct OptionsAnswer {
    int ExitCode = 0;
    QString Text;
};
OptionsAnswer AnswerOptions(const QStringList& options);

// What the command line asks for: the files it names, which a start hands on
// as one drop, or the free space of a folder's filesystem. A relative path is
// joined to the start directory and nothing else about a path changes: a
// symbolic link stays a link, so that the wipe can refuse it. Any option ends
// the program here, as AnswerOptions says, and so do --free-space with files.
StartRequest RequestFromCommandLine(int argc, char* argv[]);

}  // namespace blanqor
