// The map and curve graphs: probes of the drawn images at cell and point positions on
// small records, the 2-D window's graph and texts, and pictures of catalogue records.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>

#include "core/calibration.h"
#include "core/map_catalogue.h"
#include "core/window_loop.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "support/toolkit_fixture.h"
#include "tuning/map2d_window.h"
#include "tuning/map_graphs.h"
#include "tuning/tuning_loop.h"

namespace k29 {
namespace {

// Draws small, hand-made records into one image and probes single pixels or counts pixels of a
// colour to pin down the layout, the paint order of the layers, the cursors and the handling of
// damaged counts. SmallMap and SmallCurve give a record with nothing painted, so a test switches
// on just what it is about. The 2-D window tests and GraphPictures use the catalogue records
// instead, which have to be initialised first. FollowingCursor is shared by all the drawing and is
// therefore reset around every test.
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;
// Colours hold red in the low byte and blue in the high one, which is why orange is 0x0080FF and
// the marker 0xFF8000.
constexpr uint32_t kRed = 255;
constexpr uint32_t kYellow = 0x00FFFF;
constexpr uint32_t kTrace = 0xF1F145;
constexpr uint32_t kKnock = 0xFF00FF;
constexpr uint32_t kOrange = 0x0080FF;
constexpr uint32_t kGreen = 0x008000;
constexpr uint32_t kGrey = 0x5A6059;
constexpr uint32_t kMarker = 0xFF8000;
// Not a pure blue: pixels are compared exactly, so the low byte of 9 matters.
constexpr uint32_t kBlue = 0xFF0009;
constexpr uint32_t kBackground = 0xE0E0E0;

constexpr int kImage = 5000;
constexpr int kGadget = 300;

class GraphTest : public testing::FreshToolkitTest {
 protected:
  void SetUp() override {
    FreshToolkitTest::SetUp();
    ASSERT_TRUE(plat::LoadFont(2710, "Arial", 10));
    // A value of 1 left behind would turn the live cell orange in tests that expect green.
    FollowingCursor = 0;
  }
  void TearDown() override {
    FollowingCursor = 0;
    FreshToolkitTest::TearDown();
  }

  // A 3 x 2 map of 35 x 20 cells, every layer white, cursors off.
  static MapTable SmallMap() {
    MapTable m;
    m.loadCount = 3;
    m.rpmCount = 2;
    m.cellCount = 6;
    // Divided by the counts this gives cells of 105 / 3 = 35 by 40 / 2 = 20 pixels, the sizes
    // behind the coordinates in the tests.
    m.canvasWidth = 105;
    m.canvasHeight = 40;
    m.backgroundColour = kBackground;
    m.imageNumber = kImage;
    m.markerColour = kMarker;
    // Lies outside the map, so no cell is live until a test sets one.
    m.liveCell = -1;
    // White means an empty layer entry: it is skipped when painting and the layer or background
    // below shows through.
    m.markLayer.fill(kWhite);
    m.traceLayer.fill(kWhite);
    m.knockLayer.fill(kWhite);
    m.changeColour.fill(kWhite);
    return m;
  }

  // A curve of `points` points, every layer white, cursors off.
  static CurveTable SmallCurve(int points, int w, int h) {
    CurveTable c;
    c.pointCount = points;
    c.canvasWidth = w;
    c.canvasHeight = h;
    c.backgroundColour = kBackground;
    c.imageNumber = kImage;
    c.markerColour = kMarker;
    c.axisMin = 0;
    c.axisMax = 100;
    c.livePoint = 0;
    // Style 2 hides the marker and the live point. It is needed because livePoint is clamped into
    // the curve and so cannot be switched off with -1.
    c.markerStyle = 2;
    c.markLayer.fill(kWhite);
    c.changeColour.fill(kWhite);
    return c;
  }

  static uint32_t At(int x, int y) { return plat::ImagePixel(kImage, x, y); }

  // A pixel of map cell (load i, rpm j) near its bottom left corner, away from the text.
  static uint32_t MapCell(const MapTable& m, int i, int j) {
    const int cw = m.canvasWidth / m.loadCount, rh = m.canvasHeight / m.rpmCount;
    // Rpm 0 is the bottom row, so rows are counted down from the top. For load 1, rpm 1 of the
    // small map this is (38, 18), two pixels above the row line and three right of the column
    // line.
    return At(i * cw + 3, (m.rpmCount - 1 - j) * rh + rh - 2);
  }

  // Both corners are included, and a rectangle whose end lies before its start counts 0.
  static int CountColour(int image, uint32_t colour, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) n += plat::ImagePixel(image, x, y) == colour;
    return n;
  }
};

// ---- Map graph ----------------------------------------------------------------------

TEST_F(GraphTest, MapImageHasItsFrameAndGrid) {
  DrawMapGraph(kGadget, SmallMap());
  ASSERT_EQ(plat::ImageWidth(kImage), 105);
  // The bottom outline gets a row of its own below the 40 rows of cells. The right outline does
  // not: it takes column 104, inside the width of 105.
  ASSERT_EQ(plat::ImageHeight(kImage), 41);
  EXPECT_EQ(At(0, 10), kBlack);      // outline, left
  EXPECT_EQ(At(104, 10), kBlack);    // outline, right
  EXPECT_EQ(At(50, 0), kBlack);      // outline, top
  EXPECT_EQ(At(50, 40), kBlack);     // outline on row H
  // A cell's line is its first pixel column, so load 1 starts with the line at 35.
  EXPECT_EQ(At(35, 30), kBlack);     // column line
  EXPECT_EQ(At(70, 30), kBlack);
  EXPECT_EQ(At(5, 20), kBlack);      // row line
  EXPECT_EQ(At(5, 21), kBackground);
  EXPECT_EQ(At(36, 5), kBackground);
}

TEST_F(GraphTest, LayersPaintInOrderTraceKnockChangeMarkAndWhitePaintsNothing) {
  struct Case {
    uint32_t trace, knock, change, mark, expected;
  };
  // Later layers cover earlier ones, in the order trace, knock, change, mark. The rows add one
  // layer at a time and then leave gaps, to show that an empty layer between two others hides
  // nothing.
  const Case cases[] = {
      {kWhite, kWhite, kWhite, kWhite, kBackground},
      {kTrace, kWhite, kWhite, kWhite, kTrace},
      {kTrace, kKnock, kWhite, kWhite, kKnock},
      {kTrace, kKnock, kYellow, kWhite, kYellow},
      {kTrace, kKnock, kYellow, kRed, kRed},
      {kWhite, kWhite, kYellow, kRed, kRed},     // marked and changed shows the mark
      {kTrace, kWhite, kYellow, kWhite, kYellow},
      {kWhite, kKnock, kWhite, kWhite, kKnock},
  };
  for (const Case& c : cases) {
    MapTable m = SmallMap();
    // Cell 3 is load 1, rpm 1: the middle column, top row.
    m.traceLayer[3] = c.trace;
    m.knockLayer[3] = c.knock;
    m.changeColour[3] = c.change;
    m.markLayer[3] = c.mark;
    DrawMapGraph(kGadget, m);
    EXPECT_EQ(MapCell(m, 1, 1), c.expected) << c.trace << " " << c.knock << " " << c.change << " " << c.mark;
    // The cell below and the cell to the left stay plain, so colour neither spills over nor lands
    // at a swapped index.
    EXPECT_EQ(MapCell(m, 1, 0), kBackground);
    EXPECT_EQ(MapCell(m, 0, 1), kBackground);
  }
}

TEST_F(GraphTest, CellsAreLaidOutLoadLeftToRightAndRpmBottomToTop) {
  // A cell's index is load * rpmCount + rpm, so with two rpm rows index 4 is 2 * 2 + 0.
  MapTable m = SmallMap();
  m.markLayer[1] = kRed;   // load 0, rpm 1: top left
  m.markLayer[4] = kRed;   // load 2, rpm 0: bottom right
  DrawMapGraph(kGadget, m);
  EXPECT_EQ(At(3, 18), kRed);
  EXPECT_EQ(At(73, 38), kRed);
  EXPECT_EQ(At(3, 38), kBackground);
  EXPECT_EQ(At(73, 18), kBackground);
  // The box fills the cell inside its grid lines only.
  EXPECT_EQ(At(1, 1), kRed);
  // The box of the top left cell covers columns 1 to 34 and rows 1 to 19; the lines at 35 and 20
  // stay black.
  EXPECT_EQ(At(34, 19), kRed);
  EXPECT_EQ(At(35, 19), kBlack);
  EXPECT_EQ(At(34, 20), kBlack);
}

TEST_F(GraphTest, LiveCellIsOrangeWhileFollowingElseGreenByCursorAndStyle) {
  struct Case {
    int following, digital, style;
    uint32_t expected;
  };
  // The mark under the live cell makes a hidden cursor visible: red means that the live colour was
  // not painted at all.
  const Case cases[] = {
      {1, 0, 2, kOrange},   // following: orange whatever the cursor and style say
      {1, 1, 0, kOrange},
      {0, 1, 0, kGreen},
      {0, 1, 1, kGreen},
      {0, 1, 2, kRed},      // style 2 hides the live cell: the mark shows
      {0, 0, 0, kRed},
      {2, 1, 0, kGreen},    // only exactly 1 means following
  };
  for (const Case& c : cases) {
    MapTable m = SmallMap();
    m.liveCell = 2;   // load 1, rpm 0
    m.markLayer[2] = kRed;
    m.digitalCursorOn = c.digital;
    m.markerStyle = c.style;
    FollowingCursor = c.following;
    DrawMapGraph(kGadget, m);
    EXPECT_EQ(MapCell(m, 1, 0), c.expected) << c.following << " " << c.digital << " " << c.style;
    EXPECT_EQ(MapCell(m, 1, 1), kBackground);
  }
}

TEST_F(GraphTest, AnalogMarkerBoxShadowAndHiddenStyle) {
  // X 50 %, Y 100 %: mx = 50 * 70 / 100 = 35, my = 20 - 20 = 0. The box covers
  // (36..69, 1..19), the shadow (33..66, 3..21).
  for (int style : {0, 1, 2}) {
    MapTable m = SmallMap();
    m.analogCursorOn = 1;
    m.analogCursorX = 50;
    m.analogCursorY = 100;
    m.markerStyle = style;
    // The live cell lies exactly under the marker box, so the marker colour at (40, 3) also proves
    // that the box is painted over the green cell.
    m.liveCell = 3;
    m.digitalCursorOn = 1;
    DrawMapGraph(kGadget, m);
    SCOPED_TRACE(style);
    EXPECT_EQ(At(40, 3), style == 2 ? kBackground : kMarker);   // style 2: no box, no green cell
    EXPECT_EQ(At(69, 19), style == 2 ? kBackground : kMarker);
    EXPECT_EQ(At(70, 10), kBlack);                              // the box ends at its cell's line
    EXPECT_EQ(At(34, 10), style == 1 ? kGrey : kBackground);   // shadow left of the box
    EXPECT_EQ(At(33, 10), style == 1 ? kGrey : kBackground);
    EXPECT_EQ(At(32, 10), kBackground);
    EXPECT_EQ(At(40, 21), style == 1 ? kGrey : kBackground);   // shadow below the box
    // Row 20 is a grid line, which shows that the shadow is painted over the grid and not beneath
    // it.
    EXPECT_EQ(At(40, 20), style == 1 ? kGrey : kBlack);
    EXPECT_EQ(At(40, 22), kBackground);
  }
}

TEST_F(GraphTest, AnalogMarkerFarOutsideTheGraphDrawsNothingInIt) {
  MapTable m = SmallMap();
  m.analogCursorOn = 1;
  // Multiplied by 70 as in the position formula, this no longer fits 32 bits; a wrapped result
  // could bring the box back into the graph.
  m.analogCursorX = INT32_MAX;
  m.analogCursorY = INT32_MIN;
  DrawMapGraph(kGadget, m);
  EXPECT_EQ(CountColour(kImage, kMarker, 0, 0, 104, 40), 0);
}

TEST_F(GraphTest, ChangedCellTextStartsWithAStar) {
  // Same value, one cell changed: its text is wider by the "*".
  MapTable m = SmallMap();
  m.values[0] = 15;
  m.values[1] = 15;
  m.changeColour[1] = kYellow;
  DrawMapGraph(kGadget, m);
  // Both rectangles leave out the grid lines, so the black pixels counted are text alone: cell 0
  // is the bottom left one, cell 1 the one above it.
  const int plain = CountColour(kImage, kBlack, 1, 21, 34, 39);
  const int starred = CountColour(kImage, kBlack, 1, 1, 34, 19);
  EXPECT_GT(plain, 5);
  // The margin of 3 asks for a whole extra character, not a pixel of difference between two equal
  // numbers.
  EXPECT_GT(starred, plain + 3);
}

TEST_F(GraphTest, ValuesPrintByDecimals) {
  // The same digits with and without a point: the point adds black pixels.
  MapTable whole = SmallMap();
  whole.values[0] = 125;
  DrawMapGraph(kGadget, whole);
  const int a = CountColour(kImage, kBlack, 1, 21, 34, 39);
  MapTable tenths = whole;
  // 125 now prints as 12.5, in the same cell and with the same digits.
  tenths.valueDecimals = 1;
  DrawMapGraph(kGadget, tenths);
  const int b = CountColour(kImage, kBlack, 1, 21, 34, 39);
  EXPECT_GT(a, 5);
  EXPECT_GT(b, a);
}

// ---- Vertical curves ----------------------------------------------------------------------

// 5 points of 35 x 20: W 35, H 100.
TEST_F(GraphTest, VerticalCurveStacksPointsBottomToTopWithLiveClamped) {
  // Covers below the range, both ends and above it; -3 must show point 0 and 40 must show point 4.
  for (int live : {-3, 0, 4, 40}) {
    CurveTable c = SmallCurve(5, 35, 100);
    c.markerStyle = 0;
    c.digitalCursorOn = 1;
    c.livePoint = live;
    DrawCurveGraphVertical(kGadget, c);
    ASSERT_EQ(plat::ImageWidth(kImage), 35);
    ASSERT_EQ(plat::ImageHeight(kImage), 101);
    const int shown = live < 0 ? 0 : (live > 4 ? 4 : live);
    for (int i = 0; i < 5; ++i) {
      // Point 0 is the lowest row: (4 - 0) * 20 + 18 = 98, while point 4 is probed at 18.
      EXPECT_EQ(At(3, (4 - i) * 20 + 18), i == shown ? kGreen : kBackground) << live << " point " << i;
    }
  }
  CurveTable hidden = SmallCurve(5, 35, 100);
  // The cursor is on here, so it is the style alone that hides the live point.
  hidden.digitalCursorOn = 1;
  hidden.markerStyle = 2;
  DrawCurveGraphVertical(kGadget, hidden);
  EXPECT_EQ(At(3, 98), kBackground);
}

TEST_F(GraphTest, VerticalCurveMarkOverChangeAndSeparatorsOnlyWhenAsked) {
  CurveTable c = SmallCurve(5, 35, 100);
  c.changeColour[1] = kYellow;
  c.changeColour[2] = kYellow;
  c.markLayer[2] = kRed;
  DrawCurveGraphVertical(kGadget, c);
  EXPECT_EQ(At(3, 78), kYellow);
  EXPECT_EQ(At(3, 58), kRed);
  // Row 40 is the border between points 2 and 3.
  EXPECT_EQ(At(10, 40), kBackground);   // no separator lines
  c.separatorLines = 1;
  DrawCurveGraphVertical(kGadget, c);
  EXPECT_EQ(At(10, 40), kBlack);
  EXPECT_EQ(At(33, 78), kYellow);       // the box spans 1 .. W - 2
  EXPECT_EQ(At(34, 78), kBlack);
}

TEST_F(GraphTest, LevelBarRisesWithTheAxisValueUnderThePoints) {
  CurveTable c = SmallCurve(5, 35, 100);
  c.markerStyle = 1;
  c.liveAxisValue = 50;   // p 50: yb = 100 - 50 * 99 / 100 = 51
  c.changeColour[0] = kYellow;
  DrawCurveGraphVertical(kGadget, c);
  // The probes leave one pixel on either side of the bar's edge at 51, so they do not depend on
  // how the edge itself is coloured.
  EXPECT_EQ(At(2, 50), kBackground);
  EXPECT_EQ(At(2, 52), kMarker);
  EXPECT_EQ(At(2, 90), kYellow);    // painted points cover the bar
}

TEST_F(GraphTest, WedgeFillsStayInsideTheWedgeOnBothSides) {
  struct Case {
    int side, axisValue, top;   // top: yw
  };
  // H 100, rh 20: yw = 81 - p * 80 / 100.
  const Case cases[] = {{1, 50, 41}, {0, 50, 41}, {1, -500, 81}, {0, 1000, 1}, {1, 100, 1}, {0, 0, 81}};
  for (const Case& k : cases) {
    CurveTable c = SmallCurve(5, 35, 100);
    c.markerStyle = 0;
    c.analogCursorOn = 1;
    // Side 1 has the wedge's base at the left and its point at the right; side 0 is the mirror
    // image.
    c.markerSide = k.side;
    c.liveAxisValue = k.axisValue;
    DrawCurveGraphVertical(kGadget, c);
    SCOPED_TRACE(::testing::Message() << "side " << k.side << " value " << k.axisValue);
    // Nothing of the marker's colour outside its rows.
    EXPECT_EQ(CountColour(kImage, kMarker, 0, 0, 34, k.top - 1), 0);
    // With the wedge at its lowest, top 81, this starts at row 101 and the rectangle is empty.
    EXPECT_EQ(CountColour(kImage, kMarker, 0, k.top + 20, 34, 100), 0);
    // The base edge is filled over its height, the point's corners are not.
    const int baseX = k.side == 1 ? 2 : 32;
    const int pointX = k.side == 1 ? 32 : 2;
    EXPECT_EQ(At(baseX, k.top + 3), kMarker);
    EXPECT_EQ(At(baseX, k.top + 16), kMarker);
    EXPECT_EQ(At(10, k.top + 9), kMarker);
    EXPECT_NE(At(pointX, k.top + 1), kMarker);
    EXPECT_NE(At(pointX, k.top + 18), kMarker);
    // Filled, not leaked: well under the band's area.
    const int filled = CountColour(kImage, kMarker, 0, k.top, 34, k.top + 19);
    // The band is 34 * 20 = 680 pixels and a triangle fills about half of it. Fewer than 250 would
    // mean a fill that stopped early, more than 510 one that ran out past the edges.
    EXPECT_GT(filled, 250);
    EXPECT_LT(filled, 34 * 20 * 3 / 4);
  }
}

TEST_F(GraphTest, CurveWithoutAxisRangeKeepsItsMarkerAtZero) {
  CurveTable c = SmallCurve(5, 35, 100);
  // An empty axis range would divide by zero, so the percentage is defined as 0.
  c.axisMin = c.axisMax = 70;
  c.liveAxisValue = 90;
  EXPECT_EQ(CurveAxisPercent(c), 0);
  // The span of this range is 2^32 - 1, which needs arithmetic wider than 32 bits; the top of it
  // must still come out as 100.
  c.axisMin = INT32_MIN;
  c.axisMax = INT32_MAX;
  c.liveAxisValue = INT32_MAX;
  EXPECT_EQ(CurveAxisPercent(c), 100);
}

// ---- Horizontal curves --------------------------------------------------------------------

// 12 points of 33 x 20: W 396, H 20, the image 397 x 21.
TEST_F(GraphTest, HorizontalCurveLaysPointsLeftToRight) {
  CurveTable c = SmallCurve(12, 396, 20);
  c.markerStyle = 0;
  c.digitalCursorOn = 1;
  // Beyond the last point, so point 11 is the one shown as live.
  c.livePoint = 40;
  c.markLayer[0] = kRed;
  c.changeColour[5] = kYellow;
  c.separatorLines = 0;   // not consulted: separators always
  DrawCurveGraphHorizontal(kGadget, c);
  // Unlike the map and the vertical curve, this image is a column wider than its canvas, and the
  // right outline lies on that column, 396.
  ASSERT_EQ(plat::ImageWidth(kImage), 397);
  ASSERT_EQ(plat::ImageHeight(kImage), 21);
  EXPECT_EQ(At(2, 18), kRed);
  EXPECT_EQ(At(5 * 33 + 2, 18), kYellow);
  EXPECT_EQ(At(11 * 33 + 2, 18), kGreen);
  EXPECT_EQ(At(33, 10), kBlack);
  EXPECT_EQ(At(396, 10), kBlack);
  // Point 0 is also marked red, so green here shows that the live colour is painted over the mark.
  c.livePoint = -3;
  DrawCurveGraphHorizontal(kGadget, c);
  EXPECT_EQ(At(2, 18), kGreen);
}

TEST_F(GraphTest, TriangleFillsStayInsideAndFollowTheAxisValue) {
  // mx = p * (396 - 33) / 100 + 1; the triangle spans mx + 7 .. mx + 25.
  for (int value : {-50, 0, 50, 100, 400}) {
    CurveTable c = SmallCurve(12, 396, 20);
    c.analogCursorOn = 1;
    c.liveAxisValue = value;
    c.valueDecimals = 2;   // no texts over the triangle
    DrawCurveGraphHorizontal(kGadget, c);
    const int p = value < 0 ? 0 : (value > 100 ? 100 : value);
    // The marker travels the strip less one cell: 50 gives 18150 / 100 + 1 = 182, and 100 gives
    // 364, so the triangle's end at 389 still fits.
    const int mx = p * 363 / 100 + 1;
    SCOPED_TRACE(value);
    EXPECT_EQ(CountColour(kImage, kMarker, 0, 0, mx + 6, 20), 0);
    EXPECT_EQ(CountColour(kImage, kMarker, mx + 26, 0, 396, 20), 0);
    EXPECT_EQ(At(mx + 16, 10), kMarker);
    EXPECT_EQ(At(mx + 10, 18), kMarker);
    // Near the top the triangle is narrow, so a place that is inside it at row 18 is outside it at
    // row 4.
    EXPECT_NE(At(mx + 9, 4), kMarker);
    const int filled = CountColour(kImage, kMarker, mx + 7, 0, mx + 25, 20);
    EXPECT_GT(filled, 150);
    // The upper bound is three quarters of the 19 x 21 box, 299 pixels, while a triangle takes
    // about half; a fill that leaked would exceed it.
    EXPECT_LT(filled, 19 * 21 * 3 / 4);
  }
}

TEST_F(GraphTest, HorizontalCurvePrintsWholeNumbersAndTenthsOnly) {
  for (int decimals : {0, 1, 2}) {
    CurveTable c = SmallCurve(12, 396, 20);
    c.values[3] = 125;
    c.valueDecimals = decimals;
    DrawCurveGraphHorizontal(kGadget, c);
    // Point 3 spans columns 100 to 131 between its separators, so black inside can come from the
    // number alone.
    const int ink = CountColour(kImage, kBlack, 3 * 33 + 1, 1, 4 * 33 - 1, 19);
    if (decimals == 2) EXPECT_EQ(ink, 0);
    else EXPECT_GT(ink, 5) << decimals;
  }
}

TEST_F(GraphTest, BrokenDescriptorsDrawNothingAndDoNotFault) {
  CurveTable c = SmallCurve(0, 35, 100);
  DrawCurveGraphVertical(kGadget, c);
  DrawCurveGraphHorizontal(kGadget, c);
  c.pointCount = 40;
  DrawCurveGraphVertical(kGadget, c);
  MapTable m = SmallMap();
  m.loadCount = 20;
  m.rpmCount = 20;
  DrawMapGraph(kGadget, m);
  // Counts of 0 or 40 points and of 20 x 20 cells must be refused before an image is created, not
  // after part of it has been drawn.
  EXPECT_FALSE(plat::IsImage(kImage));
}

// ---- 2-D window graph ---------------------------------------------------------------------

TEST_F(GraphTest, Map2dAxisLabelsFollowTheHundredsAndTensRules) {
  ClearCalibration();
  InitSetupDefaults();
  InitMapCatalogue();
  // Joins the labels with blanks; the unit needs no extra handling because the label of the last
  // point already carries it.
  auto labels = [](const CurveTable& c) {
    std::string all;
    for (int i = 0; i < c.pointCount; ++i) all += Map2dAxisLabel(c, i) + (i + 1 < c.pointCount ? " " : "");
    return all;
  };
  // The labels of this curve are hundreds: the point labelled 20 reads 2000 rpm in the window
  // test. The idle curve further down prints its rpm in full.
  EXPECT_EQ(labels(wotInjectionCurve), "5 10 15 20 25 30 35 40 45 50 55 60 65 70 75 80rpm");
  EXPECT_EQ(labels(exhaustTempInjCorrCurve),
            "57 60 62 65 67 70 72 75 77 80 82 85 87 90 92 95 97 100deg");
  EXPECT_EQ(labels(idleInjectionCurve), "350 500 650 800 950 1100 1250 1400 1550 1700rpm");
  EXPECT_EQ(labels(warmupCurve), "-20 -10 0 10 20 30 40 50 60 70 80 90deg");
  // The last label normally carries the unit, but a curve of one point gets no label at all.
  CurveTable one = wotInjectionCurve;
  one.pointCount = 1;
  EXPECT_EQ(Map2dAxisLabel(one, 0), "");
}

TEST_F(GraphTest, Map2dWindowShowsTheCurveAxesAndTexts) {
  ClearCalibration();
  InitSetupDefaults();
  InitMapCatalogue();
  InitMapDefaultValues();
  ResetMapCellColours();
  ASSERT_NE(OpenMap2dWindow(), 0);
  EXPECT_EQ(plat::GetWindowTitle(Map2dWindowNo), "  2DMap");
  EXPECT_TRUE(plat::IsGadgetHidden(1530));
  EXPECT_EQ(plat::GetGadgetState(1535), 94);

  CurveTable c = wotInjectionCurve;
  // These values return in the texts below: point 3 is 60 + 24 = 84 and point 9 is 60 + 72 = 132.
  for (int i = 0; i < 16; ++i) c.values[i] = 60 + i * 8;
  c.cursorCell = 3;
  c.markLayer[5] = kRed;
  c.livePoint = 9;
  DrawMap2d(1535, c);
  EXPECT_EQ(plat::GetGadgetState(1535), kMap2dImage);
  EXPECT_EQ(plat::GetGadgetText(1531), "2000 rpm");
  EXPECT_EQ(plat::GetGadgetText(1533), "84 ");
  // valueMin 20 >= 0: top edge 10, the horizontal axis at the bottom (y 170).
  EXPECT_EQ(plat::ImagePixel(kMap2dImage, 40, 10), kBlack);
  EXPECT_EQ(plat::ImagePixel(kMap2dImage, 300, 170), kBlack);
  EXPECT_EQ(plat::ImagePixel(kMap2dImage, 40, 176), kWhite);   // the vertical axis ends at 170
  // Points at x 40 + (i + 1) * 500 / 16: the marked point 5 red, the live point 9 green.
  auto pointY = [&](int i) { return 170 - (c.values[i] - 20) * 160 / 180; };
  // Point 5 has the value 100, so it lies at x 40 + 3000 / 16 = 227 and y 170 - 80 * 160 / 180 =
  // 99. The 180 is the curve's value range, which starts at 20.
  EXPECT_EQ(plat::ImagePixel(kMap2dImage, 40 + 6 * 500 / 16, pointY(5)), kRed);
  EXPECT_EQ(plat::ImagePixel(kMap2dImage, 40 + 10 * 500 / 16, pointY(9)), kGreen);
  EXPECT_EQ(plat::ImagePixel(kMap2dImage, 40 + 3 * 500 / 16, pointY(2)), kBlue);

  const std::filesystem::path shots = std::filesystem::temp_directory_path() / "k29-shots";
  std::filesystem::create_directories(shots);
  EXPECT_TRUE(plat::SaveWindowPng(Map2dWindowNo, (shots / "map2d_wot.png").string()));

  // "Mark all" keeps the texts; a read-only curve shows its live point.
  c.markAllMode = 1;
  // A new cursor cell would normally change the text to 4000 rpm; the unchanged 2000 shows that
  // the texts were left alone.
  c.cursorCell = 7;
  DrawMap2d(1535, c);
  EXPECT_EQ(plat::GetGadgetText(1531), "2000 rpm");
  c.markAllMode = 0;
  // Without editing there is no cursor to follow, so the texts turn to live point 9: 5000 rpm and
  // 132, printed as 13.2.
  c.editable = 0;
  c.valueDecimals = 1;
  c.valueUnit = "ms";
  DrawMap2d(1535, c);
  EXPECT_EQ(plat::GetGadgetText(1531), "5000 rpm");
  EXPECT_EQ(plat::GetGadgetText(1533), "13.2 ms");
  // The two texts are handled separately: the axis text moves on to point 0 while the value text
  // keeps its previous content.
  c.valueDecimals = 3;   // other decimals leave the value text
  c.livePoint = 0;
  DrawMap2d(1535, c);
  EXPECT_EQ(plat::GetGadgetText(1531), "500 rpm");
  EXPECT_EQ(plat::GetGadgetText(1533), "13.2 ms");
}

TEST_F(GraphTest, Map2dNegativeRangeMovesTheAxisToZeroAndAddsTheZeroLabel) {
  ClearCalibration();
  InitSetupDefaults();
  InitMapCatalogue();
  CurveTable c = waterTempInjCorrCurve;   // -30 .. 30: z = 80, top edge 20
  c.values.fill(20);
  DrawMap2d(1535, c);
  EXPECT_EQ(plat::ImagePixel(kMap2dImage, 40, 19), kWhite);
  EXPECT_EQ(plat::ImagePixel(kMap2dImage, 40, 20), kBlack);
  // The axis lies at the zero level, half way through the range from -30 to 30: top edge 20 plus
  // 80 gives row 100.
  EXPECT_EQ(plat::ImagePixel(kMap2dImage, 300, 100), kBlack);
  EXPECT_EQ(plat::ImagePixel(kMap2dImage, 300, 180), kWhite);
  // "0" right-aligned before the axis at the zero level.
  EXPECT_GT(CountColour(kMap2dImage, kBlack, 20, 93, 33, 107), 3);

  // The same image is drawn again with a range above zero, so the empty rectangle also shows that
  // the earlier label is gone.
  CurveTable positive = wotInjectionCurve;
  DrawMap2d(1535, positive);
  EXPECT_EQ(CountColour(kMap2dImage, kBlack, 20, 93, 33, 107), 0);
}

TEST_F(GraphTest, Map2dWithoutValueRangeOrPointsStaysSafe) {
  ClearCalibration();
  InitSetupDefaults();
  InitMapCatalogue();
  CurveTable c = wotInjectionCurve;
  // The height of a point is divided by the value range, which is 0 here; every point then has to
  // fall on the axis, whatever its value.
  c.valueMin = c.valueMax = 50;
  c.values.fill(INT32_MAX);
  c.livePoint = 10;
  DrawMap2d(1535, c);
  EXPECT_EQ(plat::ImagePixel(kMap2dImage, 40 + 500 / 16, 170), kBlue);   // on the axis
  // A negative minimum takes the branch that moves the axis to the zero level, which also has to
  // cope with an empty range.
  c.valueMin = -40;
  c.valueMax = -40;
  DrawMap2d(1535, c);
  c.valueMin = 0;
  c.valueMax = 100;
  c.values.fill(INT32_MIN);
  c.pointCount = 1;
  DrawMap2d(1535, c);
  // The horizontal spacing is 500 divided by the number of points, so zero points must not reach
  // that division; the live point is out of range too.
  c.pointCount = 0;
  c.livePoint = 99;
  DrawMap2d(1535, c);
  // More points than a record can hold must not be read past its arrays. The test mainly asks that
  // every one of these calls returns.
  c.pointCount = 500;
  DrawMap2d(1535, c);
  EXPECT_TRUE(plat::IsImage(kMap2dImage));
}

// ---- Pictures of catalogue records --------------------------------------------------------

class GraphPictures : public GraphTest {
 protected:
  void SetUp() override {
    GraphTest::SetUp();
    // The picture tests write straight into the shared catalogue records, so these are set up
    // again before each of them; otherwise marks and values of one test would show in the next
    // picture.
    ClearCalibration();
    InitSetupDefaults();
    InitMapCatalogue();
    InitMapDefaultValues();
    ResetMapCellColours();
    shots_ = std::filesystem::temp_directory_path() / "k29-shots";
    std::filesystem::create_directories(shots_);
  }
  std::filesystem::path shots_;
};

TEST_F(GraphPictures, InjectionPageWithMarksChangesTracesAndTheLiveCell) {
  MapTable& m = injectionMap;
  // Dividing by 18 gives the load and the remainder the rpm, so values rise to the right and
  // upwards, from 40 in cell 0 to 40 + 132 + 51 = 223 in cell 215.
  for (int k = 0; k < 216; ++k) m.values[k] = 40 + (k / 18) * 12 + (k % 18) * 3;
  for (int k : {40, 41, 58, 59}) m.markLayer[k] = kRed;
  for (int k : {59, 60, 77, 150}) m.changeColour[k] = kYellow;
  for (int k : {20, 21, 38, 39, 56, 57, 74}) m.traceLayer[k] = kTrace;
  // Cell 74 is in the trace as well; the knock colour covers it there.
  m.knockLayer[74] = kKnock;
  m.liveCell = 93;
  m.analogCursorX = 42;
  m.analogCursorY = 30;
  // Style 1 is the marker with a shadow.
  m.markerStyle = 1;
  CurveTable& water = waterTempInjCorrCurve;
  for (int i = 0; i < 18; ++i) water.values[i] = 18 - 2 * i;
  water.markLayer[4] = kRed;
  water.changeColour[6] = kYellow;
  water.livePoint = 8;
  water.liveAxisValue = 30;
  CurveTable& exhaust = exhaustTempInjCorrCurve;
  exhaust.liveAxisValue = 800;
  exhaust.livePoint = 9;

  // The window stays invisible while gadgets are added and drawn, and is shown just before its
  // picture is taken.
  ASSERT_NE(plat::OpenWindow(30, 0, 0, 560, 380, "Injection", plat::WindowInvisible), 0);
  ASSERT_TRUE(plat::ImageGadget(301, 5, 5, 420, 361, 0));
  ASSERT_TRUE(plat::ImageGadget(302, 435, 5, 35, 361, 0));
  ASSERT_TRUE(plat::ImageGadget(303, 480, 5, 35, 361, 0));
  DrawMapGraph(301, m);
  DrawCurveGraphVertical(302, water);
  DrawCurveGraphVertical(303, exhaust);
  // Drawing a graph also puts its image into the gadget, so the gadget's state is the record's
  // image number.
  EXPECT_EQ(plat::GetGadgetState(301), m.imageNumber);
  EXPECT_EQ(plat::GetGadgetState(302), water.imageNumber);
  // Cell 93 is load 5, rpm 3: the live cell green.
  EXPECT_EQ(plat::ImagePixel(m.imageNumber, 5 * 35 + 3, (17 - 3) * 20 + 18), kGreen);
  EXPECT_TRUE(plat::SaveImagePng(m.imageNumber, (shots_ / "injection_map.png").string()));
  plat::ShowWindow(30);
  EXPECT_TRUE(plat::SaveWindowPng(30, (shots_ / "injection_page.png").string()));
}

TEST_F(GraphPictures, WarmUpStrips) {
  CurveTable* strips[] = {&warmupCurve, &postStartCurve, &idleRpmCurve, &idlePwmCurve, &coldAccCurve};
  ASSERT_NE(plat::OpenWindow(31, 0, 0, 410, 5 * 30 + 10, "WU", plat::WindowInvisible), 0);
  int n = 0;
  for (CurveTable* c : strips) {
    // The divisor is 12 whatever the number of points, so a shorter curve covers just the lower
    // part of its range.
    for (int i = 0; i < c->pointCount; ++i) c->values[i] = c->valueMin + i * (c->valueMax - c->valueMin) / 12;
    // The counter shifts marker, live point, mark and change from strip to strip: the axis values
    // run 10, 25, 40, 55, 70 and the live points 2 to 6.
    c->liveAxisValue = 10 + n * 15;
    c->livePoint = 2 + n;
    c->markLayer[n] = kRed;
    c->changeColour[n + 3] = kYellow;
    // The strips lie 30 pixels apart and are 21 high, one row more than the cells, for the bottom
    // outline.
    ASSERT_TRUE(plat::ImageGadget(310 + n, 5, 5 + n * 30, 397, 21, 0));
    DrawCurveGraphHorizontal(310 + n, *c);
    ++n;
  }
  plat::ShowWindow(31);
  EXPECT_TRUE(plat::SaveWindowPng(31, (shots_ / "wu_page.png").string()));
}

}  // namespace
}  // namespace k29
