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
//   caution <text>                 a caution line of that dialog
//   unscripted <box|dialog>        asked more than the script answers (No, Cancel)
//   done                           the drop is over
//
//   wipe_driver [--passes 1|3] [--cache BYTES] [--dialogs YNACS] [--boxes YN]
//               [--options] [--] PATH...
//
// --dialogs answers the dialogs in turn: Yes, No, All Files, Cancel (Escape)
// or Save; --boxes the Yes/No boxes. --options opens the options dialog from
// the system menu before the drop.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/win_const.h"
#include "core/wipe_wnd.h"
#include "desktop_api/dialog.h"
#include "desktop_api/drop.h"
#include "event_line.h"
#include "os/posix_file_system.h"

namespace blanqor::test {
namespace {

void Print(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// The controls of one dialog run: what the dialog put into them, and the
// button the script pressed.
class ScriptWindow : public DialogWindow {
  public:
    std::string GetItemText(int id) const override {
        const auto it = m_texts.find(id);
        return it == m_texts.end() ? std::string() : it->second;
    }
    void SetItemText(int id, const std::string& text) override { m_texts[id] = text; }
    std::uint16_t IsDlgButtonChecked(int id) const override {
        const auto it = m_checks.find(id);
        return it == m_checks.end() ? 0 : it->second;
    }
    void CheckDlgButton(int id, std::uint16_t check) override { m_checks[id] = check; }
    void SetFocus(int) override {}
    void EndDialog(int result) override { Result = result; }

    int Result = IDCANCEL;

  private:
    std::map<int, std::string> m_texts;
    std::map<int, std::uint16_t> m_checks;
};

class ScriptShell : public Shell {
  public:
    ScriptShell(std::string dialogs, std::string boxes)
        : m_dialogs(std::move(dialogs)), m_boxes(std::move(boxes)) {}

    int MessageBox(HWnd, const std::string& text, const std::string&, unsigned style) override {
        Print("box " + EventText(text));
        if ((style & 0x0F) != MB_YESNO) return IDOK;
        switch (Next(m_boxes)) {
            case 'Y':
                return IDYES;
            case 'N':
                return IDNO;
            default:
                Print("unscripted box");
                return IDNO;
        }
    }

    void MessageBeep(unsigned type) override {
        char text[16];
        std::snprintf(text, sizeof text, "beep 0x%02X", type);
        Print(text);
    }

    int ExecDialog(TDialog& dialog) override {
        std::string question;
        std::vector<std::string> cautions;
        for (const TControl& control : dialog.Controls) {
            if (control.Id == id_Name) question = control.Text;
            if (control.Id == id_Caution) cautions.push_back(control.Text);
        }
        Print("dialog " + dialog.TemplateName + " " + EventText(question));
        for (const std::string& caution : cautions) Print("caution " + EventText(caution));
        const char answer = Next(m_dialogs);
        const std::map<char, int> buttons = {
            {'Y', IDYES}, {'N', IDNO}, {'A', id_YesAll}, {'C', IDCANCEL}, {'S', id_Save}};
        const auto button = buttons.find(answer);
        if (button == buttons.end()) {
            Print("unscripted dialog");
            return IDCANCEL;
        }
        ScriptWindow window;
        dialog.Attach(window);
        dialog.Command(button->second);
        dialog.Detach();
        return window.Result;
    }

    void DragAcceptFiles(HWnd, bool) override {}
    HMenu GetSystemMenu(HWnd window, bool) override { return window; }
    void AppendMenu(HMenu, unsigned, unsigned, const std::string&) override {}
    void DefWindowProc(HWnd, const TMessage&) override {}

  private:
    static char Next(std::string& script) {
        if (script.empty()) return '\0';
        const char c = script.front();
        script.erase(0, 1);
        return c;
    }

    std::string m_dialogs;
    std::string m_boxes;
};

struct Arguments {
    int Passes = 1;
    unsigned long Cache = DefaultCacheSize;
    std::string Dialogs;
    std::string Boxes;
    bool Options = false;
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
    return (args.Passes == 1 || args.Passes == 3) && args.Cache <= 0xFFFF;
}

int Run(const Arguments& args) {
    Print("pid " + std::to_string(::getpid()));
    ScriptShell shell(args.Dialogs, args.Boxes);
    PosixFileSystem files;
    TWipeWnd window(nullptr, AppName, shell, files);
    window.SecureWipe = args.Passes == 3;
    window.CacheSize = static_cast<std::uint16_t>(args.Cache);
    if (args.Options) {
        TMessage command{WM_SYSCOMMAND, cm_SetOptions, 0};
        window.Dispatch(command);
    }
    TDropFiles drop = TakeDrop(files, args.Paths);
    TMessage message{WM_DROPFILES, reinterpret_cast<std::uintptr_t>(&drop), 0};
    window.Dispatch(message);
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
            "[--boxes YN] [--options] [--] PATH...\n",
            stderr);
        return 2;
    }
    return blanqor::test::Run(args);
}
