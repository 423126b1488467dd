// The gauge window: its loop run headless with scripted keys, clicks and popups over a
// pseudo-terminal, its tick on the built window, and the whole way from the launcher's F9
// against the simulated ECU.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "core/calibration.h"
#include "core/program_state.h"
#include "core/startup.h"
#include "core/window_loop.h"
#include "ecu-sim/ecu_sim.h"
#include "ecu_link/link_state.h"
#include "ecu_link/live_values.h"
#include "ecu_link/serial_port.h"
#include "live/display_slots.h"
#include "live/gauge_catalogue.h"
#include "live/gauge_faces.h"
#include "live/gauge_window.h"
#include "live/live_state.h"
#include "live_window_fixture.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "support/paused_peak_playback.h"
#include "support/program_fixture.h"
#include "support/pty_fixture.h"
#include "tuning/dial_gauges.h"
#include "tuning/tuning_test_support.h"

namespace k29 {
namespace {

namespace fs = std::filesystem;

// Drives the gauge window's blocking loop from inside: a test queues a list of steps, calls
// RunGaugeWindow, and the steps press keys, click gadgets and check results during the loop's
// waits. Because the call returns only when the window closes, a step has to close it, and the
// test then compares the step count to see that none was left out. The tick tests open the same
// window without the loop and call its timer handler by hand. The last test goes through the
// launcher's main loop with a simulated ECU on the link.
constexpr int kCtrlR = plat::ModCtrl | 'R';

using testing::ShotPath;

class GaugeWindowTest : public testing::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    ASSERT_TRUE(pty_.ok());
    // The port must lead to the pseudo-terminal, and its number must be set, before OpenEcuPort
    // runs. The reset button test then reads from the other end what the window wrote.
    pty_.PointComPortAt(1);
    ComPortNumber = 1;
    EcuBaudRate = 115200;
    ASSERT_EQ(OpenEcuPort(), 1);
    // No sensor calibration: the conversions leave the converted values as a test sets them.
    testing::ClearCatalogueRecords();
    Live = LiveValues{};
    GaugeWindowWarningHold = 0;
    revLimitRpm = 6800;
    emergencyMaxBoostKpa = 250;
    testing::PrepareLiveDisplays();
    // At this clock the tick draws on the scratch image, which is what the check of gadget 1473
    // expects; at 1000 it draws on the face image itself.
    CpuClockMhz = 2000;
    plat::test::EnableHeadlessDialogs(true);
    plat::OpenWindow(LauncherWindowNo, 0, 0, 200, 100, "launcher");
    CurrentWindow = LauncherWindowNo;
  }
  void TearDown() override {
    Live = LiveValues{};
    GaugeWindowWarningHold = 0;
    CpuClockMhz = 0;
    SetGaugeSlotDefaults();
    ProgramTest::TearDown();
  }
  test::PseudoTerminal pty_;
};

// Checks made while the loop runs, one step per wait; a step returns false to be asked
// again at the next wait.
using Step = bool (*)();
// Steps are plain function pointers, so their lambdas cannot capture; whatever they share has to
// live in globals like these.
std::vector<Step> gSteps;
std::size_t gStep = 0;
int gWaits = 0;

// Runs as a wait hook and queues itself again while steps remain, so each wait runs one step. A
// step that returns true moves the index on; one that returns false is called again at the next
// wait, which is how a step waits for a condition.
void RunSteps() {
  if (gStep >= gSteps.size()) return;
  // A condition that does not come true would keep the loop running for ever. After 2000 waits,
  // counted over the whole list, the test is marked as failed and Escape is pressed to close the
  // window; no further hook is queued.
  if (++gWaits > 2000) {
    ADD_FAILURE() << "step " << gStep << " never completed";
    plat::test::PressKey(GaugeWindowNo, plat::KeyEscape);
    return;
  }
  if (gSteps[gStep]()) ++gStep;
  if (gStep < gSteps.size()) plat::test::AtWait(0, RunSteps);
}

void StartSteps(std::vector<Step> steps) {
  gSteps = std::move(steps);
  gStep = 0;
  gWaits = 0;
  plat::test::AtWait(0, RunSteps);
}

TEST_F(GaugeWindowTest, OpensBuiltAsTheTableSaysAndTicks) {
  Live.engineRpm = 3000;
  Live.tripDistance = 12345;
  Live.gear = 2;
  currentTimeText = "10:11:12";
  StartSteps({
      [] {
        EXPECT_EQ(CurrentWindow, GaugeWindowNo);
        EXPECT_EQ(ReturnWindow, LauncherWindowNo);
        EXPECT_EQ(plat::GetWindowTitle(GaugeWindowNo), "  Gauge Window");
        EXPECT_EQ(plat::WindowWidth(GaugeWindowNo), 800);
        EXPECT_EQ(plat::WindowHeight(GaugeWindowNo), 580);
        EXPECT_TRUE(plat::IsWindowTimer(GaugeWindowNo, 2));
        EXPECT_EQ(plat::GetGadgetText(1500), "Gear      Shift Light");
        EXPECT_EQ(plat::GetGadgetText(1523), "Klima Sig");
        EXPECT_EQ(plat::GetGadgetText(1527), "R");
        for (int g : {1505, 1506, 1507, 1508, 1509, 1510, 1511, 1512, 1517, 1518, 1519, 1520})
          EXPECT_TRUE(plat::IsGadgetDisabled(g)) << g;
        for (int g : {1513, 1514, 1515, 1516, 1484, 1485, 1486, 1487, 1527})
          EXPECT_FALSE(plat::IsGadgetDisabled(g)) << g;
        EXPECT_TRUE(plat::IsMenu(2560));
        EXPECT_TRUE(plat::IsMenu(2561));
        return true;
      },
      // Some ticks later the texts and needles show the live values.
      [] { return plat::GetGadgetText(1526) == "123.45"; },
      [] {
        EXPECT_EQ(plat::GetGadgetText(1502), "2");
        EXPECT_EQ(plat::GetGadgetText(1495), "10:11:12");
        EXPECT_EQ(largeRpmGauge.value, 3000);
        EXPECT_EQ(plat::GetGadgetState(1473), kGaugeScratchImage);
        // Clicks on the warning fields and the disabled fields do nothing.
        plat::test::ClickGadget(1498);
        plat::test::ClickGadget(1499);
        plat::test::ClickGadget(1518);
        return true;
      },
      [] {
        EXPECT_EQ(CurrentWindow, GaugeWindowNo);
        EXPECT_TRUE(plat::SaveWindowPng(GaugeWindowNo, ShotPath("gauge_window_headless.png")));
        plat::test::PressKey(GaugeWindowNo, plat::KeyEscape);
        return true;
      },
  });
  EXPECT_EQ(RunGaugeWindow(LauncherWindowNo), 0);
  // The loop could also have ended early and left later checks unrun; the count shows that every
  // step completed.
  EXPECT_EQ(gStep, gSteps.size());
  EXPECT_FALSE(plat::IsWindow(GaugeWindowNo));
  EXPECT_FALSE(plat::IsWindowTimer(GaugeWindowNo, 2));
  EXPECT_EQ(CurrentWindow, LauncherWindowNo);
}

TEST_F(GaugeWindowTest, EndsByItsOwnCloseBoxExitEscAndF10Only) {
  plat::OpenWindow(30, 0, 0, 100, 100, "other");
  StartSteps({
      [] {
        // Neither event may end the loop. The empty step after this one allows another wait for
        // them to be handled before the window is checked.
        plat::test::PressCloseBox(30);
        // Keys registered on the gauge window do nothing while another window is active.
        plat::test::PressKey(LauncherWindowNo, plat::KeyEscape);
        return true;
      },
      [] { return true; },
      [] {
        EXPECT_TRUE(plat::IsWindow(GaugeWindowNo));
        EXPECT_EQ(CurrentWindow, GaugeWindowNo);
        plat::test::PressCloseBox(GaugeWindowNo);
        return true;
      },
  });
  RunGaugeWindow(LauncherWindowNo);
  EXPECT_EQ(gStep, gSteps.size());
  EXPECT_FALSE(plat::IsWindow(GaugeWindowNo));

  // The unary plus turns each lambda into a plain function pointer. Without it the three would
  // have different types and no common list type could be deduced. KeyF1 + 9 is F10.
  const auto closers = {+[] { plat::test::ClickGadget(1484); },
                        +[] { plat::test::PressKey(GaugeWindowNo, plat::KeyEscape); },
                        +[] { plat::test::PressKey(GaugeWindowNo, plat::KeyF1 + 9); }};
  for (auto closer : closers) {
    plat::test::AtWait(0, closer);
    EXPECT_EQ(RunGaugeWindow(LauncherWindowNo), 0);
    EXPECT_FALSE(plat::IsWindow(GaugeWindowNo));
    EXPECT_FALSE(plat::IsWindowTimer(GaugeWindowNo, 2));
  }
}

TEST_F(GaugeWindowTest, ResetsPeaksToEachRecordsScaleStart) {
  for (int p = 1; p <= 11; ++p) GaugeWindowSlots[p].peakValue = 9999;
  // One record at two positions is reset to the same value.
  GaugeWindowSlots.Set(5, mediumBatteryGauge);
  StartSteps({
      [] {
        plat::test::PressKey(GaugeWindowNo, kCtrlR);
        return true;
      },
      [] { return mediumOilTempGauge.peakValue != 9999; },
      [] {
        EXPECT_EQ(mediumOilTempGauge.peakValue, 50);
        EXPECT_EQ(mediumBatteryGauge.peakValue, 60);
        for (int p = 1; p <= 11; ++p) EXPECT_EQ(GaugeWindowSlots[p].peakValue, GaugeWindowSlots[p].minValue) << p;
        // The marker is set again so that the button is tested on its own; the earlier reset by
        // Ctrl+R would otherwise hide a button that does nothing.
        for (int p = 1; p <= 11; ++p) GaugeWindowSlots[p].peakValue = 9999;
        mediumRpmGauge.peakValue = 9999;   // not shown: untouched
        plat::test::ClickGadget(1487);     // "Reset max."
        return true;
      },
      [] { return mediumOilTempGauge.peakValue != 9999; },
      [] {
        for (int p = 1; p <= 11; ++p) EXPECT_EQ(GaugeWindowSlots[p].peakValue, GaugeWindowSlots[p].minValue) << p;
        EXPECT_EQ(mediumRpmGauge.peakValue, 9999);
        plat::test::PressKey(GaugeWindowNo, plat::KeyF1 + 9);
        return true;
      },
  });
  RunGaugeWindow(LauncherWindowNo);
  EXPECT_EQ(gStep, gSteps.size());
}

TEST_F(GaugeWindowTest, PopupsChooseRecordsAndTheDefaultGaugeItemRestoresThem) {
  StartSteps({
      [] {
        // Position 9 (gadget 1481) shows the rpm gauge, position 2 the knock gauge.
        plat::test::ScriptPopupMenu(mediumRpmGauge.menuId);
        plat::test::ClickGadget(1481, plat::RightClick);
        return true;
      },
      [] { return GaugeWindowSlots.At(9) == &mediumRpmGauge; },
      [] {
        // Gadgets 1473 to 1483 stand for positions 1 to 11, so the position is the gadget number
        // less 1472: 1481 gives 9 and 1474 gives 2.
        EXPECT_EQ(PopupSlotNumber, 9);
        plat::test::ScriptPopupMenu(largeKnockGauge.menuId);
        plat::test::ClickGadget(1474, plat::LeftDoubleClick);
        return true;
      },
      [] { return GaugeWindowSlots.At(2) == &largeKnockGauge; },
      [] {
        // A left click opens nothing.
        plat::test::ClickGadget(1476, plat::LeftClick);
        plat::test::ScriptPopupMenu(2634);   // "default Gauge" of the medium popup
        // The click is on position 10, but the item resets the medium positions as a group,
        // including 9, which the next step waits for.
        plat::test::ClickGadget(1482, plat::RightClick);
        return true;
      },
      [] { return GaugeWindowSlots.At(9) != &mediumRpmGauge; },
      [] {
        // The medium positions take the item's defaults: oil temperature at 9, air at 11;
        // the large positions keep their choice.
        EXPECT_EQ(GaugeWindowSlots.At(4), &mediumBatteryGauge);
        // Start-up puts air at 9 and oil temperature at 11. The menu item has them the other way
        // round, so choosing it does not bring back the start-up layout.
        EXPECT_EQ(GaugeWindowSlots.At(9), &mediumOilTempGauge);
        EXPECT_EQ(GaugeWindowSlots.At(11), &mediumAirGauge);
        EXPECT_EQ(GaugeWindowSlots.At(2), &largeKnockGauge);
        const auto& shown = plat::test::ShownPopups();
        // An ASSERT cannot stand in a lambda that returns bool, since it expands to a plain
        // return. The size is therefore tested again before the elements are read. A count of
        // three also means that the left click opened no popup.
        EXPECT_EQ(shown.size(), 3u);
        if (shown.size() == 3u) {
          EXPECT_EQ(shown[0].menu, 2560);
          EXPECT_EQ(shown[1].menu, 2561);
          EXPECT_EQ(shown[2].menu, 2560);
        }
        // "Help" does nothing here.
        plat::test::QueueMenuEvent(2696);
        return true;
      },
      [] {
        plat::test::PressKey(GaugeWindowNo, plat::KeyEscape);
        return true;
      },
  });
  RunGaugeWindow(LauncherWindowNo);
  EXPECT_EQ(gStep, gSteps.size());
  EXPECT_TRUE(plat::test::OpenedDocuments().empty());
}

TEST_F(GaugeWindowTest, ResetButtonsWriteTheirCommandsAsTheyStand) {
  StartSteps({
      [] {
        plat::test::ClickGadget(1485);
        return true;
      },
      [] {
        plat::test::ClickGadget(1527);
        return true;
      },
      [] {
        plat::test::PressKey(GaugeWindowNo, plat::KeyEscape);
        return true;
      },
  });
  RunGaugeWindow(LauncherWindowNo);
  // Each command ends in a line feed and then a carriage return, in that order: two times 3 + 2
  // bytes makes the 10 read here. The second read checks that nothing follows.
  EXPECT_EQ(pty_.ReadExactly(10), "ref\n\rrek\n\r");
  EXPECT_EQ(pty_.ReadFor(150), "");
}

TEST_F(GaugeWindowTest, SimulationRunsNestedWhileTheTimerGoesOn) {
  StartSteps({
      [] {
        // The simulation window runs its own loop inside the handling of this click. The steps go
        // on because they hang on the waits and not on a particular loop, and the gauge window's
        // timer goes on as well.
        plat::test::ClickGadget(1486);
        return true;
      },
      [] { return plat::IsWindow(SimulateInputWindowNo); },
      [] {
        EXPECT_EQ(SimulationActive, 1);
        EXPECT_TRUE(plat::IsWindowTimer(GaugeWindowNo, 2));
        // The simulated rpm reaches the gauge window's needles through its tick.
        Live.engineRpm = 5555;
        return true;
      },
      [] { return largeRpmGauge.value == 5555; },
      [] {
        // Escape goes to the inner window and must end only the inner loop; the gauge window stays
        // open until it gets its own.
        plat::test::PressKey(SimulateInputWindowNo, plat::KeyEscape);
        return true;
      },
      [] { return !plat::IsWindow(SimulateInputWindowNo); },
      [] {
        EXPECT_EQ(CurrentWindow, GaugeWindowNo);
        EXPECT_EQ(SimulationActive, 0);
        plat::test::PressKey(GaugeWindowNo, plat::KeyEscape);
        return true;
      },
  });
  RunGaugeWindow(LauncherWindowNo);
  EXPECT_EQ(gStep, gSteps.size());
  EXPECT_FALSE(plat::IsWindow(GaugeWindowNo));
}

TEST_F(GaugeWindowTest, NoWindowOnlyActivatesTheCaller) {
  plat::test::FailNextWindowOpen(GaugeWindowNo);
  EXPECT_EQ(RunGaugeWindow(LauncherWindowNo), 0);
  EXPECT_FALSE(plat::IsWindow(GaugeWindowNo));
  EXPECT_FALSE(plat::IsWindowTimer(GaugeWindowNo, 2));
  EXPECT_EQ(CurrentWindow, LauncherWindowNo);
}

// ---- The tick on the built window -------------------------------------------------------------
class GaugeWindowTickTest : public GaugeWindowTest {
 protected:
  void SetUp() override {
    GaugeWindowTest::SetUp();
    // Only the window is built here and its loop does not run, so the tests decide when a tick
    // happens by calling OnGaugeWindowTimer themselves.
    ASSERT_NE(OpenGaugeWindow(), 0);
  }
  void TearDown() override {
    plat::CloseWindow(GaugeWindowNo);
    GaugeWindowTest::TearDown();
  }
  static uint32_t Pixel(int gadget) {
    return plat::WindowPixelColour(GaugeWindowNo, plat::GadgetX(gadget) + 3, plat::GadgetY(gadget) + 3);
  }
};

TEST_F(GaugeWindowTickTest, WarningFieldsTurnRedAndBack) {
  Live.knockMv = 2600;
  Live.engineRpm = 2600;
  Live.waterTemp = 101;
  Live.shiftLight = 1;
  OnGaugeWindowTimer();
  EXPECT_EQ(plat::GetGadgetText(1498), "! Knock !");
  EXPECT_EQ(plat::GetGadgetText(1499), "! Water !");
  EXPECT_EQ(plat::GetGadgetText(1501), "! Shift !");
  for (int g : {1498, 1499, 1501}) EXPECT_EQ(Pixel(g), 0x0000FFu) << g;
  EXPECT_TRUE(plat::SaveWindowPng(GaugeWindowNo, ShotPath("gauge_window_warnings.png")));

  // The live values drop to zero at once. The water and shift warnings follow on the next tick,
  // but the knock warning is held for a number of ticks and has to outlast this one.
  Live = LiveValues{};
  OnGaugeWindowTimer();
  EXPECT_EQ(plat::GetGadgetText(1498), "! Knock !") << "held";
  EXPECT_EQ(Pixel(1498), 0x0000FFu);
  EXPECT_EQ(plat::GetGadgetText(1499), "");
  EXPECT_EQ(plat::GetGadgetText(1501), "");
  EXPECT_EQ(Pixel(1499), WindowBackColour);
  EXPECT_EQ(Pixel(1501), WindowBackColour);
  for (int tick = 0; tick < 20; ++tick) OnGaugeWindowTimer();
  EXPECT_EQ(plat::GetGadgetText(1498), "");
  EXPECT_EQ(Pixel(1498), WindowBackColour);

  // A window opened again does not inherit the red of the last one.
  Live.waterTemp = 120;
  OnGaugeWindowTimer();
  plat::CloseWindow(GaugeWindowNo);
  ASSERT_NE(OpenGaugeWindow(), 0);
  // The water temperature is still 120, but the new window starts with the plain background and
  // turns red only with its first tick.
  EXPECT_EQ(Pixel(1499), WindowBackColour);
  OnGaugeWindowTimer();
  EXPECT_EQ(Pixel(1499), 0x0000FFu);
}

TEST_F(GaugeWindowTickTest, SlowAndFastMachinesDrawTheSamePictures) {
  Live.engineRpm = 4500;
  Live.vehicleSpeed = 1234;
  Live.odometer = 123456;
  Live.batteryMv = 13800;
  Live.exhaustTemp = 650;
  Live.fuelLevel = 30;
  auto grab = [](int image) {
    OnGaugeWindowTimer();
    ASSERT_TRUE(plat::GrabWindowImage(GaugeWindowNo, image));
  };
  // The two clocks select the two ways of drawing: straight over the face image, or on a scratch
  // image. The live values stay the same between the grabs, so a difference in the gauges points
  // to the way of drawing.
  CpuClockMhz = 1000;
  grab(5001);
  EXPECT_EQ(plat::GetGadgetState(1473), largeRpmGauge.faceImage) << "drawn over the face itself";
  CpuClockMhz = 3000;
  grab(5002);
  EXPECT_EQ(plat::GetGadgetState(1473), kGaugeScratchImage);
  EXPECT_TRUE(plat::SaveImagePng(5002, ShotPath("gauge_window_fast.png")));
  int differing = 0;
  for (int g = 1473; g <= 1483; ++g) {
    const int x0 = plat::GadgetX(g), y0 = plat::GadgetY(g);
    for (int y = 0; y < plat::GadgetHeight(g); ++y)
      for (int x = 0; x < plat::GadgetWidth(g); ++x)
        if (plat::ImagePixel(5001, x0 + x, y0 + y) != plat::ImagePixel(5002, x0 + x, y0 + y)) ++differing;
  }
  EXPECT_EQ(differing, 0);
}

// The large rpm gauge at position 1 while a played log of a 6000 rpm peak is paused. The
// window's timer plays no single steps.
const testing::PeakWindow kGaugeWindowPeak{OnGaugeWindowTimer, GaugeWindowNo, &largeRpmGauge, 1473, 1, 2652, false};

TEST_F(GaugeWindowTickTest, APausedPlaybackHoldsThePeakEvenWithAStepPending) {
  // The peak description above names position 1 and gadget 1473, so it is only right while the
  // large rpm gauge is there.
  ASSERT_EQ(GaugeWindowSlots.At(1), &largeRpmGauge);
  ASSERT_NO_FATAL_FAILURE(testing::PlayToThePeakAndPause(kGaugeWindowPeak, Base()));
  testing::ExpectPeakHeldWhilePausedAndSteppedOnce(kGaugeWindowPeak);
  StopLogPlayback();
}

TEST_F(GaugeWindowTickTest, ResetPeakWhilePausedTakesTheHeldValue) {
  testing::ExpectResetPeakWhilePausedTakesTheValue(kGaugeWindowPeak, Base());
}

// ---- From the launcher against the simulated ECU -------------------------------------------------
class GaugeWindowOverLiveLink : public testing::LiveWindowOverSimulatedEcu {
 protected:
  void SetUp() override {
    LiveWindowOverSimulatedEcu::SetUp();
    GaugeWindowWarningHold = 0;
  }
};

int32_t gTripBefore = 0;

TEST_F(GaugeWindowOverLiveLink, F9OpensItAndTheNeedlesAndTextsFollowTheEcu) {
  ASSERT_TRUE(StartUp());
  ASSERT_EQ(EcuConnected, 1);
  sim_.SetLive("r01", {3456, 900});
  sim_.SetLive("r02", {1736, 3});
  // The odometer comes in two parts: 12 * 10000 + 3456 = 123456.
  sim_.SetLive("f03", {12, 3456});   // odometer 123456 (0.1 km)
  // Queued before the main loop runs. When the launcher handles the key, the gauge window's loop
  // starts inside the launcher's, and the steps run there.
  plat::test::PressKey(LauncherWindowNo, plat::KeyF1 + 8);   // F9
  StartSteps({
      [] { return CurrentWindow == GaugeWindowNo; },
      [] { return Live.engineRpm == 3456 && Live.odometer == 123456 && Live.tripDistance >= 9; },
      // Two ticks on, the needles and texts have followed.
      [] { return largeRpmGauge.value == 3456; },
      [] {
        EXPECT_EQ(largeSpeedGauge.extraValue, 123456);
        EXPECT_EQ(plat::GetGadgetText(1502), "3");
        EXPECT_EQ(plat::GetGadgetText(1489), "on") << "the fuel pump runs while the engine turns";
        EXPECT_EQ(plat::GetGadgetText(1522), "A");
        EXPECT_EQ(plat::GetGadgetText(1495), currentTimeText);
        EXPECT_FALSE(currentTimeText.empty());
        EXPECT_EQ(plat::GetGadgetState(1473), kGaugeScratchImage);
        EXPECT_TRUE(plat::SaveWindowPng(GaugeWindowNo, ShotPath("gauge_window_live.png")));
        // An earlier step waited for a trip of at least 9, so a reset has room to show as a
        // smaller value.
        gTripBefore = Live.tripDistance;
        sim->ClearReceived();
        plat::test::ClickGadget(1485);   // "Reset Fuel"
        plat::test::ClickGadget(1527);   // "R"
        return true;
      },
      [] { return sim->WaitForLine("rek", 0); },
      [] {
        EXPECT_EQ(sim->ReceivedBytes(), "ref\n\rrek\n\r");
        return true;
      },
      [] { return Live.tripDistance < gTripBefore; },
      [] {
        plat::test::PressKey(GaugeWindowNo, plat::KeyF1 + 9);
        return true;
      },
      [] { return CurrentWindow == LauncherWindowNo; },
      [] {
        // F10 has closed the gauge window and now has to end the launcher's loop too; without it
        // RunMainLoop would not return.
        plat::test::PressKey(LauncherWindowNo, plat::KeyF1 + 9);   // ends the launcher's loop
        return true;
      },
  });
  RunMainLoop();
  EXPECT_EQ(gStep, gSteps.size());
  EXPECT_FALSE(plat::IsWindow(GaugeWindowNo));
}

}  // namespace
}  // namespace k29
