// The program started against a simulated ECU that streams no live lines, and connected:
// the set-up of the tuning tests whose edits and menu commands go over the link.
#pragma once

#include <gtest/gtest.h>

#include "core/startup.h"
#include "ecu-sim/ecu_sim.h"
#include "ecu_link/link_state.h"
#include "support/sim_program_fixture.h"

namespace k29::testing {

class ConnectedToQuietSimTest : public ProgramOnSimulatedEcuTest {
 protected:
  ecusim::EcuSimOptions SimOptions() const override {
    ecusim::EcuSimOptions options = ProgramOnSimulatedEcuTest::SimOptions();
    options.streamLive = false;
    return options;
  }
  void SetUp() override {
    ProgramOnSimulatedEcuTest::SetUp();
    linkedSim = &sim_;
    ASSERT_TRUE(StartUp());
    ASSERT_EQ(EcuConnected, 1);
  }
  void TearDown() override {
    ProgramOnSimulatedEcuTest::TearDown();
    linkedSim = nullptr;
  }
  // The running simulator, for the steps a test runs inside the window's loop.
  inline static ecusim::EcuSim* linkedSim = nullptr;
};

}  // namespace k29::testing
