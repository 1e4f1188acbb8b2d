/*
 * Starts the desktop and hands it files to wipe, first those given at the start, then those that
 * arrive through the instance; an empty arrival only brings the window forward.
 */
#include "gui/desktop_start.h"

#include "gui/bring_to_front.h"

namespace blanqor {

void StartDesktop(DesktopApp& desktop, SingleInstance& instance, std::vector<std::string> files) {
    instance.OnArrival = [&desktop](std::vector<std::string> arrived) {
        if (arrived.empty()) {
            BringToFront(desktop.Window());
        } else {
            desktop.Wipe(std::move(arrived));
        }
    };
    desktop.Start();
    if (!files.empty()) desktop.Wipe(std::move(files));
}

}  // namespace blanqor
