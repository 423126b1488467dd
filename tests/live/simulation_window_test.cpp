// The input simulation window: the bar table, the keyboard list and the lines the ECU
// receives while it is open.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/window_loop.h"
#include "ecu_link/connection_supervisor.h"
#include "ecu_link/live_values.h"
#include "ecu_link/serial_port.h"
#include "live/gauge_catalogue.h"
#include "live/live_state.h"
#include "live/simulation_window.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "support/program_fixture.h"
#include "support/pty_fixture.h"
#include "support/sim_link.h"

namespace k29 {
namespace {

class SimulationBarsTest : public testing::ProgramTest {};

TEST_F(SimulationBarsTest, BarsSetTheirLiveValues) {
  EXPECT_EQ(ApplySimulationBar(1979, 0, true), "-10");
  EXPECT_EQ(Live.ignTime, -10);
  EXPECT_EQ(ApplySimulationBar(1979, 60, true), "50");
  EXPECT_EQ(Live.ignTime, 50);

  Live.boostMv = 100;
  EXPECT_EQ(ApplySimulationBar(1951, 250, false), "2500");  // by key: load only
  EXPECT_EQ(Live.loadMv, 2500);
  EXPECT_EQ(Live.boostMv, 100);
  ApplySimulationBar(1951, 200, true);  // by mouse: boost follows
  EXPECT_EQ(Live.loadMv, 2000);
  EXPECT_EQ(Live.boostMv, 2000);

  Live.gear = 4;
  Live.gearSpeed = -1;
  EXPECT_EQ(ApplySimulationBar(1947, 400, true), "4000");
  EXPECT_EQ(Live.engineRpm, 4000);
  EXPECT_EQ(Live.gear, 1);
  EXPECT_NE(Live.gearSpeed, -1);
  Live.gear = 4;
  ApplySimulationBar(1947, 300, false);
  EXPECT_EQ(Live.gear, 4);

  EXPECT_EQ(ApplySimulationBar(1987, 123, true), "1230");
  EXPECT_EQ(Live.knockMv, 1230);
  EXPECT_EQ(Live.knockPeak, 1230);

  EXPECT_EQ(ApplySimulationBar(1975, 125, true), "12.5");
  EXPECT_EQ(Live.injTime, 1250);
  EXPECT_EQ(smallInjGauge.value, 1250);

  // The TPS text is the percentage of the last conversion, not of the new raw value.
  Live.tpsPercent = 37;
  EXPECT_EQ(ApplySimulationBar(1967, 450, true), "37%");
  EXPECT_EQ(Live.tpsMv, 4500);

  // Out of range positions stay in range; unknown bars change nothing.
  EXPECT_EQ(ApplySimulationBar(1955, 900, true), "5000");
  EXPECT_EQ(ApplySimulationBar(1234, 5, true), "");
}

TEST_F(SimulationBarsTest, TheKeyboardListWrapsOverSevenBars) {
  EXPECT_EQ(StepSimulationKeyPosition(1, -1), 7);
  EXPECT_EQ(kSimulationKeyBars[6], 1971);  // Lambda
  EXPECT_EQ(StepSimulationKeyPosition(7, 1), 1);
  EXPECT_EQ(StepSimulationKeyPosition(3, 1), 4);
  for (int bar : kSimulationKeyBars) {
    EXPECT_NE(bar, 1983);  // Air
    EXPECT_NE(bar, 1987);  // Knock
    EXPECT_NE(bar, 1975);  // Inj. Time
    EXPECT_NE(bar, 1979);  // Ign. Time
  }
}

TEST_F(SimulationBarsTest, BarsStartAtTheCurrentValues) {
  Live.engineRpm = 3500;
  Live.airTempMv = 3000;
  Live.injTime = 870;
  Live.ignTime = 25;
  Live.lambdaMv = 99999;  // out of range from the line: the bar stays in range
  EXPECT_EQ(SimulationBarStart(1947), 350);
  EXPECT_EQ(SimulationBarStartText(1947), "3500");
  EXPECT_EQ(SimulationBarStart(1983), 0);
  EXPECT_EQ(SimulationBarStartText(1983), "");
  EXPECT_EQ(SimulationBarStart(1975), 87);
  EXPECT_EQ(SimulationBarStartText(1975), "8.7");
  EXPECT_EQ(SimulationBarStart(1979), 35);
  EXPECT_EQ(SimulationBarStartText(1979), "25");
  EXPECT_EQ(SimulationBarStart(1971), 500);
}

class SimulationWindowTest : public testing::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    ASSERT_TRUE(test::OpenEcuPortOnPty(pty_));
    plat::OpenWindow(LauncherWindowNo, 0, 0, 200, 100, "launcher");
    CurrentWindow = LauncherWindowNo;
  }
  static test::PseudoTerminal* pty;
  test::PseudoTerminal pty_;
};
test::PseudoTerminal* SimulationWindowTest::pty = nullptr;

TEST_F(SimulationWindowTest, StopsTheStreamSendsTheBarsOnEveryTickAndRestartsIt) {
  pty = &pty_;
  Live.engineRpm = 4000;
  Live.waterTempMv = 1200;
  Live.lambdaMv = 4990;  // one step below the top: Right stops at the end
  Live.airTempMv = 900;  // kept: the Air bar starts at 0 but does not write it
  plat::test::AtWait(0, [] {
    EXPECT_EQ(SimulationActive, 1);
    EXPECT_EQ(plat::GetWindowTitle(SimulateInputWindowNo), "  Simulate Input Values");
    EXPECT_EQ(plat::GetGadgetState(1947), 400);
    EXPECT_EQ(plat::GetGadgetText(1950), "4000");
    EXPECT_EQ(plat::GetGadgetText(1986), "2500");  // Air keeps its built text
    const std::string opened = pty->ReadFor(200);
    EXPECT_NE(opened.find("K29 stop"), std::string::npos) << opened;
    OnConnectionTimer();
    const std::string tick = pty->ReadFor(200);
    const size_t r01 = tick.find("r0140000000");
    const size_t ad0 = tick.find("ad012000900");
    const size_t ad1 = tick.find("ad1");
    const size_t ad3 = tick.find("ad3");
    const size_t ad6 = tick.find("ad6");
    EXPECT_NE(r01, std::string::npos) << tick;
    EXPECT_NE(ad0, std::string::npos) << tick;
    EXPECT_TRUE(r01 < ad0 && ad0 < ad1 && ad1 < ad3 && ad3 < ad6) << tick;
    const std::filesystem::path shots = std::filesystem::temp_directory_path() / "k29-shots";
    std::filesystem::create_directories(shots);
    EXPECT_TRUE(plat::SaveWindowPng(SimulateInputWindowNo, (shots / "simulation.png").string()));
    // Up from RPM goes to Lambda; Right moves it by 5, up to its end.
    plat::test::PressKey(SimulateInputWindowNo, plat::KeyUp);
    plat::test::PressKey(SimulateInputWindowNo, plat::KeyRight);
  });
  plat::test::AtWait(2, [] {
    EXPECT_EQ(plat::GetGadgetState(1971), 500);
    EXPECT_EQ(Live.lambdaMv, 5000);
    EXPECT_EQ(plat::GetGadgetText(1974), "5000");
    // Down from Lambda goes back to RPM; Left moves RPM without the gear.
    Live.gear = 3;
    plat::test::PressKey(SimulateInputWindowNo, plat::KeyDown);
    plat::test::PressKey(SimulateInputWindowNo, plat::KeyLeft);
  });
  plat::test::AtWait(4, [] {
    EXPECT_EQ(Live.engineRpm, 3950);
    EXPECT_EQ(Live.gear, 3);
    plat::test::ChangeGadgetState(1951, 250);  // the Load bar by mouse
  });
  plat::test::AtWait(5, [] {
    EXPECT_EQ(Live.loadMv, 2500);
    EXPECT_EQ(Live.boostMv, 2500);
    EXPECT_EQ(plat::GetGadgetText(1954), "2500");
    plat::test::PressKey(SimulateInputWindowNo, plat::KeyEscape);
  });
  EXPECT_EQ(RunSimulateInputWindow(LauncherWindowNo), 0);
  EXPECT_EQ(SimulationActive, 0);
  EXPECT_FALSE(plat::IsWindow(SimulateInputWindowNo));
  EXPECT_EQ(CurrentWindow, LauncherWindowNo);
  const std::string closed = pty_.ReadFor(200);
  EXPECT_NE(closed.find("K29 connect"), std::string::npos) << closed;
}

TEST_F(SimulationWindowTest, CloseBoxAndF10RestartTheStreamAsWell) {
  pty = &pty_;
  const auto closers = {+[] { plat::test::PressKey(SimulateInputWindowNo, plat::KeyF1 + 9); },
                        +[] { plat::test::PressCloseBox(SimulateInputWindowNo); }};
  for (auto closer : closers) {
    plat::test::AtWait(0, closer);
    pty_.Drain();
    RunSimulateInputWindow(LauncherWindowNo);
    EXPECT_EQ(SimulationActive, 0);
    EXPECT_FALSE(plat::IsWindow(SimulateInputWindowNo));
    const std::string sent = pty_.ReadFor(200);
    EXPECT_NE(sent.find("K29 connect"), std::string::npos) << sent;
  }
}

}  // namespace
}  // namespace k29
