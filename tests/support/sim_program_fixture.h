// A fixture for tests that start the whole program against the simulated ECU: the
// simulator runs unpaced on a pseudo-terminal and COM1 names it, so that the program's
// own start-up finds and opens it. The test calls StartUp() itself.
#pragma once

#include <memory>

#include "core/window_loop.h"
#include "ecu-sim/ecu_sim.h"
#include "core/startup.h"
#include "support/program_fixture.h"
#include "tuning/tuning_window_timer.h"

namespace k29::testing {

class ProgramOnSimulatedEcuTest : public ProgramTest {
 protected:
  // The simulator's options; a fixture overrides it for another reply or no live stream.
  virtual ecusim::EcuSimOptions SimOptions() const {
    ecusim::EcuSimOptions options;
    options.paced = false;
    return options;
  }
  void SetUp() override {
    ProgramTest::SetUp();
    ASSERT_TRUE(sim_.Start(SimOptions()));
    simPortEnv_ = std::make_unique<ScopedEnv>("K29_COM1", sim_.SlavePath());
  }
  void TearDown() override {
    TuningWindowOpen = 0;
    StopConnectionTimer();
    ProgramTest::TearDown();
    simPortEnv_.reset();
    sim_.Stop();
  }
  ecusim::EcuSim sim_;

 private:
  std::unique_ptr<ScopedEnv> simPortEnv_;
};

}  // namespace k29::testing
