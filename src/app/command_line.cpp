// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace blanqor {
namespace {

bool IsOption(std::string_view argument) {
    return argument.size() > 1 && argument[0] == '-';
}

std::string Absolute(const char* argument) {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(argument, error);
    if (error) {
        std::fprintf(stderr, "blanqor: %s: %s\n", argument, error.message().c_str());
        std::exit(EXIT_FAILURE);  // NOLINT(concurrency-mt-unsafe): before any thread starts
    }
    return path.native();
}

// Every option Blanqor knows ends the program, so a parser is only needed
// when there is an option; its core application exists only for its texts.
// The help names the program as the user types it, wherever it was started from.
void AnswerOptions(const QStringList& options) {
    int argc = 1;
    char name[] = "blanqor";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("blanqor"));
    QCoreApplication::setApplicationVersion(QStringLiteral(BLANQOR_VERSION));

    QCommandLineParser parser;
    // "-platform" is one unknown option, not eight short ones.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Destroys files: asks about each one, overwrites its content in place, "
                       "renames it and deletes it.\nWithout files, shows the Blanqor icon to "
                       "drop files on."));
    // Not addHelpOption: its --help-all would list Qt's own options, which
    // are refused here like any other.
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays this help."));
    parser.addOption(help);
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("files"),
                                 QStringLiteral("Files to wipe, asked about one by one."),
                                 QStringLiteral("[files...]"));
    // Answers --version and refuses unknown options, each ending the program.
    parser.process(QStringList{QStringLiteral("blanqor")} + options);
    if (parser.isSet(help)) parser.showHelp(EXIT_SUCCESS);
}

}  // namespace

std::vector<std::string> FilesFromCommandLine(int argc, char* argv[]) {
    std::vector<std::string> files;
    QStringList options;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && IsOption(argument)) {
            options << QString::fromLocal8Bit(argv[i]);
        } else {
            files.push_back(Absolute(argv[i]));
        }
    }
    if (!options.isEmpty()) AnswerOptions(options);
    return files;
}

}  // namespace blanqor
