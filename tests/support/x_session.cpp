// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/x_session.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>
#include <utility>

#include "support/child_process.h"

// Starts an X server and a window manager for a test and drives the windows on them through
// command-line tools. The constructor goes step by step, each needing the one before: find the
// tools, start Xvfb, read its display number, start openbox, wait until it manages the root
// window. A step that fails leaves its reason in m_skipReason and ends the constructor early.
// Later calls build an environment naming the display and run xdotool through Capture, which turns
// a failed run into nullopt.
extern char** environ;

namespace blanqor::test {
namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(50);
// Also the limit for every program run through Capture, not only for starting the session.
constexpr auto kStartTimeout = std::chrono::seconds(20);
constexpr auto kEndTimeout = std::chrono::seconds(5);

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

}  // namespace

std::optional<std::string> Capture(const std::vector<std::string>& argv,
                                   std::vector<std::string> environment) {
    ChildProcess child(
        argv, {.Environment = std::move(environment), .BeforeExec = [] {
                   const int null = open("/dev/null", O_WRONLY);
                   return null >= 0 && dup2(null, STDERR_FILENO) >= 0 ? "" : "no /dev/null";
               }});
    const ChildExit exit = child.Wait(kStartTimeout);
    // Output of a failed run is dropped, so callers can tell failure from a run that succeeded and
    // printed nothing.
    if (!exit.Succeeded()) return std::nullopt;
    return child.Output;
}

XSession::XSession() {
    for (const char* program : {"Xvfb", "openbox", "xdotool", "xprop"}) {
        // Looked for before anything is started, so a missing tool leaves no process behind to
        // end.
        if (FindTool(program).empty()) {
            m_skipReason =
                std::string(program) + " is not installed (Debian packages in .ci/packages)";
            return;
        }
    }
    // Xvfb picks a free display number itself and writes it to the pipe
    // once it accepts clients.
    int ready[2];
    // Plain pipe() sets no close-on-exec flag: Xvfb must inherit the write end under the number
    // passed to it.
    if (pipe(ready) != 0) {
        m_skipReason = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    m_server.emplace(std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(ready[1]),
                                              "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
                     ChildSetup{.Environment = Environment(), .DiscardOutput = true});
    // With this copy open, the pipe would never report a hang-up, and an Xvfb that died early
    // would cost the full timeout instead of an immediate empty read.
    close(ready[1]);
    pollfd wait{ready[0], POLLIN, 0};
    std::string number;
    if (poll(&wait, 1, static_cast<int>(kStartTimeout / std::chrono::milliseconds(1))) == 1) {
        char buffer[32] = {};
        const ssize_t got = read(ready[0], buffer, sizeof buffer - 1);
        // The number comes with a newline: "99\n" is trimmed to "99" and makes the display ":99".
        if (got > 0) number = Trimmed(std::string(buffer, got));
    }
    close(ready[0]);
    if (number.empty()) {
        m_skipReason = "Xvfb did not start a display";
        return;
    }
    // Must be set before the next Environment() call, which is how openbox and xprop learn the
    // display.
    m_display = ":" + number;
    m_windowManager.emplace(std::vector<std::string>{"openbox"},
                            ChildSetup{.Environment = Environment(), .DiscardOutput = true});
    // The window manager is up once it has claimed the root window.
    const auto until = std::chrono::steady_clock::now() + kStartTimeout;
    // A failed xprop run counts as not ready yet and is tried again.
    while (Capture({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, Environment())
               .value_or("")
               .find("window id") == std::string::npos) {
        if (std::chrono::steady_clock::now() > until) {
            m_skipReason = "openbox did not start on " + m_display;
            return;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
}

// Ended as a session ends them, the window manager first: Xvfb removes its
// lock in /tmp only when asked to end.
XSession::~XSession() {
    for (std::optional<ChildProcess>* program : {&m_windowManager, &m_server}) {
        // Either is empty when the constructor stopped before starting it.
        if (*program) (*program)->End(kEndTimeout);
    }
}

std::vector<std::string> XSession::Environment(const std::vector<std::string>& extra) const {
    const auto given = [&extra](const std::string& name) {
        return std::any_of(extra.begin(), extra.end(), [&name](const std::string& pair) {
            // The "=" makes the whole name match: LANGUAGE=en in `extra` does not displace LANG.
            return pair.starts_with(name + "=");
        });
    };
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string pair = *variable;
        const std::string name = pair.substr(0, pair.find('='));
        if (name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "QT_QPA_PLATFORM" ||
            name.starts_with("XDG_") || given(name)) {
            continue;
        }
        environment.push_back(pair);
    }
    // Still empty while Xvfb itself is being started, so the server gets no DISPLAY.
    if (!m_display.empty()) environment.push_back("DISPLAY=" + m_display);
    environment.insert(environment.end(), extra.begin(), extra.end());
    return environment;
}

std::optional<std::string> XSession::Xdotool(const std::vector<std::string>& arguments) const {
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return Capture(argv, Environment());
}

std::vector<std::string> XSession::Windows(const std::string& name) const {
    std::vector<std::string> windows;
    // xdotool answers 1 when nothing matches.
    std::stringstream ids(Xdotool({"search", "--onlyvisible", "--name", name}).value_or(""));
    std::string id;
    while (ids >> id) windows.push_back(id);
    return windows;
}

std::string XSession::WaitForWindow(const std::string& name, std::chrono::milliseconds timeout,
                                    const std::vector<std::string>& except) const {
    const auto until = std::chrono::steady_clock::now() + timeout;
    // Looks at least once, even with a zero timeout. With 120 ms it looks at about 0, 50 and 100
    // ms, plus the time xdotool takes.
    do {
        for (const std::string& window : Windows(name)) {
            // Passing the ids seen earlier as `except` picks out a newly opened window among
            // others of the same name.
            if (std::find(except.begin(), except.end(), window) == except.end()) return window;
        }
        std::this_thread::sleep_for(kPollInterval);
    } while (std::chrono::steady_clock::now() < until);
    return {};
}

bool XSession::Activate(const std::string& window) const {
    // --sync makes xdotool wait until the window is active, so that a following Key reaches it.
    return Xdotool({"windowactivate", "--sync", window}).has_value();
}

bool XSession::Key(const std::vector<std::string>& keys) const {
    // The delay leaves 50 ms between keystrokes.
    std::vector<std::string> arguments = {"key", "--delay", "50"};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    return Xdotool(arguments).has_value();
}

}  // namespace blanqor::test
