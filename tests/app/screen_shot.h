// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/x_session.h"

namespace blanqor::test {

// A rectangle of the screen, in the screen's pixels.
struct ScreenArea {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;

    int CentreX() const { return X + Width / 2; }
    int CentreY() const { return Y + Height / 2; }
    bool operator==(const ScreenArea&) const = default;
};

// The pixels of one area of an X display's screen, row by row, as the
// server holds them.
struct ScreenShot {
    ScreenArea Area;
    std::vector<std::uint32_t> Pixels;

    bool operator==(const ScreenShot&) const = default;
};

// What `area` of the screen of X display `display` (":N") shows now, or
// nullopt when the server could not be reached or gave no picture.
std::optional<ScreenShot> Shoot(const std::string& display, const ScreenArea& area);

// The topmost run of rows in which `after` differs from `before` (two shots
// of the same area), bounded left and right by the changed pixels of those
// rows: where something was drawn anew, such as a selection. Nullopt when
// nothing changed.
std::optional<ScreenArea> FirstChange(const ScreenShot& before, const ScreenShot& after);

// Where `window` lies on the screen of `session`, or nothing.
std::optional<ScreenArea> Geometry(const XSession& session, const std::string& window);

// `area` once it has stopped changing: alike in every shot for a while, and
// unlike `unlike` when given; nothing when it kept changing.
std::optional<ScreenShot> Settled(const XSession& session, const ScreenArea& area,
                                  const std::optional<ScreenShot>& unlike = {});

}  // namespace blanqor::test
