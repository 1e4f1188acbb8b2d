// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/desktop_app.h"

#include <QApplication>
#include <QEventLoop>
#include <QSessionManager>

#include "core/win_const.h"
#include "gui/pictures.h"

namespace blanqor {
namespace {

TWipeWnd& MakeMainWindow(TWipeApplication& application) {
    application.InitMainWindow();
    return dynamic_cast<TWipeWnd&>(*application.MainWindow);
}

}  // namespace

DesktopApp::DesktopApp(FileSystem& files)
    : m_files(files),
      m_application(m_shell, files, Desk()),
      m_mainWindow(MakeMainWindow(m_application)),
      m_worker(m_mainWindow) {
    LoadPictures();
    QGuiApplication::setDesktopFileName("org.blanqor.Blanqor");
    // The program ends when the main window object allows it, not when its
    // last window happens to close.
    QApplication::setQuitOnLastWindowClosed(false);
    m_window = std::make_unique<IconWindow>(m_mainWindow);
    QApplication::setWindowIcon(m_window->windowIcon());
    m_mainWindow.HWindow = m_shell.Attach(m_window.get());
    m_mainWindow.SetupWindow();
    IconWindow* window = m_window.get();
    // What the tile tells of a drop ends with it, also when another waits.
    connect(&m_worker, &WipeWorker::TaskEnded, window, &IconWindow::ClearProgress);
    connect(&m_worker, &WipeWorker::Idle, this, &DesktopApp::Idle);
    connect(window, &IconWindow::FilesDropped, this, &DesktopApp::Wipe);
    connect(window, &IconWindow::CloseRequested, this, &DesktopApp::RequestClose);
    connect(&m_worker, &QThread::finished, this, &DesktopApp::Finish);
    connect(&m_signals, &TerminationSignals::Received, this, &DesktopApp::Terminate);
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this, &DesktopApp::CommitData,
            Qt::DirectConnection);
}

// Should the program be torn down without having ended, the wipe is stopped
// like at any other end; its last requests are answered while waiting.
DesktopApp::~DesktopApp() {
    m_ending = true;
    m_ended = true;
    m_mainWindow.Abort();
    m_shell.EndAll();
    m_worker.Stop();
    QEventLoop loop;
    connect(&m_worker, &QThread::finished, &loop, &QEventLoop::quit);
    if (m_worker.isRunning()) loop.exec();
    m_worker.wait();
}

// The wipe thread shows its progress through the icon window's event queue,
// and asks the worker whether drops wait; both are made before the wipe
// thread starts and outlive it.
WipeDesk DesktopApp::Desk() {
    return {.OnProgress =
                [this](const WipeProgress& progress) {
                    IconWindow* window = m_window.get();
                    QMetaObject::invokeMethod(
                        window, [window, progress] { window->ShowProgress(progress); },
                        Qt::QueuedConnection);
                },
            .DropsWaiting = [this] { return m_worker.Busy(); },
            .FreeSpaceChosen = [this](const std::string& folder) { WipeFreeSpace(folder); }};
}

void DesktopApp::Start() {
    m_window->show();
    m_worker.start();
}

bool DesktopApp::Wipe(const std::vector<std::string>& paths) {
    if (m_closing || m_ending) return false;
    if (!paths.empty()) m_worker.Enqueue(TakeDrop(m_files, paths));
    return true;
}

bool DesktopApp::WipeFreeSpace(const std::string& path) {
    if (m_closing || m_ending) return false;
    m_worker.Enqueue(FreeSpaceRequest{TakeDrop(m_files, {path}).Files.front()});
    return true;
}

void DesktopApp::RequestClose() {
    if (m_closing || m_ending || !AskClose()) return;
    End();
}

bool DesktopApp::AskClose() {
    m_closing = true;
    m_window->setAcceptDrops(false);
    const bool mayClose = m_mainWindow.CanClose();
    m_closing = false;
    if (!mayClose && !m_ending) m_window->setAcceptDrops(true);
    return mayClose;
}

void DesktopApp::Terminate() {
    End();
}

void DesktopApp::End() {
    if (m_ending) return;
    m_ending = true;
    m_mainWindow.Abort();
    m_shell.EndAll();
    m_worker.Stop();
    if (!m_worker.isRunning()) Finish();
}

void DesktopApp::Finish() {
    if (!m_ending || m_ended) return;
    m_ended = true;
    m_window->hide();
    emit Ended();
}

// The session asks like a close; without leave to talk to the user the
// program ends as on a terminating signal.
void DesktopApp::CommitData(QSessionManager& manager) {
    if (!manager.allowsInteraction()) {
        End();
        return;
    }
    // While a close is being asked, the session is told not to end: the
    // question open decides.
    const bool mayClose = m_ending || (!m_closing && AskClose());
    if (!mayClose) manager.cancel();
    manager.release();
    if (mayClose) End();
}

}  // namespace blanqor
