// A fixture for windows the tuning window opens: the program's port on a simulated ECU
// that answers but does not stream, and a plain window 2 as the window to return to.
#pragma once

#include "core/window_loop.h"
#include "platform/ui.h"
#include "support/program_fixture.h"
#include "support/sim_link.h"

namespace k29::testing {

class TuningChildWindowTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    ecusim::EcuSimOptions options = test::StreamingSimOptions({});
    options.streamLive = false;
    ASSERT_TRUE(link_.Open(options));
    sim = &link_.sim();
    plat::OpenWindow(TuningWindowNo, 0, 0, 200, 100, "tuning");
    CurrentWindow = TuningWindowNo;
  }
  void TearDown() override {
    sim = nullptr;
    link_.Close();
    ProgramTest::TearDown();
  }
  test::SimulatedEcuLink link_;

 public:
  // The simulator of the running test, for the test's callbacks.
  static inline ecusim::EcuSim* sim = nullptr;
};

}  // namespace k29::testing
