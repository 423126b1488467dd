// A program started by its own start-up without an ECU: the fake clock jumps past the
// wait for the ECU's answer at the first wait, so that start-up ends at once.
#pragma once

#include <gtest/gtest.h>

#include "core/startup.h"
#include "platform/test_hooks.h"
#include "support/program_fixture.h"

namespace k29::testing {

// At a wait of start-up: the clock past the four seconds it waits for an ECU to answer.
inline void AdvancePastNoAnswer() { plat::test::AdvanceFakeClock(4500); }

class StartedProgramTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    plat::test::AtWait(0, AdvancePastNoAnswer);
    ASSERT_TRUE(StartUp());
  }
};

}  // namespace k29::testing
