// The real-time tuning window (window 3): four buttons change the injection and ignition
// value of the cell the engine runs on now by one step and send it to the ECU at once;
// around them two large and six medium gauges, eight bars, the values at that cell, the
// counters, gear, warnings and sensor errors. From here the input simulation and the log
// strip run nested; the window's timer draws everything that moves and carries the strip's
// recording or playback.
#pragma once

#include <cstdint>

#include "live/realtime_cells.h"
#include "live/realtime_window_timer.h"

namespace k29 {

// Buttons of the window that tests and other code refer to.
inline constexpr int kRealTimeInjUpButton = 1458;
inline constexpr int kRealTimeInjDownButton = 1459;
inline constexpr int kRealTimeIgnAdvanceButton = 1460;
inline constexpr int kRealTimeIgnRetardButton = 1461;
inline constexpr int kRealTimeCloseButton = 1462;
inline constexpr int kRealTimeSimulationButton = 1463;
inline constexpr int kRealTimeRecPlayButton = 1464;

// Builds window 3 and its gadgets and shows it: its handle, 0 when it could not be built.
intptr_t OpenRealTimeTuningWindow();
// Runs the window until its close box, "Close Window", Esc or F10 ends it; `caller` is
// activated afterwards. Returns 0.
int RunRealTimeTuningWindow(int caller);
// Ctrl+R: the peaks of the eight gauge positions go back to each record's scale start.
void ResetRealTimeGaugePeaks();

}  // namespace k29
