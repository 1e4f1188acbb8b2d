// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop_api/dialog.h"

#include <algorithm>

namespace blanqor {

// Runs the logic of a modal dialog apart from its display: Attach fills the window from the
// transfer buffer, and button presses arrive as ids looked up in a handler map. OK goes through
// the validators, then copies the controls back into the buffer and ends the dialog, while Cancel
// ends it with the buffer untouched. The validating methods read text through m_window, so they
// need Attach to have run.
TDialog::TDialog(Shell& shell, HWnd parent, std::string templateName)
    : Parent(parent), TemplateName(std::move(templateName)), m_shell(shell) {
    Bind(IDOK, [this] { Ok(); });
    Bind(IDCANCEL, [this] { Cancel(); });
}

TControl CenteredText(TControl control) {
    control.ClassName = "STATIC";
    control.Style = WS_CHILD | WS_VISIBLE | SS_CENTER;
    control.TextLen = control.Text.size() + 1;
    return control;
}

void TDialog::Add(TControl control) {
    Controls.push_back(std::move(control));
}

void TDialog::Attach(DialogWindow& window) {
    m_window = &window;
    // Comes after m_window is set, since TransferData does nothing without a window.
    TransferData(Transfer::SetData);
}

void TDialog::Command(int id) {
    if (auto it = m_handlers.find(id); it != m_handlers.end()) it->second();
}

bool TDialog::FocusLeaving(int fromId, int toId) {
    // A refused value must not keep the user from Cancel, and OK checks the values itself through
    // CanClose.
    if (toId == IDOK || toId == IDCANCEL) return true;
    const TControl* control = FindControl(fromId);
    if (control == nullptr || !control->Validator) return true;
    if (control->Validator->IsValid(m_window->GetItemText(fromId))) return true;
    control->Validator->Error(m_shell);
    m_window->SetFocus(fromId);
    return false;
}

bool TDialog::IsValidInput(int id, const std::string& text) const {
    const TControl* control = FindControl(id);
    if (control == nullptr) return true;
    // TextLen counts the terminating zero: with 5, four characters fit and a fifth is refused.
    if (control->TextLen != 0 && text.size() >= control->TextLen) return false;
    return !control->Validator || control->Validator->IsValidInput(text);
}

void TDialog::EndDialog(int result) {
    if (m_window != nullptr) m_window->EndDialog(result);
}

bool TDialog::CanClose() {
    for (const TControl& control : Controls) {
        if (!control.Validator) continue;
        if (control.Validator->IsValid(m_window->GetItemText(control.Id))) continue;
        control.Validator->Error(m_shell);
        m_window->SetFocus(control.Id);
        return false;
    }
    return true;
}

void TDialog::TransferData(Transfer direction) {
    if (TransferBuffer == nullptr || m_window == nullptr) return;
    std::size_t field = 0;
    for (const TControl& control : Controls) {
        if (!control.Transfer) continue;
        if (field == TransferBuffer->size()) break;
        // Slots count transferring controls only: if the second of three does not transfer, the
        // third uses slot 1. In SetData, std::get throws when the slot holds the other type.
        TransferValue& value = (*TransferBuffer)[field++];
        const bool check = control.ClassName == "BorCheck";
        if (direction == Transfer::SetData) {
            if (check) {
                m_window->CheckDlgButton(control.Id, std::get<std::uint16_t>(value));
            } else {
                m_window->SetItemText(control.Id, std::get<std::string>(value));
            }
        } else if (check) {
            value = m_window->IsDlgButtonChecked(control.Id);
        } else {
            value = m_window->GetItemText(control.Id);
        }
    }
}

void TDialog::Ok() {
    if (!CanClose()) return;
    TransferData(Transfer::GetData);
    EndDialog(IDOK);
}

const TControl* TDialog::FindControl(int id) const {
    auto it = std::find_if(Controls.begin(), Controls.end(),
                           [id](const TControl& c) { return c.Id == id; });
    // Points into Controls, so a later Add may invalidate it.
    return it == Controls.end() ? nullptr : &*it;
}

}  // namespace blanqor
