// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen_shot.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <thread>

namespace blanqor::test {
namespace {

using namespace std::chrono_literals;

// A program on a busy machine may pause between drawing its window and
// filling it (a folder's entries come from a job of their own): only a
// picture that stays alike this long counts as finished.
constexpr auto kStillFor = 1s;
// At this pace a picture has to match over about ten shots in a row to last for kStillFor.
constexpr auto kShotInterval = 100ms;
constexpr auto kSettleTimeout = 30s;

}  // namespace

// Each call opens a connection of its own, which the smart pointer closes on every return. The
// request has 16-bit fields, so the area's values must fit them.
std::optional<ScreenShot> Shoot(const std::string& display, const ScreenArea& area) {
    int number = 0;
    const std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> connection(
        xcb_connect(display.c_str(), &number), xcb_disconnect);
    // xcb_connect returns an object even when it fails, so the error has to be asked for.
    if (xcb_connection_has_error(connection.get()) != 0) return std::nullopt;
    xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    // xcb_connect has put the screen's index from the display name into number: ":0.1" gives 1, so
    // one step is taken. An index past the last screen leaves rem at 0.
    for (; screen.rem != 0 && number > 0; --number) xcb_screen_next(&screen);
    if (screen.rem == 0) return std::nullopt;
    const xcb_get_image_cookie_t cookie = xcb_get_image(
        connection.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, screen.data->root,
        static_cast<std::int16_t>(area.X), static_cast<std::int16_t>(area.Y),
        static_cast<std::uint16_t>(area.Width), static_cast<std::uint16_t>(area.Height), ~0U);
    // The reply is allocated with malloc, hence std::free. A refused request leaves the pointer
    // null.
    const std::unique_ptr<xcb_get_image_reply_t, void (*)(void*)> image(
        xcb_get_image_reply(connection.get(), cookie, nullptr), std::free);
    // A screen of 24 or 32 bits keeps each pixel in 4 bytes, rows unpadded.
    const auto pixels =
        static_cast<std::size_t>(area.Width) * static_cast<std::size_t>(area.Height);
    // Guards the memcpy below: an area of 10 by 4 must bring exactly 160 bytes. A screen with 2
    // bytes a pixel fails here.
    if (!image || static_cast<std::size_t>(xcb_get_image_data_length(image.get())) !=
                      pixels * sizeof(std::uint32_t)) {
        return std::nullopt;
    }
    ScreenShot shot{area, std::vector<std::uint32_t>(pixels)};
    std::memcpy(shot.Pixels.data(), xcb_get_image_data(image.get()),
                pixels * sizeof(std::uint32_t));
    return shot;
}

std::optional<ScreenArea> FirstChange(const ScreenShot& before, const ScreenShot& after) {
    // With equal widths and pixel counts, one index means the same column and row in both shots.
    if (before.Area.Width != after.Area.Width || before.Pixels.size() != after.Pixels.size()) {
        return std::nullopt;
    }
    const int width = before.Area.Width;
    const int height = before.Area.Height;
    std::optional<ScreenArea> change;
    // Both start outside the row on the far side, so the first changed row replaces them.
    int left = width;
    int right = -1;
    for (int y = 0; y < height; ++y) {
        const auto row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        int first = -1;
        int last = -1;
        for (int x = 0; x < width; ++x) {
            const std::size_t at = row + static_cast<std::size_t>(x);
            if (before.Pixels[at] == after.Pixels[at]) continue;
            if (first < 0) first = x;
            last = x;
        }
        if (first < 0) {
            // An unchanged row ends the run, and changes further down are ignored.
            if (change) break;
            continue;
        }
        if (!change) change = ScreenArea{before.Area.X, before.Area.Y + y, 0, 0};
        left = std::min(left, first);
        right = std::max(right, last);
        // Grows with each changed row. In an area at Y 50, changes in rows 2 and 3 give Y 52 and
        // Height 2.
        change->Height = before.Area.Y + y + 1 - change->Y;
    }
    if (!change) return std::nullopt;
    // Columns count from the area's left edge, and right is itself a changed column. In an area at
    // X 100, changes from column 3 to 7 give X 103 and Width 5.
    change->X = before.Area.X + left;
    change->Width = right + 1 - left;
    return change;
}

std::optional<ScreenArea> Geometry(const XSession& session, const std::string& window) {
    // WINDOW=…, X=…, Y=…, WIDTH=…, HEIGHT=…, SCREEN=…, one a line.
    std::istringstream lines(
        session.Xdotool({"getwindowgeometry", "--shell", window}).value_or(""));
    ScreenArea area;
    int found = 0;
    for (std::string line; std::getline(lines, line);) {
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string name = line.substr(0, equals);
        int* field = name == "X"        ? &area.X
                     : name == "Y"      ? &area.Y
                     : name == "WIDTH"  ? &area.Width
                     : name == "HEIGHT" ? &area.Height
                                        : nullptr;
        if (field == nullptr) continue;
        *field = std::stoi(line.substr(equals + 1));
        ++found;
    }
    // A failed Xdotool call reads as empty text, so found stays 0 and no half-filled area gets
    // out.
    if (found != 4) return std::nullopt;
    return area;
}

std::optional<ScreenShot> Settled(const XSession& session, const ScreenArea& area,
                                  const std::optional<ScreenShot>& unlike) {
    const auto until = std::chrono::steady_clock::now() + kSettleTimeout;
    std::optional<ScreenShot> last = Shoot(session.Display(), area);
    auto since = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(kShotInterval);
        std::optional<ScreenShot> shot = Shoot(session.Display(), area);
        const auto now = std::chrono::steady_clock::now();
        // A failed shot, a change or a picture equal to `unlike` restarts the still period. When
        // `unlike` is empty it never matches, because shot holds a picture by then. After a last
        // change at 0.4 s, the first matching shot from 1.4 s on is returned.
        if (!shot || shot != last || shot == unlike) {
            since = now;
        } else if (now - since >= kStillFor) {
            return shot;
        }
        // Comes after the comparison, as the move gives up shot's pixels. A failed shot is kept
        // too, so the next good one counts as a change.
        last = std::move(shot);
    }
    return std::nullopt;
}

}  // namespace blanqor::test
