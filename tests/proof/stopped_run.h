// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "proof_fixture.h"

namespace blanqor::test {

// A wipe that strace stops with SIGSTOP at the calls named by its inject
// expressions, e.g. {"-P", path, "-e", "trace=fdatasync", "-e",
// "inject=fdatasync:signal=SIGSTOP"}. While the driver is stopped `onStop`
// runs with strace's log so far, whose last call is the one the driver
// stopped after (the signal arrives as the call returns); then the driver is
// continued. Every stop and the whole run have deadlines.
DriverRun RunStopped(DriverOptions options, const std::vector<std::string>& paths,
                     const std::function<void(const std::string& log)>& onStop,
                     milliseconds timeout = milliseconds(60000));

// A wipe whose driver stops at each question it prints, before the answer;
// `atQuestion` runs with the question's number (from 1) while the driver
// waits, as another program working during the question would, and then the
// driver is continued.
DriverRun RunPausedAtQuestions(DriverOptions options, const std::vector<std::string>& paths,
                               const std::function<void(int question)>& atQuestion,
                               milliseconds timeout = milliseconds(60000));

// The last traced call before the log's last stop.
std::string CallBeforeLastStop(const std::string& log);

}  // namespace blanqor::test
