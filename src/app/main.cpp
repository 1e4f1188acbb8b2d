// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>

#include "app/command_line.h"
#include "app/desktop_app.h"
#include "app/desktop_start.h"
#include "app/root_warning.h"
#include "app/single_instance.h"
#include "app/user_language.h"
#include "app/window_system.h"
#include "os/posix_file_system.h"

// Settles the language first, so that what follows can speak it, then creates the Qt application
// under a guard for a failed connection to the window system. The single instance then decides
// whether this process goes on: a request handed over ends it with 0, an unreachable instance with
// 1. Otherwise the desktop is started and the event loop runs until the desktop reports its end.
int main(int argc, char* argv[]) {
    blanqor::SpeakUserLanguage();
    const blanqor::StartRequest request = blanqor::RequestFromCommandLine(argc, argv);
    blanqor::WarnIfRoot();
    blanqor::ProvideRuntimeDirectory();
    blanqor::WindowSystemGuard windowSystem;
    // Qt sees the program's name alone: it would take any argument that
    // looks like one of its own options ("-display", "-platform"), even a
    // file named after "--".
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication application(qtArgc, qtArgv);
    // The constructor has returned, so the connection stands and messages can go to the earlier
    // handler again.
    windowSystem.Release();
    blanqor::TranslateQtTexts();
    blanqor::FollowWritingDirection();
    blanqor::SingleInstance instance(blanqor::PrivateRuntimeDirectory());
    switch (instance.Start(request)) {
        case blanqor::SingleInstance::Role::HandedOver:
            return 0;
        case blanqor::SingleInstance::Role::Unreachable:
            return 1;
        case blanqor::SingleInstance::Role::Serving:
        case blanqor::SingleInstance::Role::Alone:
            break;
    }
    blanqor::PosixFileSystem files;
    blanqor::DesktopApp desktop(files);
    QObject::connect(&desktop, &blanqor::DesktopApp::Ended, &application, &QApplication::quit);
    blanqor::StartDesktop(desktop, instance, request);
    return QApplication::exec();
}
