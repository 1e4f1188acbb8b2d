// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/desktop_start.h"

#include <QDialog>

#include "app/bring_to_front.h"

namespace blanqor {
namespace {

bool Queue(DesktopApp& desktop, const StartRequest& request) {
    if (!request.FreeSpace.empty()) return desktop.WipeFreeSpace(request.FreeSpace);
    return desktop.Wipe(request.Files);
}

}  // namespace

void StartDesktop(DesktopApp& desktop, SingleInstance& instance, const StartRequest& request) {
    // A later start is the user turning to Blanqor, with files or without:
    // it comes to the front, where its questions about them will be. While
    // a close is asked, or the program ends, it is refused.
    instance.OnArrival = [&desktop](const StartRequest& arrived) {
        if (!Queue(desktop, arrived)) return false;
        QWidget* question = desktop.Shell().Innermost();
        BringToFront(question != nullptr ? *question : desktop.Window());
        return true;
    };
    desktop.Start();
    if (!request.Files.empty() || !request.FreeSpace.empty()) Queue(desktop, request);
}

}  // namespace blanqor
