// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace blanqor::test {

// Names each row of a parameterised table after its `Name` field:
//
//   INSTANTIATE_TEST_SUITE_P(Cases, Suite, ::testing::Values(Row{.Name = "Empty", …}), RowName());
//
// so that a test is called Cases/Suite.Test/Empty, the same on every run and
// in every build, and `ctest --rerun-failed` or a history keyed by name finds
// it again. Without it a row is called by its index, and the value printed
// beside it is the row's raw bytes, pointers included.
struct RowName {
    template <class Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
        return std::string(info.param.Name);
    }
};

}  // namespace blanqor::test
