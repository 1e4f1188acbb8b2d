// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <memory>
#include <string>
#include <vector>

#include "app/termination_signals.h"
#include "app/wipe_worker.h"
#include "core/wipe_application.h"
#include "core/wipe_wnd.h"
#include "gui/icon_window.h"
#include "gui/qt_shell.h"

class QSessionManager;

namespace blanqor {

// The program on the desktop: the application object with its main window
// object, the icon window made from it, the shell they ask, and the thread
// that wipes what is dropped.
//
// It ends (Ended) when a close that CanClose allowed, a terminating signal
// or the end of the desktop session has stopped the wipe thread. While a
// drop is being wiped or waits its turn, a close asks first, over whatever
// box or dialog of the wipe is open, and the wipe waits for the answer; Yes
// ends the program with the file being wiped closed once the write under way
// is done, and nothing more written, renamed or erased. Only a terminating
// signal or the end of the session leave a wipe without that question.
class DesktopApp : public QObject {
    Q_OBJECT
  public:
    explicit DesktopApp(FileSystem& files);
    ~DesktopApp() override;

    // Shows the icon and starts taking drops.
    void Start();
    // Wipes `paths` after any drop before them, as a drop of them would.
    // Each is looked up here, when it is handed over, and only the file it
    // names now is wiped at its turn. Refused (false, nothing taken) from the
    // moment a close is asked until it is answered No, and once the program
    // is ending: a drop could otherwise be abandoned unasked, or begun under
    // a closing About box and cut off when it is dismissed. No paths: only
    // the answer.
    bool Wipe(const std::vector<std::string>& paths);
    // Wipes the free space of the filesystem holding the folder `path`
    // after every drop before it, as the system menu's item does; the folder
    // is looked up now. Refused like Wipe.
    bool WipeFreeSpace(const std::string& path);

    // Asks the main window object; ends the program if it may close.
    void RequestClose();
    // Ends the program without asking anything.
    void Terminate();

    QtShell& Shell() { return m_shell; }
    IconWindow& Window() { return *m_window; }
    TWipeWnd& MainWindow() { return m_mainWindow; }

  signals:
    // Every drop handed over so far has been wiped.
    void Idle();
    void Ended();

  private:
    // Asks the main window object whether it may close, refusing drops
    // while it asks.
    bool AskClose();
    WipeDesk Desk();
    void End();
    void Finish();
    void CommitData(QSessionManager& manager);

    FileSystem& m_files;
    QtShell m_shell;
    TWipeApplication m_application;
    TWipeWnd& m_mainWindow;
    std::unique_ptr<IconWindow> m_window;
    WipeWorker m_worker;
    TerminationSignals m_signals;
    bool m_closing = false;
    bool m_ending = false;
    bool m_ended = false;
};

}  // namespace blanqor
