// The traces of the data logging window, pixel by pixel: rows of a channel's range, the
// first tick of a sweep, the pen and the erasing columns, the wrap at the right edge and
// values far outside the range.
#include "logging/data_log_graphs.h"

#include <gtest/gtest.h>

#include <climits>

#include "logging/chart_backgrounds.h"
#include "logging/logging_state.h"
#include "platform/ui.h"
#include "support/program_fixture.h"

namespace k29 {
namespace {

// Drives the trace drawing one tick at a time and reads the field images back. Each
// DrawDataLogGraphs call joins the value kept in logTraceLastValue to the channel's current one,
// then moves logGraphX on, so a test steers the next segment by changing channel.value between
// calls. The fixture puts one shared record in all slots but switches on slot 1 only, which leaves
// a single trace to follow.
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kBlack = 0x000000;
constexpr int kField1 = 2776;

class DataLogGraphsTest : public testing::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    int argc = 0;
    plat::InitToolkit(argc, nullptr);
    CreateFilledImage(kDataLogFieldImage, 600, 110, kWhite);
    saved = logSlots;
    // The range is 100 to 200 and the value 150, so the trace starts in the middle, at row 55.
    channel = LogChannelRecord{100, 200, 2729, "Test", "", 0, 150};
    for (int k = 1; k <= kLogSlotCount; ++k) {
      logSlots[static_cast<size_t>(k)] = &channel;
      DataLoggingSlotOn[static_cast<size_t>(k)] = 0;
    }
    DataLoggingSlotOn[1] = 1;
    logSpanFactor = 2;
    ClearDataLogGraphs();
  }
  void TearDown() override {
    // The slots point at the fixture's own record, or at a test's local one, so the saved pointers
    // must come back before anything uses the slots again.
    logSlots = saved;
    for (int k = 1; k <= kLogSlotCount; ++k) DataLoggingSlotOn[static_cast<size_t>(k)] = 1;
    logGraphX = 0;
    ProgramTest::TearDown();
  }
  static uint32_t Px(int x, int y) { return plat::ImagePixel(kField1, x, y); }
  static int CountColumn(int x, uint32_t colour) {
    int n = 0;
    for (int y = 0; y < 110; ++y) n += Px(x, y) == colour ? 1 : 0;
    return n;
  }
  static int CountAll(uint32_t colour) {
    int n = 0;
    for (int x = 0; x < 600; ++x) n += CountColumn(x, colour);
    return n;
  }

  LogChannelRecord channel;
  std::array<LogChannelRecord*, kLogSlotCount + 1> saved{};
};

TEST_F(DataLogGraphsTest, RowsOfAChannelsRange) {
  // The row is 105 - (value - low) x 100 / (high - low): 105 - 50 = 55 here. Rows are not clamped,
  // so 250 lands at -45, above the field.
  EXPECT_EQ(DataLogTraceRow(150, 100, 200), 55);
  EXPECT_EQ(DataLogTraceRow(100, 100, 200), 105);
  EXPECT_EQ(DataLogTraceRow(200, 100, 200), 5);
  EXPECT_EQ(DataLogTraceRow(250, 100, 200), -45);
  EXPECT_EQ(DataLogTraceRow(-5, -5, 105), 105);
  EXPECT_EQ(DataLogTraceRow(1, 0, 3), 72);           // 105 - 100/3, truncated
  EXPECT_EQ(DataLogTraceRow(-1, 0, 3), 138);         // 105 - (-100 / 3), truncated toward zero
  // No overflow at the ends of the 32-bit range.
  EXPECT_EQ(DataLogTraceRow(INT_MAX, INT_MIN, INT_MIN + 1), 105 - (int64_t{INT_MAX} - INT_MIN) * 100);
  // An empty range has nothing to divide by and gives the bottom row.
  EXPECT_EQ(DataLogTraceRow(7, 5, 5), 105);
}

TEST_F(DataLogGraphsTest, FirstTickAfterClearDrawsNothingThenSegmentsFollow) {
  DrawDataLogGraphs();
  EXPECT_EQ(logGraphX, 2);
  EXPECT_EQ(CountAll(kWhite), 600 * 110) << "the first tick only takes the values";
  EXPECT_EQ(logTraceLastValue[1], 150);

  DrawDataLogGraphs();   // 150 -> 150 from x 0 to x 2 at row 55
  EXPECT_EQ(Px(0, 55), kBlack);
  EXPECT_EQ(Px(1, 55), kBlack);
  EXPECT_EQ(Px(2, 55), kWhite) << "the end pixel belongs to the next segment";
  EXPECT_EQ(CountColumn(3, kRed), 110) << "the pen one column ahead";
  EXPECT_EQ(CountAll(kBlack), 2);
  // logGraphX is already the end of the next segment, which will run from x 2 to x 4.
  EXPECT_EQ(logGraphX, 4);

  channel.value = 100;   // to row 105
  DrawDataLogGraphs();
  EXPECT_EQ(CountColumn(3, kRed), 0) << "the old pen erased";
  EXPECT_EQ(CountColumn(5, kRed), 110);
  EXPECT_EQ(Px(2, 55), kBlack);
  EXPECT_EQ(Px(3, 105), kWhite);
  EXPECT_EQ(Px(4, 105), kWhite);
  // The line drops 50 rows over two columns, about 25 in each; 10 leaves room for how the line is
  // rasterised.
  EXPECT_GT(CountColumn(3, kBlack), 10) << "a steep segment down to row 105";
  EXPECT_EQ(Px(1, 55), kBlack);
}

TEST_F(DataLogGraphsTest, ValuesOutsideTheRangeAreClipped) {
  DrawDataLogGraphs();
  channel.value = 250;   // row -45
  DrawDataLogGraphs();
  // From row 55 to -45 in two columns, the visible part must fill rows 0 to 55 without a gap, each
  // in column 0 or 1.
  for (int y = 0; y <= 55; ++y) EXPECT_NE(Px(0, y) == kBlack || Px(1, y) == kBlack, false) << y;
  EXPECT_EQ(CountAll(kBlack), CountColumn(0, kBlack) + CountColumn(1, kBlack));
  // The largest value draws at once, straight up out of the field.
  const int before = CountAll(kBlack);
  channel.value = INT_MAX;
  DrawDataLogGraphs();
  EXPECT_EQ(CountAll(kBlack), before) << "from row -45 upwards the segment never enters the field";
  channel.value = 150;
  DrawDataLogGraphs();
  // Rows 0 to 55 are 56 pixels, less the end pixel that is left to the next segment: 55.
  EXPECT_GE(CountColumn(4, kBlack) + CountColumn(5, kBlack) + CountColumn(6, kBlack), 55) << "back from far above";
}

TEST_F(DataLogGraphsTest, SweepWrapsAtTheRightEdge) {
  DrawDataLogGraphs();
  // The first tick leaves x at 2, and 297 more at two pixels each bring it to 2 + 594 = 596.
  for (int i = 0; i < 297; ++i) DrawDataLogGraphs();
  ASSERT_EQ(logGraphX, 596);
  DrawDataLogGraphs();
  ASSERT_EQ(logGraphX, 598);
  EXPECT_EQ(Px(594, 55), kBlack);
  // 598 -> 600: draws at 598, erases columns 0-3 and 599, starts again at 2.
  DrawDataLogGraphs();
  EXPECT_EQ(logGraphX, 2);
  EXPECT_EQ(Px(596, 55), kBlack);
  EXPECT_EQ(Px(597, 55), kBlack);
  for (int x : {0, 1, 2, 3, 599}) EXPECT_EQ(CountColumn(x, kWhite), 110) << x;
  DrawDataLogGraphs();   // from x 0 to x 2
  // The last value is carried over the wrap, so the new sweep draws at once and needs no tick that
  // only takes values.
  EXPECT_EQ(Px(0, 55), kBlack);
  EXPECT_EQ(Px(1, 55), kBlack);
  EXPECT_EQ(CountColumn(3, kRed), 110);
}

TEST_F(DataLogGraphsTest, SlotsDrawInTheirColoursAndOnlyWhenOn) {
  // 50 in 0 to 100 is also row 55, so both traces of field 1 start on the same pixel and its
  // colour tells which was drawn last.
  LogChannelRecord other{0, 100, 2730, "Other", "", 0, 50};
  logSlots[2] = &other;
  logSlots[5] = &other;   // field 2
  DataLoggingSlotOn[2] = 1;
  DrawDataLogGraphs();
  other.value = 60;
  DrawDataLogGraphs();
  EXPECT_EQ(Px(0, 55), 0xFF0009u) << "slot 2 drawn after slot 1 in its trace colour";
  EXPECT_EQ(plat::ImagePixel(2777, 0, 55), kWhite) << "slot 5 is off";
  // The 50 was taken on the first tick although the slot was off; the second tick, at 60, leaves
  // it alone.
  EXPECT_EQ(logTraceLastValue[5], 50) << "a slot that is off keeps its last value";
  EXPECT_EQ(logTraceLastValue[2], 60);
}

TEST_F(DataLogGraphsTest, ThirtySecondSpanAdvancesFourPixels) {
  logSpanFactor = 4;
  // Cleared again so that the sweep starts from the left edge with the new step.
  ClearDataLogGraphs();
  DrawDataLogGraphs();
  DrawDataLogGraphs();
  EXPECT_EQ(logGraphX, 8);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(Px(x, 55), kBlack) << x;
  EXPECT_EQ(CountColumn(5, kRed), 110);
  // Two ticks reached x 8; 147 more give 596, and the last one would reach 600 and wraps to 4.
  for (int i = 0; i < 148; ++i) DrawDataLogGraphs();
  EXPECT_EQ(logGraphX, 4) << "150 ticks a sweep";
}

}  // namespace
}  // namespace k29
