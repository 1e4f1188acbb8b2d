// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "desktop_api/shell.h"

namespace blanqor {

// Checks the text of an edit control.
class TValidator {
  public:
    virtual ~TValidator() = default;
    // Whether `text`, as it would read after a keystroke, may be typed at all.
    virtual bool IsValidInput(const std::string& text) const = 0;
    // Whether `text` is an acceptable final value.
    virtual bool IsValid(const std::string& text) const = 0;
    // Tells the user why the value was refused.
    virtual void Error(Shell& shell) const = 0;
};

// One control of a dialog, whether a row of its template or added at run
// time. A template row holds what a resource holds, Id to Style, with X, Y,
// W and H in dialog units of the template's font; an added control is
// placed in pixels of the dialog's client area and may use the rest.
struct TControl {
    int Id = -1;
    std::string ClassName;  // "STATIC", "BorBtn", "BorShade", "BorCheck", "Edit"
    std::string Text;
    int X = 0, Y = 0, W = 0, H = 0;
    std::uint32_t Style = 0;
    std::size_t TextLen = 0;  // capacity including the terminating zero; 0: no limit
    // More than the text can hold, for a user who asks (a tooltip, a screen
    // reader): the full path behind a file name, say. Empty: nothing more.
    std::string Description;
    // X and Y count from the bottom-left corner of the template, whose size
    // in pixels depends on its font, and a W of 0 spans the template less X
    // on either side: for a line added under everything the template holds.
    bool BelowTemplate = false;
    bool Transfer = false;  // takes part in data transfer
    std::shared_ptr<const TValidator> Validator;
};

// `control` made a centred static text with room for the whole of its text.
TControl CenteredText(TControl control);

// A dialog template, addressed by name, in dialog units of its font.
struct DialogTemplate {
    std::string Name;
    std::string ClassName;
    std::string Caption;
    std::uint32_t Style = 0;
    int X = 0, Y = 0, W = 0, H = 0;
    int PointSize = 0;     // 0: the system font
    std::string FaceName;  // empty: the system font
    std::vector<TControl> Controls;
};

// What a transfer buffer holds per transferring control, in the order the
// controls were added: a check state for check boxes, the text otherwise.
using TransferValue = std::variant<std::uint16_t, std::string>;

// The live dialog, provided by the shell for the length of one modal run.
class DialogWindow {
  public:
    virtual ~DialogWindow() = default;
    virtual std::string GetItemText(int id) const = 0;
    virtual void SetItemText(int id, const std::string& text) = 0;
    virtual std::uint16_t IsDlgButtonChecked(int id) const = 0;
    virtual void CheckDlgButton(int id, std::uint16_t check) = 0;
    virtual void SetFocus(int id) = 0;
    virtual void EndDialog(int result) = 0;
};

// A modal dialog as data: its template, the controls added at run time, the
// transfer buffer and the command handlers bound by control id. The shell
// renders it and feeds it the user's actions.
class TDialog {
  public:
    TDialog(Shell& shell, HWnd parent, std::string templateName);
    TDialog(const TDialog&) = delete;
    TDialog& operator=(const TDialog&) = delete;
    virtual ~TDialog() = default;

    void Add(TControl control);

    HWnd Parent;
    std::string TemplateName;
    std::vector<TControl> Controls;
    std::vector<TransferValue>* TransferBuffer = nullptr;

    // Called by the shell. Attach when the dialog has opened (the transfer
    // buffer is loaded into the controls), Detach when it has closed.
    void Attach(DialogWindow& window);
    void Detach() { m_window = nullptr; }
    // A button was pressed (or Enter, Escape: IDOK, IDCANCEL).
    void Command(int id);
    // The focus is about to leave control `fromId` for `toId`. False when the
    // value there was refused: the focus stays in `fromId`.
    bool FocusLeaving(int fromId, int toId);
    // Whether `text` may stand in control `id` while the user types: it
    // fits the control's TextLen and its validator lets it in.
    bool IsValidInput(int id, const std::string& text) const;

  protected:
    using Handler = std::function<void()>;
    void Bind(int id, Handler handler) { m_handlers[id] = std::move(handler); }
    void EndDialog(int result);
    // Asks every validator; the first refusal tells the user and takes the
    // focus back to its control.
    bool CanClose();
    enum class Transfer { SetData, GetData };
    void TransferData(Transfer direction);
    void Ok();
    void Cancel() { EndDialog(IDCANCEL); }

    Shell& m_shell;

  private:
    const TControl* FindControl(int id) const;

    DialogWindow* m_window = nullptr;
    std::map<int, Handler> m_handlers;
};

}  // namespace blanqor
