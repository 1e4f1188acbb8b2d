// SPDX-License-Identifier: GPL-3.0-or-later
#include "table.h"

#include <gtest/gtest.h>

namespace blanqor::bench {
namespace {

Spread Of(const std::vector<double>& values) {
    Spread spread;
    for (double value : values) spread.Add(value);
    return spread;
}

// A ratio pairs the runs of one round: the ratio of the two medians would
// read 1.00 in the first row, where the value lost to its reference in two
// rounds of three.
TEST(RatioText, IsTheMedianOfTheRatiosRoundByRound) {
    struct Row {
        const char* Name;
        std::vector<double> Value, Reference;
        const char* Text;
    };
    const Row rows[] = {
        {"paired, not medians", {10, 20, 30}, {20, 10, 60}, "0.50"},
        {"against itself", {3, 5, 4}, {3, 5, 4}, "1.00"},
        {"only the rounds both ran", {8, 9, 100}, {4, 3}, "2.50"},
        {"no reference", {1, 2}, {}, "-"},
        {"a reference of nothing", {1}, {0}, "-"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(RatioText(Of(row.Value), Of(row.Reference)), row.Text) << row.Name;
    }
}

}  // namespace
}  // namespace blanqor::bench
