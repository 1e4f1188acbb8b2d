// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "desktop_api/windows.h"

namespace blanqor {

class TDialog;

// What a box about one file tells of it, for the user to act on: which
// file, and why. A shell that can show more than a text keeps the whole path
// within reach however long it is, and shows the path beneath the text
// where the text does not name the file.
struct FileTrouble {
    std::string Path;   // the whole path, as the program shows file names
    int Err = 0;        // the system's errno; 0: no reason to tell
    std::string Named;  // the name as the text holds it; empty where the text does not name it
};

// The desktop services the program asks for: message boxes, beeps, modal
// dialogs, the system menu, drop registration and the default handling of
// window messages. The desktop layer implements it; tests script it.
//
// Every call may come from a thread other than the desktop's own (the wipe
// runs off it); an implementation shows boxes and dialogs on its own thread
// and returns the user's answer.
class Shell {
  public:
    virtual ~Shell() = default;

    // Answers IDYES or IDNO for MB_YESNO, IDOK otherwise, once the user has
    // answered. `owner` may be kNoWindow.
    virtual int MessageBox(HWnd owner, const std::string& text, const std::string& caption,
                           unsigned style) = 0;
    // A box about one file: as MessageBox, with the file and the system's
    // reason told beneath the text where the shell can show more than a
    // text.
    virtual int FileMessageBox(HWnd owner, const std::string& text, const std::string& caption,
                               unsigned style, const FileTrouble& trouble) {
        static_cast<void>(trouble);
        return MessageBox(owner, text, caption, style);
    }
    // Plays the desktop's sound for MB_ICONQUESTION, MB_ICONASTERISK or
    // MB_ICONHAND.
    virtual void MessageBeep(unsigned type) = 0;
    // Runs the dialog modally from its template plus its added controls and
    // answers the id it was ended with; IDCANCEL when it cannot be shown.
    virtual int ExecDialog(TDialog& dialog) = 0;
    // Asks the user for a folder with the desktop's own chooser, titled
    // `caption`, and answers its path; empty when none was chosen.
    virtual std::string ChooseFolder(HWnd owner, const std::string& caption) = 0;
    virtual void DragAcceptFiles(HWnd window, bool accept) = 0;
    virtual HMenu GetSystemMenu(HWnd window, bool revert) = 0;
    virtual void AppendMenu(HMenu menu, unsigned flags, unsigned id, const std::string& text) = 0;
    // What the system does with a message a window object passes on after
    // its own handling (every WM_SYSCOMMAND, from WMSysCommand).
    virtual void DefWindowProc(HWnd window, const TMessage& message) = 0;
};

}  // namespace blanqor
