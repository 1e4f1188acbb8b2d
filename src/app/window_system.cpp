// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/window_system.h"

#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "desktop_api/translation.h"

namespace blanqor {
namespace {

// Takes the place of Qt's message handler while the application object connects to the window
// system. Guard keeps messages of "qt.qpa" categories in g_held, passes others to the earlier
// handler, and turns a fatal one into a single line and exit status 1. Release puts the earlier
// handler back and replays the held messages in order. The state is global because a Qt message
// handler is a plain function, so two guards must not overlap.
struct HeldMessage {
    QtMsgType Type;
    // A copy, since the context holds a bare pointer that need not outlive the handler's call.
    QByteArray Category;
    QString Text;
};

QtMessageHandler g_previous = nullptr;
std::optional<std::vector<HeldMessage>> g_held;  // while guarding

std::string Named(const char* variable) {
    return std::string(variable) + "=" + qgetenv(variable).toStdString();
}

// The display the environment names, or that it names none.
QString NoWindowSystemLine() {
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    const bool x11 = !qEnvironmentVariableIsEmpty("DISPLAY");
    std::string why;
    // Looked at first, since this variable overrides Qt's own choice of platform: with it set, the
    // line names it even when DISPLAY is set too.
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        why = Formatted(Tr("the window system %s cannot be started"), {Named("QT_QPA_PLATFORM")});
    } else if (wayland && x11) {
        why = Formatted(Tr("neither %s nor %s can be reached"),
                        {Named("WAYLAND_DISPLAY"), Named("DISPLAY")});
    } else if (wayland || x11) {
        why = Formatted(Tr("the display %s cannot be reached"),
                        {Named(wayland ? "WAYLAND_DISPLAY" : "DISPLAY")});
    } else {
        why = Tr("no display is set (DISPLAY or WAYLAND_DISPLAY)");
    }
    return QString::fromStdString("blanqor: " + Formatted(Tr("cannot show its window: %s"), {why}));
}

void Guard(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", qPrintable(NoWindowSystemLine()));
        std::fflush(stderr);
        // Returning would let Qt abort. _exit runs no exit handlers or static destructors, and it
        // flushes no streams, hence the fflush before it.
        _exit(1);
    }
    const bool windowSystem =
        context.category != nullptr && std::strncmp(context.category, "qt.qpa", 6) == 0;
    if (windowSystem && g_held) {
        g_held->push_back({type, context.category, text});
    } else if (g_previous != nullptr) {
        g_previous(type, context, text);
    }
}

}  // namespace

WindowSystemGuard::WindowSystemGuard() {
    g_held.emplace();
    g_previous = qInstallMessageHandler(Guard);
}

void WindowSystemGuard::Release() {
    // The destructor calls this again after an explicit Release; the second call finds nothing
    // held and leaves the handler alone.
    if (!g_held) return;
    qInstallMessageHandler(g_previous);
    const std::vector<HeldMessage> held = std::move(*g_held);
    g_held.reset();
    for (const HeldMessage& message : held) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.Category.constData());
        qt_message_output(message.Type, context, message.Text);
    }
}

}  // namespace blanqor
