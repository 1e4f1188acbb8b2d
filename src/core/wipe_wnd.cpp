// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/wipe_wnd.h"

#include "core/author.h"
#include "core/resources.h"
#include "core/win_const.h"
#include "desktop_api/dialog.h"
#include "desktop_api/translation.h"

namespace blanqor {

// Sets up the main window, joins its collaborators and decides what its commands and a close do. A
// drop arrives as WM_DROPFILES and goes to WipeFiles; a system menu command goes through
// WMSysCommand to the about box, the options or the free space. The folder wipe gets lambdas back
// into this window, so it sees the current Confirmation at each call and wipes through the same
// WipeFileIn as a single file. CanClose may run beside the wiping thread and stops it through the
// shared gate.
TWipeWnd::TWipeWnd(const std::string& title, Shell& shell, FileSystem& files, WipeDesk desk)
    : TWindow(title, shell),
      m_files(files),
      m_dropsWaiting(std::move(desk.DropsWaiting)),
      m_freeSpaceChosen(std::move(desk.FreeSpaceChosen)),
      m_progress(std::move(desk.OnProgress)),
      m_end(files, shell, HWindow, m_gate.Hold(), desk.NameSyncDelay),
      m_ahead{files, m_gate, m_progress, m_end, SecureWipe, CacheSize, desk.FilesInFlight},
      m_folders(
          shell, HWindow, m_ahead,
          {.Asking = [this] { return Confirmation; },
           .Confirm =
               [this](const std::string& name, const std::string& path,
                      const StorageFindings& storage, const std::vector<std::string>& contents) {
                   return Confirm(name, path, storage, contents);
               },
           .Wipe =
               [this](const FileInDirectory& target, const FileIdentity& directory,
                      const std::string& path, const std::optional<FileState>& expected) {
                   return WipeFileIn(target, directory, path, expected);
               }}) {
    Attr.X = 10;
    Attr.Y = 400;
    LoadOptions();
    Wiping = false;
    FileToWipe.reset();
    Bind(WM_DROPFILES, [this](TMessage& m) { WipeFiles(m); });
    Bind(WM_SYSCOMMAND, [this](TMessage& m) { WMSysCommand(m); });
}

TWipeWnd::~TWipeWnd() {
    // Closes the stream while the gate and the other private members still exist; as a member
    // declared before them it would otherwise be destroyed after them.
    DisposeAll();
}

// The wipe may run on a thread of its own: it is held while the question is
// open, so that it writes, syncs, renames and erases nothing before the
// answer, and Yes aborts it before it may go on.
bool TWipeWnd::CanClose() {
    // Wiping is false between two files of a drop, so the desktop is asked too; its callback may
    // be empty, and calling it then would throw.
    if (Wiping || (m_dropsWaiting && m_dropsWaiting())) {
        const WipeHold::Scope held(Hold());
        const int answer = m_shell.MessageBox(HWindow, Tr("Do you want to abort the operation?"),
                                              kAppName, MB_YESNO | MB_ICONQUESTION);
        if (answer != IDYES) return false;
        // The hold is still in place here and ends on return, so a thread waiting in Proceed wakes
        // to find the abort already set.
        Abort();
        return true;
    }
    About();
    return true;
}

std::string TWipeWnd::GetClassName() const {
    return "BlanqorIconWindow";
}

void TWipeWnd::GetWindowClass(TWndClass& windowClass) const {
    TWindow::GetWindowClass(windowClass);
    windowClass.Icon = kIconName;
}

void TWipeWnd::WMSysCommand(TMessage& message) {
    if (message.WParam == cm_About) {
        About();
    } else if (message.WParam == cm_SetOptions) {
        SetOptions();
    } else if (message.WParam == cm_WipeFreeSpace) {
        ChooseFreeSpace();
    }
    // Reached for the window's own commands as well as for those it does not know, which are left
    // to the default handling.
    DefWndProc(message);
}

void TWipeWnd::SetupWindow() {
    m_shell.DragAcceptFiles(HWindow, true);
    const HMenu menu = m_shell.GetSystemMenu(HWindow, false);
    m_shell.AppendMenu(menu, MF_SEPARATOR, 0, "");
    m_shell.AppendMenu(menu, MF_STRING, cm_About, Tr("&About"));
    m_shell.AppendMenu(menu, MF_STRING, cm_SetOptions, Tr("&Options"));
    m_shell.AppendMenu(menu, MF_STRING, cm_WipeFreeSpace, Tr("Wipe Free &Space…"));
}

void TWipeWnd::DisposeAll() {
    // Destroying the stream closes its file, which WipeFileIn needs done before the rename; with
    // no stream open this does nothing.
    FileToWipe.reset();
}

void TWipeWnd::About() {
    m_shell.MessageBeep(MB_ICONASTERISK);
    TDialog dialog(m_shell, HWindow, kAboutTemplate);
    dialog.Add(CenteredText(
        {.Id = id_Name, .Text = MyName() + " ", .X = 110, .Y = 28, .W = 165, .H = 15}));
    m_shell.ExecDialog(dialog);
}

}  // namespace blanqor
