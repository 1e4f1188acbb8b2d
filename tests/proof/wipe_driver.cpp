// SPDX-License-Identifier: GPL-3.0-or-later
// Drops files on the real main window with the real file services, in a
// process of its own, so that a test can run a wipe under strace, stop it,
// limit it or drop its privileges. The user's answers come from the command
// line; what the user would have seen goes to stdout, one event a line:
//
//   pid <n>                        first, so that the test can stop and continue it
//   beep 0x<type>
//   box <text>
//   dialog <template> <text of the question line>
//   contents <text>                what that dialog says a folder holds
//   caution <text>                 a caution line of that dialog
//   progress <pass> <done> <total> where a free-space wipe stands
//   unscripted <box|dialog>        asked more than the script answers (No, Cancel)
//   done                           the drop is over
//
//   wipe_driver [--passes 1|3] [--cache BYTES] [--dialogs YNACS] [--boxes YN]
//               [--options] [--stop-at-dialogs] [--free-space] [--abort-at PERCENT]
//               [--] PATH...
//
// --dialogs answers the dialogs in turn: Yes, No, All Files, Cancel (Escape)
// or Save; --boxes the Yes/No boxes. --options opens the options dialog from
// the system menu before the drop. --stop-at-dialogs stops the driver with
// SIGSTOP once it has printed a dialog, before its answer, so that a test
// can act while the question is open as another program would.
// --free-space wipes the free space of the filesystem holding the one PATH
// instead of dropping it; --abort-at aborts it, as Yes to the close question
// does, once a pass has come that far.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/win_const.h"
#include "core/wipe_wnd.h"
#include "desktop_api/drop.h"
#include "event_line.h"
#include "os/posix_file_system.h"
#include "support/scripted_shell.h"

namespace blanqor::test {
namespace {

void Print(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// The answer of each letter of --dialogs and of --boxes.
const std::map<char, int> kDialogButtons = {
    {'Y', IDYES}, {'N', IDNO}, {'A', id_YesAll}, {'C', IDCANCEL}, {'S', id_Save}};
const std::map<char, int> kBoxAnswers = {{'Y', IDYES}, {'N', IDNO}};

// Takes the next letter off `script`: its answer, or nothing when the script
// has ended or the letter answers nothing.
std::optional<int> Next(std::string& script, const std::map<char, int>& answers) {
    if (script.empty()) return std::nullopt;
    const auto answer = answers.find(script.front());
    script.erase(0, 1);
    if (answer == answers.end()) return std::nullopt;
    return answer->second;
}

// The question line of a dialog and the lines under it.
void PrintDialog(const DialogCall& dialog) {
    std::string question;
    std::vector<std::string> below;
    for (const TControl& control : dialog.Added) {
        if (control.Id == id_Name) question = control.Text;
        if (control.Id == id_Contents) below.push_back("contents " + EventText(control.Text));
        if (control.Id == id_Caution) below.push_back("caution " + EventText(control.Text));
    }
    Print("dialog " + dialog.TemplateName + " " + EventText(question));
    for (const std::string& line : below) Print(line);
}

struct Arguments {
    int Passes = 1;
    unsigned long Cache = kDefaultCacheSize;
    std::string Dialogs;
    std::string Boxes;
    bool Options = false;
    bool StopAtDialogs = false;
    bool FreeSpace = false;
    int AbortAt = -1;
    std::vector<std::string> Paths;
};

bool Parse(int argc, char** argv, Arguments& args) {
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--") {
            ++i;
            break;
        } else if (arg == "--options") {
            args.Options = true;
        } else if (arg == "--stop-at-dialogs") {
            args.StopAtDialogs = true;
        } else if (arg == "--free-space") {
            args.FreeSpace = true;
        } else if (arg == "--abort-at" && hasValue) {
            args.AbortAt = std::atoi(argv[++i]);
        } else if (arg == "--passes" && hasValue) {
            args.Passes = std::atoi(argv[++i]);
        } else if (arg == "--cache" && hasValue) {
            args.Cache = std::strtoul(argv[++i], nullptr, 10);
        } else if (arg == "--dialogs" && hasValue) {
            args.Dialogs = argv[++i];
        } else if (arg == "--boxes" && hasValue) {
            args.Boxes = argv[++i];
        } else {
            return false;
        }
    }
    args.Paths.assign(argv + i, argv + argc);
    return (args.Passes == 1 || args.Passes == 3) && args.Cache <= 0xFFFF &&
           (!args.FreeSpace || args.Paths.size() == 1);
}

int Run(const Arguments& args) {
    Print("pid " + std::to_string(::getpid()));
    ScriptedShell shell;
    shell.OnEvent = [&](const std::string& event) {
        if (!event.starts_with("dialog ")) return Print(EventText(event));
        PrintDialog(shell.Dialogs.back());
        if (args.StopAtDialogs) ::raise(SIGSTOP);
    };
    std::string dialogs = args.Dialogs;
    std::string boxes = args.Boxes;
    shell.WhenUnscripted = [&](const std::string& kind) {
        std::optional<int> answer =
            kind == "box" ? Next(boxes, kBoxAnswers) : Next(dialogs, kDialogButtons);
        if (!answer) Print("unscripted " + kind);
        return answer;
    };
    PosixFileSystem files;
    // A free-space wipe prints where it stands, and is aborted from there.
    TWipeWnd* aborted = nullptr;
    WipeDesk desk;
    if (args.FreeSpace) {
        desk.OnProgress = [&](const WipeProgress& progress) {
            Print("progress " + std::to_string(progress.Pass) + " " +
                  std::to_string(progress.Done) + " " + std::to_string(progress.Total));
            if (args.AbortAt >= 0 && progress.Done * 100 >= progress.Total * args.AbortAt) {
                aborted->Abort();
            }
        };
    }
    TWipeWnd window(kAppName, shell, files, desk);
    aborted = &window;
    window.SecureWipe = args.Passes == 3;
    window.CacheSize = static_cast<std::uint16_t>(args.Cache);
    if (args.Options) {
        TMessage command{WM_SYSCOMMAND, cm_SetOptions, 0};
        window.Dispatch(command);
    }
    if (args.FreeSpace) {
        window.WipeFreeSpace({TakeDrop(files, args.Paths).Files.front()});
        Print("done");
        return 0;
    }
    TDropFiles drop = TakeDrop(files, args.Paths);
    window.WipeDrop(&drop);
    Print(drop.Finished ? "done" : "drop not finished");
    return drop.Finished ? 0 : 1;
}

}  // namespace
}  // namespace blanqor::test

int main(int argc, char** argv) {
    blanqor::test::Arguments args;
    if (!blanqor::test::Parse(argc, argv, args)) {
        std::fputs(
            "usage: wipe_driver [--passes 1|3] [--cache BYTES] [--dialogs YNACS] "
            "[--boxes YN] [--options] [--stop-at-dialogs] [--free-space] "
            "[--abort-at PERCENT] [--] PATH...\n",
            stderr);
        return 2;
    }
    return blanqor::test::Run(args);
}
