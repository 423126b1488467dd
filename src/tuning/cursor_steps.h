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

// The cells of the rectangle spanned by the anchor cell and `cell` (load lines by rpm
// points), in the order they are marked; bounded to the map.
std::vector<int32_t> MapDragRectangle(const MapTable& map, int32_t anchor, int32_t cell);
// Points from min(anchor, point) to max(anchor, point), bounded to the curve.
std::vector<int32_t> CurveDragRun(const CurveTable& curve, int32_t anchor, int32_t point);

}  // namespace k29
