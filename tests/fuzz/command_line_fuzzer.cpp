// SPDX-License-Identifier: GPL-3.0-or-later
// The command line, split at NUL bytes into arguments as the system
// passes them: a context-menu entry hands it whatever names a folder holds.
#include <QCoreApplication>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "fuzz_check.h"

namespace {

std::vector<std::string> Arguments(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> arguments = {"blanqor"};
    std::string argument;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            arguments.push_back(argument);
            argument.clear();
        } else {
            argument.push_back(static_cast<char>(data[i]));
        }
    }
    arguments.push_back(argument);
    return arguments;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static int argc = 1;
    static char name[] = "blanqor";
    static char* argv0[] = {name, nullptr};
    static const QCoreApplication application(argc, argv0);

    std::vector<std::string> arguments = Arguments(data, size);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const blanqor::CommandLine line =
        blanqor::ReadCommandLine(static_cast<int>(arguments.size()), argv.data());

    // Every argument is an option, a file, the one "--" that ends the
    // options or the free-space folder with its option (one argument or
    // two): none is lost and none is made up.
    const std::size_t given = arguments.size() - 1;
    const std::size_t taken = static_cast<std::size_t>(line.Options.size()) + line.Files.size();
    const std::size_t freeSpace = line.FreeSpace.empty() ? 0 : 1;
    FUZZ_CHECK(taken + freeSpace <= given && given <= taken + 2 * freeSpace + 1);
    if (line.Options.isEmpty()) return 0;

    // An option never lets the start go on to wipe: it is answered or refused.
    const blanqor::OptionsAnswer answer = blanqor::AnswerOptions(line.Options);
    FUZZ_CHECK(answer.ExitCode == EXIT_SUCCESS || answer.ExitCode == EXIT_FAILURE);
    FUZZ_CHECK(!answer.Text.isEmpty() && answer.Text.endsWith(u'\n'));
    FUZZ_CHECK(answer.ExitCode == EXIT_FAILURE ||
               answer.Text.startsWith(QStringLiteral("Usage:")) ||
               answer.Text.startsWith(QStringLiteral("blanqor ")));
    return 0;
}
