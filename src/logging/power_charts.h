// The charts of the power logging window: the sweeping live chart of a recording, the
// full-width playback chart with its 602-pixel view, the cursor and its readout, and the
// power-curve sheet ("show HP") of the full-throttle samples of a played run.
//
// Fifteen channels, in the order of the window's rows, each scaled by the chart range of
// its log channel onto the 350 pixels from row 355 (bottom) to row 5 (top).
#pragma once

#include <array>
#include <cstdint>

#include "logging/logging_state.h"

namespace k29 {

// The value a channel draws last, shared by both charts (row order, index 0 = RPM).
extern std::array<int32_t, kPowerLoggingSlots> powerChannelLast;

// The pixel row of value v in a channel with range min ... max: d = v - min (limited to
// min ... max first for a channel so marked), t = d × 350 / (max − min) within 0 ... 350,
// row 355 − t. In 64 bits, so no value from a file can overflow it.
int32_t PowerChartRow(int64_t v, int32_t min, int32_t max, bool limitedFirst);
// The row of channel `row` (1 ... 15) for value v by its log channel's range.
int32_t PowerChannelRow(int row, int64_t v);
// The values the channels draw now, from the LiveValues.
std::array<int32_t, kPowerLoggingSlots> PowerChannelValues();

// One column of the live chart (image 2785) at logGraphX; wraps to a new page at 600.
void DrawPowerLiveChart();
// One step of the playback chart (image 2787) at logGraphX, the view following the pen.
void DrawPowerPlaybackChart();
// Caption and power / torque dots of the played run over what image 2793 holds.
void DrawPowerCurveSheet();

// ---- The view of the playback chart -------------------------------------------------------------
// Pixels of the playback chart per scroll-bar step (the bar, the keys, the drag loop and the
// playback chart all use it).
inline constexpr int32_t kPowerScrollStep = 80;
// Copies the 602 × 375 area at powerScrollX of image 2787 into 2788 and shows it; with a
// cursor placed, the red cursor is drawn on that view.
void ShowPowerChartView();
// powerScrollX within 0 ... powerChartWidth − 602.
void ClampPowerScroll();
// The scroll bar at powerScrollX.
void SetPowerScrollBar();

// Keys: Right (+1) and Left (−1) move the view by 40 pixels; Shift+Right / Shift+Left move
// the cursor by one pixel, scrolling at the edges.
void PowerKeyScroll(int direction);
void PowerKeyCursor(int direction);
// The scroll bar moved by the user.
void PowerScrollBarMoved();
// The sample under the cursor: (powerScrollX + powerCursorX) × factor / (zoom + 1), within
// the samples computed; -1 while none is.
int32_t PowerCursorSample();
// The value texts and the log time of the sample under the cursor.
void ShowPowerCursorReadout();
// A left click on the chart view: follows the mouse while the left button is held (the
// timer goes on ticking), placing the cursor and scrolling at the edges.
void RunPowerChartDrag();

// "show HP" and "clear HP".
void ShowPowerCurveSheet();
void ClearPowerCurveSheet();

}  // namespace k29
