// The mouse over a graph as a cell or point: positions relative to the graph's image
// gadget, inside and around the catalogue's canvas sizes.
#include <gtest/gtest.h>

#include "core/map_catalogue.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "tuning/hit_tests.h"

namespace k29 {
namespace {

// A 12 x 18 map of 420 x 360 (cells 35 x 20).
MapTable LargeMap() {
  MapTable m;
  m.loadCount = 12;
  m.rpmCount = 18;
  m.cellCount = 216;
  m.canvasWidth = 420;
  m.canvasHeight = 360;
  return m;
}

CurveTable Curve(int points, int w, int h) {
  CurveTable c;
  c.pointCount = points;
  c.canvasWidth = w;
  c.canvasHeight = h;
  return c;
}

TEST(HitTests, MapCellsUnderPositionsInsideAndAroundTheGraph) {
  struct Case {
    int x, y;
    int32_t cell;
  };
  const Case cases[] = {
      {0, 359, 0},           // bottom left: load 0, rpm 0
      {0, 0, 17},            // top left: rpm 17
      {34, 19, 17},
      {35, 20, 34},          // load 1, rpm 16
      {419, 0, 215},         // top right
      {419, 359, 198},       // bottom right: load 11, rpm 0
      {-5, 100, 12},         // left of the map: load 0 (rpm 12)
      {-400, -400, 17},      // above and left
      {100, 400, 36},        // below the map: rpm 0 (load 2)
      {100, 361, 36},
      {900, 100, 11 * 18 + 12},   // right of the map: load 11
      {900, 900, 198},
  };
  const MapTable m = LargeMap();
  for (const Case& c : cases) EXPECT_EQ(MapCellAt(m, c.x, c.y), c.cell) << c.x << "," << c.y;

  MapTable tps = LargeMap();   // the 4 x 18 boost TPS map
  tps.loadCount = 4;
  tps.canvasWidth = 140;
  EXPECT_EQ(MapCellAt(tps, 139, 0), 3 * 18 + 17);
  EXPECT_EQ(MapCellAt(tps, 500, 359), 3 * 18);

  MapTable sensor = LargeMap();   // the 2 x 2 sensor tables of 40 x 20 cells
  sensor.loadCount = 2;
  sensor.rpmCount = 2;
  sensor.canvasWidth = 80;
  sensor.canvasHeight = 40;
  EXPECT_EQ(MapCellAt(sensor, 10, 5), 1);
  EXPECT_EQ(MapCellAt(sensor, 50, 30), 2);
}

TEST(HitTests, CurvePointsUnderPositionsClampToTheEndPoints) {
  const CurveTable vertical = Curve(18, 35, 360);   // 20 pixels per point, point 0 at the bottom
  struct Case {
    int pos;
    int32_t point;
  };
  const Case verticalCases[] = {
      {359, 0}, {340, 0}, {339, 1}, {0, 17}, {20, 16},
      {-1, 17},     // less than one row above the top
      {-25, 17},    // more than a row above: still the top point, not point 0
      {-5000, 17},
      {360, 0},     // below
      {5000, 0},
  };
  for (const Case& c : verticalCases) EXPECT_EQ(CurvePointAtY(vertical, c.pos), c.point) << "y " << c.pos;

  const CurveTable horizontal = Curve(12, 396, 20);   // 33 pixels per point
  const Case horizontalCases[] = {
      {0, 0}, {32, 0}, {33, 1}, {395, 11}, {-1, 0}, {-300, 0}, {396, 11}, {1000, 11},
  };
  for (const Case& c : horizontalCases) EXPECT_EQ(CurvePointAtX(horizontal, c.pos), c.point) << "x " << c.pos;

  const CurveTable acc = Curve(5, 35, 100);
  EXPECT_EQ(CurvePointAtY(acc, -3), 4);
  EXPECT_EQ(CurvePointAtY(acc, 99), 0);
}

TEST(HitTests, RecordsWithoutUsableCountsGiveTheFirstCell) {
  MapTable m = LargeMap();
  m.rpmCount = 0;
  EXPECT_EQ(MapCellAt(m, 10, 10), 0);
  m = LargeMap();
  m.loadCount = 30;   // more cells than a record holds
  m.canvasWidth = 900;
  EXPECT_EQ(MapCellAt(m, 899, 0), 0);
  EXPECT_EQ(CurvePointAtY(Curve(0, 35, 360), 10), 0);
  EXPECT_EQ(CurvePointAtX(Curve(40, 396, 20), 390), 0);
  EXPECT_EQ(CurvePointAtX(Curve(12, 5, 20), 3), 0);
}

// The gadget wrappers read the pointer relative to the image gadget, wherever the
// panel and the window lie.
TEST(HitTests, MouseIsReadRelativeToTheImageGadget) {
  plat::ShutdownToolkit();
  plat::test::ResetHooks();
  ASSERT_NE(plat::OpenWindow(40, 30, 30, 700, 450, "hit"), 0);
  ASSERT_TRUE(plat::PanelGadget(41, 10, 10, 680, 430));
  plat::AddGadgetItem(41, -1, "page");
  ASSERT_TRUE(plat::ImageGadget(42, 50, 30, 420, 361, 0));
  ASSERT_TRUE(plat::ImageGadget(43, 500, 30, 35, 361, 0));
  ASSERT_TRUE(plat::ImageGadget(44, 50, 400, 397, 21, 0));
  plat::CloseGadgetList();

  const MapTable m = LargeMap();
  plat::test::SetMousePosition(42, 36, 358);
  EXPECT_EQ(GetMapCellFromMouse(41, 42, 40, m), 18);
  plat::test::SetMousePosition(42, -20, -20);
  EXPECT_EQ(GetMapCellFromMouse(41, 42, 40, m), 17);

  const CurveTable vertical = Curve(18, 35, 360);
  plat::test::SetMousePosition(43, 10, -10);
  EXPECT_EQ(GetCurveCellFromMouseY(41, 43, 40, vertical), 17);
  plat::test::SetMousePosition(43, 80, 45);   // beside the strip: the row decides
  EXPECT_EQ(GetCurveCellFromMouseY(41, 43, 40, vertical), 15);

  const CurveTable horizontal = Curve(12, 396, 20);
  plat::test::SetMousePosition(44, 100, -30);
  EXPECT_EQ(GetCurveCellFromMouseX(41, 44, 40, horizontal), 3);
  plat::test::SetMousePosition(44, 450, 5);
  EXPECT_EQ(GetCurveCellFromMouseX(41, 44, 40, horizontal), 11);
  plat::ShutdownToolkit();
}

}  // namespace
}  // namespace k29
