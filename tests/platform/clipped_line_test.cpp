// Lines with end points far outside the image: clipping before rasterising must give
// the very pixels the plain step-by-step walk gives, and cost only the visible ones.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <set>
#include <utility>

#include "platform/ui.h"

namespace {

constexpr int kImage = 77;
constexpr int kW = 23, kH = 17;

class ClippedLine : public ::testing::Test {
 protected:
  void SetUp() override { plat::ShutdownToolkit(); }
  void TearDown() override { plat::ShutdownToolkit(); }
};

// The textbook integer walk over every pixel of the line (end pixel left out), kept to
// the image: the reference the clipped drawing must match.
std::set<std::pair<int, int>> Walk(int x1, int y1, int x2, int y2) {
  std::set<std::pair<int, int>> out;
  const int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
  const int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  while (!(x1 == x2 && y1 == y2)) {
    if (x1 >= 0 && y1 >= 0 && x1 < kW && y1 < kH) out.insert({x1, y1});
    const int e2 = 2 * err;
    if (e2 >= dy) { err += dy; x1 += sx; }
    if (e2 <= dx) { err += dx; y1 += sy; }
  }
  return out;
}

std::set<std::pair<int, int>> Drawn(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  plat::CreateImage(kImage, kW, kH, 0xFFFFFF);
  plat::StartImageDrawing(kImage);
  plat::DrawLine(x1, y1, x2, y2, 0x000000);
  plat::StopDrawing();
  std::set<std::pair<int, int>> out;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (plat::ImagePixel(kImage, x, y) == 0x000000) out.insert({x, y});
  return out;
}

TEST_F(ClippedLine, SamePixelsAsTheWalkForLinesInsideAndAcrossTheEdges) {
  std::mt19937 rng(29);
  std::uniform_int_distribution<int> coord(-40, 60);
  for (int i = 0; i < 3000; ++i) {
    const int x1 = coord(rng), y1 = coord(rng), x2 = coord(rng), y2 = coord(rng);
    ASSERT_EQ(Drawn(x1, y1, x2, y2), Walk(x1, y1, x2, y2)) << x1 << "," << y1 << " -> " << x2 << "," << y2;
  }
  // Diagonals, ties and the degenerate cases.
  for (auto [x1, y1, x2, y2] : {std::tuple{0, 0, 16, 16}, {22, 0, 0, 22}, {3, 3, 3, 3}, {0, 5, 22, 6},
                                 {5, 0, 6, 16}, {-5, -5, 30, 30}, {10, -3, 10, 40}, {-3, 8, 40, 8}}) {
    EXPECT_EQ(Drawn(x1, y1, x2, y2), Walk(x1, y1, x2, y2)) << x1 << "," << y1 << " -> " << x2 << "," << y2;
  }
}

TEST_F(ClippedLine, FarOffEndPointsDrawOnlyWhatShows) {
  // A steep segment to an end point billions of rows away: one column, every row.
  const auto steep = Drawn(4, 10, 6, -214748364700LL);
  ASSERT_FALSE(steep.empty());
  for (const auto& [x, y] : steep) EXPECT_EQ(x, 4) << y;
  EXPECT_EQ(steep.size(), 11u);   // rows 10 down to 0
  // Entirely outside: nothing, and at once.
  EXPECT_TRUE(Drawn(-5, -9000000000LL, 30, -8000000000LL).empty());
  EXPECT_TRUE(Drawn(INT64_C(-4000000000000), 3, INT64_C(-1000000000000), 5).empty());
  // Long shallow lines crossing the image match the walk where the walk can be run.
  EXPECT_EQ(Drawn(-100000, 2, 100000, 14), Walk(-100000, 2, 100000, 14));
}

TEST_F(ClippedLine, WidePensClipWithTheirMargin) {
  plat::CreateImage(kImage, kW, kH, 0xFFFFFF);
  plat::StartImageDrawing(kImage);
  // A 3-pixel pen just outside the left edge still covers column 0.
  plat::DrawLine(-1, 5, -1, 9000000000LL, 0x000000, 3);
  plat::StopDrawing();
  for (int y = 4; y < kH; ++y) EXPECT_EQ(plat::ImagePixel(kImage, 0, y), 0x000000u) << y;
  EXPECT_EQ(plat::ImagePixel(kImage, 1, 8), 0xFFFFFFu);
}

}  // namespace
