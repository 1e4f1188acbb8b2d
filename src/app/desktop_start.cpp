// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/desktop_start.h"

#include <QDialog>

#include "app/bring_to_front.h"

namespace blanqor {

void StartDesktop(DesktopApp& desktop, SingleInstance& instance,
                  const std::vector<std::string>& files) {
    // A later start is the user turning to Blanqor, with files or without:
    // it comes to the front, where its questions about them will be. While
    // a close is asked, or the program ends, it is refused.
    instance.OnArrival = [&desktop](const std::vector<std::string>& arrived) {
        if (!desktop.Wipe(arrived)) return false;
        QWidget* question = desktop.Shell().Innermost();
        BringToFront(question != nullptr ? *question : desktop.Window());
        return true;
    };
    desktop.Start();
    if (!files.empty()) desktop.Wipe(files);
}

}  // namespace blanqor
