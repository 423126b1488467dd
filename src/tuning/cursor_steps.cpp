/*
 * Moves the edit cursor and rewrites the mark layers that the cell edit commands later read. A map
 * is stored load line by load line, so cell = load index * rpmCount + rpm index, and every map
 * step and selection here rests on that. Arrow steps check the record's mode and bounds first,
 * then move and mark through a small helper. Drags run a nested event loop that recomputes the
 * marked cells from a fixed anchor on each pass.
 */
#include "tuning/cursor_steps.h"

#include <algorithm>

#include "core/map_catalogue.h"
#include "core/window_loop.h"
#include "platform/host.h"
#include "platform/ui.h"
#include "tuning/cell_edits.h"
#include "tuning/hit_tests.h"
#include "tuning/map_graphs.h"
#include "tuning/mark_layers.h"
#include "tuning/tuning_loop.h"

namespace k29 {

namespace {

// The clamped counts are the bound for every mark written, so a wrong count in a record cannot
// lead outside its arrays.
int32_t MapCells(const MapTable& m) { return std::clamp(m.cellCount, 0, kMapCellCapacity); }
int32_t CurvePoints(const CurveTable& c) { return std::clamp(c.pointCount, 0, kCurvePointCapacity); }

// Cells outside the map are dropped silently, which lets callers pass a computed index without
// testing it.
void MarkMapCell(MapTable& m, int32_t cell) {
  if (cell >= 0 && cell < MapCells(m)) m.markLayer[cell] = kMarkRed;
}

// Outside single-mark mode the old marks stay, so successive cursor steps leave a growing trail of
// marked cells.
void WhitenIfSingle(MapTable& m) {
  if (m.singleMarkMode == 1) m.markLayer.fill(kColourWhite);
}

void MarkLoadLine(MapTable& m, int32_t loadIndex) {
  // With 16 rpm points, load index 2 covers cells 32 to 47.
  for (int32_t i = 0; i < m.rpmCount; ++i) MarkMapCell(m, loadIndex * m.rpmCount + i);
}

// The cursor moves by `delta` cells and is marked; single-mark mode whitens the rest.
int StepMapCursor(MapTable& m, int32_t delta) {
  // The new position is not limited here; each caller tests the edge before choosing delta.
  // Whitening must come before marking, or it would wipe the new mark.
  m.cursorCell += delta;
  WhitenIfSingle(m);
  MarkMapCell(m, m.cursorCell);
  return 0;
}

// The column step of RowMode: the selected load line moves by `delta`.
int StepMapColumn(MapTable& m, int32_t delta) {
  WhitenIfSingle(m);
  m.rowModeLoadIndex += delta;
  MarkLoadLine(m, m.rowModeLoadIndex);
  return 0;
}

int StepCurveCursor(CurveTable& c, int32_t delta) {
  c.cursorCell += delta;
  c.markLayer.fill(kColourWhite);
  if (c.cursorCell >= 0 && c.cursorCell < CurvePoints(c)) c.markLayer[c.cursorCell] = kMarkRed;
  return 0;
}

// A non-zero FollowingCursor blocks the manual steps. The test of rpmCount matters because it is
// the stride of a load step: with 0, Right and Left would not move.
bool MapStepAllowed(const MapTable& m) {
  return FollowingCursor == 0 && m.editable == 1 && m.rpmCount > 0;
}

bool CurveStepAllowed(const CurveTable& c) { return FollowingCursor == 0 && c.editable == 1; }

// Pause of every drag pass: at most about fifty passes a second.
constexpr int kDragPassMs = 20;

// The nested loop of a drag: one pass, then the next event, until the left button is up.
template <typename Pass>
void RunDragLoop(Pass pass) {
  plat::ActivateWindow(TuningWindowNo);
  for (;;) {
    plat::SleepMs(kDragPassMs);
    // The pass runs before the button is tested, so a click released at once still gets its
    // selection marked and drawn.
    pass();
    if (!plat::IsLeftButtonDown()) return;
    // A release seen here ends the drag without another pass, so the selection stays as the last
    // pass left it.
    if (plat::WaitEvent() == plat::LeftButtonUpMessage) return;
  }
}

// Shared by both curve orientations, which differ only in the hit test and the drawing function
// they pass in.
int DragSelectCurveCells(int panel, int image, CurveTable& c,
                         int32_t (*hitTest)(int, int, int, const CurveTable&),
                         void (*draw)(int, const CurveTable&)) {
  // The anchor is copied once and cursorCell is not changed during the drag, so the run can grow
  // and shrink on either side of the clicked point.
  const int32_t anchor = c.cursorCell;
  RunDragLoop([&] {
    ClearMarksOfTab(CurrentTab);
    for (int32_t p : CurveDragRun(c, anchor, hitTest(panel, image, TuningWindowNo, c))) c.markLayer[p] = kMarkRed;
    draw(image, c);
  });
  return 0;
}

}  // namespace

int MoveMapCursorRight(MapTable& m, int32_t mapId) {
  if (!MapStepAllowed(m) || FocusedMapId != mapId) return 0;
  // The bound leaves room for one whole load line: with 320 cells and 16 rpm points the last start
  // is cell 303, which moves to 319. Cells 304 to 319 lie in the last line and stay put.
  if (m.rowMode == 0 && m.cursorCell < MapCells(m) - m.rpmCount) return StepMapCursor(m, m.rpmCount);
  if (m.rowMode == 1 && m.rowModeLoadIndex < m.loadCount - 1) return StepMapColumn(m, 1);
  return 0;
}

int MoveMapCursorLeft(MapTable& m, int32_t mapId) {
  if (!MapStepAllowed(m) || FocusedMapId != mapId) return 0;
  if (m.rowMode == 0 && m.cursorCell >= m.rpmCount) return StepMapCursor(m, -m.rpmCount);
  if (m.rowMode == 1 && m.rowModeLoadIndex > 0) return StepMapColumn(m, -1);
  return 0;
}

int MoveMapCursorUp(MapTable& m) {
  // The step ignores load line borders: with 16 rpm points, Up from cell 15 goes to cell 16, the
  // first point of the next load line.
  if (MapStepAllowed(m) && m.rowMode == 0 && m.cursorCell < MapCells(m) - 1) StepMapCursor(m, 1);
  return 0;
}

int MoveMapCursorDown(MapTable& m) {
  if (MapStepAllowed(m) && m.rowMode == 0 && m.cursorCell > 0) StepMapCursor(m, -1);
  return 0;
}

int MoveCurveCursorUp(CurveTable& c) {
  // With markAllMode on, Up and Down do nothing, whereas Right and Left do not test it.
  if (CurveStepAllowed(c) && c.markAllMode == 0 && c.cursorCell < CurvePoints(c) - 1) StepCurveCursor(c, 1);
  return 0;
}

int MoveCurveCursorDown(CurveTable& c) {
  if (CurveStepAllowed(c) && c.markAllMode == 0 && c.cursorCell > 0) StepCurveCursor(c, -1);
  return 0;
}

int MoveCurveCursorRight(CurveTable& c) {
  if (CurveStepAllowed(c) && c.cursorCell < CurvePoints(c) - 1) StepCurveCursor(c, 1);
  return 0;
}

int MoveCurveCursorLeft(CurveTable& c) {
  if (CurveStepAllowed(c) && c.cursorCell > 0) StepCurveCursor(c, -1);
  return 0;
}

int SelectMapColumn(MapTable& m, int inputField, int32_t loadIndex) {
  if (m.editable != 1) return 0;
  m.rowModeLoadIndex = loadIndex;
  // EditMarkedCells sees this mode as runMode, so later edits of the marked line are preceded by
  // the delay message.
  m.rowMode = 1;
  ClearMarksOfTab(CurrentTab);
  PrepareInputField(inputField);
  // Must follow the clearing of the tab, which would otherwise take these marks away too. The load
  // index is not checked above, but MarkMapCell drops cells outside the map.
  MarkLoadLine(m, loadIndex);
  return 0;
}

int DragSelectMapCells(int panel, int image, MapTable& m) {
  const int32_t anchor = m.cursorCell;
  RunDragLoop([&] {
    const int32_t cell = GetMapCellFromMouse(panel, image, TuningWindowNo, m);
    ClearMarksOfTab(CurrentTab);
    // The indexes go into markLayer unchecked, because MapDragRectangle returns only cells inside
    // the map.
    for (int32_t c : MapDragRectangle(m, anchor, cell)) m.markLayer[c] = kMarkRed;
    DrawMapGraph(image, m);
  });
  return 0;
}

int DragSelectCurveCellsY(int panel, int image, CurveTable& c) {
  return DragSelectCurveCells(panel, image, c, GetCurveCellFromMouseY, DrawCurveGraphVertical);
}

int DragSelectCurveCellsX(int panel, int image, CurveTable& c) {
  return DragSelectCurveCells(panel, image, c, GetCurveCellFromMouseX, DrawCurveGraphHorizontal);
}

std::vector<int32_t> MapDragRectangle(const MapTable& m, int32_t anchor, int32_t cell) {
  std::vector<int32_t> out;
  // Guards the divisions below; a map without rpm points yields an empty selection.
  if (m.rpmCount <= 0) return out;
  const int32_t dRpm = cell % m.rpmCount - anchor % m.rpmCount;
  const int32_t dLoad = cell / m.rpmCount - anchor / m.rpmCount;
  const int32_t direction = dLoad < 0 ? -1 : 1;
  const int32_t lines = dLoad < 0 ? -dLoad : dLoad;
  const int32_t cells = MapCells(m);
  for (int32_t k = 0; k <= lines; ++k) {
    const int32_t base = anchor + k * m.rpmCount * direction;
    for (int32_t i = std::min(0, dRpm); i <= std::max(0, dRpm); ++i) {
      if (base + i >= 0 && base + i < cells) out.push_back(base + i);
    }
  }
  return out;
}

std::vector<int32_t> CurveDragRun(const CurveTable& c, int32_t anchor, int32_t point) {
  std::vector<int32_t> out;
  // Clamping both ends makes the points usable as indexes: anchor 7 and point 3 give 3 to 7. For a
  // curve without points last is -1, so the result is empty.
  const int32_t last = std::min(std::max(anchor, point), CurvePoints(c) - 1);
  for (int32_t p = std::max(0, std::min(anchor, point)); p <= last; ++p) out.push_back(p);
  return out;
}

}  // namespace k29
