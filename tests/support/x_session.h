// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace blanqor::test {

// Runs `argv` with `environment` to its end; its standard output, or nullopt
// when it could not start or did not exit with 0.
std::optional<std::string> Capture(const std::vector<std::string>& argv,
                                   std::vector<std::string> environment);

// A headless X display of the test's own (Xvfb, on a display number it
// picks itself) with a window manager (openbox), so that real desktop
// programs can run on it and be worked with xdotool as a user would.
class XSession {
  public:
    XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;
    ~XSession();

    // Why no session could be made (a missing program …); empty when it runs.
    const std::string& SkipReason() const { return m_skipReason; }
    // ":N"
    const std::string& Display() const { return m_display; }

    // The environment of this process with DISPLAY set to the session's and
    // no Wayland display, QT_QPA_PLATFORM or XDG_* directories of its own,
    // followed by `extra` (NAME=VALUE each), which replaces what this
    // process has of the same names.
    std::vector<std::string> Environment(const std::vector<std::string>& extra = {}) const;

    // xdotool with `arguments` on this display: its output, or nullopt.
    std::optional<std::string> Xdotool(const std::vector<std::string>& arguments) const;
    // The ids of the visible windows whose name matches the regular
    // expression `name`.
    std::vector<std::string> Windows(const std::string& name) const;
    // Waits up to `timeout` for a visible window named like `name` that is
    // not one of `except`; its id, or empty.
    std::string WaitForWindow(const std::string& name, std::chrono::milliseconds timeout,
                              const std::vector<std::string>& except = {}) const;
    // Gives `window` the focus, as a click on it would.
    bool Activate(const std::string& window) const;
    // Presses and releases `keys` (xdotool names: "Menu", "alt+n" …) on the
    // window that has the focus.
    bool Key(const std::vector<std::string>& keys) const;

  private:
    std::string m_skipReason;
    std::string m_display;
    std::optional<ChildProcess> m_server;
    std::optional<ChildProcess> m_windowManager;
};

}  // namespace blanqor::test
