// The 3-D map view: the projection of the ground grid, the tilts, and the drawing.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/map_catalogue.h"
#include "core/program_state.h"
#include "core/startup.h"
#include "core/window_loop.h"
#include "platform/ui.h"
#include "support/program_fixture.h"
#include "tuning/map3d.h"
#include "tuning/tuning_loop.h"
#include "tuning/tuning_test_support.h"

namespace k29 {
namespace {

// A 12 x 18 map with the view every map starts with.
MapTable StartView() {
  MapTable m;
  m.loadCount = 12;
  m.rpmCount = 18;
  m.cellCount = 216;
  m.viewAngleLoad = 285;
  m.viewAngleRpm = 240;
  m.viewWidth = 400;
  m.viewDepth = 250;
  m.viewHeight = 180;
  m.viewOffsetX = 30;
  m.viewOffsetY = 100;
  m.valueMin = 0;
  m.valueMax = 100;
  return m;
}

TEST(Map3dProjection, StartViewTiltsAndAngles) {
  FillSinTable();
  MapTable m = StartView();
  ProjectMap3d(m);
  // dx 36, dz 14; -sin 285 = 0.96593, cos 285 = 0.25882, -sin 240 = 0.86603, cos 240 = -0.5.
  EXPECT_EQ(m.screenX[0], 30);    // the origin, lowered by viewHeight
  EXPECT_EQ(m.screenY[0], 280);
  EXPECT_EQ(m.screenX[1], 42);    // 14 x 0.86603 + 30 = 42.12
  EXPECT_EQ(m.screenY[1], 273);   // -7 + 280
  EXPECT_EQ(m.screenX[18], 65);   // round(36 x 0.96593 = 34.77) + 30
  EXPECT_EQ(m.screenY[18], 289);  // 280 + 9.32
  EXPECT_EQ(m.screenX[215], 619); // 238 x 0.86603 + 30 + round(382.51)
  EXPECT_EQ(m.screenY[215], 263); // -119 + 280 + 102.49

  // Two tilts of the rows: rpm index 0 up 18, index 9 stays, index 17 down 16.
  const MapTable untilted = m;
  TiltMap3dRows(m, 1);
  TiltMap3dRows(m, 1);
  for (int i : {0, 5, 11}) {
    EXPECT_EQ(m.screenY[static_cast<size_t>(i * 18 + 0)], untilted.screenY[static_cast<size_t>(i * 18)] - 18);
    EXPECT_EQ(m.screenY[static_cast<size_t>(i * 18 + 9)], untilted.screenY[static_cast<size_t>(i * 18 + 9)]);
    EXPECT_EQ(m.screenY[static_cast<size_t>(i * 18 + 17)], untilted.screenY[static_cast<size_t>(i * 18 + 17)] + 16);
  }
  TiltMap3dColumns(m, -1);  // load index 0 down 6, index 11 up 5
  EXPECT_EQ(m.screenY[9], untilted.screenY[9] + 6);
  EXPECT_EQ(m.screenY[11 * 18 + 9], untilted.screenY[11 * 18 + 9] - 5);
  TiltMap3dRows(m, 2);  // no direction: nothing
  EXPECT_EQ(m.screenY[9], untilted.screenY[9] + 6);
  ProjectMap3d(m);  // a new projection discards the tilts
  EXPECT_EQ(m.screenY, untilted.screenY);

  const struct {
    int32_t angle, wrapped;
  } kAngles[] = {{-1, 359}, {360, 0}, {725, 5}, {-360, 0}, {-721, 359}, {0, 0}};
  for (const auto& a : kAngles) EXPECT_EQ(WrapDegrees(a.angle), a.wrapped) << a.angle;
  MapTable turned = StartView();
  turned.viewAngleRpm = 240 - 360;
  turned.viewAngleLoad = 285 + 720;
  ProjectMap3d(turned);
  EXPECT_EQ(turned.screenX, untilted.screenX);
  EXPECT_EQ(turned.screenY, untilted.screenY);
}

class Map3dDrawTest : public testing::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    FillSinTable();
    for (size_t i = 0; i < LoadAxisBreakpoints.size(); ++i) LoadAxisBreakpoints[i] = static_cast<int32_t>(10 * (i + 1));
    for (size_t i = 0; i < RpmAxisBreakpoints.size(); ++i) RpmAxisBreakpoints[i] = static_cast<int32_t>(500 * (i + 1));
    ASSERT_NE(OpenMap3dWindow(), 0);
    map_ = StartView();
    map_.loadAxisUnit = "%";
    map_.rpmAxisUnit = "rpm";
    map_.valueUnit = "ms";
    map_.valueDecimals = 2;
    ProjectMap3d(map_);
  }
  void TearDown() override {
    FollowingCursor = 0;
    CpuClockMhz = 0;
    ProgramTest::TearDown();
  }
  MapTable map_;
};

TEST_F(Map3dDrawTest, FlatMapOnTheGroundFillAndMeshes) {
  CpuClockMhz = 2400;
  DrawMap3d(kMap3dCanvasGadget, map_);  // every value is valueMin: a flat frame
  // The smallest y the rpm lines start from: load index 0, rpm index 16, 280 - 16 x 14 / 2.
  EXPECT_EQ(map_.frameMinY, 168);
  EXPECT_EQ(map_.frameMinX, 30);
  EXPECT_EQ(plat::ImagePixel(kMap3dImage, 5, 5), 0xFFFFFFu);   // outside the frame: white
  // The middle of the mesh between cells (5, 8), (5, 9), (6, 8), (6, 9) keeps the grey.
  const int x = (map_.screenX[5 * 18 + 8] + map_.screenX[6 * 18 + 9]) / 2;
  const int y = (map_.screenY[5 * 18 + 8] + map_.screenY[6 * 18 + 9]) / 2;
  EXPECT_EQ(plat::ImagePixel(kMap3dImage, x, y), 0xC0C0C0u);

  // At valueMax every point rises by viewHeight.
  map_.values.fill(100);
  DrawMap3d(kMap3dCanvasGadget, map_);
  EXPECT_EQ(map_.frameMinY, 168 - 180);

  // No value range (the sliders can make it 0..0): flat, no fault.
  map_.valueMax = map_.valueMin = 0;
  DrawMap3d(kMap3dCanvasGadget, map_);
  EXPECT_EQ(map_.frameMinY, 168);
  // A slow computer keeps the grey background.
  CpuClockMhz = 1000;
  DrawMap3d(kMap3dCanvasGadget, map_);
  EXPECT_EQ(plat::ImagePixel(kMap3dImage, 5, 5), 0xC0C0C0u);
}

TEST_F(Map3dDrawTest, StatusTextsFollowTheLiveCellWhileFollowing) {
  map_.editable = 1;
  map_.cursorCell = 0;
  map_.liveCell = 40;  // load index 2, rpm index 4
  map_.values[40] = 1234;
  map_.values.fill(0);
  map_.values[40] = 1234;
  DrawMap3d(kMap3dCanvasGadget, map_);
  EXPECT_EQ(plat::GetGadgetText(kMap3dLoadText), "10 %");  // the cursor cell
  FollowingCursor = 1;
  DrawMap3d(kMap3dCanvasGadget, map_);
  EXPECT_EQ(plat::GetGadgetText(kMap3dLoadText), "30 %");
  EXPECT_EQ(plat::GetGadgetText(kMap3dRpmText), "2500 rpm");
  EXPECT_EQ(plat::GetGadgetText(kMap3dValueText), "12.34 ms");
  // In row mode only the load text changes.
  map_.rowMode = 1;
  map_.liveCell = 200;
  DrawMap3d(kMap3dCanvasGadget, map_);
  EXPECT_EQ(plat::GetGadgetText(kMap3dLoadText), "120 %");
  EXPECT_EQ(plat::GetGadgetText(kMap3dRpmText), "2500 rpm");
  // A live cell outside the map is clamped for the texts and draws no cursor.
  map_.rowMode = 0;
  map_.liveCell = 999;
  map_.digitalCursorOn = 1;
  DrawMap3d(kMap3dCanvasGadget, map_);
  EXPECT_EQ(plat::GetGadgetText(kMap3dRpmText), "9000 rpm");
  map_.liveCell = 100;
  map_.changeColour[100] = 0x00FFFF;
  CpuClockMhz = 2400;
  DrawMap3d(kMap3dCanvasGadget, map_);
  const auto dir = std::filesystem::temp_directory_path() / "k29-shots";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(plat::SaveWindowPng(Map3dWindowNo, (dir / "map3d_window.png").string()));
}

// The view is drawn again only when something it draws from changes; otherwise the
// picture of the last drawing stays (a dot the drawing never makes shows which).
TEST_F(Map3dDrawTest, RedrawnWhenWhatItDrawsFromChangesAndKeptOtherwise) {
  CpuClockMhz = 2400;
  map_.digitalCursorOn = 1;
  map_.liveCell = 30;
  map_.editable = 1;
  DrawMap3d(kMap3dCanvasGadget, map_);
  constexpr uint32_t kDot = 0x123456;
  const auto dot = [] {
    ASSERT_TRUE(plat::StartImageDrawing(kMap3dImage));
    plat::DrawPixel(2, 2, kDot);
    plat::StopDrawing();
  };
  // The canvas lies at (15, 30) in the window.
  const auto shownDot = [] { return plat::WindowPixelColour(Map3dWindowNo, 15 + 2, 30 + 2) == kDot; };
  const auto keptDot = [] { return plat::ImagePixel(kMap3dImage, 2, 2) == kDot; };

  dot();
  DrawMap3d(kMap3dCanvasGadget, map_);
  EXPECT_TRUE(keptDot()) << "nothing changed: the picture stays";
  EXPECT_TRUE(shownDot());
  // The status texts still follow the cursor, which the picture does not show.
  map_.cursorCell = 18;
  DrawMap3d(kMap3dCanvasGadget, map_);
  EXPECT_TRUE(keptDot());
  EXPECT_EQ(plat::GetGadgetText(kMap3dLoadText), "20 %");

  const struct {
    const char* what;
    void (*change)(MapTable&);
  } kChanges[] = {
      {"a cell's value", [](MapTable& m) { m.values[50] += 10; }},
      {"a mark", [](MapTable& m) { m.markLayer[60] = 0x0000FF; }},
      {"a changed cell", [](MapTable& m) { m.changeColour[70] = 0x00FFFF; }},
      {"the live cell", [](MapTable& m) { m.liveCell = 31; }},
      {"the digital cursor", [](MapTable& m) { m.digitalCursorOn = 0; }},
      {"the following cursor's colour", [](MapTable& m) {
         m.digitalCursorOn = 1;
         FollowingCursor = 1;
       }},
      {"a tilt", [](MapTable& m) { TiltMap3dRows(m, 1); }},
      {"the view's angle", [](MapTable& m) {
         m.viewAngleRpm += 5;
         ProjectMap3d(m);
       }},
      {"the value range", [](MapTable& m) { m.valueMax = 50; }},
      {"an axis breakpoint", [](MapTable&) { LoadAxisBreakpoints[0] = 11; }},
      {"the background colour", [](MapTable&) { CpuClockMhz = 1000; }},
  };
  for (const auto& c : kChanges) {
    dot();
    c.change(map_);
    DrawMap3d(kMap3dCanvasGadget, map_);
    EXPECT_FALSE(keptDot()) << c.what << " draws the view again";
    EXPECT_FALSE(shownDot()) << c.what << " shows the new picture";
    dot();
    DrawMap3d(kMap3dCanvasGadget, map_);
    EXPECT_TRUE(keptDot()) << "after " << c.what << " the picture stays";
  }
  // Another map is drawn, even with the same cells.
  MapTable other = map_;
  dot();
  DrawMap3d(kMap3dCanvasGadget, other);
  EXPECT_FALSE(keptDot());
}

}  // namespace
}  // namespace k29
