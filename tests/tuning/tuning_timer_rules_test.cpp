// What the tuning window's timer shows, worked out without a window: the title, the
// live computations, the texts and colours of the value boxes, the warnings over
// ticks, the knock marker, the map-set colours and the print-all and save-all walks.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/calibration.h"
#include "core/map_catalogue.h"
#include "ecu_link/live_values.h"
#include "tuning/tuning_test_support.h"
#include "tuning/tuning_window_timer.h"

namespace k29 {
namespace {

using testing::TuningStateTest;

TEST(TuningTimerTitle, FourVariantsAndTheRate) {
  EXPECT_EQ(ValuesPerSecond(1000, 1010), 990);
  EXPECT_EQ(ValuesPerSecond(INT_MAX, 1000), INT_MAX);   // no overflow on the way
  EXPECT_EQ(ValuesPerSecond(50, 0), 0);
  EXPECT_EQ(TuningTitleText(1, 1, 990, 3, 7),
            "  K29 ECU Control  / MAP A active  / Value/s:  990  /  3 / MAP Data changed ");
  EXPECT_EQ(TuningTitleText(1, 0, 990, 3, 7),
            "  K29 ECU Control  / MAP A active  / Value/s: 990  / COM-Error: 3  / Sync-Error: 7");
  EXPECT_EQ(TuningTitleText(0, 1, 990, 3, 7),
            "  K29 ECU Control  / MAP B active  / Value/s: 990  / COM-Error: 3 / MAP Data changed ");
  EXPECT_EQ(TuningTitleText(2, 0, 990, 3, 7), "  K29 ECU Control  / MAP B active  / Value/s: 990  / COM-Error: 3");
}

TEST(TuningTimerClock, DeltaWrapsWithTheClock) {
  EXPECT_EQ(ClockDelta(1090, 1000), 90);
  EXPECT_EQ(ClockDelta(9, -1), 10);                   // 0xFFFFFFFF -> 9
  EXPECT_EQ(ClockDelta(INT_MIN + 4, INT_MAX - 5), 10);  // the signed wrap
}

TEST(TuningTimerLive, LambdaPercentByFirmware) {
  EXPECT_EQ(ComputeInjLambdaPercent(50, 1000, 20), 5);   // 0.5 ms of 10 ms
  EXPECT_EQ(ComputeInjLambdaPercent(50, 1000, 21), 50);  // already a percentage
  EXPECT_EQ(ComputeInjLambdaPercent(50, 0, 20), 0);
  EXPECT_EQ(ComputeInjLambdaPercent(50, -3, 21), 0);
  EXPECT_EQ(ComputeInjLambdaPercent(INT_MAX, 1, 20), INT_MAX);   // a damaged record: no overflow
}

TEST(TuningTimerTexts, DecimalsAndNames) {
  EXPECT_EQ(DecimalText(1234, 2), "12.34");
  EXPECT_EQ(DecimalText(-5, 1), "-0.5");
  EXPECT_EQ(DecimalText(1500, 3), "1.500");
  EXPECT_EQ(DecimalText(0, 2), "0.00");
  EXPECT_EQ(ActiveMapSetText(0), "VE MAP");
  EXPECT_EQ(ActiveMapSetText(3), "CRANK");
  EXPECT_EQ(ActiveMapSetText(4), "ALS MAP");
  EXPECT_EQ(ActiveMapSetText(7), "undef");
  EXPECT_EQ(ActiveMapSetText(-1), "undef");
  EXPECT_EQ(LambdaCorrectionText(50, 20), "0.50");
  EXPECT_EQ(LambdaCorrectionText(50, 21, " %"), "50 %");
  EXPECT_EQ(LambdaCorrectionText(-7, 30), "-7");
  EXPECT_EQ(LambdaPercentText(5, 1000), "5%");
  EXPECT_EQ(LambdaPercentText(5, 0), "0%");
}

// The box of `gadget` on `tab`, from the timer's own table.
const TuningBox& BoxOf(int tab, int gadget) {
  for (const TuningBox& b : TuningTabContentOf(tab).boxes) {
    if (b.gadget == gadget) return b;
  }
  ADD_FAILURE() << "no box " << gadget << " on tab " << tab;
  static const TuningBox none{};
  return none;
}

class TuningTimerBoxes : public TuningStateTest {};

TEST_F(TuningTimerBoxes, TextsAndColours) {
  constexpr int32_t kKeep = -1;
  const int32_t grey = static_cast<int32_t>(kBoxGrey), orange = static_cast<int32_t>(kBoxOrange);
  const int32_t red = static_cast<int32_t>(kBoxRed), white = static_cast<int32_t>(kBoxWhite);
  Live.waterTemp = -12;
  Live.injTime = 1234;
  Live.injDutyPercent = 55;
  Live.afr = 147;
  Live.injAccelCorr = 0;
  Live.injWarmUpEffPercent = 12;
  Live.activeMapSet = 7;
  Live.ilvLastValue = 125;
  Live.iliLastValue = 250;
  Live.injLambdaCorr = 50;
  Live.probeHeaterCurrent = 1500;
  Live.aux1In = 1;
  Live.waterTempMv = 2400;
  Live.airTempMv = 1800;
  Live.airSensorError = 1;
  firmwareVersion = 21;
  lambdaClosedLoopOn = 1;
  emergencyMaxBoostKpa = 250;
  struct Case {
    int tab, gadget;
    const char* text;
    int32_t back;
  };
  const Case cases[] = {
      {0, 394, "-12", kKeep},
      {0, 403, "12.34", kKeep},
      {0, 405, "55 %", kKeep},
      {0, 410, "14.7", kKeep},
      {0, 418, "0.0", grey},
      {0, 420, "12 %", orange},
      {0, 445, "0.00", grey},        // map set 7: nothing to show
      {0, 449, "50 %", orange},
      {0, 1317, "1.00", kKeep},      // lambda 1 at 14.7
      {0, 1220, "undef", kKeep},
      {2, 471, "250", kKeep},        // the calibration's limit
      {4, 572, "55%", kKeep},
      {4, 584, "50", kKeep},
      {5, 1282, "1.500", kKeep},
      {6, 1328, "on", kKeep},
      {11, 763, "2400", white},
      {11, 773, "Error", red},
  };
  for (const Case& c : cases) {
    const BoxText t = TuningBoxText(BoxOf(c.tab, c.gadget), Live);
    EXPECT_EQ(t.text, c.text) << c.gadget;
    EXPECT_EQ(t.back, c.back) << c.gadget;
  }
  // The last VE value while the VE map runs, the idle value while the idle map runs.
  Live.activeMapSet = 0;
  EXPECT_EQ(TuningBoxText(BoxOf(0, 445), Live).text, "1.25");
  EXPECT_EQ(TuningBoxText(BoxOf(0, 445), Live).back, orange);
  Live.activeMapSet = 1;
  EXPECT_EQ(TuningBoxText(BoxOf(0, 445), Live).text, "2.50");
  Live.iliLastValue = 0;
  EXPECT_EQ(TuningBoxText(BoxOf(0, 445), Live).back, grey);
  // Firmware 20 sends the correction in 0.01 ms: no percent sign.
  firmwareVersion = 20;
  lambdaClosedLoopOn = 0;
  EXPECT_EQ(TuningBoxText(BoxOf(0, 449), Live).text, "0.50");
  EXPECT_EQ(TuningBoxText(BoxOf(0, 449), Live).back, grey);
  Live.aux1In = 2;
  EXPECT_EQ(TuningBoxText(BoxOf(6, 1328), Live).text, "off");
}

TEST(TuningTimerTabs, ReloadSetsAndBars) {
  EXPECT_TRUE(TuningTabContentOf(0).reload.empty());
  EXPECT_TRUE(TuningTabContentOf(1).reload.empty());
  EXPECT_TRUE(TuningTabContentOf(3).reload.empty());
  EXPECT_TRUE(TuningTabContentOf(11).reload.empty());
  ASSERT_EQ(TuningTabContentOf(9).reload.size(), 3u);
  EXPECT_EQ(TuningTabContentOf(9).reload[0], ReloadCall::LimitSliders);
  ASSERT_EQ(TuningTabContentOf(10).reload.size(), 3u);
  EXPECT_EQ(TuningTabContentOf(10).reload[0], ReloadCall::OptionGroups);
  EXPECT_EQ(TuningTabContentOf(7).bars.size(), 4u);
  EXPECT_TRUE(TuningTabContentOf(14).boxes.empty());
  EXPECT_TRUE(TuningTabContentOf(-1).reload.empty());
}

TEST(TuningTimerWarnings, KnockHeldTwentyTicksRpmAndAirTickByTick) {
  LiveValues live{};
  int32_t hold = 0;
  const int32_t revLimit = 7000;
  live.knockMv = 2600;
  live.engineRpm = 3000;
  auto w = StepKnockWarning(live, revLimit, hold);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->text, "! Knock !");
  EXPECT_EQ(w->back, kBoxRed);
  live.knockMv = 0;
  for (int tick = 1; tick <= 20; ++tick) EXPECT_FALSE(StepKnockWarning(live, revLimit, hold)) << tick;
  w = StepKnockWarning(live, revLimit, hold);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->text, "");   // the normal state: empty on orange
  EXPECT_EQ(w->back, kBoxOrange);

  live.engineRpm = 7001;
  EXPECT_EQ(StepKnockWarning(live, revLimit, hold)->text, "! RPM !");
  live.engineRpm = 7000;
  EXPECT_EQ(StepKnockWarning(live, revLimit, hold)->text, "");
  live.airTemp = 61;
  EXPECT_EQ(StepKnockWarning(live, revLimit, hold)->text, "! AIR !");
  live.airTemp = 60;
  EXPECT_EQ(StepKnockWarning(live, revLimit, hold)->text, "");
  // Knock needs both: 2500 is not above 2500.
  live.knockMv = 2600;
  live.engineRpm = 2500;
  EXPECT_EQ(StepKnockWarning(live, revLimit, hold)->text, "");
  EXPECT_EQ(hold, 0);
  // A damaged negative hold never blocks the box for good.
  hold = -5;
  EXPECT_FALSE(StepKnockWarning(live, revLimit, hold));
  EXPECT_TRUE(StepKnockWarning(live, revLimit, hold));
}

TEST(TuningTimerWarnings, SensorBoxByPriority) {
  LiveValues live{};
  live.rpmCount = 4321;
  EXPECT_EQ(SensorWarning(live, 200).text, "4321");
  EXPECT_EQ(SensorWarning(live, 200).back, kBoxOrange);
  live.boostKpa = 201;
  EXPECT_EQ(SensorWarning(live, 200).text, "! Boost !");
  live.waterTemp = 101;
  EXPECT_EQ(SensorWarning(live, 200).text, "! Water !");
  live.syncSensorError = 1;
  EXPECT_EQ(SensorWarning(live, 200).text, "Sync Sensor");
  EXPECT_EQ(SensorWarning(live, 200).back, kBoxRed);
}

class TuningTimerKnock : public TuningStateTest {};

TEST_F(TuningTimerKnock, MarkerPaintsCellsOfTheMapOnly) {
  ASSERT_EQ(ignitionMap.cellCount, 216);
  Live.knockEvent = 1;
  Live.knockCellIndex = 215;
  EXPECT_FALSE(ApplyKnockMarker(0, Live));   // box off: the report waits
  EXPECT_EQ(Live.knockEvent, 1);
  EXPECT_TRUE(ApplyKnockMarker(1, Live));    // the last cell too
  EXPECT_EQ(ignitionMap.knockLayer[215], kKnockMarkColour);
  EXPECT_EQ(Live.knockEvent, 0);
  for (int32_t cell : {-1, 216, INT_MAX, INT_MIN}) {
    Live.knockEvent = 1;
    Live.knockCellIndex = cell;
    EXPECT_FALSE(ApplyKnockMarker(1, Live)) << cell;
    EXPECT_EQ(Live.knockEvent, 0) << cell;
  }
  Live.knockEvent = 2;   // only a 1 is a report
  Live.knockCellIndex = 3;
  EXPECT_FALSE(ApplyKnockMarker(1, Live));
  EXPECT_NE(ignitionMap.knockLayer[3], kKnockMarkColour);
  // A map whose cell count came damaged is bounded by its layer.
  ignitionMap.cellCount = 100000;
  Live.knockEvent = 1;
  Live.knockCellIndex = 5000;
  EXPECT_FALSE(ApplyKnockMarker(1, Live));
}

TEST_F(TuningTimerKnock, MapSetColours) {
  wotMapOn = 1;
  airCorrMapOn = 0;
  ApplyMapSetColours(0);
  EXPECT_EQ(injectionMap.backgroundColour, kMapSetBColour);
  EXPECT_EQ(lambdaTargetMap.backgroundColour, kMapSetBColour);
  EXPECT_EQ(wotInjectionCurve.backgroundColour, kMapSetBColour);
  EXPECT_EQ(airTempIgnCorrCurve.backgroundColour, kBoxGrey);
  Live.mapSetA = 1;
  ApplyMapSetColours(1);
  EXPECT_EQ(boostTpsMap.backgroundColour, kMapSetAColour);
  EXPECT_EQ(wotIgnitionCurve.backgroundColour, kMapSetAColour);
  wotMapOn = 2;   // only exactly 1 is on
  ApplyMapSetColours(1);
  EXPECT_EQ(wotIgnitionCurve.backgroundColour, kBoxGrey);
}

// Every tick of a walk from `start` down to 0: the tabs selected and the tabs acted on.
void RunWalk(int32_t start, int selectPhase, int actPhase, std::vector<int>& selected, std::vector<int>& acted) {
  for (int32_t c = start; c >= 0; --c) {
    const WalkStep s = AllTabsWalkStep(c, selectPhase, actPhase, 11);
    if (s.selectTab >= 0) selected.push_back(s.selectTab);
    if (s.act) acted.push_back(s.actTab);
  }
}

TEST(TuningTimerWalks, TwelvePagesFromTab11DownTo0) {
  const std::vector<int> expected = {11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
  std::vector<int> selected, acted;
  RunWalk(kPrintAllCountdown, 5, 0, selected, acted);
  EXPECT_EQ(selected, expected);
  EXPECT_EQ(acted, expected);
  selected.clear();
  acted.clear();
  RunWalk(kSaveAllCountdown, 7, 2, selected, acted);
  EXPECT_EQ(selected, expected);
  EXPECT_EQ(acted, expected);
  // Five ticks between selection and print, so the tab is drawn before it is printed.
  EXPECT_EQ(AllTabsWalkStep(35, 5, 0, 11).selectTab, 3);
  EXPECT_TRUE(AllTabsWalkStep(30, 5, 0, 11).act);
  EXPECT_FALSE(AllTabsWalkStep(-10, 5, 0, 11).act);
}

}  // namespace
}  // namespace k29
