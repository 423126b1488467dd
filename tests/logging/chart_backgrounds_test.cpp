// The chart background builders, checked on their layouts and on the pixels they
// draw, and the images start-up makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/startup.h"
#include "logging/chart_backgrounds.h"
#include "logging/log_channels.h"
#include "logging/logging_state.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "support/program_fixture.h"
#include "support/started_program.h"
#include "support/toolkit_fixture.h"

namespace k29 {
namespace {

// Checks the chart background builders on two levels: the ChartPicture layouts they compute and
// the pixels they draw into numbered images. Small helpers scan one row or column for black pixels
// and build the expected positions, so a whole grid is compared as a list of coordinates. The
// layout also serves as the mask that tells label ink from stray ink in the white bands. The last
// test runs the real StartUp and looks at the images and log slots it leaves behind.
constexpr uint32_t kGrey = 0xC7C0C4;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;
constexpr int kImage = 3001;

class ChartBackgrounds : public testing::FreshToolkitTest {
 protected:
  void SetUp() override {
    FreshToolkitTest::SetUp();
    // powerZoom is a global that DrawDecimalChartBackground reads, so it is cleared before and
    // after each test; otherwise a test that stops early with zoom 1 would change the labels drawn
    // by the next one.
    powerZoom = 0;
  }
  void TearDown() override {
    FreshToolkitTest::TearDown();
    powerZoom = 0;
  }
};

std::vector<std::string> Texts(const ChartPicture& p) {
  std::vector<std::string> texts;
  for (const ChartLabel& l : p.labels) texts.push_back(l.text);
  return texts;
}

// Columns of row y that are black.
std::vector<int> BlackColumns(int image, int y) {
  std::vector<int> xs;
  for (int x = 0; x < plat::ImageWidth(image); ++x) {
    if (plat::ImagePixel(image, x, y) == kBlack) xs.push_back(x);
  }
  return xs;
}

std::vector<int> BlackRows(int image, int x) {
  std::vector<int> ys;
  for (int y = 0; y < plat::ImageHeight(image); ++y) {
    if (plat::ImagePixel(image, x, y) == kBlack) ys.push_back(y);
  }
  return ys;
}

// The last value is included when a step lands on it: Steps(0, 600, 40) gives 16 values, Steps(5,
// 355, 35) gives 11.
std::vector<int> Steps(int first, int last, int step) {
  std::vector<int> v;
  for (int x = first; x <= last; x += step) v.push_back(x);
  return v;
}

// Every pixel of the bands (rows 0-4 and the bottom 19) is white unless it lies in
// the box of a label centred on its position at row 358.
void ExpectBandsWhiteButLabels(int image, const ChartPicture& picture) {
  const int w = plat::ImageWidth(image);
  const int h = plat::ImageHeight(image);
  const int th = plat::TextHeight();
  int labelPixels = 0;
  for (int y = 0; y < h; ++y) {
    // With h = 375 this skips rows 5 to 355, the grid itself, and leaves rows 0-4 and 356-374 to
    // check.
    if (y >= 5 && y < h - 19) continue;
    for (int x = 0; x < w; ++x) {
      const uint32_t c = plat::ImagePixel(image, x, y);
      bool inLabel = false;
      for (const ChartLabel& l : picture.labels) {
        const int tw = plat::TextWidth(l.text);
        // Integer division sets the left edge, and it may be negative: a 7-pixel label at x 0
        // covers -3 to 3, of which only 0 to 3 are inside the image and get visited.
        const int left = l.x - tw / 2;
        if (x >= left && x < left + tw && y >= l.y && y < l.y + th) inLabel = true;
      }
      if (inLabel) {
        // Inside a box any colour is accepted and non-white pixels are only counted, so the check
        // does not depend on the font or its smoothing.
        labelPixels += c != kWhite;
      } else {
        // A failed ASSERT leaves only this helper, not the calling test, and limits the report to
        // the first stray pixel.
        ASSERT_EQ(c, kWhite) << x << "," << y;
      }
    }
  }
  // Without this a picture with no labels drawn at all would pass, since its bands are entirely
  // white.
  EXPECT_GT(labelPixels, 0);
}

TEST_F(ChartBackgrounds, DecimalGridHasFortyPixelColumnsAcrossItsWidth) {
  DrawDecimalChartBackground(kImage, 602, 375, 2, kGrey);
  ASSERT_EQ(plat::ImageWidth(kImage), 602);
  ASSERT_EQ(plat::ImageHeight(kImage), 375);
  // Row 100 lies between two grid rows: the 16 columns 0 … 600 and the fill.
  EXPECT_EQ(BlackColumns(kImage, 100), Steps(0, 600, 40));
  EXPECT_EQ(plat::ImagePixel(kImage, 20, 100), kGrey);
  // Column 20: the 11 grid rows 5 … 355, white bands above and below.
  EXPECT_EQ(BlackRows(kImage, 20), Steps(5, 355, 35));
  EXPECT_EQ(plat::ImagePixel(kImage, 20, 4), kWhite);
  EXPECT_EQ(plat::ImagePixel(kImage, 20, 356), kWhite);
  // Vertical lines run from row 5 to 354; the horizontal ones span the whole width.
  EXPECT_EQ(plat::ImagePixel(kImage, 40, 354), kBlack);
  EXPECT_EQ(plat::ImagePixel(kImage, 40, 356), kWhite);
  EXPECT_EQ(plat::ImagePixel(kImage, 601, 355), kBlack);
  const ChartPicture picture = DecimalChartPicture(602, 375, 2, 0);
  EXPECT_EQ(Texts(picture), (std::vector<std::string>{"0", "2", "4", "6", "8", "10", "12", "14", "16", "18",
                                                      "20", "22", "24", "26", "28", "30"}));
  ExpectBandsWhiteButLabels(kImage, picture);

  DrawDecimalChartBackground(kImage, 1202, 375, 2, kGrey);
  EXPECT_EQ(BlackColumns(kImage, 100), Steps(0, 1200, 40));
  // 1200 / 40 gives 30 intervals and so 31 lines, each with a label.
  EXPECT_EQ(DecimalChartPicture(1202, 375, 2, 0).labels.size(), 31u);
}

TEST_F(ChartBackgrounds, ZoomedDecimalGridCountsInHalves) {
  const std::vector<std::string> halves = {"0.0", "0.5", "1.0", "1.5", "2.0", "2.5", "3.0", "3.5",
                                           "4.0", "4.5", "5.0", "5.5", "6.0", "6.5", "7.0", "7.5"};
  // DecimalChartPicture takes the zoom as its last argument. Scale 1 at zoom 1 advances 0.5 per
  // column, so the sixteenth label is 15 x 0.5 = 7.5.
  EXPECT_EQ(Texts(DecimalChartPicture(602, 375, 1, 1)), halves);
  // The builder reads powerZoom itself.
  powerZoom = 1;
  DrawDecimalChartBackground(kImage, 602, 375, 1, kGrey);
  ExpectBandsWhiteButLabels(kImage, DecimalChartPicture(602, 375, 1, 1));
  // Going back to 0 shows that the zoom is read at each draw. A label still drawn as "0.0" would
  // be wider than the box of "0" and leave ink outside it.
  powerZoom = 0;
  DrawDecimalChartBackground(kImage, 602, 375, 1, kGrey);
  ExpectBandsWhiteButLabels(kImage, DecimalChartPicture(602, 375, 1, 0));
}

TEST_F(ChartBackgrounds, IntegerGridAt602By375IsTheDecimalGrid) {
  DrawDecimalChartBackground(kImage, 602, 375, 3, kGrey);
  DrawIntegerChartBackground(kImage + 1, 602, 375, 3, kGrey);
  EXPECT_EQ(BlackColumns(kImage + 1, 100), Steps(0, 600, 40));
  EXPECT_EQ(BlackRows(kImage + 1, 20), Steps(5, 355, 35));
  EXPECT_EQ(Texts(IntegerChartPicture(602, 375, 3)), Texts(DecimalChartPicture(602, 375, 3, 0)));
  // The integer grid's rows stop two pixels short of the right edge; everywhere else
  // the two images agree pixel for pixel.
  for (int y = 0; y < 375; ++y) {
    // Columns 600 and 601 are left out here because the two grids differ there; the checks after
    // the loop cover column 600.
    for (int x = 0; x < 600; ++x) {
      ASSERT_EQ(plat::ImagePixel(kImage + 1, x, y), plat::ImagePixel(kImage, x, y)) << x << "," << y;
    }
  }
  EXPECT_EQ(plat::ImagePixel(kImage + 1, 600, 354), kBlack);   // the last column line
  EXPECT_EQ(plat::ImagePixel(kImage + 1, 600, 355), kGrey);
  EXPECT_EQ(plat::ImagePixel(kImage, 600, 355), kBlack);
}

TEST_F(ChartBackgrounds, RpmGridLabelsOnlyItsInnerLines) {
  DrawRpmChartBackground(kImage, 602, 375, 1000, 8000, kGrey);
  std::vector<int> columns;
  for (int i = 0; i <= 14; ++i) columns.push_back(i * 600 / 14);
  // Row 100 cannot be used as in the decimal test: here 3 x 350 / 11 + 5 = 100 is itself a grid
  // row and black all along.
  EXPECT_EQ(BlackColumns(kImage, 110), columns);   // row 110 lies between two grid rows
  std::vector<int> rows;
  for (int i = 0; i <= 11; ++i) rows.push_back(i * 350 / 11 + 5);
  EXPECT_EQ(BlackRows(kImage, 20), rows);

  const ChartPicture picture = RpmChartPicture(602, 375, 1000, 8000);
  std::vector<std::string> labels;
  for (int v = 1500; v <= 7500; v += 500) labels.push_back(std::to_string(v));
  EXPECT_EQ(Texts(picture), labels);
  ASSERT_EQ(picture.labels.size(), 13u);
  // Label i belongs to line i + 1, as the outer lines at 1000 and 8000 carry none: the first label
  // is at 42 and the thirteenth at 13 x 600 / 14 = 557.
  for (size_t i = 0; i < picture.labels.size(); ++i) EXPECT_EQ(picture.labels[i].x, static_cast<int>((i + 1) * 600 / 14));
  ExpectBandsWhiteButLabels(kImage, picture);

  // Whole thousands count: 1999 is 1000.
  const ChartPicture from1999 = RpmChartPicture(602, 375, 1999, 8000);
  EXPECT_EQ(Texts(from1999), labels);
  EXPECT_EQ(from1999.lines.size(), picture.lines.size());
}

TEST_F(ChartBackgrounds, RpmGridWithoutAColumnIsTheFrameAlone) {
  // In whole thousands these ranges span 0, 0 and -7, so there is no column to divide the width
  // by.
  for (auto [lo, hi] : {std::pair{1000, 1999}, std::pair{3000, 3000}, std::pair{8000, 1000}}) {
    const ChartPicture p = RpmChartPicture(602, 375, lo, hi);
    EXPECT_TRUE(p.lines.empty()) << lo << "-" << hi;
    EXPECT_TRUE(p.labels.empty());
    // The image is still made with its fill and white bands; only lines and labels are missing.
    DrawRpmChartBackground(kImage, 602, 375, lo, hi, kGrey);
    EXPECT_EQ(plat::ImagePixel(kImage, 300, 100), kGrey);
    EXPECT_EQ(plat::ImagePixel(kImage, 300, 2), kWhite);
    EXPECT_EQ(plat::ImagePixel(kImage, 300, 370), kWhite);
    EXPECT_TRUE(BlackColumns(kImage, 100).empty());
  }
}

TEST_F(ChartBackgrounds, NoSizeDrawsNothing) {
  // A small image of a known colour stands under the number first, so a refused call that replaced
  // or painted it would show.
  ASSERT_TRUE(plat::CreateImage(kImage, 10, 10, 0x123456));
  DrawDecimalChartBackground(kImage, 0, 375, 2, kGrey);
  DrawIntegerChartBackground(kImage, 602, -1, 2, kGrey);
  DrawRpmChartBackground(kImage, -5, 375, 1000, 8000, kGrey);
  DrawThousandScaleStrip(kImage, 38, 0, kWhite);
  DrawPercentScaleStrip(kImage, 0, 0, kWhite);
  CreateFilledImage(kImage, 0, 110, kWhite);
  EXPECT_EQ(plat::ImageWidth(kImage), 10);
  EXPECT_EQ(plat::ImagePixel(kImage, 5, 5), 0x123456u);
  // The same refusal for a number that has no image yet: none may appear.
  CreateFilledImage(kImage + 1, -600, 110, kWhite);
  EXPECT_FALSE(plat::IsImage(kImage + 1));
  // A grid smaller than its fixed geometry is drawn and clipped, not refused.
  DrawDecimalChartBackground(kImage, 1, 1, 2, kGrey);
  EXPECT_EQ(plat::ImageWidth(kImage), 1);
  // Every draw has to close its drawing session, the clipped one included.
  EXPECT_FALSE(plat::IsDrawing());
}

// The rightmost dark column of each label's rows inside the strip.
std::vector<int> RightEdges(int image, const ChartPicture& p) {
  const int th = plat::TextHeight();
  std::vector<int> edges;
  for (const ChartLabel& l : p.labels) {
    // -1 remains when a label has no ink, which the callers catch by requiring the first edge to
    // be above 0.
    int right = -1;
    // Top labels start above the image, at y -1 or -3, so the rows are clipped to it before pixels
    // are read.
    for (int y = std::max(0, l.y); y < std::min(plat::ImageHeight(image), l.y + th); ++y) {
      for (int x = 0; x < plat::ImageWidth(image); ++x) {
        if (plat::ImagePixel(image, x, y) != kWhite) right = std::max(right, x);
      }
    }
    edges.push_back(right);
  }
  return edges;
}

TEST_F(ChartBackgrounds, StripLabelsShareOneRightEdge) {
  const ChartPicture thousand = ThousandScaleStripPicture();
  EXPECT_EQ(Texts(thousand), (std::vector<std::string>{"0%", "10%", "20%", "30%", "40%", "50%", "60%", "70%",
                                                       "80%", "90%", "100%"}));
  // Labels run from the bottom up, 35 rows apart like the decimal grid's lines: 349 - 10 x 35 =
  // -1. Each starts six rows above its grid row, 355 at the bottom and 5 at the top.
  EXPECT_EQ(thousand.labels.front().y, 349);
  EXPECT_EQ(thousand.labels.back().y, -1);
  DrawThousandScaleStrip(kImage, 38, 375, kWhite);
  const std::vector<int> edges = RightEdges(kImage, thousand);
  ASSERT_GT(edges.front(), 0);
  // All 11 labels must end in the same column, whatever their width, from "0%" to "100%".
  EXPECT_EQ(std::count(edges.begin(), edges.end(), edges.front()), 11) << ::testing::PrintToString(edges);

  const ChartPicture percent = PercentScaleStripPicture();
  ASSERT_EQ(percent.labels.size(), 12u);
  EXPECT_EQ(percent.labels.front().text, "0");
  EXPECT_EQ(percent.labels.back().text, "550");
  // Eleven steps of 32 up from 349 give 349 - 352 = -3.
  EXPECT_EQ(percent.labels.back().y, -3);
  EXPECT_EQ(percent.labels[1].y, 317);   // 32-pixel steps
  DrawPercentScaleStrip(kImage + 1, 38, 375, kWhite);
  const std::vector<int> edges2 = RightEdges(kImage + 1, percent);
  ASSERT_GT(edges2.front(), 0);
  EXPECT_EQ(std::count(edges2.begin(), edges2.end(), edges2.front()), 12) << ::testing::PrintToString(edges2);
}

// ---- Start-up -------------------------------------------------------------------------

class ChartStartup : public testing::ProgramTest {};

using testing::AdvancePastNoAnswer;

TEST_F(ChartStartup, StartUpMakesEveryBackgroundAndTheLogSlots) {
  // Registered before StartUp, so that the hook is in place when start-up comes to its wait.
  plat::test::AtWait(0, AdvancePastNoAnswer);
  ASSERT_TRUE(StartUp());
  struct Size {
    int first, last, w, h;
  };
  // Each row is an inclusive range of image numbers with one common size, 15 images in all.
  const Size sizes[] = {
      {2775, 2779, 600, 110}, {2784, 2787, 602, 375}, {2790, 2791, 38, 375},
      {2792, 2793, 602, 375}, {2794, 2795, 38, 375},
  };
  for (const Size& s : sizes) {
    for (int n = s.first; n <= s.last; ++n) {
      // ASSERT rather than EXPECT, because the size checks after it mean nothing without an image.
      ASSERT_TRUE(plat::IsImage(n)) << n;
      EXPECT_EQ(plat::ImageWidth(n), s.w) << n;
      EXPECT_EQ(plat::ImageHeight(n), s.h) << n;
    }
  }
  // The numbers between the two ranges stay unused.
  EXPECT_FALSE(plat::IsImage(2788));
  EXPECT_FALSE(plat::IsImage(2789));
  // Copies equal their masters.
  for (auto [master, copy] : {std::pair{2775, 2779}, std::pair{2784, 2785}, std::pair{2786, 2787},
                              std::pair{2790, 2791}, std::pair{2794, 2795}, std::pair{2792, 2793}}) {
    // Every seventh row is compared over its full width, 54 of the 375 rows in a grid.
    for (int y = 0; y < plat::ImageHeight(master); y += 7) {
      for (int x = 0; x < plat::ImageWidth(master); ++x)
        ASSERT_EQ(plat::ImagePixel(copy, x, y), plat::ImagePixel(master, x, y)) << master << " " << x << "," << y;
    }
  }
  EXPECT_EQ(plat::ImagePixel(2775, 300, 55), kWhite);
  EXPECT_EQ(plat::ImagePixel(2784, 20, 100), kGrey);
  // The power grids use the start-up span (scale 2): 16 columns, labels up to 30.
  EXPECT_EQ(BlackColumns(2786, 100), Steps(0, 600, 40));
  EXPECT_EQ(BlackColumns(2784, 100), Steps(0, 600, 40));

  // The pictures stay in the system's temporary folder after the test; only the success of saving
  // them is checked.
  const std::string dir = std::filesystem::temp_directory_path() / "k29-shots";
  std::filesystem::create_directories(dir);
  for (int n : {2775, 2784, 2786, 2790, 2794, 2792})
    EXPECT_TRUE(plat::SaveImagePng(n, dir + "/chart_" + std::to_string(n) + ".png"));

  // The catalogue and the start-up slots.
  EXPECT_EQ(LogChannelRecords[0].name, "RPM");
  // Slots are numbered from 1, while the catalogue above is indexed from 0.
  EXPECT_EQ(logSlots[3]->name, "km/h");
  EXPECT_EQ(logSlots[14]->name, "Knock peak");
}

}  // namespace
}  // namespace k29
