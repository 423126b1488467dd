// The steps the live windows' ticks share, and the gauge window's copy, texts and warning
// rules worked out without a window.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/calibration.h"
#include "ecu_link/live_values.h"
#include "live/gauge_catalogue.h"
#include "live/gauge_window.h"
#include "live/live_window_steps.h"
#include "support/program_fixture.h"

namespace k29 {
namespace {

// Worked values are put into the shared Live record, one step of the live windows is called
// directly and its result is compared: a look, a list of texts or the gauge records it filled.
// Live, the two limits and the warning hold are globals, so SetUp gives them known values before a
// test writes its own. The first warning keeps its state in a counter passed by reference, and the
// tests hand it a local one, so a call stands for a tick.
class LiveStepsTest : public testing::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    Live = LiveValues{};
    revLimitRpm = 6800;
    emergencyMaxBoostKpa = 250;
    GaugeWindowWarningHold = 0;
  }
  void TearDown() override {
    Live = LiveValues{};
    GaugeWindowWarningHold = 0;
    ProgramTest::TearDown();
  }
};

// The look of a field with nothing to report. It is a result of its own: nullopt tells the caller
// to leave the field as it is, while this one clears it.
const FieldLook kRest{};
const FieldLook kKnock{"! Knock !", true};

TEST_F(LiveStepsTest, KnockWarningIsHeldTwentyTicksAndNotReplacedMeanwhile) {
  int32_t hold = 0;
  // Strictly above 2500 rpm: at 2400 rpm a knock raises nothing.
  Live.knockMv = 2600;
  Live.engineRpm = 2400;
  EXPECT_EQ(StepGaugeWindowFirstWarning(hold), kRest);
  EXPECT_EQ(hold, 0);

  Live.engineRpm = 2600;
  EXPECT_EQ(StepGaugeWindowFirstWarning(hold), kKnock);
  EXPECT_EQ(hold, 20);
  // The knock ends at once, and an over-rev comes during the hold: the field keeps its look.
  Live.knockMv = 0;
  Live.engineRpm = 7000;
  // The call that raised the knock set hold to 20. The next twenty calls return nullopt and count
  // it down to 0, and the call after them compares again and finds 7000 above 6800.
  for (int tick = 1; tick <= 20; ++tick) {
    EXPECT_EQ(StepGaugeWindowFirstWarning(hold), std::nullopt) << "tick " << tick;
  }
  EXPECT_EQ(hold, 0);
  EXPECT_EQ(StepGaugeWindowFirstWarning(hold), (FieldLook{"! RPM !", true}));
  EXPECT_EQ(hold, 0) << "only the knock is held";
}

TEST_F(LiveStepsTest, FirstWarningOrderAndStrictLimits) {
  struct Case {
    int32_t knockMv, rpm, air;
    FieldLook expected;
  } cases[] = {
      {2500, 2600, 0, kRest},                       // 2500 mV exactly
      {2600, 2500, 0, kRest},                       // 2500 rpm exactly
      {2600, 7000, 70, kKnock},                     // knock before rpm and air
      {0, 6800, 61, {"! AIR !", true}},             // the rev limit exactly
      {0, 6801, 61, {"! RPM !", true}},             // rpm before air
      {0, 1000, 60, kRest},                         // 60 degrees exactly
  };
  for (const Case& c : cases) {
    // A fresh counter for each case: the knock case leaves 20 in it, and the case after it would
    // then get nullopt.
    int32_t hold = 0;
    Live.knockMv = c.knockMv;
    Live.engineRpm = c.rpm;
    Live.airTemp = c.air;
    EXPECT_EQ(StepGaugeWindowFirstWarning(hold), c.expected) << c.knockMv << " " << c.rpm << " " << c.air;
  }
}

TEST_F(LiveStepsTest, SecondWarningIsEvaluatedEveryTickWaterFirst) {
  // All three readings start over their limits and are then lowered one by one to exactly the
  // limit, 100, 250 and 800, which no longer warns and lets the next in order through.
  Live.waterTemp = 101;
  Live.boostKpa = 300;
  Live.exhaustTemp = 900;
  EXPECT_EQ(GaugeWindowSecondWarning(), (FieldLook{"! Water !", true}));
  Live.waterTemp = 100;
  EXPECT_EQ(GaugeWindowSecondWarning(), (FieldLook{"! Boost !", true}));
  Live.boostKpa = 250;
  EXPECT_EQ(GaugeWindowSecondWarning(), (FieldLook{"Exhaust", true}));
  Live.exhaustTemp = 800;
  EXPECT_EQ(GaugeWindowSecondWarning(), kRest);
}

TEST_F(LiveStepsTest, ShiftLight) {
  EXPECT_EQ(ShiftLightLook(1), (FieldLook{"! Shift !", true}));
  EXPECT_EQ(ShiftLightLook(0), kRest);
  EXPECT_EQ(ShiftLightLook(2), kRest);
}

TEST_F(LiveStepsTest, CopyFillsTheGaugeWindowRecordsAndLeavesTheOthers) {
  InitGaugeRecords();
  Live.afr = 147;
  Live.boostKpa = 180;
  Live.engineRpm = 4321;
  Live.vehicleSpeed = 1234;
  Live.odometer = 98765;
  Live.knockPeak = 900;
  Live.fuelLevel = 33;
  Live.batteryMv = 13800;
  // The 77s must be overwritten with 0. The differing numbers below them stand in fields the copy
  // has to leave alone.
  mediumOilTempGauge.value = 77;
  mediumOilPressureGauge.value = 77;
  mediumEcuTempGauge.value = 55;
  mediumAfrGauge.secondValue = 130;
  largeAfrGauge.secondValue = 131;
  mediumBoostGauge.secondValue = 132;
  smallRpmGauge.value = 11;

  EXPECT_EQ(CopyLiveValuesToGaugeWindowDisplays(), 0);
  EXPECT_EQ(mediumAfrGauge.value, 147);
  EXPECT_EQ(largeAfrGauge.value, 147);
  EXPECT_EQ(largeBoostGauge.value, 180);
  EXPECT_EQ(mediumRpmGauge.value, 4321);
  EXPECT_EQ(largeRpmGauge.value, 4321);
  EXPECT_EQ(largeKnockGauge.value, 900);
  EXPECT_EQ(mediumFuelGauge.value, 33);
  EXPECT_EQ(largeSpeedGauge.value, 1234);
  EXPECT_EQ(largeSpeedGauge.extraValue, 98765);
  // 13800 mV x 3060 / 100000 = 422.28: 42.2 V in tenths.
  EXPECT_EQ(mediumBatteryGauge.value, 422);
  EXPECT_EQ(mediumOilTempGauge.value, 0);
  EXPECT_EQ(mediumOilPressureGauge.value, 0);
  // Not this window's: the ECU temperature, the second needles, the small gauges.
  EXPECT_EQ(mediumEcuTempGauge.value, 55);
  EXPECT_EQ(mediumAfrGauge.secondValue, 130);
  EXPECT_EQ(largeAfrGauge.secondValue, 131);
  EXPECT_EQ(mediumBoostGauge.secondValue, 132);
  EXPECT_EQ(smallRpmGauge.value, 11);

  // A damaged reading cannot overflow the product: 2 000 000 mV is 6120.0 V.
  Live.batteryMv = 2000000;
  CopyLiveValuesToGaugeWindowDisplays();
  // The product is 6 120 000 000, beyond 32 bits, so it has to be formed in a wider type before
  // the division.
  EXPECT_EQ(mediumBatteryGauge.value, 61200);
  // The result is cut towards zero: -422.28 gives -422, not -423.
  EXPECT_EQ(BatteryVolts(-13800), -422);
}

TEST_F(LiveStepsTest, TextsOfTheGaugeWindow) {
  currentTimeText = "12:34:56";
  currentDateText = "16.12.2026";
  Live.gear = 3;
  Live.tripDistance = 12345;
  Live.fuelPump = 1;
  Live.fan1 = 2;        // any value but 1 is off
  Live.fan2 = 0;
  Live.waterInjection = 1;
  Live.aux1In = 1;
  Live.aux2In = -1;
  Live.aux3In = 1;
  Live.mapSetA = 1;
  std::map<int, std::string> t;
  std::vector<int> order;
  // The map finds a text by its gadget but sorts its keys, so the order of the list is kept
  // separately.
  for (const auto& [gadget, text] : GaugeWindowTexts()) {
    t[gadget] = text;
    order.push_back(gadget);
  }
  EXPECT_EQ(order, (std::vector<int>{1495, 1496, 1502, 1526, 1489, 1491, 1493, 1504, 1524, 1514, 1516, 1522}));
  EXPECT_EQ(t[1495], "12:34:56");
  EXPECT_EQ(t[1496], "16.12.2026");
  EXPECT_EQ(t[1502], "3");
  EXPECT_EQ(t[1526], "123.45");
  EXPECT_EQ(t[1489], "on");
  EXPECT_EQ(t[1491], "off");
  EXPECT_EQ(t[1493], "off");
  EXPECT_EQ(t[1504], "on");
  EXPECT_EQ(t[1524], "on");
  EXPECT_EQ(t[1514], "off");
  EXPECT_EQ(t[1516], "on");
  EXPECT_EQ(t[1522], "A");
  Live.mapSetA = 0;
  EXPECT_EQ(GaugeWindowTexts().back().second, "B");

  // Hundredths with a sign: -5 has a whole part of 0 and must still show its minus, and the lowest
  // 32-bit value has no positive counterpart in 32 bits.
  struct Day {
    int32_t trip;
    const char* text;
  } days[] = {{0, "0.00"}, {5, "0.05"}, {-5, "-0.05"}, {-12345, "-123.45"}, {100, "1.00"},
              {2147483647, "21474836.47"}, {-2147483647 - 1, "-21474836.48"}};
  for (const Day& d : days) EXPECT_EQ(DayDistanceText(d.trip), d.text) << d.trip;
}

TEST_F(LiveStepsTest, SampleComputesTheSharedInjectorDuty) {
  injectorOpenTime = 10;
  struct Case {
    int32_t injTime, rpm, duty;
  } cases[] = {{500, 6000, 30}, {1000, 9000, 82}, {0, 6000, 0}, {500, 0, 0}, {5000, 9000, 100}};
  // The opening time of 10 counts as 100: (500 + 100) x 6000 + 30000 over 60000 is 60, halved 30.
  // Without injection the duty is 0, although the opening time alone would give 5; the last case
  // works out at 382 and is capped.
  for (const Case& c : cases) {
    Live.injTime = c.injTime;
    Live.engineRpm = c.rpm;
    ConvertLiveSample();
    EXPECT_EQ(Live.injDutyPercent, c.duty) << c.injTime << " at " << c.rpm;
  }
}

}  // namespace
}  // namespace k29
