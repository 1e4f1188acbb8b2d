// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "desktop_api/shell.h"

namespace blanqor {

// Creation attributes of a window.
struct TWindowAttr {
    std::string Title;
    std::uint32_t Style = 0;
    std::uint32_t ExStyle = 0;
    int X = 0, Y = 0, W = 0, H = 0;
};

// What a window's class carries: its registered name, icon resource and style.
struct TWndClass {
    std::string ClassName;
    std::string Icon;
    unsigned Style = 0;
};

// A window object. The desktop layer creates the real window from Attr and
// GetWindowClass, sets HWindow, runs SetupWindow, and passes every message to
// Dispatch; messages without a bound handler go to the system's default.
class TWindow {
  public:
    TWindow(TWindow* parent, std::string title, Shell& shell);
    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;
    virtual ~TWindow() = default;

    virtual bool CanClose() { return true; }
    virtual std::string GetClassName() const = 0;
    virtual void GetWindowClass(TWndClass& windowClass) const;
    virtual void SetupWindow() {}

    void Dispatch(TMessage& message);

    TWindow* Parent;
    HWnd HWindow = NoWindow;
    TWindowAttr Attr;

  protected:
    using Handler = std::function<void(TMessage&)>;
    void Bind(unsigned message, Handler handler) { m_handlers[message] = std::move(handler); }
    void DefWndProc(TMessage& message) { m_shell.DefWindowProc(HWindow, message); }

    Shell& m_shell;

  private:
    std::map<unsigned, Handler> m_handlers;
};

// The application object: its name and its main window.
class TApplication {
  public:
    explicit TApplication(std::string name) : Name(std::move(name)) {}
    virtual ~TApplication() = default;
    virtual void InitMainWindow() = 0;

    std::string Name;
    std::unique_ptr<TWindow> MainWindow;
};

}  // namespace blanqor
