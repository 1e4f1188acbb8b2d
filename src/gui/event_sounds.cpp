// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/event_sounds.h"

#include <canberra.h>

#include <array>

#include "core/win_const.h"
#include "desktop_api/translation.h"
#include "desktop_api/windows.h"

namespace blanqor {
namespace {

struct EventSound {
    unsigned BeepType;
    const char* EventId;
    const char* Description;
};

constexpr std::array<EventSound, 4> kEventSounds = {{
    {MB_ICONQUESTION, "dialog-question", TrMark("Question")},
    {MB_ICONASTERISK, "dialog-information", TrMark("Information")},
    {MB_ICONHAND, "dialog-error", TrMark("Error")},
    {MB_ICONEXCLAMATION, "dialog-warning", TrMark("Warning")},
}};

const EventSound* FindSound(unsigned beepType) {
    for (const EventSound& sound : kEventSounds) {
        if (sound.BeepType == beepType) return &sound;
    }
    return nullptr;
}

}  // namespace

EventSounds::~EventSounds() {
    if (m_context != nullptr) ca_context_destroy(m_context);
}

bool EventSounds::Play(unsigned beepType) {
    const EventSound* sound = FindSound(beepType);
    if (sound == nullptr || !Open()) return false;
    return ca_context_play(m_context, 0, CA_PROP_EVENT_ID, sound->EventId,
                           CA_PROP_EVENT_DESCRIPTION, Tr(sound->Description),
                           nullptr) == CA_SUCCESS;
}

// A context that could not connect is dropped, so that a sound server
// started later is found at the next beep.
bool EventSounds::Open() {
    if (m_context != nullptr) return true;
    if (ca_context_create(&m_context) != CA_SUCCESS) return false;
    // Through the sound server alone (PulseAudio or PipeWire): straight to
    // the sound card, the ALSA library prints its failures on stderr, eight
    // lines a beep where there is no card.
    ca_context_set_driver(m_context, "pulse");
    ca_context_change_props(m_context, CA_PROP_APPLICATION_NAME, kAppName, CA_PROP_APPLICATION_ID,
                            "org.blanqor.Blanqor", nullptr);
    if (ca_context_open(m_context) == CA_SUCCESS) return true;
    ca_context_destroy(m_context);
    m_context = nullptr;
    return false;
}

}  // namespace blanqor
