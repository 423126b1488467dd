// The 3-D view of a map: the ground grid projected to screen points (kept per cell in the
// MapTable, recomputed only when the view changes), two tilts of those points, and the
// drawing of the surface, which raises each ground point by its scaled cell value and runs
// on every tick while the 3-D window is open. Also the 3-D window's gadgets.
#pragma once

#include <cstdint>

namespace k29 {

struct MapTable;

inline constexpr int kMap3dImage = 2727;
inline constexpr int kMap3dImageWidth = 670;
inline constexpr int kMap3dImageHeight = 395;
inline constexpr int kMap3dCanvasGadget = 1545;
inline constexpr int kMap3dLoadText = 1541;
inline constexpr int kMap3dRpmText = 1543;
inline constexpr int kMap3dInputField = 1547;
inline constexpr int kMap3dValueText = 1548;

// An angle in degrees brought into 0..359 (also from below 0).
int32_t WrapDegrees(int32_t angle);
// screenX and screenY of every cell from the map's view fields.
void ProjectMap3d(MapTable& map);
// Start-up's projection of a map named by its record id ("injectionMap"); nothing for an
// unknown name.
void ProjectMap3dByName(const char* mapName);
// Shift screenY of every cell by its distance from the middle rpm (rows) or load (columns)
// index; direction +1 or -1, anything else changes nothing.
void TiltMap3dRows(MapTable& map, int32_t direction);
void TiltMap3dColumns(MapTable& map, int32_t direction);
// Bound to the keys O and P; does nothing.
int32_t IgnoreMap3dKey(MapTable& map, int32_t direction);

// The surface of `map` into image 2727, shown in gadget 1545 (`gadget` is not otherwise
// used); sets the status texts 1541, 1543, 1548 and the map's frame bounds.
void DrawMap3d(int gadget, MapTable& map);

// Window 6 with its gadgets, hidden until they exist; its handle or 0.
intptr_t OpenMap3dWindow();

}  // namespace k29
