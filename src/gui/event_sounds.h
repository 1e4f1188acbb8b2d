// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

struct ca_context;

namespace blanqor {

// The desktop's event sounds through libcanberra: the sound of the desktop's
// theme for an MB_ICON* beep type.
class EventSounds {
  public:
    EventSounds() = default;
    EventSounds(const EventSounds&) = delete;
    EventSounds& operator=(const EventSounds&) = delete;
    ~EventSounds();

    // False when no sound could be started: no sound server or device
    // answered, or the theme has no sound for the event.
    bool Play(unsigned beepType);

  private:
    bool Open();

    ca_context* m_context = nullptr;
};

}  // namespace blanqor
