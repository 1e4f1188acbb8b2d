// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modal_answerer.h"

namespace blanqor::test {

// A test of the real widgets. Whatever the fixture built on it holds (the
// program, its windows) is gone before this checks that every box and dialog
// the test meant to answer appeared and that no window is left open.
class GuiTest : public ::testing::Test {
  protected:
    ~GuiTest() override {
        EXPECT_TRUE(answer.Done()) << "a box or dialog the test expected did not appear";
        EXPECT_EQ(VisibleWindows(), std::vector<std::string>{});
    }

    ModalAnswerer answer;
};

}  // namespace blanqor::test
