// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace blanqor {

// Held while the application object connects to the window system. Should
// no window system be reachable, the program says so in one line and ends
// with status 1, instead of Qt's advice to reinstall and its abort. Qt's
// own remarks about the window system meanwhile are held back and passed
// on by Release, once the connection stands.
class WindowSystemGuard {
  public:
    WindowSystemGuard();
    WindowSystemGuard(const WindowSystemGuard&) = delete;
    WindowSystemGuard& operator=(const WindowSystemGuard&) = delete;
    ~WindowSystemGuard() { Release(); }

    void Release();
};

}  // namespace blanqor
