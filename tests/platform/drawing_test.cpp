// Drawing on images and gadgets: lines, boxes, circles, texts, the border fill, and
// grabbing and saving images.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "support/toolkit_fixture.h"

namespace {

// Checks drawing by its pixels: a test makes an image under a number, starts drawing on it, calls
// the primitives, stops, and reads the result back with ImagePixel, or with WindowPixelColour for
// what a window shows. The primitives take no target, since the current output is state shared by
// the whole layer, so start and stop must enclose them. The fill table goes through text pictures
// instead: Paint turns rows of characters into an image and Read turns the image back into rows.
// Colours carry red in the lowest byte and blue in the third, so 0x0000FF is red.
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kRed = 0x0000FF;

// Tests reuse image numbers such as 1, 1000 and 4010, so each one creates the images it draws on
// rather than counting on an earlier test.
class LayerDrawing : public k29::testing::FreshToolkitTest {};

// Small images as text: '.' white, '#' black, 'o' green, 'r' red.
uint32_t ColourOf(char c) {
  switch (c) {
    case '#': return kBlack;
    case 'o': return kGreen;
    case 'r': return kRed;
    // Every character without a case becomes white, not just '.', so a mistyped letter in a
    // picture paints white without an error.
    default: return kWhite;
  }
}

char CharOf(uint32_t colour) {
  switch (colour) {
    case kBlack: return '#';
    case kGreen: return 'o';
    case kRed: return 'r';
    case kWhite: return '.';
    // A colour outside the four becomes '?', which no expected picture contains, so a stray or
    // blended pixel fails the comparison instead of passing for white.
    default: return '?';
  }
}

// Makes the image as wide as the first row and lists the pixels row by row from the top. There
// must be at least one row, and the rows must be equally long, or pixels and size no longer agree.
// The assertions in here leave only this helper; the calling test runs on.
void Paint(int image, const std::vector<std::string>& rows) {
  const int w = static_cast<int>(rows[0].size());
  const int h = static_cast<int>(rows.size());
  ASSERT_TRUE(plat::CreateImage(image, w, h));
  std::vector<uint32_t> pixels;
  for (const std::string& row : rows)
    for (char c : row) pixels.push_back(ColourOf(c));
  ASSERT_TRUE(plat::SetImagePixels(image, pixels));
}

// The inverse of Paint for the four known colours. It takes the size from the image itself, so an
// image of the wrong size also shows up as a difference.
std::vector<std::string> Read(int image) {
  std::vector<std::string> rows;
  for (int y = 0; y < plat::ImageHeight(image); ++y) {
    std::string row;
    for (int x = 0; x < plat::ImageWidth(image); ++x) row += CharOf(plat::ImagePixel(image, x, y));
    rows.push_back(row);
  }
  return rows;
}

// ---- Border fill -----------------------------------------------------------------------

struct FillCase {
  const char* name;
  std::vector<std::string> before;
  int x, y;
  // The colour that stops the fill. The fill colour has no field because the test fills with green
  // throughout, which is why filled areas appear as 'o' in the expected pictures.
  uint32_t border;
  std::vector<std::string> after;
};

// The fill spreads through any colour but the border's, so it runs over pixels already green and,
// with a red border, over a black one. It steps sideways and up or down but not diagonally: from
// 5,0 the one-pixel diagonal wall keeps it in the upper right half. A seed on the border or
// outside the image changes nothing.
TEST_F(LayerDrawing, BorderFillTable) {
  const std::vector<FillCase> cases = {
      {"inside a closed box",
       {".......", ".#####.", ".#...#.", ".#...#.", ".#####.", "......."}, 2, 2, kBlack,
       {".......", ".#####.", ".#ooo#.", ".#ooo#.", ".#####.", "......."}},
      {"outside a closed box (reversed ring)",
       {".......", ".#####.", ".#...#.", ".#...#.", ".#####.", "......."}, 0, 0, kBlack,
       {"ooooooo", "o#####o", "o#...#o", "o#...#o", "o#####o", "ooooooo"}},
      {"one segment of a ring cut by two walls",
       {"###########", "#....#....#", "#.#######.#", "#.#.....#.#", "#.#######.#", "#....#....#",
        "###########"},
       1, 1, kBlack,
       {"###########", "#oooo#....#", "#o#######.#", "#o#.....#.#", "#o#######.#", "#oooo#....#",
        "###########"}},
      {"seed on the border", {"....", ".##.", "...."}, 1, 1, kBlack, {"....", ".##.", "...."}},
      {"seed outside the image", {"....", "...."}, 7, 0, kBlack, {"....", "...."}},
      {"a one-pixel diagonal wall holds",
       {"#.....", ".#....", "..#...", "...#..", "....#.", ".....#"}, 5, 0, kBlack,
       {"#ooooo", ".#oooo", "..#ooo", "...#oo", "....#o", ".....#"}},
      {"an area already filled", {"####", "#oo#", "####"}, 1, 1, kBlack, {"####", "#oo#", "####"}},
      {"pixels of the fill colour are no wall",
       {"#######", "#..o..#", "#ooooo#", "#.....#", "#######"}, 1, 1, kBlack,
       {"#######", "#ooooo#", "#ooooo#", "#ooooo#", "#######"}},
      {"only the border colour stops it", {"rrrrr", "r.#.r", "rrrrr"}, 1, 1, kRed, {"rrrrr", "rooor", "rrrrr"}},
  };
  for (const FillCase& c : cases) {
    SCOPED_TRACE(c.name);
    Paint(7, c.before);
    ASSERT_TRUE(plat::StartImageDrawing(7));
    plat::FloodFill(c.x, c.y, kGreen, c.border);
    plat::StopDrawing();
    EXPECT_EQ(Read(7), c.after);
  }
}

// A gauge face's ring: zones are filled segment by segment between the two ring
// circles and the tick lines, all drawn with the layer's own primitives.
TEST_F(LayerDrawing, FillOfARingSegmentStaysInItsSegment) {
  const int cx = 100, cy = 100;
  // Degrees start straight down and run clockwise on the screen: 0 is below the centre, 90 left,
  // 180 above, 270 right. With radius 100, 180 degrees gives 100,0.
  auto point = [&](int deg, int r) {
    const double a = deg * M_PI / 180.0;
    return std::pair<int, int>{static_cast<int>(std::lround(cx - r * std::sin(a))),
                               static_cast<int>(std::lround(cy + r * std::cos(a)))};
  };
  plat::CreateImage(4010, 200, 172, kWhite);
  ASSERT_TRUE(plat::StartImageDrawing(4010));
  // The order builds the closed zones. The white disc wipes the spokes inside radius 85 and leaves
  // them as ticks in the ring; the two outlines come last because the discs would paint over them.
  // They also close the outer ends of the spokes, whose end pixel a one-pixel line leaves out.
  plat::DrawCircle(cx, cy, 100, kGreen);
  // Eleven spokes, 27 degrees apart, bound ten zones. The one filled below lies between 180 and
  // 207 degrees.
  for (int a = 45; a <= 315; a += 27) {
    const auto [x, y] = point(a, 100);
    plat::DrawLine(cx, cy, x, y, kBlack);
  }
  plat::DrawCircle(cx, cy, 85, kWhite);
  plat::DrawCircleOutline(cx, cy, 100, kBlack);
  plat::DrawCircleOutline(cx, cy, 85, kBlack);
  // Three degrees past the tick and at radius 92, halfway across the ring, the seed is clear of
  // every black line: it comes to 105,8.
  const auto [sx, sy] = point(180 + 3, (100 + 85) / 2);
  plat::FloodFill(sx, sy, kRed, kBlack);
  plat::StopDrawing();

  int red = 0;
  for (int y = 0; y < 172; ++y) {
    for (int x = 0; x < 200; ++x) {
      if (plat::ImagePixel(4010, x, y) != kRed) continue;
      ++red;
      const double r = std::hypot(x - cx, y - cy);
      // Undoes point(): the sine is taken from -(x - cx) and the cosine from y - cy. atan2 gives
      // -180 to 180, so negative angles get a full turn added. Pixel 105,8 gives about -176.9,
      // which becomes 183.1.
      double deg = std::atan2(-(x - cx), y - cy) * 180.0 / M_PI;
      if (deg < 0) deg += 360.0;
      // The bounds allow a pixel at the circles and 1.5 degrees at the ticks, about 2.4 pixels at
      // radius 92, because lines and circles are rounded to whole pixels.
      EXPECT_GE(r, 84.0) << x << "," << y;
      EXPECT_LE(r, 101.0) << x << "," << y;
      EXPECT_GE(deg, 180 - 1.5) << x << "," << y;
      EXPECT_LE(deg, 207 + 1.5) << x << "," << y;
    }
  }
  // Without a minimum, a fill that did nothing would pass, since the loop skips pixels that aren't
  // red. The zone's exact area is about 654 pixels, less what the black lines take.
  EXPECT_GT(red, 200);
  const auto [ox, oy] = point(240, 92);   // the next segment keeps its colour
  EXPECT_EQ(plat::ImagePixel(4010, ox, oy), kGreen);
}

// ---- Lines, boxes, circles ----------------------------------------------------------------

struct LineCase {
  int x1, y1, x2, y2;
};

TEST_F(LayerDrawing, OnePixelLinesLeaveOutTheirEndPixel) {
  // Both directions of a level line, a vertical, a diagonal, a steep and a shallow slope, and a
  // line of no length.
  const LineCase cases[] = {{2, 5, 12, 5}, {12, 5, 2, 5}, {5, 1, 5, 11}, {1, 1, 9, 9},
                            {1, 9, 4, 1},  {9, 2, 1, 4},  {3, 3, 3, 3}};
  for (const LineCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.x1) + "," + std::to_string(c.y1) + " -> " + std::to_string(c.x2) + "," +
                 std::to_string(c.y2));
    plat::CreateImage(1, 16, 16, kWhite);
    ASSERT_TRUE(plat::StartImageDrawing(1));
    plat::DrawLine(c.x1, c.y1, c.x2, c.y2, kBlack);
    plat::StopDrawing();
    int count = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) count += plat::ImagePixel(1, x, y) == kBlack;
    // A line takes one step per pixel along its longer axis, so without the end pixel it has as
    // many pixels as that axis has steps: 1,9 to 4,1 gives max(3, 8) = 8.
    const int length = std::max(std::abs(c.x2 - c.x1), std::abs(c.y2 - c.y1));
    EXPECT_EQ(count, length);
    EXPECT_EQ(plat::ImagePixel(1, c.x2, c.y2), kWhite);
    // A line of no length starts on the very pixel it leaves out, so it draws nothing and has no
    // start to check.
    if (length > 0) { EXPECT_EQ(plat::ImagePixel(1, c.x1, c.y1), kBlack); }
  }
}

TEST_F(LayerDrawing, WidePensCoverBothEndsAndTheirWidth) {
  for (int width : {3, 5}) {
    SCOPED_TRACE(width);
    plat::CreateImage(1, 40, 20, kWhite);
    ASSERT_TRUE(plat::StartImageDrawing(1));
    plat::DrawLine(10, 10, 30, 10, 0x0080FF, width);
    plat::StopDrawing();
    // Unlike the one-pixel line, a wide pen reaches half its width past the end point. Width 3
    // gives half = 1: column 31 is painted and 32 is not, and rows 9 to 11 are painted. Width 5
    // reaches column 32 and rows 8 to 12.
    const int half = width / 2;
    EXPECT_EQ(plat::ImagePixel(1, 30, 10), 0x0080FFu);
    EXPECT_EQ(plat::ImagePixel(1, 30 + half, 10), 0x0080FFu);
    EXPECT_EQ(plat::ImagePixel(1, 30 + half + 1, 10), kWhite);
    for (int y = 10 - half; y <= 10 + half; ++y) EXPECT_EQ(plat::ImagePixel(1, 20, y), 0x0080FFu) << y;
    EXPECT_EQ(plat::ImagePixel(1, 20, 10 - half - 1), kWhite);
    EXPECT_EQ(plat::ImagePixel(1, 20, 10 + half + 1), kWhite);
  }
}

// An even width has no middle pixel, so the extra one has a fixed side: below a level line and to
// the right of a vertical one.
TEST_F(LayerDrawing, APenOfTwoCoversExactlyTwoPixelsAcross) {
  plat::CreateImage(1, 40, 40, kWhite);
  ASSERT_TRUE(plat::StartImageDrawing(1));
  plat::DrawLine(5, 10, 30, 10, kBlack, 2);   // across: rows 10 and 11
  plat::DrawLine(20, 20, 20, 35, kRed, 2);    // across: columns 20 and 21
  plat::StopDrawing();
  // The columns of the two end points, 5 and 30, are left out, so this holds only the width of the
  // line and not the shape of its ends.
  for (int x = 6; x < 30; ++x) {
    int rows = 0;
    for (int y = 0; y < 20; ++y) rows += plat::ImagePixel(1, x, y) == kBlack;
    EXPECT_EQ(rows, 2) << x;
    EXPECT_EQ(plat::ImagePixel(1, x, 10), kBlack);
    EXPECT_EQ(plat::ImagePixel(1, x, 11), kBlack);
  }
  for (int y = 21; y < 35; ++y) {
    int columns = 0;
    for (int x = 0; x < 40; ++x) columns += plat::ImagePixel(1, x, y) == kRed;
    EXPECT_EQ(columns, 2) << y;
  }
}

TEST_F(LayerDrawing, BoxesWithNegativeSizesExtendUpAndLeft) {
  plat::CreateImage(1, 8, 12, kWhite);
  ASSERT_TRUE(plat::StartImageDrawing(1));
  // With a negative size the given point is the edge just outside the box: height -4 from row 10
  // covers 6 to 9, and row 10 itself stays white.
  plat::DrawBox(2, 10, 3, -4, kBlack);        // rows 6..9, columns 2..4
  plat::DrawBoxOutline(7, 0, -7, 4, kRed);    // columns 0..6, rows 0..3
  plat::StopDrawing();
  EXPECT_EQ(Read(1), (std::vector<std::string>{"rrrrrrr.", "r.....r.", "r.....r.", "rrrrrrr.", "........",
                                               "........", "..###...", "..###...", "..###...", "..###...",
                                               "........", "........"}));
}

TEST_F(LayerDrawing, CirclesAreSymmetricAndTheOutlineBoundsTheDisc) {
  // An odd size puts the centre on pixel 20 with 20 pixels on each side, so x mirrors to 40 - x
  // without rounding.
  plat::CreateImage(1, 41, 41, kWhite);
  plat::CreateImage(2, 41, 41, kWhite);
  ASSERT_TRUE(plat::StartImageDrawing(1));
  plat::DrawCircle(20, 20, 5, kBlack);
  ASSERT_TRUE(plat::StartImageDrawing(2));   // starting another output stops the first
  plat::DrawCircleOutline(20, 20, 5, kBlack);
  plat::StopDrawing();
  for (int d : {-5, 5}) {
    EXPECT_EQ(plat::ImagePixel(1, 20 + d, 20), kBlack);
    EXPECT_EQ(plat::ImagePixel(1, 20, 20 + d), kBlack);
    EXPECT_EQ(plat::ImagePixel(2, 20 + d, 20), kBlack);
  }
  // Radius 5 reaches exactly five pixels from the centre, columns 15 to 25, so 26 is the first one
  // outside.
  EXPECT_EQ(plat::ImagePixel(1, 26, 20), kWhite);
  EXPECT_EQ(plat::ImagePixel(2, 20, 20), kWhite);
  for (int y = 0; y < 41; ++y) {
    for (int x = 0; x < 41; ++x) {
      const uint32_t disc = plat::ImagePixel(1, x, y);
      // The left-right mirror and the swap of x and y together give the other mirrors and quarter
      // turns too, so these two checks cover all eight octants.
      EXPECT_EQ(disc, plat::ImagePixel(1, 40 - x, y)) << x << "," << y;
      EXPECT_EQ(disc, plat::ImagePixel(1, y, x)) << x << "," << y;
      // Checked in one direction only: an outline pixel must lie in the disc. An outline outside
      // it would leave a gap between a filled circle and its edge.
      if (plat::ImagePixel(2, x, y) == kBlack) { EXPECT_EQ(disc, kBlack) << x << "," << y; }
    }
  }
}

TEST_F(LayerDrawing, ArcsRunCounterClockwiseFromThreeOClock) {
  plat::CreateImage(1, 41, 41, kWhite);
  ASSERT_TRUE(plat::StartImageDrawing(1));
  plat::DrawArc(20, 20, 10, 0, 90, kBlack);   // the upper right quarter
  plat::StopDrawing();
  int upperRight = 0, elsewhere = 0;
  for (int y = 0; y < 41; ++y) {
    for (int x = 0; x < 41; ++x) {
      if (plat::ImagePixel(1, x, y) != kBlack) continue;
      // One pixel of slack on either side of the centre lines allows for rounding at the arc's two
      // ends.
      if (x >= 19 && y <= 21) ++upperRight;
      else ++elsewhere;
    }
  }
  // A quarter of a circle of radius 10 is about 16 pixels long, so this rules out an empty or
  // mostly missing arc.
  EXPECT_GT(upperRight, 10);
  EXPECT_EQ(elsewhere, 0);
}

// ---- Text ----------------------------------------------------------------------------------

TEST_F(LayerDrawing, TextIsDrawnWithoutSmoothingOnATransparentOrOpaqueBackground) {
  ASSERT_TRUE(plat::LoadFont(2710, "Arial", 10));
  plat::CreateImage(1, 80, 30, kRed);
  ASSERT_TRUE(plat::StartImageDrawing(1));
  plat::SetDrawingFont(2710);
  // Measured while drawing is on and after the font is set, since the width belongs to the current
  // output's font. The limits are wide so that a substitute for Arial passes too.
  const int w = plat::TextWidth("8000");
  EXPECT_GT(w, 10);
  EXPECT_LT(w, 60);
  EXPECT_GT(plat::TextHeight(), 8);
  plat::DrawText(2, 2, "8000", kBlack);
  plat::StopDrawing();
  int black = 0;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 80; ++x) {
      const uint32_t c = plat::ImagePixel(1, x, y);
      // Smoothing would blend black into red at the glyph edges, so a third colour proves that it
      // was on. It also shows that the background was left alone.
      ASSERT_TRUE(c == kBlack || c == kRed) << x << "," << y << " " << c;
      black += c == kBlack;
      // Ink may use columns 2 to 2 + w, one more than the measured width; everything beside them
      // must still be red.
      if (x < 2 || x >= 2 + w + 1) { EXPECT_EQ(c, kRed) << x << "," << y; }
    }
  }
  EXPECT_GT(black, 10);

  plat::CreateImage(1, 80, 30, kRed);
  plat::StartImageDrawing(1);
  plat::DrawText(2, 2, "8000", kBlack, static_cast<int32_t>(kWhite));
  plat::StopDrawing();
  // One pixel inside the text's corner, where the glyph has no ink: white from the given
  // background, where a transparent one would have left red.
  EXPECT_EQ(plat::ImagePixel(1, 3, 3), kWhite);
}

// ---- Outputs --------------------------------------------------------------------------------

TEST_F(LayerDrawing, DrawingWithoutAnOutputOrOnAReplacedImageDoesNothing) {
  // A failed start leaves no output, and the calls after it must do nothing. Reading a pixel then
  // gives 0, which is also black, so the value alone doesn't tell the two apart.
  EXPECT_FALSE(plat::StartImageDrawing(99));
  EXPECT_FALSE(plat::IsDrawing());
  plat::DrawLine(0, 0, 5, 5, kBlack);
  plat::FloodFill(0, 0, kBlack, kRed);
  plat::DrawText(0, 0, "x", kBlack);
  EXPECT_EQ(plat::DrawingPixel(0, 0), 0u);

  plat::CreateImage(4000, 20, 20, kWhite);
  ASSERT_TRUE(plat::StartImageDrawing(4000));
  plat::DrawText(0, 0, "x", kBlack);   // a painter is active on it now
  // Making an image under a number in use replaces it and ends the drawing on it. The box that
  // follows would cover 5,5 of the new image, so green there proves it went nowhere.
  plat::CreateImage(4000, 10, 10, kGreen);
  EXPECT_FALSE(plat::IsDrawing());
  plat::DrawBox(0, 0, 10, 10, kBlack);
  EXPECT_EQ(plat::ImagePixel(4000, 5, 5), kGreen);
}

TEST_F(LayerDrawing, DrawingOverAGadgetLeavesItsImageAsItWas) {
  plat::OpenWindow(4, 0, 0, 300, 200, "gauges");
  plat::CreateImage(4010, 120, 103, kRed);
  plat::ImageGadget(1476, 10, 20, 120, 103, 4010);
  ASSERT_TRUE(plat::StartGadgetDrawing(1476));
  // Reading from a gadget's output gives the image it shows, before anything is drawn over it.
  EXPECT_EQ(plat::DrawingPixel(60, 60), kRed);
  plat::DrawLine(60, 60, 60, 10, 0x0080FF, 5);
  plat::DrawPixel(60, 60, kBlack);
  plat::StopDrawing();
  EXPECT_EQ(plat::ImagePixel(4010, 60, 30), kRed);
  // The gadget sits at 10,20 in the window, so its pixel 60,30 is window pixel 70,50. The same
  // point is orange in the window and still red in the image: the needle lies over the image, not
  // in it.
  EXPECT_EQ(plat::WindowPixelColour(4, 10 + 60, 20 + 30), 0x0080FFu);
  // Showing the face again wipes the needle.
  plat::SetGadgetState(1476, 4010);
  EXPECT_EQ(plat::WindowPixelColour(4, 10 + 60, 20 + 30), kRed);
  EXPECT_FALSE(plat::StartGadgetDrawing(1477));
}

TEST_F(LayerDrawing, DrawImageCopiesAndStretches) {
  plat::CreateImage(2787, 4, 2, kGreen);
  plat::CreateImage(1000, 20, 20, kWhite);
  ASSERT_TRUE(plat::StartImageDrawing(1000));
  plat::DrawImage(2787, 1, 1);
  plat::DrawImage(2787, 0, 10, 16, 8);
  plat::StopDrawing();
  // The plain copy of 4 by 2 at 1,1 covers columns 1 to 4 and rows 1 and 2; the stretched one
  // covers columns 0 to 15 and rows 10 to 17. Each pair checks the last column covered and the
  // first one beyond.
  EXPECT_EQ(plat::ImagePixel(1000, 4, 2), kGreen);
  EXPECT_EQ(plat::ImagePixel(1000, 5, 2), kWhite);
  EXPECT_EQ(plat::ImagePixel(1000, 15, 17), kGreen);
  EXPECT_EQ(plat::ImagePixel(1000, 16, 17), kWhite);
}

TEST_F(LayerDrawing, GrabbingPartsOfImagesAndWholeWindows) {
  plat::CreateImage(2787, 100, 50, kWhite);
  plat::StartImageDrawing(2787);
  plat::DrawPixel(80, 0, kRed);
  plat::StopDrawing();
  // The part runs past the source, whose last column is 99: source columns 80 to 99 land in 0 to
  // 19, and 20 to 39 have nothing behind them. The result keeps the full size asked for, with
  // black in the rest.
  ASSERT_TRUE(plat::GrabImage(2787, 2788, 80, 0, 40, 20));
  EXPECT_EQ(plat::ImageWidth(2788), 40);
  EXPECT_EQ(plat::ImagePixel(2788, 0, 0), kRed);
  EXPECT_EQ(plat::ImagePixel(2788, 19, 19), kWhite);
  EXPECT_EQ(plat::ImagePixel(2788, 30, 0), kBlack);   // beyond the source
  EXPECT_FALSE(plat::GrabImage(2799, 2788, 0, 0, 5, 5));

  plat::OpenWindow(2, 0, 0, 200, 100, "w");
  plat::SetWindowColour(2, 0x00D8E9EC);
  plat::CreateStatusBar(2, 2);
  ASSERT_TRUE(plat::GrabWindowImage(2, 1000));
  EXPECT_EQ(plat::ImageWidth(1000), 200);
  // The status bar adds to the 100 rows of the window's content instead of taking from them, and
  // the grabbed image includes it.
  EXPECT_EQ(plat::ImageHeight(1000), 100 + plat::StatusBarHeight(2));
  EXPECT_EQ(plat::ImagePixel(1000, 50, 50), 0x00D8E9ECu);
  EXPECT_FALSE(plat::GrabWindowImage(3, 1000));
}

TEST_F(LayerDrawing, ScreenBitmapsAreSavedWith24BitsPerPixel) {
  plat::CreateImage(1000, 7, 3, 0x00123456);
  const std::string path = (std::filesystem::temp_directory_path() / "k29_layer_24bit.bmp").string();
  ASSERT_TRUE(plat::SaveImageBmp(1000, path));
  // Binary mode keeps the bytes as stored, which the size and offset checks below depend on.
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The file header of 14 bytes and the info header of 40 come before the pixels; this stops the
  // test before it indexes into a file too short to hold them.
  ASSERT_GE(bytes.size(), 54u);
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[1], 'M');
  // The bit depth is a 16-bit number with its low byte first.
  EXPECT_EQ(bytes[28] | (bytes[29] << 8), 24);
  // Rows of 7 * 3 bytes padded to 24.
  EXPECT_EQ(bytes.size(), 54u + 24u * 3u);
  // The first stored pixel is the bottom-left one, in blue, green, red order.
  EXPECT_EQ(bytes[54], 0x12);
  EXPECT_EQ(bytes[55], 0x34);
  EXPECT_EQ(bytes[56], 0x56);
  std::filesystem::remove(path);
}

}  // namespace
