// Operations of logging and power measurement that start-up, the launcher and the tuning
// window call. The data and power logging windows are not part of this build yet: their run
// operations return at once. The strip and the car data window are in logplay_window.cpp and
// car_data_window.cpp.
#pragma once

#include "logging/power_window.h"  // RunPowerLoggingWindow

namespace k29 {

// The data logging window (window 9), in data_logging_window.h.
int RunDataLoggingWindow(int caller);
// The Log/Play strip (window 12), run inside the loop of the window `caller`.
int RunLogPlayWindow(int caller);
// The car data window (window 8).
int RunCarDataWindow(int caller);

}  // namespace k29
