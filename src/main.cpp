/*
 * Runs the desktop program on the POSIX file system, which must outlive it, until Ended quits the
 * event loop.
 */
#include <QApplication>

#include "gui/desktop_app.h"
#include "platform/posix_file_system.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    blanqor::PosixFileSystem files;
    blanqor::DesktopApp desktop(files);
    QObject::connect(&desktop, &blanqor::DesktopApp::Ended, &application, &QApplication::quit);
    desktop.Start();
    return QApplication::exec();
}
