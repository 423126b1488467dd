// The power charts: the row rule, the live sweep and its wrap, the playback pen and its
// view, the keys and the cursor, and the power-curve sheet.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/calibration.h"
#include "core/window_loop.h"
#include "ecu_link/live_values.h"
#include "logging/chart_backgrounds.h"
#include "logging/log_channels.h"
#include "logging/logging_state.h"
#include "logging/power_charts.h"
#include "logging/power_computation.h"
#include "logging/power_log.h"
#include "logging/power_window.h"
#include "platform/ui.h"
#include "support/program_fixture.h"

namespace k29 {
namespace {

namespace fs = std::filesystem;

constexpr int kChartView = 1841, kScrollBar = 1840;
constexpr uint32_t kSpeedColour = 0xFF0009;   // the km/h trace
constexpr uint32_t kRed = 0x0000FF, kGreen = 0x008000;
constexpr uint32_t kHpColour = 0x8000FF, kNmColour = 0xFF8080;

class PowerChartsTest : public testing::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    InitLogChannelRecords();
    Live = LiveValues{};
    PowerSpanScale = 2;
    PowerSpanSeconds = 30;
    powerZoom = 0;
    powerChartPage = 0;
    powerCursorOn = 0;
    powerScrollX = 0;
    for (auto& on : PowerLoggingSlotOn) on = 0;
    PowerLoggingSlotOn[2] = 1;   // km/h only: a colour no grid line has
    DrawChartBackgroundImages();
    plat::OpenWindow(PowerLoggingWindowNo, 0, 0, 700, 420, "power");
    plat::ImageGadget(kChartView, 38, 0, 602, 375, 2785);
    plat::ScrollBarGadget(kScrollBar, 50, 393, 600, 15, 0, 180, 1);
    int y = 0;
    for (const int text : {1753, 1756, 1809, 1818, 1821}) plat::TextGadget(text, 650, y += 25, 50, 20, "");
    PowerRunReset(ProgramPowerRun());
  }
  void TearDown() override {
    PowerRunReset(ProgramPowerRun());
    powerZoom = 0;
    logGraphX = 0;
    ProgramTest::TearDown();
  }
};

TEST_F(PowerChartsTest, ValuesBecomeRowsByTheirChannelsRange) {
  struct Case {
    int row;
    int64_t value;
    int32_t pixel;
  };
  const Case cases[] = {
      {1, 4000, 180}, {1, 9000, 5},   {1, -100, 355},             // RPM 0 ... 8000
      {4, 100, 21},   {4, 120, 21},   {4, 50, 180},               // TPS -5 ... 105, limited first
      {3, 147, 191},                                              // A/F 100 ... 200
      {1, 2147483647, 5}, {1, -2147483648LL, 355},                // values from a damaged file
      {13, 1000000000000LL, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(PowerChannelRow(c.row, c.value), c.pixel);
  }
  // Temperatures are drawn in whole degrees: 25.4 °C as 25, row 355 − 25 × 350 / 60.
  Live.airTemp = 254;
  EXPECT_EQ(PowerChannelRow(7, PowerChannelValues()[6]), 210);
  Live.horsepower = 250.4f;
  EXPECT_EQ(PowerChannelValues()[12], 250);
  EXPECT_EQ(PowerChartRow(5, 10, 10, false), 355) << "an empty range";
}

TEST_F(PowerChartsTest, LivePenWrapsAtTheRightEdgeOntoANewPage) {
  Live.vehicleSpeed = 1250;   // row 355 − 175 = 180
  logGraphX = 0;
  DrawPowerLiveChart();       // only takes the values
  EXPECT_EQ(logGraphX, 1);
  logGraphX = 599;
  Live.vehicleSpeed = 2500;   // to row 5
  DrawPowerLiveChart();
  EXPECT_EQ(plat::ImagePixel(2785, 598, 180), kSpeedColour) << "the segment before the wrap";
  EXPECT_EQ(logGraphX, 1);
  EXPECT_EQ(powerChartPage, 1);
  EXPECT_EQ(plat::ImagePixel(2785, 300, 360), 0xFFFFFFu) << "the label band painted white";
  EXPECT_NE(plat::ImagePixel(2785, 600, 5), kSpeedColour);
  // Page 1 at 30 s: 30, 32 ... 64, the last one centred on x 680 beyond the image. The
  // label "30" lies centred on x 0; "64" is the eighteenth.
  bool inkAtZero = false;
  for (int y = 358; y < 372; ++y) {
    for (int x = 0; x < 8; ++x) inkAtZero = inkAtZero || plat::ImagePixel(2785, x, y) == 0x000000u;
  }
  EXPECT_TRUE(inkAtZero);
  // The next segment starts at column 1 (from column 0).
  Live.vehicleSpeed = 0;
  DrawPowerLiveChart();
  EXPECT_EQ(plat::ImagePixel(2785, 0, 5), kSpeedColour);
  EXPECT_EQ(logGraphX, 2);
  EXPECT_EQ(plat::ImagePixel(2785, 2, 100), kRed) << "the pen";
  EXPECT_EQ(plat::GetGadgetState(kChartView), 2785);
  fs::create_directories(fs::temp_directory_path() / "k29-shots");
  for (int k = 0; k < 300; ++k) {
    Live.vehicleSpeed = (k * 37) % 2500;
    Live.engineRpm = 1000 + 20 * k;
    DrawPowerLiveChart();
  }
  EXPECT_TRUE(plat::SaveImagePng(2785, (fs::temp_directory_path() / "k29-shots" / "power_live_chart.png").string()));
}

TEST_F(PowerChartsTest, PlaybackPenKeepsThePenInTheViewAndStaysInsideTheChart) {
  powerChartWidth = 1002;
  plat::CopyImage(2786, 2787);
  DrawDecimalChartBackground(2786, 1002, 375, 2, 0xF4F4F4);
  plat::CopyImage(2786, 2787);
  Live.vehicleSpeed = 1250;
  logGraphX = 0;
  DrawPowerPlaybackChart();   // only takes the values
  logGraphX = 600;
  DrawPowerPlaybackChart();
  EXPECT_EQ(logGraphX, 601);
  EXPECT_EQ(powerScrollX, 21);
  EXPECT_EQ(plat::GetGadgetState(kScrollBar), 0);
  EXPECT_EQ(plat::GetGadgetState(kChartView), 2788);
  EXPECT_EQ(plat::ImagePixel(2788, 600 - 21, 180), kSpeedColour);
  EXPECT_EQ(plat::ImagePixel(2787, 599, 180), kSpeedColour);
  EXPECT_EQ(plat::ImagePixel(2787, 599, 181), kSpeedColour) << "two pixels across";
  EXPECT_NE(plat::ImagePixel(2787, 599, 182), kSpeedColour);

  // Zoomed: two pixels a call.
  powerZoom = 1;
  logGraphX = 10;
  DrawPowerPlaybackChart();
  EXPECT_EQ(logGraphX, 12);
  EXPECT_EQ(plat::ImagePixel(2787, 8, 180), kSpeedColour);
  EXPECT_EQ(plat::ImagePixel(2787, 9, 180), kSpeedColour);
  EXPECT_EQ(powerScrollX, 0);

  // The pen past the right end: nothing is drawn outside, the view ends at the image's end.
  powerZoom = 0;
  logGraphX = 1030;
  DrawPowerPlaybackChart();
  EXPECT_EQ(powerScrollX, 1002 - 602);
  EXPECT_EQ(plat::GetGadgetState(kScrollBar), 400 / 80);
  EXPECT_EQ(plat::ImageWidth(2788), 602);
  EXPECT_NE(plat::ImagePixel(2788, 601, 200), 0x000000u) << "no black beyond the chart";
}

// The power and torque lines end before a sample without a figure and start again after
// it, also where that sample falls between two steps of the chart (two samples a step at the
// 30-s span); the other channels go on. The cursor shows no figure there.
TEST_F(PowerChartsTest, PowerAndTorqueLinesNeverBridgeSamplesWithoutAFigure) {
  powerChartWidth = 602;
  DrawDecimalChartBackground(2786, 602, 375, 2, 0xF4F4F4);
  plat::CopyImage(2786, 2787);
  PowerLoggingSlotOn[13] = PowerLoggingSlotOn[14] = 1;
  powerZoom = 1;  // two pixels a step, so a step's own columns show
  PowerRun& run = ProgramPowerRun();
  for (int32_t i = 0; i < 20; ++i) {
    run.At(kPowerSamples, i) = 250;
    run.At(kTorqueSamples, i) = 420;
  }
  // Sample 5 lies between the steps at samples 4 and 6; sample 10 is a step's own.
  for (const int32_t i : {5, 10}) run.At(kPowerSamples, i) = run.At(kTorqueSamples, i) = kNoPowerFigure;
  // Power and torque go up and down at every step, so that each segment crosses the middle
  // of its rows in the middle column of its own (2 × step − 1), away from the segments
  // beside it: HP 300 / 500 (rows 145 / 5, middle 75), Nm 0 / 250 (rows 355 / 209, middle
  // 282). The speed stays on row 180.
  Live.vehicleSpeed = 1250;
  logGraphX = 0;
  for (int32_t step = 0; step <= 8; ++step) {
    run.sampleCount = 2 * step + 1;  // the step's sample is 2 × step
    Live.horsepower = step % 2 == 0 ? 300.0f : 500.0f;
    Live.torqueNm = step % 2 == 0 ? 0.0f : 250.0f;
    DrawPowerPlaybackChart();
  }
  struct Case {
    int step;
    bool drawn;
  };
  const Case cases[] = {{1, true}, {2, true}, {3, false}, {4, true}, {5, false}, {6, false}, {7, true}, {8, true}};
  const auto inColumn = [](int x, int fromY, int toY, uint32_t colour) {
    bool found = false;
    for (int y = fromY; y <= toY; ++y) found = found || plat::ImagePixel(2787, x, y) == colour;
    return found;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    const int column = 2 * c.step - 1;
    EXPECT_EQ(inColumn(column, 55, 95, kHpColour), c.drawn);
    EXPECT_EQ(inColumn(column, 262, 302, kNmColour), c.drawn);
    EXPECT_EQ(plat::ImagePixel(2787, column, 180), kSpeedColour);
  }

  // The cursor on sample 10 (view x 10, zoomed, factor 2): no power or torque.
  run.sampleCount = 20;
  plat::SetGadgetText(1818, "old");
  plat::SetGadgetText(1821, "old");
  powerCursorOn = 1;
  powerScrollX = 0;
  powerCursorX = 10;
  ASSERT_EQ(PowerCursorSample(), 10);
  ShowPowerCursorReadout();
  EXPECT_EQ(plat::GetGadgetText(1818), "");
  EXPECT_EQ(plat::GetGadgetText(1821), "");
  powerCursorX = 11;  // sample 11
  ShowPowerCursorReadout();
  EXPECT_EQ(plat::GetGadgetText(1818), "250");
  EXPECT_EQ(plat::GetGadgetText(1821), "420");
}

TEST_F(PowerChartsTest, KeysMoveTheViewAndTheCursorReadsItsSample) {
  powerChartWidth = 700;
  DrawDecimalChartBackground(2786, 700, 375, 2, 0xF4F4F4);
  plat::CopyImage(2786, 2787);
  const int32_t expected[] = {40, 80, 98, 98};
  for (const int32_t x : expected) {
    PowerKeyScroll(1);
    EXPECT_EQ(powerScrollX, x);
  }
  // One scale for the bar: 80 pixels a step.
  EXPECT_EQ(plat::GetGadgetState(kScrollBar), 1);
  PowerKeyScroll(-1);
  EXPECT_EQ(powerScrollX, 58);
  EXPECT_EQ(plat::GetGadgetState(kScrollBar), 0);
  PowerKeyScroll(-1);
  PowerKeyScroll(-1);
  EXPECT_EQ(powerScrollX, 0);

  // Cursor at view x 300 over scroll 80, factor 2: sample (80 + 300) × 2 = 760.
  PowerRun& run = ProgramPowerRun();
  run.sampleCount = 1000;
  for (int32_t i = 0; i < 1000; ++i) {
    run.At(kTimeSamples, i) = 25 * i;
    run.At(kRpmSamples, i) = 2000 + i;
    run.At(kSpeedSamples, i) = i;
    run.At(kInjTimeSamples, i) = 1234;
  }
  powerChartWidth = 1002;
  DrawDecimalChartBackground(2786, 1002, 375, 2, 0xF4F4F4);
  plat::CopyImage(2786, 2787);
  powerScrollX = 80;
  powerCursorOn = 1;
  powerCursorX = 300;
  EXPECT_EQ(PowerCursorSample(), 760);
  ShowPowerCursorReadout();
  EXPECT_EQ(plat::GetGadgetText(1753), "2760");
  EXPECT_EQ(plat::GetGadgetText(1756), "76.0");
  EXPECT_EQ(plat::GetGadgetText(1809), "12.34");
  EXPECT_EQ(logTimeMs, 19000);
  // Shift+Right: one pixel, the cursor drawn on the view.
  PowerKeyCursor(1);
  EXPECT_EQ(powerCursorX, 301);
  EXPECT_EQ(plat::ImagePixel(2788, 301, 100), kRed);
  EXPECT_EQ(plat::GetGadgetText(1753), "2762");
  // At the right edge the view scrolls under the cursor.
  powerCursorX = 596;
  PowerKeyCursor(1);
  EXPECT_EQ(powerCursorX, 596);
  EXPECT_EQ(powerScrollX, 81);
  // Beyond the samples computed the readout stays on the last one; without samples none.
  powerScrollX = 400;
  powerCursorX = 600;
  EXPECT_EQ(PowerCursorSample(), 999);
  run.sampleCount = 0;
  EXPECT_EQ(PowerCursorSample(), -1);
  plat::SetGadgetText(1753, "kept");
  ShowPowerCursorReadout();
  EXPECT_EQ(plat::GetGadgetText(1753), "kept");
  // The cursor keys do nothing before a cursor is placed.
  powerCursorOn = 0;
  PowerKeyCursor(-1);
  EXPECT_EQ(powerCursorX, 600);
}

// Samples `from` ... `from` + n − 1 at full throttle, 150 rpm apart from `rpm`.
void FullThrottle(PowerRun& run, int32_t from, int32_t n, int32_t rpm) {
  for (int32_t i = from; i < from + n; ++i) {
    run.At(kTpsSamples, i) = 95;
    run.At(kSmoothedRpmSamples, i) = rpm + 150 * (i - from);
    run.At(kPowerSamples, i) = 200;   // row 355 − 127 = 228
    run.At(kTorqueSamples, i) = 400;  // row 355 − 254 = 101
  }
  run.sampleCount = from + n;
}

int DotsOnRow(int y, uint32_t colour) {
  int dots = 0;
  bool inside = false;
  for (int x = 0; x < 602; ++x) {
    const bool on = plat::ImagePixel(2793, x, y) == colour;
    if (on && !inside) ++dots;
    inside = on;
  }
  return dots;
}

TEST_F(PowerChartsTest, SheetPlotsSettledFullThrottleSamplesAndAddsRunsUp) {
  revLimitRpm = 7000;
  PowerRun& run = ProgramPowerRun();
  FullThrottle(run, 0, 25, 2000);    // 2000 ... 5600 rpm
  DrawPowerCurveSheet();
  EXPECT_EQ(DotsOnRow(228, kRed), 5);
  EXPECT_EQ(DotsOnRow(101, kGreen), 5);
  // The first dot is the 21st sample's: 5000 rpm, x = 4000 × 600 / 7000 = 342.
  EXPECT_EQ(plat::ImagePixel(2793, 342, 228), kRed);
  EXPECT_NE(plat::ImagePixel(2793, 329, 228), kRed);

  // From 150 rpm below the limit on nothing is plotted, and a lift resets the stretch.
  plat::CopyImage(2792, 2793);
  PowerRunReset(run);
  FullThrottle(run, 0, 30, 6850);
  DrawPowerCurveSheet();
  EXPECT_EQ(DotsOnRow(228, kRed), 0);
  PowerRunReset(run);
  FullThrottle(run, 0, 30, 1950);
  run.At(kTpsSamples, 5) = 80;
  DrawPowerCurveSheet();
  EXPECT_EQ(DotsOnRow(228, kRed), 4) << "samples 26 ... 29 only";

  // A second run adds its dots; "clear HP" brings back the clean sheet.
  PowerRunReset(run);
  FullThrottle(run, 0, 22, 2100);
  DrawPowerCurveSheet();
  EXPECT_EQ(DotsOnRow(228, kRed), 6);
  ClearPowerCurveSheet();
  EXPECT_EQ(DotsOnRow(228, kRed), 0);
  EXPECT_EQ(plat::GetGadgetState(kChartView), 2793);
  // A count beyond the buffers stays within them.
  run.sampleCount = 2147483647;
  DrawPowerCurveSheet();
}

// Black pixels in the band below the caption where the sheet's gap note goes, beyond those
// of the clean sheet's grid.
int InkBelowTheCaption() {
  int ink = 0;
  for (int y = 145; y < 183; ++y) {
    for (int x = 1; x < 400; ++x) {
      ink += plat::ImagePixel(2793, x, y) == 0x000000u && plat::ImagePixel(2792, x, y) != 0x000000u;
    }
  }
  return ink;
}

// Samples without a figure get no point on the sheet; a run with gaps says so below the
// caption, and the next run's sheet without gaps no longer does.
TEST_F(PowerChartsTest, SheetPlotsNoPointWithoutAFigureAndCarriesTheGapNote) {
  revLimitRpm = 7000;
  plat::CopyImage(2792, 2793);
  PowerRun& run = ProgramPowerRun();
  FullThrottle(run, 0, 25, 2000);  // dots from sample 20 on
  run.At(kPowerSamples, 21) = run.At(kTorqueSamples, 21) = kNoPowerFigure;
  run.At(kPowerSamples, 23) = kNoPowerFigure;
  run.gaps = PowerGaps{1, 3000, 14975};
  DrawPowerCurveSheet();
  EXPECT_EQ(DotsOnRow(228, kRed), 3);
  EXPECT_EQ(DotsOnRow(101, kGreen), 4);
  // Sample 21 at 5150 rpm: x = 4150 × 600 / 7000 = 355.
  EXPECT_NE(plat::ImagePixel(2793, 355, 228), kRed);
  EXPECT_NE(plat::ImagePixel(2793, 355, 101), kGreen);
  EXPECT_GT(InkBelowTheCaption(), 0) << "the gap note";

  PowerRunReset(run);
  FullThrottle(run, 0, 25, 2000);
  DrawPowerCurveSheet();
  EXPECT_EQ(InkBelowTheCaption(), 0) << "the earlier run's note painted over";
}

}  // namespace
}  // namespace k29
