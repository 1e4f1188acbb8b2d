// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "desktop_api/shell.h"

namespace blanqor {

// Creation attributes of a window: its title and where it asks to be.
struct TWindowAttr {
    std::string Title;
    int X = 0, Y = 0;
};

// What a window's class carries: its registered name and icon resource.
struct TWndClass {
    std::string ClassName;
    std::string Icon;
};

// A window object. The desktop layer creates the real window from Attr and
// GetWindowClass, sets HWindow, runs SetupWindow, and passes every message to
// Dispatch; messages without a bound handler go to the system's default.
class TWindow {
  public:
    TWindow(std::string title, Shell& shell);
    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;
    virtual ~TWindow() = default;

    virtual bool CanClose() { return true; }
    virtual std::string GetClassName() const = 0;
    virtual void GetWindowClass(TWndClass& windowClass) const;
    virtual void SetupWindow() {}

    void Dispatch(TMessage& message);

    HWnd HWindow = kNoWindow;
    TWindowAttr Attr;

  protected:
    using Handler = std::function<void(TMessage&)>;
    void Bind(unsigned message, Handler handler) { m_handlers[message] = std::move(handler); }
    void DefWndProc(TMessage& message) { m_shell.DefWindowProc(HWindow, message); }

    Shell& m_shell;

  private:
    std::map<unsigned, Handler> m_handlers;
};

// The application object: it makes and owns the main window.
class TApplication {
  public:
    virtual ~TApplication() = default;
    virtual void InitMainWindow() = 0;

    std::unique_ptr<TWindow> MainWindow;
};

}  // namespace blanqor
