// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace blanqor::bench {

// What one run of a program cost, as its parent sees it.
struct ChildCost {
    double Seconds = 0;        // wall time from fork to reaping
    long PeakResidentKiB = 0;  // ru_maxrss of the child
};

// Runs `argv` in a child working in `directory` and waits for it. A child
// that fails or dies throws std::runtime_error naming the command, so that a
// broken contender can never pass as a fast one.
ChildCost RunChild(const std::vector<std::string>& argv, const std::string& directory);

}  // namespace blanqor::bench
