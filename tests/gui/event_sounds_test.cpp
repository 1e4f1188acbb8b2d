// SPDX-License-Identifier: GPL-3.0-or-later
// The event sounds say nothing on stderr, with or without a sound server:
// whatever happens, the user's terminal is not filled with sound errors.
#include "gui/event_sounds.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "desktop_api/windows.h"
#include "support/child_process.h"

namespace blanqor::test {
namespace {

TEST(EventSounds, PrintNothingOnStderr) {
    ChildProcess child([] {
        ::dup2(STDOUT_FILENO, STDERR_FILENO);
        EventSounds sounds;
        for (unsigned type : {MB_ICONQUESTION, MB_ICONASTERISK, MB_ICONHAND}) sounds.Play(type);
        return std::string();
    });
    EXPECT_TRUE(child.Wait(std::chrono::seconds(20)).Succeeded());
    EXPECT_EQ(child.Output, "");
}

}  // namespace
}  // namespace blanqor::test
