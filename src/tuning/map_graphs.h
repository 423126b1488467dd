// The raster graphs of the maps and curves: a MapTable as a grid of cells with their
// values, a CurveTable as a strip of points stacked vertically or side by side, and
// the enlarged line graph of one curve in the 2-D window. Every graph is redrawn from
// its record alone into the record's own image and shown in the image gadget given.
#pragma once

#include <cstdint>
#include <string>

#include "core/map_catalogue.h"

namespace k29 {

// Image of the 2-D window's line graph and the gadgets it writes.
inline constexpr int kMap2dImage = 2726;
inline constexpr int kMap2dImageWidth = 580;
inline constexpr int kMap2dImageHeight = 200;
inline constexpr int kMap2dGraphGadget = 1535;
inline constexpr int kMap2dAxisValueText = 1531;
inline constexpr int kMap2dValueText = 1533;

// Colours of the graphs' own markers, 0x00BBGGRR.
inline constexpr uint32_t kFollowingCellColour = 0x0080FF;   // orange
inline constexpr uint32_t kLiveCellColour = 0x008000;        // green
inline constexpr uint32_t kMarkerShadowColour = 0x5A6059;    // grey
inline constexpr uint32_t kMap2dCurveColour = 0xFF0009;      // blue

// The grid with its layers (trace, knock, change, mark), the LiveCell, the analog
// marker and the cell texts, into image MapTable.imageNumber at W x (H + 1). Also the
// 2 x 2 sensor tables.
void DrawMapGraph(int imageGadget, const MapTable& map);
// A curve with its points stacked bottom to top, at W x (H + 1).
void DrawCurveGraphVertical(int imageGadget, const CurveTable& curve);
// A curve with its points side by side, left to right, at (W + 1) x (H + 1).
void DrawCurveGraphHorizontal(int imageGadget, const CurveTable& curve);
// The 2-D line graph of a curve into image 2726, shown in gadget 1535 (the gadget
// argument is passed as 1535 by every caller); writes the texts 1531 and 1533 unless
// the curve's markAllMode is set.
void DrawMap2d(int imageGadget, const CurveTable& curve);

// ---- The arithmetic of the drawings, for the drawings and their tests ---------------
// The live axis value as a percentage of the curve's axis, 0..100; 0 for a curve
// without an axis range (axisMax = axisMin).
int32_t CurveAxisPercent(const CurveTable& curve);
// Text of one point's axis label under the 2-D graph (i = 0 .. pointCount - 1), in
// hundreds or tens of the axis value for long curves with a large axis; the last one
// ends in the axis unit. Empty for a curve of fewer than two points.
std::string Map2dAxisLabel(const CurveTable& curve, int32_t point);

}  // namespace k29
