// Cursor steps, the column selection and the cells a drag spans.
#include "tuning/cursor_steps.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/map_catalogue.h"
#include "tuning/tuning_loop.h"

namespace k29 {
namespace {

// Checks how cursor steps, column selection and drags move through a map of 12 load lines by 18
// rpm points and a curve of 10 points. A map cell's index is load * 18 + rpm, so up and down step
// by 1 and right and left by 18. The steps change the cursor and the mark layer in place, while
// the drag functions return cell lists. SetUp rebuilds both tables and resets the globals that the
// steps depend on.
class CursorStepsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FollowingCursor = 0;
    FocusedMapId = 1;
    CurrentTab = 0;
    map = MapTable{};
    map.loadCount = 12;
    map.rpmCount = 18;
    map.cellCount = 216;
    map.editable = 1;
    map.singleMarkMode = 1;
    // Marked() counts any colour other than white as a mark, so the layer has to start out white.
    map.markLayer.fill(kColourWhite);
    curve = CurveTable{};
    curve.pointCount = 10;
    curve.editable = 1;
    curve.markLayer.fill(kColourWhite);
  }
  std::vector<int32_t> Marked() const {
    std::vector<int32_t> out;
    // Scans the full capacity rather than the 216 cells in use, so a stray mark past the map's end
    // shows up too.
    for (int32_t i = 0; i < kMapCellCapacity; ++i)
      if (map.markLayer[i] != kColourWhite) out.push_back(i);
    return out;
  }
  MapTable map;
  CurveTable curve;
};

using Cells = std::vector<int32_t>;

TEST_F(CursorStepsTest, MapStepsAtTheEdges) {
  map.cursorCell = 17;   // top rpm point of load line 0
  MoveMapCursorUp(map);
  EXPECT_EQ(map.cursorCell, 18);
  EXPECT_EQ(Marked(), Cells{18});
  map.cursorCell = 215;
  MoveMapCursorUp(map);
  EXPECT_EQ(map.cursorCell, 215);
  map.cursorCell = 0;
  MoveMapCursorDown(map);
  EXPECT_EQ(map.cursorCell, 0);
  map.cursorCell = 200;   // last load line
  MoveMapCursorRight(map, 1);
  // 200 is load 11, rpm 2; a step right would give 218, past the last cell 215.
  EXPECT_EQ(map.cursorCell, 200);
  EXPECT_EQ(map.rowMode, 0);
  MoveMapCursorLeft(map, 1);
  EXPECT_EQ(map.cursorCell, 182);
  // Shift extends the marks.
  map.singleMarkMode = 0;
  MoveMapCursorLeft(map, 1);
  EXPECT_EQ(Marked(), (Cells{164, 182}));
  // Another map's id: nothing.
  MoveMapCursorLeft(map, 4);
  EXPECT_EQ(map.cursorCell, 164);
}

TEST_F(CursorStepsTest, FollowingCursorOrReadOnlyStopsEveryStep) {
  map.cursorCell = 40;
  for (int pass = 0; pass < 2; ++pass) {
    // Each pass sets just one blocking condition: following with editable tables, then read-only
    // tables without following.
    FollowingCursor = pass == 0;
    map.editable = pass == 0;
    MoveMapCursorUp(map);
    MoveMapCursorDown(map);
    MoveMapCursorRight(map, 1);
    MoveMapCursorLeft(map, 1);
    if (pass == 1) SelectMapColumn(map, 0, 3);   // the caller tests FollowingCursor
    curve.editable = pass == 0;
    curve.cursorCell = 4;
    MoveCurveCursorUp(curve);
    MoveCurveCursorRight(curve);
    EXPECT_EQ(curve.cursorCell, 4);
    EXPECT_EQ(map.cursorCell, 40);
  }
  EXPECT_EQ(map.rowMode, 0);
  EXPECT_TRUE(Marked().empty());
}

TEST_F(CursorStepsTest, ColumnSelectionAndItsSteps) {
  SelectMapColumn(map, 0, 2);
  EXPECT_EQ(map.rowMode, 1);
  EXPECT_EQ(Marked().size(), 18u);
  EXPECT_EQ(Marked().front(), 36);
  MoveMapCursorUp(map);
  MoveMapCursorDown(map);
  EXPECT_EQ(Marked().front(), 36);
  MoveMapCursorRight(map, 1);
  // Load index 2 covers cells 36 to 53, so one step right marks 54 to 71.
  EXPECT_EQ(Marked().front(), 54);
  EXPECT_EQ(Marked().size(), 18u);
  map.singleMarkMode = 0;
  MoveMapCursorRight(map, 1);
  EXPECT_EQ(Marked().front(), 54);
  // With single marking off the old column stays marked and 72 to 89 join it.
  EXPECT_EQ(Marked().back(), 89);
  map.singleMarkMode = 1;
  map.rowModeLoadIndex = 11;
  MoveMapCursorRight(map, 1);
  EXPECT_EQ(map.rowModeLoadIndex, 11);
}

TEST_F(CursorStepsTest, CurveStepsUnderMarkAll) {
  curve.markAllMode = 1;
  curve.markLayer.fill(255);
  curve.cursorCell = 3;
  MoveCurveCursorUp(curve);
  MoveCurveCursorDown(curve);
  EXPECT_EQ(curve.cursorCell, 3);
  EXPECT_EQ(curve.markLayer[9], 255u);
  MoveCurveCursorRight(curve);
  EXPECT_EQ(curve.cursorCell, 4);
  // The step right replaces the full marking with the new cell alone, yet markAllMode stays on.
  EXPECT_EQ(curve.markLayer[9], kColourWhite);
  EXPECT_EQ(curve.markLayer[4], 255u);
  EXPECT_EQ(curve.markAllMode, 1);
  curve.cursorCell = 9;
  MoveCurveCursorRight(curve);
  EXPECT_EQ(curve.cursorCell, 9);
}

TEST_F(CursorStepsTest, DragRectangleAndRun) {
  // Two load points left and three rpm points down of cell 5 * 18 + 10.
  const int32_t anchor = 5 * 18 + 10;
  const Cells rect = MapDragRectangle(map, anchor, 3 * 18 + 7);
  // Load lines run from the anchor's towards the target's, here 5, 4, 3, with rpm ascending within
  // each.
  EXPECT_EQ(rect, (Cells{97, 98, 99, 100, 79, 80, 81, 82, 61, 62, 63, 64}));
  EXPECT_EQ(MapDragRectangle(map, anchor, anchor), Cells{anchor});
  EXPECT_EQ(MapDragRectangle(map, 0, 19), (Cells{0, 1, 18, 19}));
  EXPECT_EQ(CurveDragRun(curve, 6, 2), (Cells{2, 3, 4, 5, 6}));
  EXPECT_EQ(CurveDragRun(curve, 2, 6), (Cells{2, 3, 4, 5, 6}));
  // The run is cut at the curve's last point, 9.
  EXPECT_EQ(CurveDragRun(curve, 8, 40), (Cells{8, 9}));
}

}  // namespace
}  // namespace k29
