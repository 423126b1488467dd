// The ADC / switch window: the field texts, the window on a pseudo-terminal and the
// refresh guard once it has closed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <map>
#include <string>

#include "core/calibration.h"
#include "core/window_loop.h"
#include "ecu_link/link_state.h"
#include "ecu_link/receiver.h"
#include "ecu_link/senders.h"
#include "ecu_link/connection_supervisor.h"
#include "ecu_link/live_values.h"
#include "ecu_link/serial_port.h"
#include "live/adc_window.h"
#include "live/live_state.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "support/program_fixture.h"
#include "support/pty_fixture.h"
#include "support/sim_link.h"

namespace k29 {
namespace {

std::map<int, std::string> Texts() {
  std::map<int, std::string> m;
  for (const auto& [field, text] : AdcFieldTexts()) m[field] = text;
  return m;
}

class AdcFieldsTest : public testing::ProgramTest {};

TEST_F(AdcFieldsTest, FieldsShowTheRawValuesAndTheSwitchStates) {
  Live.waterTempMv = 1234;
  Live.exhaustTempMv = 4999;
  Live.itcTempMv = 777;
  Live.batteryMv = 13800;
  Live.rpmErrorCount = 3;
  Live.ignErrorCount = 4;
  Live.rpmSensorError = 1;
  Live.syncSensorError = 0;
  Live.knockCount = 12;
  Live.v5Value = -7;
  Live.aux1In = 0;
  Live.aux2In = 1;
  Live.aux3In = 0;
  Live.mapSetA = 1;
  runHours = 1021;
  runMinutes = 5;
  runSeconds = 59;
  auto t = Texts();
  EXPECT_EQ(t.size(), 35u);
  EXPECT_EQ(t[1875], "1234");
  EXPECT_EQ(t[1881], "4999");
  EXPECT_EQ(t[1899], "777");
  EXPECT_EQ(t[1902], "13800");
  EXPECT_EQ(t[1904], "3");
  EXPECT_EQ(t[1906], "4");
  EXPECT_EQ(t[1938], "1");
  EXPECT_EQ(t[1940], "0");
  EXPECT_EQ(t[1908], "12");
  EXPECT_EQ(t[1945], "-7");
  // Switch inputs are active low; the map-set input is on at 1.
  EXPECT_EQ(t[1922], "on");
  EXPECT_EQ(t[1924], "off");
  EXPECT_EQ(t[1926], "on");
  EXPECT_EQ(t[1930], "on");
  // No writer: traction and AUX4 always on, the NC fields always 0.
  EXPECT_EQ(t[1932], "on");
  EXPECT_EQ(t[1928], "on");
  EXPECT_EQ(t[1893], "0");
  EXPECT_EQ(t[1891], "0");
  EXPECT_EQ(t[1916], "1021");
  EXPECT_EQ(t[1918], "5");
  EXPECT_EQ(t[1920], "59");

  Live.aux1In = 1;
  Live.mapSetA = 2;  // anything but 1 is the other map set
  t = Texts();
  EXPECT_EQ(t[1930], "off");
  EXPECT_EQ(t[1922], "off");
}

class AdcWindowTest : public testing::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    ASSERT_TRUE(test::OpenEcuPortOnPty(pty_));
    plat::OpenWindow(LauncherWindowNo, 0, 0, 200, 100, "launcher");
    CurrentWindow = LauncherWindowNo;
  }
  test::PseudoTerminal pty_;
};

TEST_F(AdcWindowTest, ShowsTheValuesSendsResetErrorAndClosesByEveryWay) {
  Live.loadMv = 2500;
  Live.aux2In = 1;
  plat::test::AtWait(0, [] {
    EXPECT_EQ(AdcWindowOpen, 1);
    EXPECT_EQ(CurrentWindow, AdcSwitchWindowNo);
    EXPECT_EQ(plat::GetWindowTitle(AdcSwitchWindowNo), "ADC / Switch Window");
    EXPECT_EQ(plat::WindowWidth(AdcSwitchWindowNo), 400);
    EXPECT_EQ(plat::WindowHeight(AdcSwitchWindowNo), 460);
    RefreshAdcWindowValues();
    EXPECT_EQ(plat::GetGadgetText(1878), "2500");
    EXPECT_EQ(plat::GetGadgetText(1924), "off");
    EXPECT_EQ(plat::GetGadgetText(1886), " mV  Load");
    const std::filesystem::path shots = std::filesystem::temp_directory_path() / "k29-shots";
    std::filesystem::create_directories(shots);
    EXPECT_TRUE(plat::SaveWindowPng(AdcSwitchWindowNo, (shots / "adc_window.png").string()));
    plat::test::ClickGadget(1942);
    plat::test::PressKey(AdcSwitchWindowNo, plat::KeyEscape);
  });
  EXPECT_EQ(RunAdcSwitchWindow(LauncherWindowNo), 0);
  EXPECT_EQ(AdcWindowOpen, 0);
  EXPECT_FALSE(plat::IsWindow(AdcSwitchWindowNo));
  EXPECT_EQ(CurrentWindow, LauncherWindowNo);
  EXPECT_EQ(pty_.ReadExactly(13), "Reset Error\n\r");
  EXPECT_EQ(pty_.ReadFor(100), "");

  // F10, the close box and the "Close Window" button end it as well.
  const auto closers = {+[] { plat::test::PressKey(AdcSwitchWindowNo, plat::KeyF1 + 9); },
                        +[] { plat::test::PressCloseBox(AdcSwitchWindowNo); },
                        +[] { plat::test::ClickGadget(1901); }};
  for (auto closer : closers) {
    plat::test::AtWait(0, closer);
    EXPECT_EQ(RunAdcSwitchWindow(LauncherWindowNo), 0);
    EXPECT_EQ(AdcWindowOpen, 0);
    EXPECT_FALSE(plat::IsWindow(AdcSwitchWindowNo));
  }
}

TEST_F(AdcWindowTest, ATickAfterTheWindowClosedTouchesNoField) {
  plat::test::AtWait(0, [] { plat::test::PressKey(AdcSwitchWindowNo, plat::KeyEscape); });
  RunAdcSwitchWindow(LauncherWindowNo);
  // A field number reused by a later window must not be written by the refresh.
  plat::OpenWindow(30, 0, 0, 100, 100, "other");
  plat::StringGadget(1878, 0, 0, 80, 20, "kept");
  Live.loadMv = 1111;
  RefreshAdcWindowValues();
  OnConnectionTimer();
  EXPECT_EQ(plat::GetGadgetText(1878), "kept");
}

}  // namespace
}  // namespace k29

namespace k29 {
namespace {

// The window against the simulated ECU: its error counters, and "Reset Error" taking them
// back to 0 in the ECU and in the window.
class AdcWindowOnSimulatedEcu : public testing::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    ASSERT_TRUE(link_.Open(test::StreamingSimOptions({"e01", "ad1"})));
    plat::OpenWindow(LauncherWindowNo, 0, 0, 200, 100, "launcher");
    CurrentWindow = LauncherWindowNo;
  }
  void TearDown() override {
    link_.Close();
    ProgramTest::TearDown();
  }

  // Reads the ECU's lines and refreshes the window until `done` or 10 s have passed.
  static bool ReceiveUntil(bool (*done)()) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      ReceiveEcuLines();
      RefreshAdcWindowValues();
      if (done()) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  test::SimulatedEcuLink link_;
};

TEST_F(AdcWindowOnSimulatedEcu, ResetErrorTakesTheErrorCountersBackToZero) {
  // A fresh run of the simulated engine has had 3 rpm and 1 ignition errors.
  WriteEcuBytes(FormatCommandLine("K29 ready"));
  plat::test::AtWait(0, [] {
    EXPECT_TRUE(ReceiveUntil([] { return EcuConnected == 1 && Live.rpmErrorCount == 3; }));
    EXPECT_EQ(plat::GetGadgetText(1904), "3");
    EXPECT_EQ(plat::GetGadgetText(1906), "1");
    EXPECT_NE(plat::GetGadgetText(1878), "");  // the load millivolts of "ad1"
    plat::test::ClickGadget(1942);
  });
  plat::test::AtWait(1, [] {
    EXPECT_TRUE(ReceiveUntil([] { return Live.rpmErrorCount == 0 && Live.ignErrorCount == 0; }));
    EXPECT_EQ(plat::GetGadgetText(1904), "0");
    EXPECT_EQ(plat::GetGadgetText(1906), "0");
    plat::test::PressKey(AdcSwitchWindowNo, plat::KeyEscape);
  });
  EXPECT_EQ(RunAdcSwitchWindow(LauncherWindowNo), 0);
  EXPECT_EQ(AdcWindowOpen, 0);
  const auto lines = link_.sim().ReceivedLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Reset Error"), lines.end());
}

}  // namespace
}  // namespace k29
