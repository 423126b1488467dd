// The edit cursor of a map or curve and which of its cells are marked: the arrow-key
// steps, the load-axis column selection, and the cells a mouse drag spans. Nothing is
// sent to the ECU.
#pragma once

#include <cstdint>
#include <vector>

namespace k29 {

struct MapTable;
struct CurveTable;

inline constexpr uint32_t kMarkRed = 255;

// Map steps. Right and Left move one load point (a whole column in RowMode, which the
// map id must match FocusedMapId for); Up and Down one rpm point across the whole map.
int MoveMapCursorRight(MapTable& map, int32_t mapId);
int MoveMapCursorLeft(MapTable& map, int32_t mapId);
int MoveMapCursorUp(MapTable& map);
int MoveMapCursorDown(MapTable& map);
// Curve steps: the cursor point moves and becomes the only mark.
int MoveCurveCursorUp(CurveTable& curve);
int MoveCurveCursorDown(CurveTable& curve);
int MoveCurveCursorRight(CurveTable& curve);
int MoveCurveCursorLeft(CurveTable& curve);

// Marks the whole load line `loadIndex` and enters RowMode; the tab's marks are cleared
// and the input field emptied first.
int SelectMapColumn(MapTable& map, int inputField, int32_t loadIndex);

// The drag selections, run from a left click on a graph after the caller set the record's
// cursor cell to the clicked cell (the anchor). Each runs its own event loop: every pass
// marks the rectangle (map) or run (curve) between the anchor and the cell under the
// pointer afresh, after clearing the current tab's marks, and redraws the graph. The loop
// ends on the left button's release, or when the button is found up (released where
// no message reached the program); every other event meanwhile is dropped. The panel
// and image gadget locate the pointer as the hit tests do.
int DragSelectMapCells(int panelGadget, int imageGadget, MapTable& map);
int DragSelectCurveCellsY(int panelGadget, int imageGadget, CurveTable& curve);
int DragSelectCurveCellsX(int panelGadget, int imageGadget, CurveTable& curve);

// The cells of the rectangle spanned by the anchor cell and `cell` (load lines by rpm
// points), in the order they are marked; bounded to the map.
std::vector<int32_t> MapDragRectangle(const MapTable& map, int32_t anchor, int32_t cell);
// Points from min(anchor, point) to max(anchor, point), bounded to the curve.
std::vector<int32_t> CurveDragRun(const CurveTable& curve, int32_t anchor, int32_t point);

}  // namespace k29
