// The mouse over a graph as a cell or point index. The position is the pointer
// relative to the graph's image gadget; it is clamped into the graph, so a drag that
// leaves the graph keeps the nearest cell or end point.
#pragma once

#include <cstdint>

#include "core/map_catalogue.h"

namespace k29 {

// Callers pass the tuning window's panel, the graph's image gadget, the window and the
// record; only the image gadget locates the pointer.
int32_t GetMapCellFromMouse(int panelGadget, int imageGadget, int window, const MapTable& map);
int32_t GetCurveCellFromMouseY(int panelGadget, int imageGadget, int window, const CurveTable& curve);
int32_t GetCurveCellFromMouseX(int panelGadget, int imageGadget, int window, const CurveTable& curve);

// The same for a position (x, y) relative to the graph's top left corner. Cell =
// load index x rpmCount + rpm index, rpm index 0 at the bottom; curve point 0 at the
// bottom (vertical) or on the left (horizontal). A record without usable counts and
// sizes gives 0.
int32_t MapCellAt(const MapTable& map, int x, int y);
int32_t CurvePointAtY(const CurveTable& curve, int y);
int32_t CurvePointAtX(const CurveTable& curve, int x);

}  // namespace k29
