// SPDX-License-Identifier: GPL-3.0-or-later
// The three lasting settings and their file: Secure Wipe, No Beep and the
// buffer size in kilobytes, one byte each.
#include <array>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/display_name.h"
#include "core/wipe_wnd.h"
#include "desktop_api/dos_error.h"
#include "desktop_api/translation.h"

namespace blanqor {
namespace {

constexpr std::size_t kOptionsSize = 3;
constexpr unsigned kMaxStoredKb = 63;

// Where a failed save stopped, shown as segment:offset in the run-time error
// box: the settings file's segment and one offset per step, so that a report
// tells the step whatever the build.
constexpr unsigned kSettingsSegment = 0x0001;

unsigned PlaceOf(FileStep step) {
    switch (step) {
        case FileStep::Create:
            return 0x0001;
        case FileStep::Write:
            return 0x0002;
        case FileStep::Close:
            return 0x0003;
    }
    return 0;
}

}  // namespace

void TWipeWnd::LoadOptions() {
    const std::optional<std::string> bytes = OptionsFile.ReadExactly(kOptionsSize);
    if (!bytes) return;
    SecureWipe = (*bytes)[0] == 1;
    Mute = (*bytes)[1] == 1;
    const auto kb = static_cast<unsigned char>((*bytes)[2]);
    CacheSize = kb > kMaxStoredKb ? kDefaultCacheSize : static_cast<std::uint16_t>(kb * kKilobyte);
}

// A failed save is told but not fatal: the settings stay applied for this
// run, and the old file is as it was.
void TWipeWnd::SaveOptions() {
    const std::string bytes = {static_cast<char>(SecureWipe ? 1 : 0),
                               static_cast<char>(Mute ? 1 : 0),
                               static_cast<char>(CacheSize / kKilobyte)};
    const FileFailure failure = OptionsFile.Replace(bytes);
    if (failure.Err == 0) return;
    std::array<char, 16> number{};
    std::array<char, 16> place{};
    std::snprintf(number.data(), number.size(), "%03d", RuntimeErrorNumber(failure.Err));
    std::snprintf(place.data(), place.size(), "%04X:%04X", kSettingsSegment, PlaceOf(failure.Step));
    // TRANSLATORS: the number of the error, then where it happened, as in
    // "Runtime error 101 at 0001:0003."
    const std::string text =
        Formatted(Tr("Runtime error %s at %s."), {number.data(), place.data()});
    std::error_code unknown;
    const std::filesystem::path path = std::filesystem::absolute(OptionsFile.Name, unknown);
    m_shell.FileMessageBox(kNoWindow, text, "", MB_ICONSTOP | MB_TASKMODAL,
                           {DisplayName(unknown ? OptionsFile.Name : path.string()), failure.Err});
}

}  // namespace blanqor
