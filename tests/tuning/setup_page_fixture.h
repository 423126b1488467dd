// A fixture for the setup and sensor pages: the program started without an ECU, its
// tuning window built (its loop not running) and its ECU port on a pseudo-terminal that
// records every line the program writes. User actions go through the layer's hooks and
// the window's own dispatch.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/startup.h"
#include "core/window_loop.h"
#include "ecu_link/link_state.h"
#include "ecu_link/senders.h"
#include "ecu_link/serial_port.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "support/ecu_port_lines.h"
#include "support/program_fixture.h"
#include "support/pty_fixture.h"
#include "support/started_program.h"
#include "tuning/tuning_loop.h"
#include "tuning/tuning_state.h"
#include "tuning/tuning_window.h"
#include "tuning/tuning_window_timer.h"

namespace k29::test {

using Lines = std::vector<std::string>;

class SetupPageTest : public testing::StartedProgramTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartedProgramTest::SetUp());
    StopConnectionTimer();
    ASSERT_NE(OpenTuningWindow(), 0);
    ASSERT_TRUE(pty.ok());
    comEnv_ = std::make_unique<ScopedEnv>("K29_COM1", pty.slavePath());
    ASSERT_NO_FATAL_FAILURE(test::OpenEcuPortOnCom1());
    SendClockLast = 0;
    ConnectionCatchUpTimer = 0;
    TuningCatchUpTimer = 0;
    TuningWindowOpen = 0;
    SwitchFlagsRefresh = 0;
    SetupReloadRequest = 0;
    MapChanged = 0;
    pty.Drain();
  }
  void TearDown() override {
    if (EcuPortHandle != 0) SerialClose(EcuPortHandle);
    EcuPortHandle = 0;
    comEnv_.reset();
    ProgramTest::TearDown();
  }

  // Runs the queued user events through the window's dispatch.
  static void Pump() {
    for (int i = 0; i < 100; ++i) {
      const int e = plat::PollEvent();
      if (e == 0) return;
      RecordLastEvent(e);   // as the window loop does before it dispatches
      DispatchTuningEvent(e);
    }
  }
  // The user steps a spin to `state` with its arrows (one step from a neighbour).
  static void SpinTo(int gadget, int state) {
    const bool fromBelow = state > plat::GetGadgetState(gadget) || state == 0;
    plat::SetGadgetState(gadget, fromBelow ? state - 1 : state + 1);
    plat::test::ClickSpinArrow(gadget, fromBelow);
    Pump();
  }
  // The user drags a track bar to `state`.
  static void SlideTo(int gadget, int state) {
    plat::SetGadgetState(gadget, state == 0 ? 1 : state - 1);
    plat::test::ChangeGadgetState(gadget, state);
    Pump();
  }
  static void Click(int gadget, int type = plat::LeftClick) {
    plat::test::ClickGadget(gadget, type);
    Pump();
  }

  // The bytes that reached the ECU's end within a short while.
  std::string SentBytes() { return pty.ReadFor(60); }
  // The same as lines, without LF CR and CR runs.
  Lines SentLines() { return SentLinesOf(SentBytes()); }

  PseudoTerminal pty;
  std::unique_ptr<ScopedEnv> comEnv_;
};

}  // namespace k29::test
