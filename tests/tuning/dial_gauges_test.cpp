// Needles over a gauge face: angles of the catalogue's scales, the peak hold and its
// decay, the value texts, and the needles as drawn.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>

#include "core/program_state.h"
#include "core/startup.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "tuning/dial_gauges.h"

namespace k29 {
namespace {

constexpr uint32_t kOrange = 0x0080FF;
constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kGreen = 0x008000;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kFace = 0xD8E9EC;

TEST(DialGauges, AnglesOfTheCatalogueScales) {
  struct Case {
    int32_t value, minValue, maxValue, angle;
  };
  const Case cases[] = {
      {4500, 0, 9000, 180},     // RPM: needle up
      {0, 0, 9000, 45},
      {9000, 0, 9000, 315},
      {150, 200, 100, 180},     // A/F, reversed
      {250, 200, 100, 45},      // below the reversed scale's start
      {50, 200, 100, 315},
      {100, 140, 60, 180},      // Lambda
      {-20, -10, 50, 45},       // far below
      {900, -10, 50, 315},      // far above
      {1, 0, 9000, 45},         // truncation toward zero
      {34, 0, 9000, 46},
      {77, 50, 50, 45},         // no range: the scale's start
      {INT32_MAX, INT32_MIN, INT32_MAX, 315},   // the product needs 64 bits
      {INT32_MIN, INT32_MAX, INT32_MIN, 315},
      {0, INT32_MIN, INT32_MAX, 180},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GaugeAngle(c.value, c.minValue, c.maxValue), c.angle) << c.value << " on " << c.minValue << ".." << c.maxValue;
  }
}

TEST(DialGauges, NeedleEndsComeFromTheSinTable) {
  FillSinTable();
  struct Case {
    int32_t angle, length;
    int x, y;
  };
  const Case cases[] = {
      {0, 40, 60, 100},    // straight down
      {90, 40, 20, 60},    // left
      {180, 40, 60, 20},   // up
      {270, 40, 100, 60},  // right
      {45, 40, 32, 88},    // 60 - 28.28, 60 + 28.28
      {315, 75, 113, 113}, // 60 + 53.03
      {135, 47, 27, 27},   // 60 - 33.23
  };
  for (const Case& c : cases) {
    const NeedlePoint p = NeedleEnd(60, 60, c.length, c.angle);
    EXPECT_EQ(p.x, c.x) << c.angle;
    EXPECT_EQ(p.y, c.y) << c.angle;
  }
}

TEST(DialGauges, ValueTextsByDecimals) {
  EXPECT_EQ(GaugeValueText(4500, 0), "4500");
  EXPECT_EQ(GaugeValueText(147, 1), "14.7");
  EXPECT_EQ(GaugeValueText(100, 2), "1.00");
  EXPECT_EQ(GaugeValueText(5, 2), "0.05");
  EXPECT_EQ(GaugeValueText(-5, 1), "-0.5");
  EXPECT_EQ(GaugeValueText(-250, 1), "-25.0");
  EXPECT_EQ(GaugeValueText(456, 1), "45.6");
  EXPECT_EQ(GaugeValueText(123, 3), "");
  EXPECT_EQ(GaugeValueText(123, -1), "");
}

TEST(DialGauges, ShortHeldPeakHoldsTwentyDrawingsThenDecays) {
  int32_t peak = 0, counter = 0;
  EXPECT_EQ(AdvancePeak(1000, 1, peak, counter), 1000);
  for (int call = 2; call <= 20; ++call) {
    EXPECT_EQ(AdvancePeak(0, 1, peak, counter), 1000) << call;
    EXPECT_EQ(peak, 1000) << call;
  }
  // The 21st drawing still shows 1000, then keeps 92 %.
  EXPECT_EQ(AdvancePeak(0, 1, peak, counter), 1000);
  EXPECT_EQ(peak, 920);
  EXPECT_EQ(AdvancePeak(0, 1, peak, counter), 920);
  EXPECT_EQ(peak, 846);
  EXPECT_EQ(AdvancePeak(0, 1, peak, counter), 846);
  EXPECT_EQ(peak, 778);
  // A larger value is a new peak, held again.
  EXPECT_EQ(AdvancePeak(900, 1, peak, counter), 900);
  EXPECT_EQ(counter, 19);
  EXPECT_EQ(peak, 900);
}

TEST(DialGauges, PeakWithoutShortHoldStaysAndDecayReachesZero) {
  int32_t peak = 0, counter = 0;
  AdvancePeak(500, 0, peak, counter);
  for (int i = 0; i < 100; ++i) AdvancePeak(-20, 0, peak, counter);
  EXPECT_EQ(peak, 500);
  EXPECT_EQ(counter, 20);
  // Each decay moves at least 1 toward zero; a large peak cannot overflow.
  peak = INT32_MAX;
  counter = 0;
  for (int i = 0; i < 400; ++i) AdvancePeak(INT32_MIN, 1, peak, counter);
  EXPECT_EQ(peak, 0);
  peak = -1000;   // a negative peak decays toward zero as well
  counter = 0;
  AdvancePeak(-5000, 1, peak, counter);
  EXPECT_EQ(peak, -920);
}

class NeedleDrawing : public ::testing::Test {
 protected:
  static constexpr int kImage = 4010;
  void SetUp() override {
    plat::ShutdownToolkit();
    plat::test::ResetHooks();
    FillSinTable();
  }
  void TearDown() override { plat::ShutdownToolkit(); }

  static GaugeNeedles Small() {
    GaugeNeedles n;
    n.size = 60;
    n.needleLength = 40;
    return n;
  }
  void Draw(const GaugeNeedles& n) {
    ASSERT_TRUE(plat::CreateImage(kImage, 120, 103, kFace));
    ASSERT_TRUE(plat::StartImageDrawing(kImage));
    DrawGaugeNeedles(n, 60, 60);
    plat::StopDrawing();
  }
  static uint32_t At(int x, int y) { return plat::ImagePixel(kImage, x, y); }
  static int Count(uint32_t colour) {
    int c = 0;
    for (int y = 0; y < 103; ++y)
      for (int x = 0; x < 120; ++x) c += At(x, y) == colour;
    return c;
  }
};

TEST_F(NeedleDrawing, MainPeakAndSecondNeedlesWithTheCentreDot) {
  GaugeNeedles n = Small();
  n.mainAngle = 180;    // up
  n.peakShown = true;
  n.peakAngle = 270;    // right
  n.secondShown = true;
  n.secondAngle = 90;   // left
  Draw(n);
  EXPECT_EQ(At(60, 60), kBlack);
  EXPECT_EQ(At(60, 40), kOrange);
  EXPECT_EQ(At(62, 40), kOrange);    // 5 pixels wide
  EXPECT_EQ(At(63, 40), kFace);
  EXPECT_EQ(At(60, 20), kOrange);    // to the end
  EXPECT_EQ(At(60, 17), kFace);      // the round pen end covers 2 beyond
  EXPECT_EQ(At(80, 60), kRed);
  EXPECT_EQ(At(80, 61), kRed);       // 3 pixels wide
  EXPECT_EQ(At(80, 62), kFace);
  EXPECT_EQ(At(40, 60), kGreen);
}

TEST_F(NeedleDrawing, PeakAndSecondNeedlesHideWhereTheMainNeedlePoints) {
  GaugeNeedles n = Small();
  n.mainAngle = 200;
  n.peakShown = true;
  n.peakAngle = 200;
  n.secondShown = true;
  n.secondAngle = 200;
  Draw(n);
  EXPECT_EQ(Count(kRed), 0);
  EXPECT_EQ(Count(kGreen), 0);
  EXPECT_GT(Count(kOrange), 150);
  n.peakShown = false;
  n.peakAngle = 90;
  n.secondShown = false;
  n.secondAngle = 270;
  Draw(n);
  EXPECT_EQ(Count(kRed), 0);
  EXPECT_EQ(Count(kGreen), 0);
}

TEST_F(NeedleDrawing, ValueTextBelowTheCentreAndTheSecondLineWhenUp) {
  // Texts lie below the centre, between y = cy + size / 2 - 16 and the face's bottom.
  auto inkRows = [&](int y0, int y1) {
    int c = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = 20; x < 100; ++x) c += At(x, y) == kBlack;
    return c;
  };
  GaugeNeedles n = Small();
  n.mainAngle = 180;
  n.valueText = "4500";
  Draw(n);
  EXPECT_GT(inkRows(87, 102), 10);   // y = 60 + 30 - 3
  EXPECT_EQ(inkRows(61, 86), 0);
  n.textUp = true;
  n.extraText = "45.6";
  Draw(n);
  EXPECT_GT(inkRows(74, 86), 10);    // y = 60 + 30 - 16
  EXPECT_GT(inkRows(95, 102), 5);    // the second line from y = 95
  n.valueText.clear();
  n.extraText.clear();
  Draw(n);
  EXPECT_EQ(inkRows(61, 102), 0);
}

}  // namespace
}  // namespace k29
