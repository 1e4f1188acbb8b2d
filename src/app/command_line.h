// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace blanqor {

// The command line as given, split into options and files, with nothing
// done about either yet.
//
// Reads argv as the bytes the system passed, before Qt sees it: a path need
// not be valid in any encoding, and Qt would take its own options out of it.
// "--" ends the options; "-" is a file name.
struct CommandLine {
    QStringList Options;
    std::vector<std::string> Files;  // as given: relative ones are not yet joined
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

// The files named on the command line, which a start hands on as one drop.
// A relative path is joined to the start directory and nothing else about a
// path changes: a symbolic link stays a link, so that the wipe can refuse it.
// Any option ends the program here, as AnswerOptions says.
std::vector<std::string> FilesFromCommandLine(int argc, char* argv[]);

}  // namespace blanqor
