// The real-time tuning window: its loop run headless with scripted keys, clicks and popups
// over a pseudo-terminal, its tick on the built window (copy, texts, sensor errors and
// warnings), a recording and playback of the log strip through its timer, and the whole way
// from the launcher's F7 against the simulated ECU.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/calibration.h"
#include "core/map_catalogue.h"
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
#include "live/live_state.h"
#include "live/realtime_window.h"
#include "live_window_fixture.h"
#include "logging/log_file.h"
#include "logging/log_session.h"
#include "logging/logging_state.h"
#include "logging/logplay_window.h"
#include "logging/window_script.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "support/paused_peak_playback.h"
#include "support/program_fixture.h"
#include "support/pty_fixture.h"
#include "support/sim_link.h"
#include "tuning/dial_gauges.h"
#include "tuning/tuning_test_support.h"

namespace k29 {
namespace {

namespace fs = std::filesystem;

// The window is driven in three ways: its own loop with scripted steps, single ticks called
// directly on an opened window, and the launcher's main loop with the simulated ECU behind COM1. A
// tick carries values from Live into the gauge and bar records and from there to the gadgets, so a
// test typically changes Live, lets a tick pass and reads the gadgets. A DoWhen step waits for its
// condition, which ties the script to the progress of the loop instead of to a time. Live, the
// records and the slots are globals, so the fixtures reset them around a test.
constexpr int kCtrlR = plat::ModCtrl | 'R';
const std::string kRun(13, '\r');

using testing::ShotPath;

// Reads four bytes, lowest first, as the header of a log holds them: 78 05 00 00 gives 1400. A
// string too short gives -1, so a missing or cut-off file fails the checks on the count instead of
// being read past its end. The cast to unsigned char keeps bytes from 0x80 up from spreading their
// sign over the higher ones.
int32_t Le32(const std::string& bytes, std::size_t offset) {
  if (bytes.size() < offset + 4) return -1;
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[offset + static_cast<std::size_t>(i)]);
  return static_cast<int32_t>(v);
}

// The ids of the bar records in the order of their positions, which count from 1. Names make a
// failed comparison readable where pointers would not.
std::vector<std::string> BarNames() {
  std::vector<std::string> names;
  for (int p = 1; p <= RealTimeBarSlots.count(); ++p) names.emplace_back(BarRecordName(RealTimeBarSlots[p]));
  return names;
}

class RealTimeWindowTest : public testing::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    ASSERT_TRUE(test::OpenEcuPortOnPty(pty_));
    // No sensor calibration: the conversions leave the converted values as a test sets them.
    testing::ClearCatalogueRecords();
    Live = LiveValues{};
    RealTimeWarningHold = 0;
    emergencyMaxBoostKpa = 250;
    injectorOpenTime = 10;
    wotInjectionCurve.valueMin = 15;
    wotInjectionCurve.valueMax = 200;
    testing::PrepareLiveDisplays();
    // With this clock the gauges are drawn through the scratch image, which several tests rely on
    // to see whether a gauge was drawn.
    CpuClockMhz = 2000;
    // Too narrow for the Rec / Play button; a test that clicks it sets 1280 before the window
    // opens.
    ScreenWidth = 800;
    plat::test::EnableHeadlessDialogs(true);
    // The launcher has to exist as the caller, because the window under test hands the activity
    // back to it when it ends.
    plat::OpenWindow(LauncherWindowNo, 0, 0, 200, 100, "launcher");
    CurrentWindow = LauncherWindowNo;
  }
  void TearDown() override {
    Live = LiveValues{};
    RealTimeWarningHold = 0;
    CpuClockMhz = 0;
    ScreenWidth = 0;
    SetGaugeSlotDefaults();
    testing::ClearCatalogueRecords();
    ProgramTest::TearDown();
  }
  // The script is started first because the call after it returns only once the window has ended,
  // so the last step of a script has to close it. Afterwards the window and its timer must be gone
  // and the caller active again.
  void Run() {
    script.Start();
    EXPECT_EQ(RunRealTimeTuningWindow(LauncherWindowNo), 0);
    EXPECT_TRUE(script.Finished());
    EXPECT_FALSE(plat::IsWindow(RealTimeTuningWindowNo));
    EXPECT_FALSE(plat::IsWindowTimer(RealTimeTuningWindowNo, 2));
    EXPECT_EQ(CurrentWindow, LauncherWindowNo);
  }
  test::PseudoTerminal pty_;
  test::WindowScript script;
};

TEST_F(RealTimeWindowTest, OpensBuiltAsTheTableSaysAndTicks) {
  // Without a connected ECU the map's LiveCell is computed from rpm and load; the WOT
  // curves' index comes as reported.
  Live.activeMapSet = 2;
  Live.liveIndexCurve16 = 15;
  wotInjectionCurve.values[15] = 104;
  wotIgnitionCurve.values[15] = -3;
  Live.injTime = 1000;
  Live.engineRpm = 9000;
  Live.rpmErrorCount = 3;
  Live.knockCount = 12;
  Live.ignErrorCount = 4;
  Live.ignTime = 25;
  Live.gear = 4;
  Live.gearIndex = 42;
  // This step looks at the window as it was built; the live values are checked in the next one.
  script.Do([] {
    EXPECT_EQ(CurrentWindow, RealTimeTuningWindowNo);
    EXPECT_EQ(ReturnWindow, LauncherWindowNo);
    EXPECT_EQ(plat::GetWindowTitle(RealTimeTuningWindowNo), "  Real Time Tuning Window");
    EXPECT_EQ(plat::WindowWidth(RealTimeTuningWindowNo), 800);
    EXPECT_EQ(plat::WindowHeight(RealTimeTuningWindowNo), 580);
    EXPECT_TRUE(plat::IsWindowTimer(RealTimeTuningWindowNo, 2));
    EXPECT_EQ(plat::GetGadgetText(1438), "Inj @ Cursor");
    EXPECT_EQ(plat::GetGadgetText(1450), "Cursor Position ");
    EXPECT_EQ(plat::GetGadgetText(1464), "Rec / Play Data");
    EXPECT_EQ(plat::GadgetX(1437), 740);
    EXPECT_EQ(plat::GadgetHeight(1437), 240);
    for (int menu : {2556, 2557, 2558, 2559}) EXPECT_TRUE(plat::IsMenu(menu)) << menu;
  });
  // Some ticks later the texts show the live values: duty (1000 + 100) x 9000 + 30000 over
  // 60000 is 165, halved 82.
  script.DoWhen([] { return plat::GetGadgetText(1445) == "82"; }, [] {
    // The injection time is kept in hundredths: 1000 is shown as 10.00.
    EXPECT_EQ(plat::GetGadgetText(1443), "10.00");
    EXPECT_EQ(plat::GetGadgetText(1447), "3");
    EXPECT_EQ(plat::GetGadgetText(1449), "12");
    EXPECT_EQ(plat::GetGadgetText(1457), "25");
    EXPECT_EQ(plat::GetGadgetText(1466), "4");
    EXPECT_EQ(plat::GetGadgetText(1470), "4");
    EXPECT_EQ(plat::GetGadgetText(1472), "42");
    EXPECT_EQ(plat::GetGadgetText(1441), "WOT");
    EXPECT_EQ(plat::GetGadgetText(1451), "15");
    EXPECT_EQ(plat::GetGadgetText(1439), "104");
    EXPECT_EQ(plat::GetGadgetText(1455), "-3");
    EXPECT_EQ(largeRpmGauge.value, 9000);
    EXPECT_EQ(rtDutyBar.value, 82);
    EXPECT_EQ(plat::GetGadgetState(1422), kGaugeScratchImage);
    EXPECT_TRUE(plat::SaveWindowPng(RealTimeTuningWindowNo, ShotPath("realtime_window_headless.png")));
    // Clicks on fields and a left click on a gauge do nothing.
    plat::test::ClickGadget(1453);
  });
  // The click has a step to itself, and its lack of effect is checked in the step after it.
  script.Do([] { plat::test::ClickGadget(1422, plat::LeftClick); });
  script.Do([] {
    EXPECT_EQ(CurrentWindow, RealTimeTuningWindowNo);
    EXPECT_TRUE(plat::test::ShownPopups().empty());
    plat::test::PressKey(RealTimeTuningWindowNo, plat::KeyEscape);
  });
  Run();
}

TEST_F(RealTimeWindowTest, RecPlayIsDisabledOnScreensNarrowerThan1024) {
  struct Case {
    int32_t width;
    bool disabled;
  };
  for (const Case c : {Case{800, true}, Case{1023, true}, Case{1024, false}, Case{1280, false}}) {
    SCOPED_TRACE(c.width);
    ScreenWidth = c.width;
    // The callback captures nothing, and a static can be read without a capture. It is assigned
    // anew on each round because its initialisation would run only once.
    static bool expectDisabled;
    expectDisabled = c.disabled;
    // Registered before the window is run, since that call blocks until the callback has clicked
    // Close.
    plat::test::AtWait(0, [] {
      EXPECT_EQ(plat::IsGadgetDisabled(kRealTimeRecPlayButton), expectDisabled);
      EXPECT_FALSE(plat::IsGadgetDisabled(kRealTimeSimulationButton));
      plat::test::ClickGadget(kRealTimeCloseButton);
    });
    RunRealTimeTuningWindow(LauncherWindowNo);
    EXPECT_FALSE(plat::IsWindow(RealTimeTuningWindowNo));
  }
}

TEST_F(RealTimeWindowTest, EndsByItsOwnCloseBoxCloseWindowEscAndF10Only) {
  // A second window, to show that the loop tells whose close box was pressed: this one must not
  // end the tuning window.
  plat::OpenWindow(30, 0, 0, 100, 100, "other");
  script.Do([] {
    plat::test::PressCloseBox(30);
  });
  script.Do([] {
    // Keys registered on this window do nothing while another window is active.
    plat::test::PressKey(LauncherWindowNo, plat::KeyEscape);
  });
  script.Do([] {
    EXPECT_TRUE(plat::IsWindow(RealTimeTuningWindowNo));
    EXPECT_EQ(CurrentWindow, RealTimeTuningWindowNo);
    plat::test::QueueMenuEvent(2696);   // "Help" does nothing here
  });
  script.Do([] {
    EXPECT_TRUE(plat::IsWindow(RealTimeTuningWindowNo));
    EXPECT_TRUE(plat::test::OpenedDocuments().empty());
    plat::test::PressCloseBox(RealTimeTuningWindowNo);
  });
  Run();

  // The plus turns each lambda into a plain function pointer. Without it the three would have
  // different types and the list could not be deduced. KeyF1 + 9 is F10.
  const auto closers = {+[] { plat::test::ClickGadget(kRealTimeCloseButton); },
                        +[] { plat::test::PressKey(RealTimeTuningWindowNo, plat::KeyEscape); },
                        +[] { plat::test::PressKey(RealTimeTuningWindowNo, plat::KeyF1 + 9); }};
  for (auto closer : closers) {
    plat::test::AtWait(0, closer);
    EXPECT_EQ(RunRealTimeTuningWindow(LauncherWindowNo), 0);
    EXPECT_FALSE(plat::IsWindow(RealTimeTuningWindowNo));
    EXPECT_FALSE(plat::IsWindowTimer(RealTimeTuningWindowNo, 2));
    EXPECT_EQ(CurrentWindow, LauncherWindowNo);
  }
}

TEST_F(RealTimeWindowTest, CtrlRResetsThePeaksOfTheEightGaugesOnly) {
  // A peak far from any scale start, so a reset is visible at each position. The medium rpm gauge
  // stands at none of them and shows that the reset goes by the slots and not by the whole
  // catalogue.
  for (int p = 1; p <= 8; ++p) RealTimeGaugeSlots[p].peakValue = 9999;
  mediumRpmGauge.peakValue = 9999;   // not shown: untouched
  script.Do([] { plat::test::PressKey(RealTimeTuningWindowNo, kCtrlR); });
  script.DoWhen([] { return largeRpmGauge.peakValue != 9999; }, [] {
    // The reset goes to the start of the scale, not to the present value; a later tick raises the
    // peak to the value again.
    for (int p = 1; p <= 8; ++p) EXPECT_EQ(RealTimeGaugeSlots[p].peakValue, RealTimeGaugeSlots[p].minValue) << p;
    EXPECT_EQ(mediumRpmGauge.peakValue, 9999);
    plat::test::PressKey(RealTimeTuningWindowNo, plat::KeyF1 + 9);
  });
  Run();
}

TEST_F(RealTimeWindowTest, BarAndGaugePopupsChooseRecordsAndDefaultBarRestoresAllEight) {
  // The idle bar is not among the defaults, so a position that was not restored would show up in
  // the list of names.
  for (int p = 1; p <= 8; ++p) RealTimeBarSlots.Set(p, rtIdlePwmBar);
  script.Do([] {
    // Position 2 (gadget 1423), a large one, shows the boost gauge.
    plat::test::ScriptPopupMenu(largeBoostGauge.menuId);
    plat::test::ClickGadget(1423, plat::RightClick);
  });
  script.DoWhen([] { return RealTimeGaugeSlots.At(2) == &largeBoostGauge; }, [] {
    // "default Bar" of the ignition bars' popup.
    plat::test::ScriptPopupMenu(2681);
    // The bars' popup opens on a left double click here, the gauge's above on a right click.
    plat::test::ClickGadget(1435, plat::LeftDoubleClick);
  });
  script.DoWhen([] { return RealTimeBarSlots.At(1) != &rtIdlePwmBar; }, [] {
    EXPECT_EQ(BarNames(), (std::vector<std::string>{"rtLoadBar", "rtInjTimeBar", "rtDutyBar", "rtBatteryBar",
                                                    "rtIgnTimeBar", "rtKnockBar", "rtIgnKnockBar", "rtBoostPwmBar"}));
    const auto& shown = plat::test::ShownPopups();
    // A fatal check, as the two entries are indexed next.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].menu, 2559);
    EXPECT_EQ(shown[1].menu, 2557);
    plat::test::PressKey(RealTimeTuningWindowNo, plat::KeyEscape);
  });
  Run();
}

TEST_F(RealTimeWindowTest, CellButtonsSendTheEditAndTheNextTickShowsIt) {
  Live.activeMapSet = 2;
  Live.liveIndexCurve16 = 15;
  wotInjectionCurve.values[15] = 104;
  wotIgnitionCurve.values[15] = 20;
  maxIgnitionAdvanceDeg = 35;
  maxIgnitionRetardDeg = -10;
  // Waiting for the text makes sure a tick has shown the value before the click. The next wait
  // sees 105, so that edit is done before the ignition is retarded.
  script.DoWhen([] { return plat::GetGadgetText(1439) == "104"; },
                [] { plat::test::ClickGadget(kRealTimeInjUpButton); });
  script.DoWhen([] { return plat::GetGadgetText(1439) == "105"; },
                [] { plat::test::ClickGadget(kRealTimeIgnRetardButton); });
  script.DoWhen([] { return plat::GetGadgetText(1455) == "19"; }, [] {
    // The crank set has no cell: its button does nothing.
    Live.activeMapSet = 3;
    plat::test::ClickGadget(kRealTimeInjDownButton);
  });
  script.Do([] { plat::test::PressKey(RealTimeTuningWindowNo, plat::KeyEscape); });
  Run();
  const std::string expected = "jwt015+105\n\r" + kRun + "gwt015+019\n\r" + kRun;
  EXPECT_EQ(pty_.ReadExactly(expected.size()), expected);
  // Two lines went out for three clicks: the one made with the crank set active added nothing.
  EXPECT_EQ(pty_.ReadFor(150), "");
  EXPECT_EQ(wotInjectionCurve.values[15], 105);
  EXPECT_EQ(MapChanged, 0);
}

TEST_F(RealTimeWindowTest, SimulationRunsNestedWhileTheTimerGoesOn) {
  script.Do([] { plat::test::ClickGadget(kRealTimeSimulationButton); });
  script.DoWhen([] { return plat::IsWindow(SimulateInputWindowNo); }, [] {
    EXPECT_TRUE(plat::IsWindowTimer(RealTimeTuningWindowNo, 2));
    Live.engineRpm = 5555;
  });
  // The new rpm can reach the gauge only through a tick of the outer window, so this wait ends
  // only if its timer goes on being served while the inner window is open.
  script.DoWhen([] { return largeRpmGauge.value == 5555; },
                [] { plat::test::PressKey(SimulateInputWindowNo, plat::KeyEscape); });
  script.DoWhen([] { return !plat::IsWindow(SimulateInputWindowNo); }, [] {
    EXPECT_EQ(CurrentWindow, RealTimeTuningWindowNo);
    plat::test::PressKey(RealTimeTuningWindowNo, plat::KeyEscape);
  });
  Run();
}

TEST_F(RealTimeWindowTest, NoWindowOnlyActivatesTheCaller) {
  // No script is needed: without a window the loop is not entered, and the call returns by itself
  // with no timer left behind.
  plat::test::FailNextWindowOpen(RealTimeTuningWindowNo);
  EXPECT_EQ(RunRealTimeTuningWindow(LauncherWindowNo), 0);
  EXPECT_FALSE(plat::IsWindow(RealTimeTuningWindowNo));
  EXPECT_FALSE(plat::IsWindowTimer(RealTimeTuningWindowNo, 2));
  EXPECT_EQ(CurrentWindow, LauncherWindowNo);
}

// The strip records through this window's timer and plays the log back through it; the
// displays of a tick show the record read on the tick before.
TEST_F(RealTimeWindowTest, TheStripRecordsAndPlaysThroughThisTimer) {
  // Wide enough for the Rec / Play button to be enabled. The stem below gives the log its name,
  // rt_1.log.
  ScreenWidth = 1280;
  mapFileStem = "rt";
  BaseFolder = Base();
  EcuConnected = 0;
  TimerCorrection = 100;
  script.Do([] { plat::test::ClickGadget(kRealTimeRecPlayButton); });
  script.DoWhen([] { return CurrentWindow == LogPlayWindowNo; },
                [] { plat::test::ClickGadget(kLogPlayStartLogButton); });
  script.DoWhen([] { return LoggingActive == 1; }, [] {
    EXPECT_EQ(logFileName, "rt_1.log");
    // The ticks are called directly to get five records with known rpm. The window's own timer may
    // add more, which is why the count is checked as at least 5.
    for (int i = 1; i <= 5; ++i) {
      Live.engineRpm = 1000 * i;
      OnRealTimeTuningWindowTimer();
    }
    plat::test::ClickGadget(kLogPlayStopLogButton);
  });
  script.DoWhen([] { return LoggingActive == 0; }, [this] {
    const std::string bytes = ReadFile(Base() + "rt_1.log");
    const int32_t count = Le32(bytes, 0);
    const auto recordBytes = static_cast<int32_t>(LogRecordLongs(logRecordFirmwareVersion) * 4);
    EXPECT_GE(count, 5);
    // The count in the header must agree with the size of the file: what follows the first
    // record's offset, divided by the length of a record. That length depends on the firmware
    // version the log was recorded with.
    EXPECT_EQ(count, (static_cast<int32_t>(bytes.size()) - firstRecordOffset) / recordBytes);
    EXPECT_EQ(Le32(bytes, 4), count * 100);   // count x 10000 / 100 ms
    // The file is named before the click, because the dialog takes its answer at once.
    plat::test::ScriptFileDialog(Base() + "rt_1.log");
    plat::test::ClickGadget(kLogPlayLoadButton);
  });
  script.DoWhen([] { return !plat::IsGadgetDisabled(kLogPlayPlayButton); },
                [] { plat::test::ClickGadget(kLogPlayPlayButton); });
  script.DoWhen([] { return PlaybackRunning == 1; }, [] {
    int reads = 0;
    // The upper bound ends the loop even if the playback never stops, so a fault shows as a failed
    // check and not as a hanging test.
    for (int i = 0; i < 100000 && PlaybackRunning == 1; ++i) {
      // A tick first copies Live to the displays and then reads the next record into it. The
      // gauges must therefore show the rpm from before the call, one record behind Live.
      const int32_t before = Live.engineRpm;
      OnRealTimeTuningWindowTimer();
      EXPECT_EQ(largeRpmGauge.value, before) << "tick " << i;
      EXPECT_EQ(rtRpmBar.value, before) << "tick " << i;
      // Counts changes of the rpm and not ticks, so a record repeating the value before it adds
      // nothing.
      if (Live.engineRpm != before) ++reads;
    }
    EXPECT_EQ(PlaybackRunning, 0);
    EXPECT_GE(reads, 4);   // 1000 .. 5000, each read once the one before was shown
    EXPECT_EQ(plat::GetGadgetText(kLogPlayPlayButton), "Play Data");
    plat::test::PressKey(LogPlayWindowNo, plat::KeyEscape);
  });
  // Esc went to the strip and closes that alone; the tuning window is still active and needs its
  // own close.
  script.DoWhen([] { return !plat::IsWindow(LogPlayWindowNo); }, [] {
    EXPECT_EQ(CurrentWindow, RealTimeTuningWindowNo);
    plat::test::PressCloseBox(RealTimeTuningWindowNo);
  });
  Run();
}

// ---- The tick's fields, without a window loop ------------------------------------------------------
TEST(RealTimeSensorErrors, TheFirstFlagInItsOrderWins) {
  struct Case {
    const char* name;
    int32_t LiveValues::*first;
    int32_t LiveValues::*second;
    FieldLook look;
  };
  // The winner does not depend on its place in the case: with rpm and tps, and with water and air,
  // it is the flag set second. A result that followed the order of setting would fail there.
  const Case cases[] = {
      {"sync and water", &LiveValues::syncSensorError, &LiveValues::waterSensorError, {"Sync Sensor", true}},
      {"rpm and tps", &LiveValues::tpsSensorError, &LiveValues::rpmSensorError, {"RPM Sensor", true}},
      {"water and air", &LiveValues::airSensorError, &LiveValues::waterSensorError, {"WAT Sensor", true}},
      {"air", &LiveValues::airSensorError, nullptr, {"AIR Sensor", true}},
      {"tps", &LiveValues::tpsSensorError, nullptr, {"TPS Sensor", true}},
      {"none", nullptr, nullptr, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Live = LiveValues{};
    if (c.first != nullptr) Live.*(c.first) = 1;
    if (c.second != nullptr) Live.*(c.second) = 7;   // any value but 0 is an error
    EXPECT_EQ(RealTimeSensorErrorLook(), c.look);
  }
  // These tests have no fixture, so they clear Live themselves for whatever runs after them.
  Live = LiveValues{};
}

TEST(RealTimeWarnings, OrderAndFixedRpmLimit) {
  emergencyMaxBoostKpa = 250;
  struct Case {
    const char* name;
    int32_t rpm, water, boost, air, exhaust;
    FieldLook look;
  };
  // The order is water, rpm, boost, air, exhaust, and each limit has to be passed: 7000 rpm is
  // quiet and 7001 warns. The rpm limit is a fixed number here, unlike in the gauge window, which
  // goes by revLimitRpm.
  const Case cases[] = {
      {"7000 rpm exactly", 7000, 0, 0, 0, 0, {}},
      {"7001 rpm", 7001, 0, 0, 0, 0, {"! RPM !", true}},
      {"water before rpm and boost", 7001, 101, 251, 0, 0, {"! Water !", true}},
      {"water 100 exactly", 0, 100, 250, 60, 800, {}},
      {"rpm before boost", 7001, 0, 251, 0, 0, {"! RPM !", true}},
      {"boost before air", 0, 0, 251, 61, 0, {"! Boost !", true}},
      {"air before exhaust", 0, 0, 0, 61, 801, {"! AIR !", true}},
      {"exhaust", 0, 0, 0, 0, 801, {"Exhaust", true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Live = LiveValues{};
    Live.engineRpm = c.rpm;
    Live.waterTemp = c.water;
    Live.boostKpa = c.boost;
    Live.airTemp = c.air;
    Live.exhaustTemp = c.exhaust;
    // None of the cases has a knock, so the counter has to stay at 0 throughout.
    int32_t hold = 0;
    EXPECT_EQ(StepRealTimeWarning(hold), c.look);
    EXPECT_EQ(hold, 0);
  }
  Live = LiveValues{};
  emergencyMaxBoostKpa = 0;
}

TEST(RealTimeWarnings, KnockHoldsTwentyTicks) {
  Live = LiveValues{};
  Live.knockMv = 2600;
  Live.engineRpm = 2400;   // knock only counts above 2500 rpm
  int32_t hold = 0;
  EXPECT_EQ(StepRealTimeWarning(hold), FieldLook{});
  Live.engineRpm = 2600;
  EXPECT_EQ(StepRealTimeWarning(hold), (FieldLook{"! Knock !", true}));
  EXPECT_EQ(hold, 20);
  // The knock ends at once and the rpm runs over: the fields keep the knock for 20 ticks.
  Live.knockMv = 0;
  Live.engineRpm = 7500;
  // An empty result leaves the fields alone. Twenty such calls bring hold from 20 to 0, and the
  // next one judges the 7500 rpm.
  for (int tick = 1; tick <= 20; ++tick) EXPECT_FALSE(StepRealTimeWarning(hold).has_value()) << tick;
  EXPECT_EQ(hold, 0);
  EXPECT_EQ(StepRealTimeWarning(hold), (FieldLook{"! RPM !", true}));
  Live = LiveValues{};
}

TEST(RealTimeCopy, LiveValuesReachTheirRecords) {
  Live = LiveValues{};
  Live.afr = 147;
  Live.targetAfr = 125;
  Live.boostKpa = 180;
  Live.targetBoost = 200;
  Live.injTime = 1234;
  Live.batteryMv = 13800;    // 13800 x 3060 / 100000 = 422.28
  Live.ignKnockRetard = -4;
  Live.mapAccel = 17;
  Live.ecuTemp = 45;
  rtExhaustTempBar.value = 0;
  EXPECT_EQ(CopyLiveValuesToRealTimeDisplays(), 0);
  EXPECT_EQ(mediumAfrGauge.value, 147);
  // The second needle shows the target beside the measured value. This copy fills it, and the ECU
  // temperature too, while the gauge window's copy leaves both untouched.
  EXPECT_EQ(mediumAfrGauge.secondValue, 125);
  EXPECT_EQ(largeAfrGauge.secondValue, 125);
  EXPECT_EQ(mediumBoostGauge.secondValue, 200);
  EXPECT_EQ(largeBoostGauge.value, 180);
  EXPECT_EQ(mediumEcuTempGauge.value, 45);
  EXPECT_EQ(mediumOilPressureGauge.value, 0);
  // The bar holds tenths where Live holds hundredths: 1234 is cut to 123.
  EXPECT_EQ(rtInjTimeBar.value, 123);
  EXPECT_EQ(rtBatteryBar.value, 422);
  EXPECT_EQ(rtIgnKnockBar.value, -4);
  EXPECT_EQ(mapAccBar.value, 17);
  EXPECT_EQ(rtExhaustTempBar.value, 0);
  // A damaged battery reading does not overflow.
  Live.batteryMv = 2000000000;
  CopyLiveValuesToRealTimeDisplays();
  // The product, 6 120 000 000 000, needs 64 bits; divided by 100000 it fits into 32 again.
  EXPECT_EQ(rtBatteryBar.value, 61200000);
  Live.injTime = 5;
  const auto texts = RealTimeWindowTexts();
  ASSERT_FALSE(texts.empty());
  // Small times keep their zeros: 5 hundredths are 0.05, not 0.5.
  EXPECT_EQ(texts.front(), (std::pair<int, std::string>{1443, "0.05"}));
  Live = LiveValues{};
}

// ---- The tick on the built window -----------------------------------------------------------------
class RealTimeWindowTickTest : public RealTimeWindowTest {
 protected:
  void SetUp() override {
    RealTimeWindowTest::SetUp();
    // The window is opened without its loop, so a tick happens exactly when a test calls the timer
    // function. The number of ticks is therefore known, which the counts of held warnings and
    // played records depend on.
    ASSERT_NE(OpenRealTimeTuningWindow(), 0);
  }
  void TearDown() override {
    // Closed before the base class resets the slots and records that the window shows.
    plat::CloseWindow(RealTimeTuningWindowNo);
    RealTimeWindowTest::TearDown();
  }
  // The colour of a field three pixels in from its corner, which is enough to tell a red
  // background from the window's own. In these colours the lowest byte is red, so pure red is
  // 0x0000FF.
  static uint32_t Pixel(int gadget) {
    return plat::WindowPixelColour(RealTimeTuningWindowNo, plat::GadgetX(gadget) + 3, plat::GadgetY(gadget) + 3);
  }
};

TEST_F(RealTimeWindowTickTest, AttentionFieldsTurnRedAndBack) {
  Live.knockMv = 2600;
  Live.engineRpm = 2600;
  Live.syncSensorError = 1;
  Live.waterSensorError = 1;
  Live.activeMapSet = 4;
  alsInjectionTime = 120;
  alsIgnitionRetardDeg = -8;
  // One tick has to be enough for both pairs of fields and for the texts of the ALS set, which
  // come from single values and not from a record's cell.
  OnRealTimeTuningWindowTimer();
  EXPECT_EQ(plat::GetGadgetText(1452), "Attention");
  EXPECT_EQ(plat::GetGadgetText(1453), "! Knock !");
  EXPECT_EQ(plat::GetGadgetText(1467), "Attention");
  EXPECT_EQ(plat::GetGadgetText(1468), "Sync Sensor");
  EXPECT_EQ(plat::GetGadgetText(1441), "ALS");
  EXPECT_EQ(plat::GetGadgetText(1451), "ALS");
  EXPECT_EQ(plat::GetGadgetText(1439), "120");
  EXPECT_EQ(plat::GetGadgetText(1455), "-8");
  for (int g : {1452, 1453, 1467, 1468}) EXPECT_EQ(Pixel(g), 0x0000FFu) << g;
  EXPECT_TRUE(plat::SaveWindowPng(RealTimeTuningWindowNo, ShotPath("realtime_window_warnings.png")));

  // An unknown set keeps the texts; the sensor fields follow at once, the knock is held.
  Live = LiveValues{};
  // Set 5 yields no texts, so the fields keep those of the ALS set instead of being emptied.
  Live.activeMapSet = 5;
  OnRealTimeTuningWindowTimer();
  EXPECT_EQ(plat::GetGadgetText(1441), "ALS");
  EXPECT_EQ(plat::GetGadgetText(1453), "! Knock !");
  EXPECT_EQ(Pixel(1453), 0x0000FFu);
  EXPECT_EQ(plat::GetGadgetText(1467), "");
  EXPECT_EQ(plat::GetGadgetText(1468), "");
  EXPECT_EQ(Pixel(1468), WindowBackColour);
  // The knock left hold at 20 and the tick above made it 19. Nineteen of these twenty ticks use it
  // up, and the last one judges again, finds nothing and clears the fields.
  for (int tick = 0; tick < 20; ++tick) OnRealTimeTuningWindowTimer();
  EXPECT_EQ(plat::GetGadgetText(1452), "");
  EXPECT_EQ(plat::GetGadgetText(1453), "");
  EXPECT_EQ(Pixel(1453), WindowBackColour);

  // A window opened again does not inherit the red of the last one.
  Live.tpsSensorError = 1;
  OnRealTimeTuningWindowTimer();
  EXPECT_EQ(Pixel(1468), 0x0000FFu);
  plat::CloseWindow(RealTimeTuningWindowNo);
  ASSERT_NE(OpenRealTimeTuningWindow(), 0);
  EXPECT_EQ(Pixel(1468), WindowBackColour);
  // This text comes from building the window: no tick has run since, and the set in Live is still
  // the unknown 5.
  EXPECT_EQ(plat::GetGadgetText(1441), "CRANK");
}

TEST_F(RealTimeWindowTickTest, BadIndexesShowADashAndTheDutyIsCapped) {
  Live.activeMapSet = 2;
  Live.liveIndexCurve16 = 5000;
  Live.injTime = 1500;       // (1600 x 9000 + 30000) / 60000 / 2 = 120, shown as 100
  Live.engineRpm = 9000;
  OnRealTimeTuningWindowTimer();
  EXPECT_EQ(plat::GetGadgetText(1451), "5000");
  // The index is shown as it came, so a bad one can be recognised, but no cell is read with it.
  EXPECT_EQ(plat::GetGadgetText(1439), "-");
  EXPECT_EQ(plat::GetGadgetText(1455), "-");
  EXPECT_EQ(plat::GetGadgetText(1445), "100");
  // The cap is applied to the value in Live itself and not just to the text, so other displays of
  // the duty get 100 too.
  EXPECT_EQ(Live.injDutyPercent, 100);
}

// A tick draws a bar again only when what it shows changed: a stamp put into each bar's
// image after a tick stays through a tick with the same values and goes where a value, a
// position's record or the window changed.
TEST_F(RealTimeWindowTickTest, BarsAreDrawnAgainOnlyWhenWhatTheyShowChanged) {
  // A colour the check relies on not finding in a drawn bar's first pixel; if a bar used it there,
  // a redraw would go unnoticed.
  constexpr uint32_t kStamp = 0xFF00FF;
  constexpr int kFirstBarGadget = 1430;
  const int bars = RealTimeBarSlots.count();
  // Marks the images themselves, not the gadgets. A bar that is drawn again covers its mark, and
  // one that is left alone keeps it.
  auto stampAll = [&] {
    for (int n = 1; n <= bars; ++n) {
      ASSERT_TRUE(plat::StartImageDrawing(RealTimeBarSlots[n].image));
      plat::DrawBox(0, 0, 1, 1, kStamp);
      plat::StopDrawing();
    }
  };
  auto drawnAgain = [&](int n) { return plat::ImagePixel(RealTimeBarSlots[n].image, 0, 0) != kStamp; };
  Live.batteryMv = 4000;
  OnRealTimeTuningWindowTimer();
  // Stamped only after a first tick, because that one draws the bars for the newly opened window.
  stampAll();
  OnRealTimeTuningWindowTimer();
  for (int n = 1; n <= bars; ++n) {
    EXPECT_FALSE(drawnAgain(n)) << n;
    // Position 1 is gadget 1430 and position 8 is 1437. A bar that is not redrawn must still be
    // the one its gadget shows.
    EXPECT_EQ(plat::GetGadgetState(kFirstBarGadget - 1 + n), RealTimeBarSlots[n].image) << n;
  }

  // Position 1 is given the battery bar in its popup: the next tick draws it there.
  ASSERT_NE(RealTimeBarSlots.At(1), &rtBatteryBar);
  // Stands in for opening the popup at position 1: the menu item alone does not say which position
  // it is meant for.
  BarPopupSlotNumber = 1;
  ASSERT_TRUE(HandleSlotMenuItem(RealTimeTuningWindowNo, rtBatteryBar.menuId));
  stampAll();
  OnRealTimeTuningWindowTimer();
  EXPECT_TRUE(drawnAgain(1));
  EXPECT_EQ(plat::GetGadgetState(kFirstBarGadget), rtBatteryBar.image);

  // A changed value is drawn on the next tick; a bar whose value stayed is not.
  std::vector<int32_t> before;
  for (int n = 1; n <= bars; ++n) before.push_back(RealTimeBarSlots[n].value);
  stampAll();
  const int32_t volts = rtBatteryBar.value;
  // 4000 mV gave 122 and 4500 mV gives 137, so the value shown really changes; a smaller step
  // could vanish in the division.
  Live.batteryMv = 4500;
  OnRealTimeTuningWindowTimer();
  ASSERT_NE(rtBatteryBar.value, volts);
  EXPECT_TRUE(drawnAgain(1));
  for (int n = 2; n <= bars; ++n) {
    // The battery bar may stand at a second position besides 1. Both show the same record and
    // image, so drawing it for one removes the stamp for the other as well.
    if (RealTimeBarSlots.At(n) == &rtBatteryBar) {
      EXPECT_TRUE(drawnAgain(n)) << n;
    } else if (RealTimeBarSlots[n].value == before[static_cast<size_t>(n - 1)]) {
      EXPECT_FALSE(drawnAgain(n)) << n;
    }
  }

  // A window opened again draws every bar on its first tick.
  stampAll();
  plat::CloseWindow(RealTimeTuningWindowNo);
  ASSERT_NE(OpenRealTimeTuningWindow(), 0);
  // The values are the same as before, yet everything has to be drawn: what was remembered of the
  // old window must not count for the new one.
  OnRealTimeTuningWindowTimer();
  for (int n = 1; n <= bars; ++n) {
    EXPECT_TRUE(drawnAgain(n)) << n;
    EXPECT_EQ(plat::GetGadgetState(kFirstBarGadget - 1 + n), RealTimeBarSlots[n].image) << n;
  }
}

// On this machine (2000 MHz) every gauge is drawn through the scratch image: a tick that
// draws any gauge leaves a fresh copy of a face there.
TEST_F(RealTimeWindowTickTest, GaugesAreDrawnAgainOnlyWhenWhatTheyShowChanged) {
  constexpr uint32_t kStamp = 0xFF00FF;
  auto stamp = [] {
    // The gauges share this one image, so a single stamp tells whether any of them was drawn,
    // though not which.
    ASSERT_TRUE(plat::StartImageDrawing(kGaugeScratchImage));
    plat::DrawBox(0, 0, 1, 1, kStamp);
    plat::StopDrawing();
  };
  auto anyDrawn = [] { return plat::ImagePixel(kGaugeScratchImage, 0, 0) != kStamp; };
  bool shown = false;
  for (int p = 1; p <= RealTimeGaugeSlots.count(); ++p) shown |= RealTimeGaugeSlots.At(p) == &largeRpmGauge;
  // The test is about the large rpm gauge; if no position showed it, a change of rpm would draw
  // nothing and the checks below would mislead.
  ASSERT_TRUE(shown);
  // The peak starts at the scale start: an earlier test may have left a higher one.
  largeRpmGauge.peakEnabled = 1;
  largeRpmGauge.peakShortHold = 0;
  largeRpmGauge.peakValue = largeRpmGauge.minValue;
  // First up to 6000, then down to 3000, so that the peak needle and the value stand apart. Later
  // ticks at 3000 must not count the unmoved peak as a change.
  Live.engineRpm = 6000;
  OnRealTimeTuningWindowTimer();
  Live.engineRpm = 3000;
  OnRealTimeTuningWindowTimer();
  ASSERT_EQ(largeRpmGauge.peakValue, 6000);
  stamp();
  OnRealTimeTuningWindowTimer();
  EXPECT_FALSE(anyDrawn()) << "an unchanged tick draws no gauge";

  // A changed value is drawn on the next tick, and then kept.
  Live.engineRpm = 3100;
  OnRealTimeTuningWindowTimer();
  EXPECT_TRUE(anyDrawn());
  stamp();
  OnRealTimeTuningWindowTimer();
  EXPECT_FALSE(anyDrawn());

  // Ctrl+R: the peak needle drops to the value on the next tick.
  ResetRealTimeGaugePeaks();
  OnRealTimeTuningWindowTimer();
  EXPECT_TRUE(anyDrawn());
  EXPECT_EQ(largeRpmGauge.peakValue, 3100);
  stamp();
  OnRealTimeTuningWindowTimer();
  EXPECT_FALSE(anyDrawn());

  // A window opened again draws its gauges on its first tick.
  plat::CloseWindow(RealTimeTuningWindowNo);
  ASSERT_NE(OpenRealTimeTuningWindow(), 0);
  OnRealTimeTuningWindowTimer();
  EXPECT_TRUE(anyDrawn());
  for (int p = 1; p <= RealTimeGaugeSlots.count(); ++p) {
    // Position 1 is gadget 1422. With this clock each gadget ends up showing the scratch image.
    EXPECT_EQ(plat::GetGadgetState(1421 + p), kGaugeScratchImage) << p;
  }
}

// A paused playback holds the log's values, and the window goes on drawing them: a bar
// position given another record in its popup shows it on the next tick, with the held value,
// and the gauges keep theirs.
TEST_F(RealTimeWindowTickTest, APausedPlaybackStillDrawsABarPositionChanged) {
  mapFileStem = "rt";
  BaseFolder = Base();
  EcuConnected = 0;
  TimerCorrection = 100;
  // Recording is started directly, without the strip's window, since the window's tick is all that
  // is needed to write records.
  ASSERT_TRUE(StartLogRecording(LogHost::RealTimeStrip));
  // Kept because logFileName is shared state and is set again before the playback.
  const std::string name = logFileName;
  for (int32_t rpm : {2000, 3000, 4000}) {
    Live.engineRpm = rpm;
    // Gives the three records 4200, 4300 and 4400 mV, so the battery value also tells which record
    // is being held.
    Live.batteryMv = 4000 + rpm / 10;
    OnRealTimeTuningWindowTimer();
  }
  StopLogRecording();
  // Cleared so that whatever the displays show later can have come only from the log.
  Live = LiveValues{};
  logFolder = Base();
  logFileName = name;
  ASSERT_EQ(StartLogPlayback(), LogOpenResult::LogFile);
  OnRealTimeTuningWindowTimer();
  OnRealTimeTuningWindowTimer();   // the second record read
  PauseLogPlayback();
  // The second record is already in Live, but the displays are one tick behind. This paused tick
  // brings its 3000 rpm to the gauge.
  OnRealTimeTuningWindowTimer();
  ASSERT_EQ(Live.engineRpm, 3000);
  EXPECT_EQ(largeRpmGauge.value, 3000);

  // Position 1 of the bars (gadget 1430) is given the battery bar.
  ASSERT_NE(RealTimeBarSlots.At(1), &rtBatteryBar);
  BarPopupSlotNumber = 1;
  ASSERT_TRUE(HandleSlotMenuItem(RealTimeTuningWindowNo, rtBatteryBar.menuId));
  // The choice changes the slot only; the gadget follows at the next tick.
  EXPECT_NE(plat::GetGadgetState(1430), rtBatteryBar.image);
  OnRealTimeTuningWindowTimer();
  EXPECT_EQ(plat::GetGadgetState(1430), rtBatteryBar.image);
  EXPECT_EQ(rtBatteryBar.value, 131);   // 4300 x 3060 / 100000
  for (int k = 0; k < 3; ++k) OnRealTimeTuningWindowTimer();
  EXPECT_EQ(Live.engineRpm, 3000);
  EXPECT_EQ(largeRpmGauge.value, 3000);
  EXPECT_EQ(rtBatteryBar.value, 131);
  // Two records were read before the pause, and the paused ticks read none.
  EXPECT_EQ(LogPlayRecordCounter, 2);
  StopLogPlayback();
}

// The large rpm gauge at position 2 while a played log of a 6000 rpm peak is paused.
const testing::PeakWindow kRealTimePeak{OnRealTimeTuningWindowTimer, RealTimeTuningWindowNo, &largeRpmGauge,
                                        1423, 2, 2652, true};

TEST_F(RealTimeWindowTickTest, APausedPlaybackHoldsThePeakAndEachStepAdvancesItOnce) {
  // The helpers look at position 2 by its gadget, so the gauge has to be there by default.
  ASSERT_EQ(RealTimeGaugeSlots.At(2), &largeRpmGauge);
  // A fatal failure inside a helper returns only from the helper; this wrapper ends the test too,
  // so nothing is judged on a playback that never reached its peak.
  ASSERT_NO_FATAL_FAILURE(testing::PlayToThePeakAndPause(kRealTimePeak, Base()));
  // Nothing shown moves, so no gauge is drawn again (each is drawn through the scratch image
  // on this machine, and a stamp there survives only when none is).
  ASSERT_TRUE(plat::StartImageDrawing(kGaugeScratchImage));
  plat::DrawBox(0, 0, 1, 1, 0xFF00FF);
  plat::StopDrawing();
  // Many ticks, not one, so that a peak that fell slowly over the ticks would also be caught by
  // the stamp.
  for (int tick = 0; tick < 30; ++tick) OnRealTimeTuningWindowTimer();
  EXPECT_EQ(plat::ImagePixel(kGaugeScratchImage, 0, 0), 0xFF00FFu) << "a paused tick drew a gauge";
  EXPECT_TRUE(plat::SaveWindowPng(RealTimeTuningWindowNo, ShotPath("realtime_paused_peak.png")));
  testing::ExpectPeakHeldWhilePausedAndSteppedOnce(kRealTimePeak);
  // The playback state is global and would otherwise be carried into the next test.
  StopLogPlayback();
}

TEST_F(RealTimeWindowTickTest, ResetPeakWhilePausedTakesTheHeldValue) {
  testing::ExpectResetPeakWhilePausedTakesTheValue(kRealTimePeak, Base());
}

// ---- From the launcher against the simulated ECU ----------------------------------------------------
class RealTimeWindowOverLiveLink : public testing::LiveWindowOverSimulatedEcu {
 protected:
  void SetUp() override {
    LiveWindowOverSimulatedEcu::SetUp();
    // The hold is a global counter: a rest from an earlier knock would keep the warning fields
    // from being judged on the first ticks.
    RealTimeWarningHold = 0;
  }
  test::WindowScript script;
};

TEST_F(RealTimeWindowOverLiveLink, F7EditsTheLiveCellInTheEcuAndTheStripRecords) {
  // Set in the simulator before StartUp, which reads the ECU's maps into the records; the checks
  // on cell 37 below show that they arrived.
  ASSERT_TRUE(sim_.SetCell("inj", 37, 100));
  ASSERT_TRUE(sim_.SetCell("ign", 37, 10));
  ASSERT_TRUE(StartUp());
  ASSERT_EQ(EcuConnected, 1);
  ASSERT_EQ(injectionMap.values[37], 100);
  ASSERT_EQ(ignitionMap.values[37], 10);
  // Room for a step either way from 10, so that neither ignition click can be refused at a limit.
  ASSERT_GT(maxIgnitionAdvanceDeg, 11);
  ASSERT_LT(maxIgnitionRetardDeg, 9);
  // With these answers the ECU reports the VE set and cell 37, which the first step confirms from
  // Live and from the texts.
  sim_.SetLive("mpf", {0});
  sim_.SetLive("c22", {37, 5});
  ScreenWidth = 1280;
  mapFileStem = "live";
  // Pressed before the main loop runs, so the key waits in the queue and is handled once the loop
  // starts.
  plat::test::PressKey(LauncherWindowNo, plat::KeyF1 + 6);   // F7
  // The window alone is not enough: the text shows that a tick has already taken the live cell
  // from the link, and the edit needs that cell.
  script.DoWhen([] { return CurrentWindow == RealTimeTuningWindowNo && plat::GetGadgetText(1439) == "100"; }, [] {
    EXPECT_EQ(Live.liveCellMain, 37);
    EXPECT_EQ(plat::GetGadgetText(1441), "VE");
    EXPECT_EQ(plat::GetGadgetText(1451), "37");
    plat::test::ClickGadget(kRealTimeInjUpButton);
  });
  // The click goes out as a line on COM1 and is stored by the simulator, so the wait covers the
  // whole way. A step without captures reaches the simulator through the static pointer.
  script.DoWhen([] { return sim->Cell("inj", 37) == 101; }, [] {
    EXPECT_EQ(sim->Cell("inj", 37), 101) << "the ECU stores the new cell";
  });
  // The next tick shows the new value under "Inj @ Cursor".
  script.DoWhen([] { return plat::GetGadgetText(1439) == "101"; },
                [] { plat::test::ClickGadget(kRealTimeIgnAdvanceButton); });
  // Each click waits until the ECU has stored the one before, so the edits cannot overtake each
  // other: ignition goes to 11, injection back to 100, ignition back to 10, injection to 101
  // again.
  script.DoWhen([] { return sim->Cell("ign", 37) == 11; },
                [] { plat::test::ClickGadget(kRealTimeInjDownButton); });
  script.DoWhen([] { return sim->Cell("inj", 37) == 100; },
                [] { plat::test::ClickGadget(kRealTimeIgnRetardButton); });
  script.DoWhen([] { return sim->Cell("ign", 37) == 10; },
                [] { plat::test::ClickGadget(kRealTimeInjUpButton); });
  // Waits for the ECU and for both texts, since the texts follow a tick later than the stored
  // cell.
  script.DoWhen([] {
    return sim->Cell("inj", 37) == 101 && plat::GetGadgetText(1439) == "101" && plat::GetGadgetText(1455) == "10";
  }, [] {
    EXPECT_EQ(sim->Cell("inj", 37), 101);
    EXPECT_EQ(plat::GetGadgetText(1439), "101");
    EXPECT_EQ(ignitionMap.values[37], 10);
    EXPECT_EQ(MapChanged, 0);
    EXPECT_TRUE(plat::SaveWindowPng(RealTimeTuningWindowNo, ShotPath("realtime_window_live.png")));
    plat::test::ClickGadget(kRealTimeRecPlayButton);
  });
  script.DoWhen([] { return CurrentWindow == LogPlayWindowNo; },
                [] { plat::test::ClickGadget(kLogPlayStartLogButton); });
  // The records come from the window's own timer here, so the step waits for at least three before
  // it stops the log.
  script.DoWhen([] { return LoggingActive == 1 && LogPlayRecordCounter >= 3; },
                [] { plat::test::ClickGadget(kLogPlayStopLogButton); });
  script.DoWhen([] { return LoggingActive == 0; }, [this] {
    EXPECT_EQ(logFileName, "live_1.log");
    const std::string bytes = ReadFile(Base() + logFileName);
    const int32_t count = Le32(bytes, 0);
    const auto recordBytes = static_cast<int32_t>(LogRecordLongs(logRecordFirmwareVersion) * 4);
    EXPECT_GE(count, 3);
    EXPECT_EQ(count, (static_cast<int32_t>(bytes.size()) - firstRecordOffset) / recordBytes);
    EXPECT_EQ(Le32(bytes, 4), logTimeMs) << "the duration the strip showed last";
    plat::test::PressKey(LogPlayWindowNo, plat::KeyEscape);
  });
  // The windows are nested and end from the inside out: Esc closed the strip, F10 closes this
  // window, and F10 on the launcher ends the main loop.
  script.DoWhen([] { return CurrentWindow == RealTimeTuningWindowNo; },
                [] { plat::test::PressKey(RealTimeTuningWindowNo, plat::KeyF1 + 9); });
  script.DoWhen([] { return CurrentWindow == LauncherWindowNo; },
                [] { plat::test::PressKey(LauncherWindowNo, plat::KeyF1 + 9); });
  // Started before the main loop, which returns only when the script's last step has closed the
  // launcher.
  script.Start();
  RunMainLoop();
  EXPECT_TRUE(script.Finished());
  EXPECT_FALSE(plat::IsWindow(RealTimeTuningWindowNo));
}

}  // namespace
}  // namespace k29
