// The program started without an ECU and its tuning window built as the run operation
// builds it (the two unused pages removed), its loop not running: tests act on the window
// through the layer's hooks and the window's own functions.
#pragma once

#include <gtest/gtest.h>

#include "support/started_program.h"
#include "tuning/tuning_window.h"

namespace k29::testing {

class TuningWindowBuiltTest : public StartedProgramTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartedProgramTest::SetUp());
    ASSERT_NE(OpenTuningWindow(), 0);
    RemoveUnusedTuningTabs();
  }
};

}  // namespace k29::testing
