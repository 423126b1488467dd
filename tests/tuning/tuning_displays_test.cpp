// The display records the tuning window shows: the rpm gauges' scales and faces, the
// live values in the small gauges and the bars, and the axis labels on the real window.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "core/startup.h"
#include "core/window_loop.h"
#include "live/gauge_catalogue.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "support/program_fixture.h"
#include "tuning/axis_scales.h"
#include "tuning/sensor_conversions.h"
#include "tuning/tuning_test_support.h"
#include "tuning/tuning_window.h"
#include "tuning_window_fixture.h"

namespace k29 {
namespace {

// Collects the pixels row by row from the top left, so two images can be compared by value with
// ==. The image's width and height are not part of the result.
std::vector<uint32_t> Pixels(int image) {
  std::vector<uint32_t> pixels;
  for (int y = 0; y < plat::ImageHeight(image); ++y)
    for (int x = 0; x < plat::ImageWidth(image); ++x) pixels.push_back(plat::ImagePixel(image, x, y));
  return pixels;
}

// Tests the gauge and bar records without building a window. The records live at namespace scope
// and outlast a test, so they are blanked and initialised before each test and blanked again after
// it; otherwise one test's values could show up in the next.
class TuningGauges : public testing::TuningStateTest {
 protected:
  void SetUp() override {
    TuningStateTest::SetUp();
    plat::ShutdownToolkit();
    FillSinTable();
    WindowBackColour = 0xD8E9EC;
    for (GaugeRecord* g : AllGaugeRecords()) *g = GaugeRecord{};
    for (BarRecord* b : AllBarRecords()) *b = BarRecord{};
    InitGaugeRecords();
    InitBarRecords();
  }
  void TearDown() override {
    plat::ShutdownToolkit();
    for (GaugeRecord* g : AllGaugeRecords()) *g = GaugeRecord{};
    for (BarRecord* b : AllBarRecords()) *b = BarRecord{};
    TuningStateTest::TearDown();
  }
};

TEST_F(TuningGauges, RpmGaugesTakeTheRevRangeAndTheirFacesAreRedrawn) {
  // Three different non-zero minimums, so the checks at the end can tell a minimum that was left
  // alone from one that was set to 0.
  smallRpmGauge.minValue = 100;
  mediumRpmGauge.minValue = 200;
  largeRpmGauge.minValue = 300;
  GaugeRecord* const gauges[] = {&smallRpmGauge, &mediumRpmGauge, &largeRpmGauge};
  // With any earlier face freed, the IsImage check below can pass in the first round only if
  // ApplyRpmScale has drawn a face itself.
  for (GaugeRecord* g : gauges) plat::FreeImage(g->faceImage);
  // Starts with empty faces, so in the first round any face with pixels counts as different.
  std::vector<std::vector<uint32_t>> lastFaces(3);

  // The rows alternate between the 10000 and the 8000 scale because each face must differ from the
  // one before; two neighbouring rows with the same scale would fail that check. The last row
  // expects a range value of 2 to act like 1.
  const struct {
    int32_t rpmRangeHigh, warn, alarm, max, divisions;
  } cases[] = {{1, 9000, 9500, 10000, 10}, {0, 7000, 7500, 8000, 8}, {2, 9000, 9500, 10000, 10}};
  for (const auto& c : cases) {
    rpmRangeHigh = c.rpmRangeHigh;
    ApplyRpmScale();
    for (std::size_t i = 0; i < 3; ++i) {
      const GaugeRecord& g = *gauges[i];
      EXPECT_EQ(g.warnFrom, c.warn) << i;
      EXPECT_EQ(g.alarmFrom, c.alarm) << i;
      EXPECT_EQ(g.maxValue, c.max) << i;
      EXPECT_EQ(g.majorDivisions, c.divisions) << i;
      EXPECT_EQ(g.minorTicks, 30) << i;
      ASSERT_TRUE(plat::IsImage(g.faceImage)) << "face drawn for " << i;
      const auto face = Pixels(g.faceImage);
      EXPECT_NE(face, lastFaces[i]) << "face redrawn with the new scale, gauge " << i;
      lastFaces[i] = face;
    }
  }
  EXPECT_EQ(smallRpmGauge.minValue, 100);
  EXPECT_EQ(mediumRpmGauge.minValue, 200);
  EXPECT_EQ(largeRpmGauge.minValue, 0) << "only the large gauge starts at 0";
}

TEST_F(TuningGauges, LiveValuesReachTheSmallGaugesAndTheBars) {
  // The inputs all differ from one another, so a value copied to the wrong gauge or bar shows up
  // as a wrong number.
  Live.afr = 147;
  Live.targetAfr = 120;
  Live.boostKpa = 180;
  Live.targetBoost = 200;
  Live.engineRpm = 6000;
  Live.targetRpm = 900;
  Live.vehicleSpeed = 1234;
  Live.gearSpeed = 1200;
  Live.batteryMv = 12500;
  Live.acceleration = 2.5f;
  Live.mapAccel = -40;
  Live.ignMeasured = 25;
  Live.cylinderKnock3 = 333;
  Live.loadMv = 3100;
  Live.tpsPercent = 77;
  Live.tpsAccel = 12;
  Live.injAccelCorr = 8;
  Live.mafMv = 2222;
  Live.itcTemp = 41;
  // Set to non-zero first, so the 0 expected below proves that the copy writes these two gauges
  // and does not just skip them.
  smallOilPressureGauge.value = 5;
  smallOilTempGauge.value = 6;
  CopyLiveValuesToTuningDisplays();

  EXPECT_EQ(smallAfrGauge.value, 147);
  EXPECT_EQ(smallAfrGauge.secondValue, 120);
  // Lambda times 100 in whole numbers: AFR x 100 / 147, where adding 73, half the divisor, rounds
  // to nearest. For 120 that gives 12073 / 147 = 82; without the 73 it would be cut to 81.
  EXPECT_EQ(smallLambdaGauge.value, 100);        // (14700 + 73) / 147
  EXPECT_EQ(smallLambdaGauge.secondValue, 82);   // (12000 + 73) / 147 = 82.1
  EXPECT_EQ(smallBoostGauge.value, 180);
  EXPECT_EQ(smallBoostGauge.secondValue, 200);
  EXPECT_EQ(smallRpmGauge.value, 6000);
  EXPECT_EQ(smallRpmGauge.secondValue, 900);
  EXPECT_EQ(smallSpeedGauge.value, 1234);
  EXPECT_EQ(smallSpeedGauge.secondValue, 1200);
  EXPECT_EQ(smallGearSpeedGauge.value, 1200);
  EXPECT_EQ(smallBatteryGauge.value, 382);      // 12500 x 3060 / 100000 = 382.5
  EXPECT_EQ(smallAccelGauge.value, 2) << "2.5 to even";
  EXPECT_EQ(smallMapAccGauge.value, -40);
  EXPECT_EQ(smallIgnMeasGauge.value, 25);
  EXPECT_EQ(smallKnock3Gauge.value, 333);
  EXPECT_EQ(smallItcGauge.value, 41);
  EXPECT_EQ(smallMafGauge.value, 2222);
  EXPECT_EQ(smallOilPressureGauge.value, 0);
  EXPECT_EQ(smallOilTempGauge.value, 0);
  EXPECT_EQ(mediumRpmGauge.value, 0) << "the tuning window shows only small gauges";

  EXPECT_EQ(logRpmBar.value, 6000);
  EXPECT_EQ(logLoadBar1.value, 3100);
  // The load goes to the first log bar only; the second stays at 0 although loadMv is 3100.
  EXPECT_EQ(logLoadBar2.value, 0);
  EXPECT_EQ(afrBar.value, 147);
  EXPECT_EQ(afrBar2.value, 147);
  EXPECT_EQ(targetAfrBar.value, 120);
  EXPECT_EQ(boostBar.value, 180);
  EXPECT_EQ(targetBoostBar.value, 200);
  EXPECT_EQ(injAccBar.value, 8);
  EXPECT_EQ(tpsAccBar.value, 12);
  EXPECT_EQ(tpsBar.value, 77);
  EXPECT_EQ(mapAccBar.value, -40);

  // Received extremes saturate.
  Live.batteryMv = INT_MAX;
  // Both integer products exceed 32 bits, so they need a wider intermediate, while the quotients
  // fit again. Division cuts towards zero: the battery's 65712999.6 becomes 65712999, and (INT_MIN
  // x 100 + 73) / 147 = -1460873229.4 becomes -1460873229. Only the acceleration lies outside the
  // int range and ends at its lower limit.
  Live.afr = INT_MIN;
  Live.acceleration = -1e30f;
  CopyLiveValuesToTuningDisplays();
  EXPECT_EQ(smallBatteryGauge.value, 65712999);   // INT_MAX x 3060 / 100000
  EXPECT_EQ(smallLambdaGauge.value, -1460873229);
  EXPECT_EQ(smallAccelGauge.value, INT_MIN);
}

// ---- On the real window ----------------------------------------------------------------------

class TuningWindowAxes : public testing::TuningWindowBuiltTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TuningWindowBuiltTest::SetUp());
  }
  void TearDown() override {
    // Puts the rev range and the load unit back to 0, so that tests running later in the same
    // process do not start with this test's axes.
    rpmRangeHigh = 0;
    LoadAxisInPercent = 0;
    ProgramTest::TearDown();
  }
};

TEST_F(TuningWindowAxes, LabelsOfTheHighRevRangeAndThePercentLoadAxis) {
  // The settings come before the three calls below, which work out the label texts from them; a
  // later change shows only after the matching call is repeated.
  rpmRangeHigh = 1;
  firmwareVersion = 19;
  internalMapSensor = 1;
  maxLoadMv = 5000;
  minLoadMv = 500;
  engineLoadType = 0;
  LoadAxisInPercent = 1;
  ApplyRpmScale();
  ApplyExhaustAxisLabels();
  ComputeLoadAxisBreakpoints();

  for (int g : {123, 191, 377, 331, 380}) EXPECT_EQ(plat::GetGadgetText(g), "10000") << g;
  for (int g : {114, 182, 272, 322, 301}) EXPECT_EQ(plat::GetGadgetText(g), "3500") << g;
  EXPECT_EQ(plat::GetGadgetText(118), "6250");
  EXPECT_EQ(plat::GetGadgetText(144), "150");
  EXPECT_EQ(plat::GetGadgetText(374), "1000");
  // The lowest load label matches 500 of 5000 mV, which is 10%, and the highest matches the
  // maximum itself.
  for (int g : {92, 160, 252, 281}) EXPECT_EQ(plat::GetGadgetText(g), "10%") << g;
  for (int g : {103, 171, 263, 292}) EXPECT_EQ(plat::GetGadgetText(g), "100%") << g;

  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "k29-shots";
  std::filesystem::create_directories(dir);
  for (int tab : {kTabInjection, kTabBoostPwm, kTabBoostTps}) {
    // The page has to be selected first so that the picture shows its axes. Only the saving is
    // checked; the pictures are not compared with anything.
    plat::SetGadgetState(kTuningPanel, tab);
    EXPECT_TRUE(plat::SaveWindowPng(
        TuningWindowNo, (dir / ("axes_tab" + std::to_string(tab) + ".png")).string()));
  }

  // Back to kPa: the load labels lose their unit.
  LoadAxisInPercent = 0;
  // Changing the unit flag alone does not rewrite the labels; this call does. The same gadgets
  // that showed 10% and 100% now show 5 and 326.
  ComputeLoadAxisBreakpoints();
  for (int g : {92, 160, 252, 281}) EXPECT_EQ(plat::GetGadgetText(g), "5") << g;
  for (int g : {103, 171, 263, 292}) EXPECT_EQ(plat::GetGadgetText(g), "326") << g;
}

}  // namespace
}  // namespace k29
