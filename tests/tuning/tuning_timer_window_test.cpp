// The tuning window's timer on the real window with a fake clock: the title, the status
// bar and the connection marks at their pace, the knock marker, reloads, the sample step
// once a tick, the warnings, the print and save requests, and the log strip's recording
// and playback through the timer.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/calibration.h"
#include "core/map_catalogue.h"
#include "core/printing.h"
#include "core/program_state.h"
#include "core/screen_bitmaps.h"
#include "core/startup.h"
#include "core/status_bars.h"
#include "core/window_loop.h"
#include "ecu_link/connection_supervisor.h"
#include "ecu_link/link_state.h"
#include "ecu_link/live_values.h"
#include "live/display_slots.h"
#include "logging/log_file_io.h"
#include "logging/log_session.h"
#include "logging/logging_state.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "support/paused_peak_playback.h"
#include "support/program_fixture.h"
#include "tuning/cell_edits.h"
#include "tuning/injector_duty.h"
#include "tuning/map3d.h"
#include "tuning/map_windows.h"
#include "tuning/sensor_conversions.h"
#include "tuning/tuning_loop.h"
#include "tuning/tuning_state.h"
#include "tuning/tuning_window.h"
#include "tuning/tuning_window_timer.h"
#include "tuning_window_fixture.h"

namespace k29 {
namespace {

using testing::ProgramTest;

// The timer's counters and request flags are globals that outlive a test, so SetUp and TearDown
// both clear them; a leftover request or part-counted second would otherwise show up in the next
// test. It only zeroes flags: a running recording or playback has to be stopped before the call,
// because the flags that tell of it are lost here.
void ResetTimerState() {
  lastClockReadMs = 0;
  rateWindowMs = statusRefreshMs = warningHoldTicks = 0;
  PrintRequest = PrintAllRequest = SaveScreenRequest = SaveAllScreensRequest = PrintSaveCountdown = 0;
  ReceivedLineCount = 0;
  KnockMarkerOn = 0;
  SetupReloadRequest = 0;
  SwitchFlagsRefresh = 0;
  TuningWindowExtended = TuningWindowExtended2 = 0;
  PlaybackRunning = PlaybackPaused = PlaybackStepCount = PlaybackSlow = SlowPlaybackTick = 0;
  LoggingActive = 0;
  ForgetTuningTimerDrawings();
}

// Runs the timer by hand on the built window: each test sets globals, calls Tick and looks at the
// gadgets. The window's own loop is not running, so no timer call happens between two Ticks and
// every elapsed time is exactly the one a test asked for.
class TuningTimerWindow : public testing::TuningWindowBuiltTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TuningWindowBuiltTest::SetUp());
    LastTab = 11;
    CurrentTab = PreviousTab = 0;
    CurrentWindow = TuningWindowNo;
    TuningWindowOpen = 1;
    Live = LiveValues{};
    ResetTimerState();
    clock_ = 100000;
    plat::test::SetFakeClock(clock_);
    // Has to follow ResetTimerState, which sets this to 0. With the last read equal to the fake
    // clock, the first Tick(90) counts as 90 ms and not as the whole 100000 ms start value plus
    // 90.
    lastClockReadMs = clock_;
  }
  void TearDown() override {
    // Recording and playback are stopped while their flags still hold, before the log file is
    // closed and before ResetTimerState clears those flags. This also ends a recording that a test
    // leaves running on purpose or after a failed assertion.
    if (LoggingActive == 1) StopLogRecording();
    if (PlaybackRunning == 1 || PlaybackPaused == 1) StopLogPlayback();
    LogFile1.Close();
    ResetTimerState();
    TuningWindowOpen = 0;
    Live = LiveValues{};
    ProgramTest::TearDown();
  }

 public:
  // The running test, for the steps of a nested window's loop.
  static inline TuningTimerWindow* self = nullptr;
  // One tick `ms` after the last one.
  void Tick(int ms = 90) {
    // The clock moves before the timer runs, so the call sees `ms` elapsed. The sum is kept in
    // clock_, and nothing else moves the time during a test.
    clock_ += ms;
    plat::test::SetFakeClock(clock_);
    OnTuningWindowTimer();
  }
  void Show(int tab) {
    // The two globals and the panel's state are set together, so the timer's idea of the tab and
    // the page really shown agree.
    CurrentTab = PreviousTab = tab;
    plat::SetGadgetState(kTuningPanel, tab);
  }

 protected:
  int32_t clock_ = 0;
};

// Two independent periods are checked with one run of ticks: the status bar with the menu marks
// after 500 ms, and the title after 1000 ms. A tick only acts once the sum has reached the period,
// so the effect comes at the first tick past it.
TEST_F(TuningTimerWindow, TitleOnceASecondStatusEvery500Ms) {
  ReceivedLineCount = 1000;
  Live.mapSetA = 1;
  TransferErrorCount = 2;
  Live.syncGlitchCount = 4;
  const std::string opening = plat::GetWindowTitle(TuningWindowNo);
  // A placeholder the program would not write, so that an early refresh is noticed even if the
  // text would be the same as before.
  plat::SetStatusBarText(kTuningStatusBar, 0, "-");
  EcuConnected = 1;
  for (int i = 0; i < 5; ++i) Tick(90);   // 450 ms
  EXPECT_EQ(plat::GetWindowTitle(TuningWindowNo), opening);
  EXPECT_EQ(plat::GetStatusBarText(kTuningStatusBar, 0), "-");
  EXPECT_FALSE(plat::IsMenuItemChecked(kTuningMenu, kMenuOnline));
  Tick(90);                                // 540 ms
  EXPECT_EQ(plat::GetStatusBarText(kTuningStatusBar, 0), StatusConnectionText());
  EXPECT_TRUE(plat::IsMenuItemChecked(kTuningMenu, kMenuOnline));
  EXPECT_FALSE(plat::IsMenuItemChecked(kTuningMenu, kMenuOffline));
  // The count restarts at 0 and does not carry the 40 ms by which 540 passed 500; the 470 ms below
  // are counted from here.
  EXPECT_EQ(statusRefreshMs, 0);
  EcuConnected = 0;
  // Steps of 94 ms put the title and the status on different ticks: 540 + 470 = 1010 passes the
  // title's second, while 470 stays short of the next 500 ms refresh.
  for (int i = 0; i < 5; ++i) Tick(94);   // 1010 ms, 470 since the last refresh
  // The rate is scaled to the time really elapsed: 1000 lines in 1010 ms give 1000 * 1000 / 1010 =
  // 990 a second, fraction dropped.
  EXPECT_EQ(plat::GetWindowTitle(TuningWindowNo),
            "  K29 ECU Control  / MAP A active  / Value/s: 990  / COM-Error: 2  / Sync-Error: 4");
  EXPECT_EQ(ReceivedLineCount, 0);
  EXPECT_TRUE(plat::IsMenuItemChecked(kTuningMenu, kMenuOnline));   // not refreshed yet
  // 470 + 90 = 560 ms since the last refresh, so the marks now follow the lost connection.
  Tick(90);
  EXPECT_TRUE(plat::IsMenuItemChecked(kTuningMenu, kMenuOffline));
  EXPECT_FALSE(plat::IsMenuItemChecked(kTuningMenu, kMenuOnline));
}

TEST_F(TuningTimerWindow, KnockMarkerWaitsForTheBoxAndShowsOnTheNextTick) {
  Show(kTabIgnition);
  Live.knockEvent = 1;
  Live.knockCellIndex = 215;
  Tick();
  EXPECT_NE(ignitionMap.knockLayer[215], kKnockMarkColour);
  // With the box off the event is neither drawn nor dropped; it stays pending until the marker is
  // switched on.
  EXPECT_EQ(Live.knockEvent, 1);
  KnockMarkerOn = 1;
  Tick();
  EXPECT_EQ(ignitionMap.knockLayer[215], kKnockMarkColour);
  EXPECT_EQ(Live.knockEvent, 0);
  // Cell 215 is load 11, rpm 17: the top right cell of the ignition graph.
  const int cw = ignitionMap.canvasWidth / ignitionMap.loadCount;
  // Cells are numbered load by load with 18 rpm steps each, so 215 = 11 * 18 + 17. The highest rpm
  // is the top row, hence a y of only 3.
  EXPECT_EQ(plat::ImagePixel(ignitionMap.imageNumber, 11 * cw + 3, 3), kKnockMarkColour);
  Live.knockEvent = 1;
  // An index that names no cell must still use up the event, or it would stay pending on every
  // later tick.
  Live.knockCellIndex = -1;
  Tick();
  EXPECT_EQ(Live.knockEvent, 0);
}

TEST_F(TuningTimerWindow, ReloadWaitsForATabWithAReloadSet) {
  Show(kTabInjection);
  SetupReloadRequest = 1;
  // Two ticks on a tab without a reload set show that the request is kept, not merely late by a
  // tick.
  Tick();
  Tick();
  EXPECT_EQ(SetupReloadRequest, 1);
  Show(kTabSet2);
  Tick();
  EXPECT_EQ(SetupReloadRequest, 0);
  SetupReloadRequest = 2;   // only exactly 1 is a request
  Tick();
  EXPECT_EQ(SetupReloadRequest, 2);
}

TEST_F(TuningTimerWindow, SampleStepRunsOnceATickRecordingOrNot) {
  GaugeRecord& gauge = TuningGaugeSlots[1];
  gauge.peakShortHold = 1;
  // A peak far above any sample here, so no new peak restarts the hold and the counter can only
  // fall by one for each sample step.
  gauge.peakValue = 1 << 30;
  gauge.peakHoldCounter = 15;
  Tick();
  EXPECT_EQ(gauge.peakHoldCounter, 14);
  mapFileStem = "strip";
  ASSERT_TRUE(StartLogRecording(LogHost::TuningStrip));
  EcuConnected = 1;
  for (int i = 0; i < 3; ++i) {
    Live.ecuTimeMs += 90;
    Tick();
  }
  // Three more ticks take 14 to 11. A recording that ran the sample step a second time in each
  // tick would have left 8.
  EXPECT_EQ(gauge.peakHoldCounter, 11);
  // Duty and lambda percent come with the sample.
  Live.injTime = 1000;
  injectorOpenTime = 10;
  Live.engineRpm = 6000;
  // A correction of 50 against a calculated time of 1000 is the 5 percent expected below.
  Live.injLambdaCorr = 50;
  Live.injCalcTime = 1000;
  firmwareVersion = 20;
  Tick();
  EXPECT_EQ(Live.injDutyPercent, 55);
  EXPECT_EQ(Live.injLambdaPercent, 5);
  EXPECT_EQ(plat::GetGadgetText(405), "55 %");
  // With the engine standing there is no cycle time to take a share of; the duty has to come out
  // as 0 and not keep the old 55.
  Live.engineRpm = 0;
  Tick();
  EXPECT_EQ(Live.injDutyPercent, 0);
}

TEST_F(TuningTimerWindow, TabBoxesFollowTheValues) {
  Show(kTabInjection);
  // A map set number without a name of its own, which the box reports as "undef".
  Live.activeMapSet = 7;
  Live.waterTempMv = 0;
  Tick();
  EXPECT_EQ(plat::GetGadgetText(1220), "undef");
  EXPECT_EQ(plat::GetGadgetText(445), "0.00");
  Show(kTabSet3);
  // The error flag takes precedence over the reading; once it is cleared the same box goes back to
  // the plain millivolts.
  Live.tpsSensorError = 1;
  Tick();
  EXPECT_EQ(plat::GetGadgetText(783), "Error");
  Live.tpsSensorError = 0;
  Live.tpsMv = 512;
  Tick();
  EXPECT_EQ(plat::GetGadgetText(783), "512");
  // A box of a tab not shown is left alone.
  plat::SetGadgetText(394, "x");
  Tick();
  EXPECT_EQ(plat::GetGadgetText(394), "x");
}

TEST_F(TuningTimerWindow, WarningsAndTheUploadKeepsBox409) {
  revLimitRpm = 7000;
  emergencyMaxBoostKpa = 250;
  // Mild water and air: the millivolts their sensors give at 20 degrees.
  const auto water = SensorLineOf(waterSensorCal);
  const auto air = SensorLineOf(airSensorCal);
  ASSERT_TRUE(water && air);
  Live.waterTempMv = SensorMvAt(*water, 20).value_or(0);
  Live.airTempMv = SensorMvAt(*air, 20).value_or(0);
  Live.rpmCount = 77;
  // 100 above the limit of 7000. One cause fills both boxes: the text goes to the water warning
  // box and the rpm count, 77, to the other.
  Live.engineRpm = 7100;
  Tick();
  EXPECT_EQ(plat::GetGadgetText(kWaterWarningGadget), "! RPM !");
  EXPECT_EQ(plat::GetGadgetText(kRpmWarningGadget), "77");
  Live.engineRpm = 3000;
  Live.knockMv = 3000;
  Tick();
  EXPECT_EQ(plat::GetGadgetText(kWaterWarningGadget), "! Knock !");
  Live.knockMv = 0;
  // The warning outlasts its cause by 20 ticks, counted from the last tick that saw the knock; the
  // 21st clears it.
  for (int i = 0; i < 20; ++i) Tick();
  EXPECT_EQ(plat::GetGadgetText(kWaterWarningGadget), "! Knock !");
  Tick();
  EXPECT_EQ(plat::GetGadgetText(kWaterWarningGadget), "");
  // During a full write the timer must leave this box alone, even with a sensor error waiting. The
  // error is not lost: it appears on the first tick after the write.
  FullWriteRunning = 1;
  plat::SetGadgetText(kRpmWarningGadget, "kept");
  Live.syncSensorError = 1;
  Tick();
  EXPECT_EQ(plat::GetGadgetText(kRpmWarningGadget), "kept");
  FullWriteRunning = 0;
  Tick();
  EXPECT_EQ(plat::GetGadgetText(kRpmWarningGadget), "Sync Sensor");
}

TEST_F(TuningTimerWindow, PrintAllGivesTwelvePagesFromTab11Down) {
  const std::string pdf = Base() + "print.pdf";
  plat::test::UsePdfPrinter(pdf, 2400, 3300, 300);
  Show(kTabBoostTps);
  PrintAllRequest = 1;
  PrintSaveCountdown = kPrintAllCountdown;
  std::vector<int> printedTabs;
  // The limit of 200 ticks ends the test with a failure, not a hang, if the request is never
  // cleared.
  for (int i = 0; i < 200 && PrintAllRequest == 1; ++i) {
    const std::size_t before = plat::test::PrintedJobs().size();
    Tick();
    // The tab is read after the tick, so this relies on a printing tick leaving CurrentTab on the
    // page it printed. The run starts at tab 11 whatever tab was shown before.
    if (plat::test::PrintedJobs().size() != before) printedTabs.push_back(CurrentTab);
  }
  EXPECT_EQ(PrintAllRequest, 0);
  EXPECT_EQ(printedTabs, (std::vector<int>{11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
  EXPECT_EQ(CurrentTab, 0);
  EXPECT_EQ(plat::GetGadgetState(kTuningPanel), 0);
  for (const auto& job : plat::test::PrintedJobs()) EXPECT_EQ(job.pages, 1);
}

TEST_F(TuningTimerWindow, SaveAllWritesTwelveBitmapsByTabName) {
  SaveAllScreensRequest = 1;
  PrintSaveCountdown = kSaveAllCountdown;
  for (int i = 0; i < 200 && SaveAllScreensRequest == 1; ++i) Tick();
  EXPECT_EQ(SaveAllScreensRequest, 0);
  for (int tab = 0; tab <= 11; ++tab) {
    EXPECT_TRUE(std::filesystem::exists(Base() + std::string(ScreenBitmapFileName(tab)))) << tab;
  }
  // Tab 11 is the last one; a file for 12 would mean the countdown through the tabs started too
  // high.
  EXPECT_FALSE(std::filesystem::exists(Base() + std::string(ScreenBitmapFileName(12))));
  EXPECT_EQ(CurrentTab, 0);
}

TEST_F(TuningTimerWindow, PrintscreenPrintsTheWindowInFront) {
  const std::string pdf = Base() + "print.pdf";
  plat::test::UsePdfPrinter(pdf, 2400, 3300, 300);
  // The 3-D window in front, not open yet: nothing to print, the request is served.
  CurrentWindow = Map3dWindowNo;
  PrintRequest = 1;
  Tick();
  EXPECT_EQ(PrintRequest, 0);
  EXPECT_TRUE(plat::test::PrintedJobs().empty());
  ASSERT_NE(plat::OpenWindow(Map3dWindowNo, 0, 0, 300, 200, "3D"), 0);
  PrintRequest = 1;
  Tick();
  EXPECT_EQ(plat::test::PrintedJobs().size(), 1u);
  SaveScreenRequest = 1;
  CurrentWindow = TuningWindowNo;
  // The bitmap's name follows the tab shown, here the lambda page, and the window in front is
  // again the tuning window.
  Show(kTabLambda);
  Tick();
  EXPECT_EQ(SaveScreenRequest, 0);
  EXPECT_TRUE(std::filesystem::exists(Base() + "lambda_map.bmp"));
  plat::CloseWindow(Map3dWindowNo);
}

// ---- The log strip through the timer --------------------------------------------------------------
TEST_F(TuningTimerWindow, RecordsAndPlaysBackAShortLog) {
  mapFileStem = "strip";
  TimerCorrection = 100;
  EcuConnected = 1;
  Live.ecuTimeMs = 5000;
  ASSERT_TRUE(StartLogRecording(LogHost::TuningStrip));
  // Kept now because the playback further down is pointed at this very file.
  const std::string name = logFileName;
  const int32_t mvs[] = {1000, 1500, 2000, 2500, 3000};
  for (int32_t mv : mvs) {
    Live.ecuTimeMs += 90;
    Live.waterTempMv = mv;
    Tick();
  }
  StopLogRecording();
  ASSERT_EQ(LoggingActive, 0);

  // The converted values the recording ticks showed.
  std::vector<int32_t> recorded;
  // The same millivolts are run through live ticks once more, after the recording has ended, to
  // get the reference the playback is compared with.
  for (int32_t mv : mvs) {
    Live.waterTempMv = mv;
    Tick();
    recorded.push_back(Live.waterTemp);
  }
  // Guards the comparison below: if all readings converted to one value, a playback stuck on a
  // single record would pass too.
  EXPECT_NE(recorded.front(), recorded.back());

  EcuConnected = 0;
  // Wiped so that whatever is shown from here on comes from the file and not from the ticks above.
  Live = LiveValues{};
  logFolder = Base();
  logFileName = name;
  ASSERT_EQ(StartLogPlayback(), LogOpenResult::LogFile);
  std::vector<int32_t> played;
  for (int i = 0; i < 10 && PlaybackRunning == 1; ++i) {
    Tick();
    played.push_back(Live.waterTemp);
  }
  EXPECT_EQ(PlaybackRunning, 0);
  // A played record shows on the tick after it was read.
  ASSERT_GE(played.size(), 6u);
  EXPECT_EQ(std::vector<int32_t>(played.begin() + 1, played.begin() + 6), recorded);
}

TEST_F(TuningTimerWindow, AStepWhilePausedShowsTheRecordConverted) {
  mapFileStem = "strip";
  EcuConnected = 1;
  ASSERT_TRUE(StartLogRecording(LogHost::TuningStrip));
  const std::string name = logFileName;
  for (int32_t mv : {1000, 3000}) {
    Live.ecuTimeMs += 90;
    Live.waterTempMv = mv;
    Tick();
  }
  StopLogRecording();
  Live.waterTempMv = 3000;
  Tick();
  const int32_t hot = Live.waterTemp;
  Live.waterTempMv = 1000;
  Tick();
  const int32_t cold = Live.waterTemp;
  ASSERT_NE(hot, cold);

  EcuConnected = 0;
  logFolder = Base();
  logFileName = name;
  ASSERT_EQ(StartLogPlayback(), LogOpenResult::LogFile);
  PauseLogPlayback();
  // A value that no conversion in this test gives, so a tick that converted anything would
  // overwrite it visibly.
  Live.waterTemp = -99;
  Tick();
  Tick();
  EXPECT_EQ(Live.waterTemp, -99);   // paused: the values stay
  StepLogPlayback(+1);
  // Each step takes two ticks: the first reads the record and uses up the step, the second shows
  // it converted.
  Tick();
  Tick();
  EXPECT_EQ(Live.waterTemp, cold);
  EXPECT_EQ(PlaybackStepCount, 0);
  StepLogPlayback(+1);
  Tick();
  Tick();
  EXPECT_EQ(Live.waterTemp, hot);
  // One more tick without a step must not move on or change the value.
  Tick();
  EXPECT_EQ(Live.waterTemp, hot);
}

// ---- The held peak while a playback is paused --------------------------------------------------------
// The rpm gauge at position 1 (gadget 381) while a played log of a 6000 rpm peak is paused.
const testing::PeakWindow kTuningPeak{[] { TuningTimerWindow::self->Tick(); }, TuningWindowNo, &smallRpmGauge,
                                      kGaugeSlotGadgets[0], 1, 2608, true};

TEST_F(TuningTimerWindow, APausedPlaybackHoldsThePeakAndEachStepAdvancesItOnce) {
  // The tick callback in kTuningPeak is a lambda at namespace scope and cannot capture the test,
  // so it reaches the running one through `self`, which has to be set before a helper ticks.
  self = this;
  // kTuningPeak names this gauge at position 1; with another one in the slot the helpers would
  // watch the wrong record.
  ASSERT_EQ(TuningGaugeSlots.At(1), &smallRpmGauge);
  ASSERT_NO_FATAL_FAILURE(testing::PlayToThePeakAndPause(kTuningPeak, Base()));
  testing::ExpectPeakHeldWhilePausedAndSteppedOnce(kTuningPeak);
  self = nullptr;
}

TEST_F(TuningTimerWindow, ResetPeakWhilePausedTakesTheHeldValue) {
  self = this;
  testing::ExpectResetPeakWhilePausedTakesTheValue(kTuningPeak, Base());
  self = nullptr;
}

// ---- A paused playback goes on drawing -------------------------------------------------------------
// What the window showed when the playback was paused: the gauges' values and the raw and
// converted live values behind them.
struct HeldDisplay {
  std::vector<int32_t> gauges;
  int32_t rpm = 0, waterTemp = 0;
};
HeldDisplay TakeHeldDisplay() {
  HeldDisplay h;
  // Gauge positions count from 1, not 0.
  for (int p = 1; p <= 4; ++p) h.gauges.push_back(TuningGaugeSlots[p].value);
  h.rpm = Live.engineRpm;
  h.waterTemp = Live.waterTemp;
  return h;
}
// At namespace scope because the steps inside the 3-D window's loop are lambdas without captures.
// It has to be filled before ExpectHeldDisplay compares against it.
HeldDisplay held;
void ExpectHeldDisplay() {
  const HeldDisplay now = TakeHeldDisplay();
  EXPECT_EQ(now.gauges, held.gauges);
  EXPECT_EQ(now.rpm, held.rpm);
  EXPECT_EQ(now.waterTemp, held.waterTemp);
}

// A cheap fingerprint of an image's pixels.
uint64_t ImageFingerprint(int image, int w, int h) {
  uint64_t f = 1469598103934665603ull;
  for (int y = 0; y < h; ++y) {
    // Xor, then multiply, pixel by pixel, so the order counts and a shifted picture gives another
    // value. Unsigned overflow simply wraps.
    for (int x = 0; x < w; ++x) f = (f ^ plat::ImagePixel(image, x, y)) * 1099511628211ull;
  }
  return f;
}
uint64_t heldView = 0;

// The pixel a little inside the bottom left corner of cell `k` of a map graph, below the
// cell's text.
uint32_t CellPixel(const MapTable& m, int k) {
  const int cw = m.canvasWidth / m.loadCount, rh = m.canvasHeight / m.rpmCount;
  // Cell 100 with 18 rpm steps is load 100 / 18 = 5 and rpm 100 % 18 = 10. Rpm 0 lies at the
  // bottom, so the row from the top is 18 - 1 - 10 = 7, and the pixel is 2 above that row's lower
  // edge.
  const int load = k / m.rpmCount, rpm = k % m.rpmCount;
  return plat::ImagePixel(m.imageNumber, load * cw + 2, (m.rpmCount - 1 - rpm) * rh + rh - 2);
}

TEST_F(TuningTimerWindow, APausedPlaybackStillDrawsEditsTabsAndTheTurnedView) {
  constexpr int kCell = 100;            // load 5, rpm 10 of the injection map
  constexpr int kIgnitionCell = 50;
  constexpr int kIgnitionCanvas = 159;  // the graph of the "Ignition" tab
  // Halfway in the range, so raising it by one cannot be stopped by the upper limit.
  injectionMap.values[kCell] = (injectionMap.valueMin + injectionMap.valueMax) / 2;
  mapFileStem = "strip";
  EcuConnected = 1;
  ASSERT_TRUE(StartLogRecording(LogHost::TuningStrip));
  const std::string name = logFileName;
  for (int32_t rpm : {2000, 3000, 4000}) {
    Live.ecuTimeMs += 90;
    Live.engineRpm = rpm;
    Live.waterTempMv = rpm / 2;
    Tick();
  }
  StopLogRecording();

  EcuConnected = 0;
  logFolder = Base();
  logFileName = name;
  ASSERT_EQ(StartLogPlayback(), LogOpenResult::LogFile);
  // No cursor over the cells looked at.
  for (MapTable* m : {&injectionMap, &ignitionMap}) {
    m->analogCursorOn = 0;
    m->digitalCursorOn = 0;
  }
  Show(kTabInjection);
  // Two ticks read the records of 2000 and 3000 rpm; the tick after the pause converts the second.
  // That is why 3000 rpm and a record counter of 2 are expected from here to the end of the test.
  Tick();
  Tick();
  PauseLogPlayback();
  Tick();
  held = TakeHeldDisplay();
  ASSERT_EQ(held.rpm, 3000);
  for (int k = 0; k < 3; ++k) Tick();
  ExpectHeldDisplay();
  EXPECT_EQ(PlaybackPaused, 1);
  EXPECT_EQ(LogPlayRecordCounter, 2);

  // A cell raised by one and clicked away from shows its change colour.
  const uint32_t before = CellPixel(injectionMap, kCell);
  ASSERT_NE(before, kColourChanged);
  const int32_t value = injectionMap.values[kCell];
  // The copy is made equal first, so the increment below is the only difference that can colour
  // the cell.
  injectionMap.compareCopy[kCell] = value;
  // Clearing all other marks limits the increment to this one cell.
  std::fill(injectionMap.markLayer.begin(), injectionMap.markLayer.end(), kColourWhite);
  injectionMap.markLayer[kCell] = kColourMarked;
  IncrementMarkedMapCells(injectionMap);
  ASSERT_EQ(injectionMap.values[kCell], value + 1);
  injectionMap.markLayer[kCell] = kColourWhite;
  Tick();
  EXPECT_EQ(CellPixel(injectionMap, kCell), kColourChanged);
  ExpectHeldDisplay();

  // The tab switched to shows its own graph, with the mark made meanwhile.
  ignitionMap.markLayer[kIgnitionCell] = kColourMarked;
  Show(kTabIgnition);
  Tick();
  EXPECT_EQ(plat::GetGadgetState(kIgnitionCanvas), ignitionMap.imageNumber);
  EXPECT_EQ(CellPixel(ignitionMap, kIgnitionCell), kColourMarked);
  ExpectHeldDisplay();
  const auto shots = std::filesystem::temp_directory_path() / "k29-shots";
  std::filesystem::create_directories(shots);
  EXPECT_TRUE(plat::SaveWindowPng(TuningWindowNo, (shots / "tuning_paused_playback_tab.png").string()));

  // The 3-D view, turned with its key, is drawn anew on the next tick.
  Show(kTabInjection);
  self = this;
  // Queued before RunMap3dWindow, which runs a loop of its own and returns only when its window
  // closes; the steps are executed from inside that loop.
  plat::test::AtWait(0, [] {
    self->Tick();
    heldView = ImageFingerprint(kMap3dImage, kMap3dImageWidth, kMap3dImageHeight);
    plat::test::PressKey(Map3dWindowNo, 'R');
    // The second step waits for a later turn of the loop so that the key press has been handled by
    // then. The picture must still be the old one, since only the timer draws it.
    plat::test::AtWait(1, [] {
      EXPECT_EQ(ImageFingerprint(kMap3dImage, kMap3dImageWidth, kMap3dImageHeight), heldView)
          << "turned, not drawn yet";
      self->Tick();
      EXPECT_NE(ImageFingerprint(kMap3dImage, kMap3dImageWidth, kMap3dImageHeight), heldView);
      ExpectHeldDisplay();
      // Leaves the 3-D window with F10; without it the nested loop would not end and
      // RunMap3dWindow would not return.
      plat::test::PressKey(Map3dWindowNo, plat::KeyF1 + 9);
    });
  });
  const int32_t angle = injectionMap.viewAngleLoad;
  RunMap3dWindow(TuningWindowNo, injectionMap);
  self = nullptr;
  EXPECT_EQ(Map3dWindowOpen, 0);
  // One key press is one step of the angle, and it stays in the map after the window has closed.
  EXPECT_EQ(injectionMap.viewAngleLoad, angle + 1);
  EXPECT_EQ(PlaybackPaused, 1);
  EXPECT_EQ(LogPlayRecordCounter, 2);
}

}  // namespace
}  // namespace k29
