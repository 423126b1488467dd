// The MAF calibration window (window 11): the ten points of the MafCalibrationCurve (load
// millivolts at 10 % ... 100 % of the air volume) as green bars, shaped with buttons,
// arrow keys, two spins and a straight-line fill, and sent to the ECU on "Save and Exit".
// The close box gives the curve back as it was when the window opened.
#pragma once

#include <array>
#include <cstdint>

namespace k29 {

inline constexpr int kMafPoints = 10;
using MafPoints = std::array<int32_t, kMafPoints>;

// Raises point `selected` by `step` mV when it stays at or below 5000; every later point
// that is now lower is lifted to it. True when the point moved.
bool RaiseMafPoint(MafPoints& points, int selected, int32_t step);
// Lowers point `selected` by `step` mV when the value is at least `step` and, from the
// second point on, stays above the point before it by more than `step`. True when moved.
bool LowerMafPoint(MafPoints& points, int selected, int32_t step);
// Points 1..8 on the straight line from point 0 to point 9 (the step truncated).
void FillMafPointsLinear(MafPoints& points);

// Draws a vertical bar of `percent` (clamped into 0..100) of `height` into image `image`
// (created anew at width x height on the window colour) and shows it in `gadget`. An
// inactive bar is drawn in a third of each colour component; a bar of height 0 has no
// outline.
void DrawPercentBarImage(int gadget, int image, int width, int height, int percent, uint32_t colour, int active);

intptr_t OpenMafCalibrationWindow();
// Runs the window until it is closed; `caller` is activated afterwards.
int RunMafCalibrationWindow(int caller);

}  // namespace k29
