// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>
#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>

#include "desktop_api/dialog.h"
#include "gui/dialog_controls.h"
#include "gui/dialog_units.h"

namespace blanqor {

// A dialog of the program on the desktop: the window of its template with
// the template's controls and those added at run time, through which the
// TDialog sees and steers what the user does.
//
// Buttons report their id to TDialog::Command; Escape and the close box are
// IDCANCEL. Tab visits the tab-stop controls in the template's order, then
// the added ones; the first of them starts with the focus. Leaving a control
// for another one asks TDialog::FocusLeaving, so a refused value keeps it,
// and a refused move changes nothing else: a mnemonic asks before its button
// takes the focus and acts, a click is swallowed.
class DesktopDialog : public QDialog, public DialogWindow {
    Q_OBJECT
  public:
    DesktopDialog(TDialog& dialog, const DialogTemplate& dialogTemplate, QWidget* parent);
    // The focus leaves the controls as they are destroyed, after this
    // object has stopped being a DesktopDialog: it must hear none of that.
    ~DesktopDialog() override { disconnect(qApp, nullptr, this, nullptr); }

    // The control with `id`, or nullptr.
    QWidget* Control(int id) const;
    // Lays the dialog out so that no push button meets an area of `tile`'s
    // size about its middle.
    void KeepButtonsOffCentre(const QSize& tile);

    std::string GetItemText(int id) const override;
    void SetItemText(int id, const std::string& text) override;
    std::uint16_t IsDlgButtonChecked(int id) const override;
    void CheckDlgButton(int id, std::uint16_t check) override;
    void SetFocus(int id) override;
    void EndDialog(int result) override { done(result); }

    void reject() override { m_dialog.Command(IDCANCEL); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QSize Build(const DialogTemplate& dialogTemplate, int wide);
    int WidestAdded(const DialogUnits& units) const;
    void AddControl(const TControl& control, const QRect& place);
    void MakeRoomAbove(int row, int shift, std::size_t templateControls);
    void ChainTabStops();
    void OnFocusChanged(QWidget* from, QWidget* to);
    bool MayLeaveFor(QWidget* to);
    bool AskLeaving(int fromId, QWidget* to);
    int IdOf(const QWidget* widget) const;

    TDialog& m_dialog;
    QStyle* m_style;  // for the check boxes and edits
    std::vector<std::pair<int, QWidget*>> m_controls;
    std::vector<QWidget*> m_tabStops;
    bool m_checkingFocus = false;
    QWidget* m_allowedTo = nullptr;  // the focus may go there, already asked
};

}  // namespace blanqor
