// SPDX-License-Identifier: GPL-3.0-or-later
// The real program, driven by blanqor_bench:
//
//   blanqor_gui_probe --start
//       starts as the program does and ends at the first paint of its window;
//   blanqor_gui_probe --menu BUFFER PASSES FILE...
//       wipes the files as one drop, answering All Files, and meanwhile opens
//       the system menu with a right-click every few milliseconds; writes the
//       time from each click to the menu's first paint, in milliseconds, one a
//       line, to "menu-latency" in the current directory;
//   blanqor_gui_probe --drop LIST
//       drops the files named in LIST (one a line) on the window at once, as a
//       file manager does, answers All Files and ends when the wipe is done.
#include <QAbstractButton>
#include <QApplication>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "app/desktop_app.h"
#include "app/desktop_start.h"
#include "app/single_instance.h"
#include "core/resources.h"
#include "core/win_const.h"
#include "first_paint.h"
#include "gui/desktop_dialog.h"
#include "os/posix_file_system.h"

namespace blanqor::bench {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kClickInterval = std::chrono::milliseconds(10);
// A menu that takes longer than this to open is counted at this.
constexpr auto kGiveUp = std::chrono::seconds(5);

int StartProbe(int argc, char** argv) {
    QApplication application(argc, argv);
    SingleInstance instance(PrivateRuntimeDirectory());
    const SingleInstance::Role role = instance.Start({});
    if (role == SingleInstance::Role::HandedOver || role == SingleInstance::Role::Unreachable) {
        return 1;
    }
    PosixFileSystem files;
    DesktopApp desktop(files);
    QuitOnFirstPaint watcher;
    desktop.Window().installEventFilter(&watcher);
    StartDesktop(desktop, instance, {});
    return QApplication::exec();
}

// Clicks from its own thread, so that a click waits for the window exactly as
// long as a user's would, and times each until the menu is painted.
class MenuClicker : public QObject {
  public:
    explicit MenuClicker(IconWindow& window) : m_window(window) {
        window.SystemMenu()->installEventFilter(this);
        m_thread = std::thread([this] { Run(); });
    }
    ~MenuClicker() override { Stop(); }

    void Stop() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable()) m_thread.join();
    }

    std::vector<double> Milliseconds;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            {
                std::lock_guard lock(m_mutex);
                if (m_waiting) {
                    Milliseconds.push_back(
                        std::chrono::duration<double, std::milli>(Clock::now() - m_clickedAt)
                            .count());
                    m_waiting = false;
                }
            }
            m_wake.notify_all();
            QTimer::singleShot(0, m_window.SystemMenu(), &QMenu::hide);
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    void Run() {
        std::unique_lock lock(m_mutex);
        while (!m_stopping) {
            m_wake.wait_for(lock, kClickInterval, [this] { return m_stopping; });
            if (m_stopping) break;
            m_clickedAt = Clock::now();
            m_waiting = true;
            Click();
            if (!m_wake.wait_for(lock, kGiveUp, [this] { return !m_waiting || m_stopping; })) {
                Milliseconds.push_back(std::chrono::duration<double, std::milli>(kGiveUp).count());
                m_waiting = false;
            }
        }
    }

    // The click is made on the window's own thread, as the window system's
    // events are; it waits in the queue for as long as the window is busy.
    void Click() {
        QMetaObject::invokeMethod(
            &m_window,
            [this] {
                const QPointF at(m_window.width() / 2.0, m_window.height() / 2.0);
                const QPointF global = m_window.mapToGlobal(at);
                QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::RightButton,
                                  Qt::RightButton, Qt::NoModifier);
                QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::RightButton,
                                    Qt::NoButton, Qt::NoModifier);
                QCoreApplication::sendEvent(&m_window, &press);
                QCoreApplication::sendEvent(&m_window, &release);
            },
            Qt::QueuedConnection);
    }

    IconWindow& m_window;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    Clock::time_point m_clickedAt;
    bool m_waiting = false;
    bool m_stopping = false;
};

// Presses All Files on the first question of the drop, as a user would, and
// then runs `answered`.
void AnswerAllFiles(QTimer& timer, const std::function<void()>& answered) {
    QObject::connect(&timer, &QTimer::timeout, [&timer, answered] {
        DesktopDialog* dialog = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* candidate = qobject_cast<DesktopDialog*>(widget);
            if (candidate != nullptr && candidate->isVisible() &&
                candidate->objectName() == kQuestionTemplate) {
                dialog = candidate;
            }
        }
        if (dialog == nullptr) return;
        if (auto* button = qobject_cast<QAbstractButton*>(dialog->Control(id_YesAll))) {
            timer.stop();
            button->click();
            answered();
        }
    });
    timer.start(5);
}

int MenuProbe(int argc, char** argv) {
    if (argc < 5) return 2;
    QApplication application(argc, argv);
    PosixFileSystem files;
    DesktopApp desktop(files);
    desktop.MainWindow().CacheSize = static_cast<std::uint16_t>(std::atoi(argv[2]));
    desktop.MainWindow().SecureWipe = std::atoi(argv[3]) == 3;
    desktop.MainWindow().Mute = true;
    // The clicks begin once the question is answered, so that they time the
    // menu during the wipe itself.
    std::unique_ptr<MenuClicker> clicker;
    QTimer answerer;
    AnswerAllFiles(answerer, [&] { clicker = std::make_unique<MenuClicker>(desktop.Window()); });
    desktop.Start();
    QObject::connect(&desktop, &DesktopApp::Idle, &application, [] { QCoreApplication::exit(0); });
    desktop.Wipe(std::vector<std::string>(argv + 4, argv + argc));
    const int result = QApplication::exec();
    if (!clicker) return 1;
    clicker->Stop();
    std::ofstream out("menu-latency");
    for (double ms : clicker->Milliseconds) out << ms << "\n";
    return result;
}

// What a window receives from another program's drag: the bytes of the list
// as they came, which a plain QMimeData would parse into URLs of its own
// (that is the dragging program's cost, not the receiver's).
class ReceivedUriList : public QMimeData {
  public:
    explicit ReceivedUriList(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    QStringList formats() const override { return {kFormat}; }
    bool hasFormat(const QString& format) const override { return format == kFormat; }

  protected:
    QVariant retrieveData(const QString& format, QMetaType) const override {
        return format == kFormat ? QVariant(m_bytes) : QVariant();
    }

  private:
    static constexpr const char* kFormat = "text/uri-list";
    QByteArray m_bytes;
};

// The drop as a file manager makes it: a text/uri-list of file URLs, entered
// and dropped on the window. The paths are the benchmark's own, plain ASCII.
int DropProbe(int argc, char** argv) {
    if (argc != 3) return 2;
    QApplication application(argc, argv);
    PosixFileSystem files;
    DesktopApp desktop(files);
    desktop.MainWindow().Mute = true;
    QTimer answerer;
    AnswerAllFiles(answerer, [] {});
    desktop.Start();
    QObject::connect(&desktop, &DesktopApp::Idle, &application, [] { QCoreApplication::exit(0); });
    {
        QByteArray uriList;
        std::ifstream list(argv[2]);
        for (std::string path; std::getline(list, path);) {
            uriList += "file://" + QByteArray::fromStdString(path) + "\r\n";
        }
        ReceivedUriList data(std::move(uriList));
        QWindow* window = desktop.Window().windowHandle();
        const QPoint at = desktop.Window().rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &drop);
        if (!drop.isAccepted()) return 1;
    }
    return QApplication::exec();
}

}  // namespace
}  // namespace blanqor::bench

int main(int argc, char* argv[]) {
    const std::string mode = argc >= 2 ? argv[1] : "";
    if (mode == "--start") return blanqor::bench::StartProbe(argc, argv);
    if (mode == "--menu") return blanqor::bench::MenuProbe(argc, argv);
    if (mode == "--drop") return blanqor::bench::DropProbe(argc, argv);
    return 2;
}
