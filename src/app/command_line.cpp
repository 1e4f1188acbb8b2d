// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "app/user_language.h"
#include "desktop_api/translation.h"

namespace blanqor {
namespace {

constexpr std::string_view kFreeSpace = "--free-space";

bool IsOption(std::string_view argument) {
    return argument.size() > 1 && argument[0] == '-';
}

std::string Absolute(const std::string& argument) {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(argument, error);
    if (error) {
        std::fprintf(stderr, "blanqor: %s: %s\n", argument.c_str(), error.message().c_str());
        std::exit(EXIT_FAILURE);  // NOLINT(concurrency-mt-unsafe): before any thread starts
    }
    return path.native();
}

// Every option Blanqor knows ends the program, so its core application
// exists only for the parser's texts. The help names the program as the
// user types it, wherever it was started from.
[[noreturn]] void EndWithAnswer(const QStringList& options) {
    int argc = 1;
    char name[] = "blanqor";
    char* argv[] = {name, nullptr};
    const QCoreApplication application(argc, argv);
    TranslateQtTexts();
    const OptionsAnswer answer = AnswerOptions(options);
    std::fputs(answer.Text.toLocal8Bit().constData(), answer.ExitCode == 0 ? stdout : stderr);
    std::exit(answer.ExitCode);  // NOLINT(concurrency-mt-unsafe): before any thread starts
}

}  // namespace

CommandLine ReadCommandLine(int argc, char* argv[]) {
    CommandLine line;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        const bool freeSpace = !optionsEnded && line.FreeSpace.empty();
        const bool joined = argument.size() > kFreeSpace.size() + 1 &&
                            argument.starts_with(kFreeSpace) && argument[kFreeSpace.size()] == '=';
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (freeSpace && argument == kFreeSpace && i + 1 < argc && argv[i + 1][0] != '\0') {
            line.FreeSpace = argv[++i];
        } else if (freeSpace && joined) {
            line.FreeSpace = argument.substr(kFreeSpace.size() + 1);
        } else if (!optionsEnded && IsOption(argument)) {
            line.Options << QString::fromLocal8Bit(argv[i]);
        } else {
            line.Files.emplace_back(argument);
        }
    }
    return line;
}

// parse(), not process(): process() ends the program itself, so what an
// option answers could not be read without ending it.
OptionsAnswer AnswerOptions(const QStringList& options) {
    const QString program = QStringLiteral("blanqor");
    QCommandLineParser parser;
    // "-platform" is one unknown option, not eight short ones.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QString::fromUtf8(Tr("Destroys files: asks about each one, overwrites its content in "
                             "place, renames it and deletes it.\nWithout files, shows the Blanqor "
                             "icon to drop files on.")));
    // Not addHelpOption: its --help-all would list Qt's own options, which
    // are refused here like any other.
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QString::fromUtf8(Tr("Displays this help.")));
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")},
                                     QString::fromUtf8(Tr("Displays version information.")));
    const QCommandLineOption freeSpace(
        QStringLiteral("free-space"),
        QString::fromUtf8(Tr("Wipes the free space of the filesystem holding <folder>, after a "
                             "question; a running Blanqor does it after what it was given "
                             "before.")),
        // TRANSLATORS: the value of --free-space in the command line's help.
        QString::fromUtf8(Tr("folder")));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(freeSpace);
    // TRANSLATORS: "files" and "[--] [files...]" name the command line's
    // arguments in its help.
    parser.addPositionalArgument(
        QString::fromUtf8(Tr("files")),
        QString::fromUtf8(Tr("Files to wipe, asked about one by one. After --, every argument is "
                             "a file, even one that begins with -.")),
        QString::fromUtf8(Tr("[--] [files...]")));
    if (!parser.parse(QStringList{program} + options)) {
        return {EXIT_FAILURE, program + QStringLiteral(": ") + parser.errorText() + u'\n'};
    }
    if (parser.isSet(version)) {
        return {EXIT_SUCCESS, program + u' ' + QStringLiteral(BLANQOR_VERSION) + u'\n'};
    }
    if (parser.isSet(help)) return {EXIT_SUCCESS, parser.helpText()};
    // The first one is the command line's own; another is one too many.
    if (parser.isSet(freeSpace)) {
        return {EXIT_FAILURE, program + QStringLiteral(": ") +
                                  QString::fromUtf8(Tr("--free-space takes one folder.")) + u'\n'};
    }
    // Every option is one of the above or refused by the parse, so none is
    // left here; an option given only as a value would be.
    return {EXIT_FAILURE, program + QStringLiteral(": ") +
                              QString::fromUtf8(Tr("options were not understood.")) + u'\n'};
}

StartRequest RequestFromCommandLine(int argc, char* argv[]) {
    const CommandLine line = ReadCommandLine(argc, argv);
    if (!line.Options.isEmpty()) EndWithAnswer(line.Options);
    if (!line.FreeSpace.empty() && !line.Files.empty()) {
        std::fprintf(stderr, "blanqor: %s\n", Tr("--free-space takes no files."));
        std::exit(EXIT_FAILURE);  // NOLINT(concurrency-mt-unsafe): before any thread starts
    }
    StartRequest request;
    request.Files.reserve(line.Files.size());
    for (const std::string& file : line.Files) request.Files.push_back(Absolute(file));
    if (!line.FreeSpace.empty()) request.FreeSpace = Absolute(line.FreeSpace);
    return request;
}

}  // namespace blanqor
