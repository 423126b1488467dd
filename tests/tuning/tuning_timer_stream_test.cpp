// The tuning window's timer against the simulated ECU's live stream, through the
// program's own serial layer and receiver: every tab follows the values, the title counts
// the lines, and a picture of each tab is saved for a look.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "core/map_catalogue.h"
#include "core/startup.h"
#include "core/status_bars.h"
#include "core/window_loop.h"
#include "ecu-sim/ecu_sim.h"
#include "ecu_link/connection_supervisor.h"
#include "ecu_link/link_state.h"
#include "ecu_link/live_values.h"
#include "ecu_link/receiver.h"
#include "ecu_link/senders.h"
#include "ecu_link/serial_port.h"
#include "logging/logging_state.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "support/program_fixture.h"
#include "support/sim_link.h"
#include "support/started_program.h"
#include "tuning/tuning_loop.h"
#include "tuning/tuning_state.h"
#include "tuning/tuning_window.h"
#include "tuning/tuning_window_timer.h"

namespace k29 {
namespace {

using Clock = std::chrono::steady_clock;

class TuningTimerStream : public testing::StartedProgramTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartedProgramTest::SetUp());
    // Only the test's ticks read the line, so a value compared after a tick stays put.
    StopConnectionTimer();
    ecusim::EcuSimOptions options;
    options.reply = ecusim::Reply::Start;   // connected without a full read, then streaming
    ASSERT_TRUE(link_.Open(options));
    ASSERT_NE(OpenTuningWindow(), 0);
    RemoveUnusedTuningTabs();
    LastTab = 11;
    CurrentWindow = TuningWindowNo;
    TuningWindowOpen = 1;
    KnockMarkerOn = 1;
    ForgetTuningTimerDrawings();
    clock_ = 200000;
    plat::test::SetFakeClock(clock_);
    lastClockReadMs = clock_;
    rateWindowMs = statusRefreshMs = warningHoldTicks = 0;
  }
  void TearDown() override {
    TuningWindowOpen = 0;
    KnockMarkerOn = 0;
    link_.Close();
    Live = LiveValues{};
    ForgetTuningTimerDrawings();
    ProgramTest::TearDown();
  }

  // A tick of 90 ms on the clocks, with what the line brought meanwhile.
  void Tick() {
    std::this_thread::sleep_for(std::chrono::milliseconds(90));
    ReceiveEcuLines();
    clock_ += 90;
    plat::test::SetFakeClock(clock_);
    OnTuningWindowTimer();
  }
  void Show(int tab) {
    CurrentTab = PreviousTab = tab;
    plat::SetGadgetState(kTuningPanel, tab);
  }

  test::SimulatedEcuLink link_;
  int32_t clock_ = 0;
};

TEST_F(TuningTimerStream, EveryTabFollowsTheLiveValues) {
  WriteEcuBytes(FormatCommandLine("K29 ready"));
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (EcuConnected != 1 && Clock::now() < deadline) {
    ReceiveEcuLines();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(EcuConnected, 1);

  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "k29-shots";
  std::filesystem::create_directories(dir);
  // A box of each tab that shows a plain live value, to compare after the tick.
  struct Probe {
    int tab, gadget;
    int32_t LiveValues::* member;
  };
  const Probe probes[] = {{0, 394, &LiveValues::waterTemp}, {1, 438, &LiveValues::ignTime},
                          {2, 463, &LiveValues::boostPwm},   {3, 491, &LiveValues::boostKpa},
                          {6, 1173, &LiveValues::targetRpm}, {9, 969, &LiveValues::gearIndex},
                          {11, 764, &LiveValues::waterTemp}};
  for (int tab = 0; tab <= 11; ++tab) {
    Show(tab);
    for (int i = 0; i < 8; ++i) Tick();
    for (const Probe& p : probes) {
      if (p.tab == tab) {
        EXPECT_EQ(plat::GetGadgetText(p.gadget), std::to_string(Live.*p.member)) << tab;
      }
    }
    EXPECT_EQ(plat::GetGadgetText(kRpmWarningGadget).empty(), false);
    const std::string path = (dir / ("timer_stream_tab" + std::to_string(tab) + ".png")).string();
    EXPECT_TRUE(plat::SaveWindowPng(TuningWindowNo, path)) << tab;
  }
  const std::string title = plat::GetWindowTitle(TuningWindowNo);
  EXPECT_EQ(title.rfind("  K29 ECU Control  / MAP ", 0), 0u) << title;
  const auto rate = title.find("Value/s: ");
  ASSERT_NE(rate, std::string::npos);
  EXPECT_GT(std::stoi(title.substr(rate + 9)), 0) << title;
  EXPECT_EQ(plat::GetStatusBarText(kTuningStatusBar, 0), StatusConnectionText());
  EXPECT_TRUE(plat::IsMenuItemChecked(kTuningMenu, kMenuOnline));
  // The live cell of the injection map follows the ECU's (compared right after a tick: the
  // line goes on meanwhile).
  Tick();
  EXPECT_EQ(injectionMap.liveCell, Live.liveCellMain);
}

}  // namespace
}  // namespace k29
