// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/scripted_shell.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "core/resources.h"

namespace blanqor::test {

// Plays the user for a program under test: boxes, dialogs and folder choosers take their answers
// from separate queues, oldest first, so a test fills these before the program asks. A shared
// event list keeps the order between the different kinds of request. A dialog runs against a
// window object that holds texts and check marks in maps, and its script acts through that object.
ScriptedDialog::ScriptedDialog(TDialog& dialog, const std::optional<DialogTemplate>& dialogTemplate)
    : m_dialog(dialog) {
    if (dialogTemplate) {
        for (const TControl& c : dialogTemplate->Controls) Texts[c.Id] = c.Text;
    }
    // Comes second, so that where an id occurs in both, the dialog's own control replaces the
    // template's text.
    for (const TControl& c : dialog.Controls) Texts[c.Id] = c.Text;
}

void ScriptedDialog::Type(int id, const std::string& text) {
    std::string typed;
    for (char c : text) {
        // Judges each key together with the text accepted so far, starting from nothing: a field
        // that takes only digits turns 1a2 into 12.
        if (m_dialog.IsValidInput(id, typed + c)) typed += c;
    }
    Texts[id] = typed;
}

std::string ScriptedDialog::GetItemText(int id) const {
    auto it = Texts.find(id);
    return it == Texts.end() ? std::string() : it->second;
}

std::uint16_t ScriptedDialog::IsDlgButtonChecked(int id) const {
    auto it = Checks.find(id);
    return it == Checks.end() ? 0 : it->second;
}

ScriptedShell::~ScriptedShell() {
    EXPECT_TRUE(m_boxAnswers.empty()) << m_boxAnswers.size() << " box answers were not asked for";
    EXPECT_TRUE(m_dialogScripts.empty())
        << m_dialogScripts.size() << " dialog scripts were not used";
}

void ScriptedShell::AnswerDialog(int id) {
    ScriptDialog([id](ScriptedDialog& d) { d.Press(id); });
}

int ScriptedShell::MessageBox(HWnd owner, const std::string& text, const std::string& caption,
                              unsigned style) {
    return FileMessageBox(owner, text, caption, style, {});
}

int ScriptedShell::FileMessageBox(HWnd owner, const std::string& text, const std::string& caption,
                                  unsigned style, const FileTrouble& trouble) {
    Boxes.push_back({owner, text, caption, style, trouble});
    Record("box " + text);
    // Runs before the queue is looked at, so the callback can still add the answer to this very
    // box.
    if (OnBox) OnBox(Boxes.back());
    // Only a Yes/No box uses up an answer; the mask drops icon and default-button bits, so one
    // with an icon still counts.
    if ((style & MB_TYPEMASK) != MB_YESNO) return IDOK;
    if (m_boxAnswers.empty()) {
        if (WhenUnscripted) return WhenUnscripted("box").value_or(IDNO);
        ADD_FAILURE() << "unexpected question: " << text;
        return IDNO;
    }
    const int answer = m_boxAnswers.front();
    m_boxAnswers.pop_front();
    return answer;
}

void ScriptedShell::MessageBeep(unsigned type) {
    Beeps.push_back(type);
    // Just enough for a 32-bit type: 7 characters of prefix, 8 hex digits and the closing null.
    char text[16];
    std::snprintf(text, sizeof text, "beep 0x%02X", type);
    Record(text);
}

int ScriptedShell::ExecDialog(TDialog& dialog) {
    Dialogs.push_back({dialog.TemplateName, dialog.Parent, dialog.Controls, std::nullopt});
    Record("dialog " + dialog.TemplateName);
    DialogScript script;
    if (!m_dialogScripts.empty()) {
        // Leaves the queue before it runs, so a dialog opened from inside this script takes the
        // next one.
        script = std::move(m_dialogScripts.front());
        m_dialogScripts.pop_front();
    } else if (!WhenUnscripted) {
        ADD_FAILURE() << "unexpected dialog " << dialog.TemplateName;
        return IDCANCEL;
    } else if (const std::optional<int> button = WhenUnscripted("dialog")) {
        script = [id = *button](ScriptedDialog& d) { d.Press(id); };
    } else {
        return IDCANCEL;
    }
    ScriptedDialog window(dialog, FindDialogTemplate(dialog.TemplateName));
    dialog.Attach(window);
    script(window);
    dialog.Detach();
    Dialogs.back().Result = window.Result;
    // A script that never ends the dialog counts as Cancel, while the record above keeps an empty
    // result.
    return window.Result.value_or(IDCANCEL);
}

std::string ScriptedShell::ChooseFolder(HWnd, const std::string& caption) {
    Record("folder " + caption);
    if (m_folderAnswers.empty()) return {};
    std::string folder = std::move(m_folderAnswers.front());
    m_folderAnswers.pop_front();
    return folder;
}

void ScriptedShell::Record(std::string event) {
    Events.push_back(std::move(event));
    if (OnEvent) OnEvent(Events.back());
}

void ScriptedShell::DragAcceptFiles(HWnd, bool accept) {
    DropsAccepted = accept;
}

HMenu ScriptedShell::GetSystemMenu(HWnd window, bool) {
    // The window's handle doubles as the menu's, since AppendMenu ignores which menu it is given.
    return window;
}

void ScriptedShell::AppendMenu(HMenu, unsigned flags, unsigned id, const std::string& text) {
    MenuItems.push_back(flags == MF_SEPARATOR ? std::string("-") : std::to_string(id) + " " + text);
}

void ScriptedShell::DefWindowProc(HWnd, const TMessage& message) {
    DefaultMessages.push_back(message.Message);
}

}  // namespace blanqor::test
