// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "desktop_api/dialog.h"
#include "desktop_api/shell.h"

namespace blanqor::test {

struct BoxCall {
    HWnd Owner = kNoWindow;
    std::string Text;
    std::string Caption;
    unsigned Style = 0;
    FileTrouble Trouble;  // for a box about one file
};

// The controls of one dialog run as the user would see them.
class ScriptedDialog : public DialogWindow {
  public:
    ScriptedDialog(TDialog& dialog, const std::optional<DialogTemplate>& dialogTemplate);

    // What the user does.
    void Press(int id) { m_dialog.Command(id); }
    // Types `text` into `id` keystroke by keystroke; refused keys are dropped.
    void Type(int id, const std::string& text);
    void Click(int id) { CheckDlgButton(id, IsDlgButtonChecked(id) ? 0 : 1); }
    // Moves the focus; false when the dialog kept it where it was.
    bool MoveFocus(int from, int to) { return m_dialog.FocusLeaving(from, to); }

    std::string GetItemText(int id) const override;
    void SetItemText(int id, const std::string& text) override { Texts[id] = text; }
    std::uint16_t IsDlgButtonChecked(int id) const override;
    void CheckDlgButton(int id, std::uint16_t check) override { Checks[id] = check; }
    void SetFocus(int id) override { Focus = id; }
    void EndDialog(int result) override { Result = result; }

    std::map<int, std::string> Texts;
    std::map<int, std::uint16_t> Checks;
    int Focus = 0;
    std::optional<int> Result;

  private:
    TDialog& m_dialog;
};

using DialogScript = std::function<void(ScriptedDialog&)>;

struct DialogCall {
    std::string TemplateName;
    HWnd Parent = kNoWindow;
    std::vector<TControl> Added;
    std::optional<int> Result;
};

// A shell that answers every box and dialog from a script set up by the test
// and records everything the program asked of it, in order.
class ScriptedShell : public Shell {
  public:
    ~ScriptedShell() override;

    void AnswerBox(int answer) { m_boxAnswers.push_back(answer); }
    void ScriptDialog(DialogScript script) { m_dialogScripts.push_back(std::move(script)); }
    // The user presses `id` in the next dialog.
    void AnswerDialog(int id);
    // The folder the user picks in the next folder chooser; none: Cancel.
    void AnswerFolder(std::string folder) { m_folderAnswers.push_back(std::move(folder)); }

    int MessageBox(HWnd owner, const std::string& text, const std::string& caption,
                   unsigned style) override;
    int FileMessageBox(HWnd owner, const std::string& text, const std::string& caption,
                       unsigned style, const FileTrouble& trouble) override;
    void MessageBeep(unsigned type) override;
    int ExecDialog(TDialog& dialog) override;
    std::string ChooseFolder(HWnd owner, const std::string& caption) override;
    void DragAcceptFiles(HWnd window, bool accept) override;
    HMenu GetSystemMenu(HWnd window, bool revert) override;
    void AppendMenu(HMenu menu, unsigned flags, unsigned id, const std::string& text) override;
    void DefWindowProc(HWnd window, const TMessage& message) override;

    // Called after each box is recorded and before it is answered.
    std::function<void(const BoxCall&)> OnBox;
    // Called with each event as it is recorded (see Events).
    std::function<void(const std::string& event)> OnEvent;
    // Answers a Yes/No box ("box") or a dialog ("dialog": the button the user
    // presses) that the script has no answer for; nothing means the cautious
    // answer, No or Cancel. Unset, such a question fails the test: this is
    // for programs that drive the program without a test around them.
    std::function<std::optional<int>(const std::string& kind)> WhenUnscripted;

    std::vector<BoxCall> Boxes;
    std::vector<unsigned> Beeps;
    std::vector<DialogCall> Dialogs;
    std::vector<std::string>
        Events;  // "beep 0x20", "box <text>", "dialog DIALOG_1", "folder <caption>" …
    std::vector<std::string> MenuItems;
    std::vector<unsigned> DefaultMessages;
    bool DropsAccepted = false;

  private:
    void Record(std::string event);

    std::deque<int> m_boxAnswers;
    std::deque<DialogScript> m_dialogScripts;
    std::deque<std::string> m_folderAnswers;
};

}  // namespace blanqor::test
