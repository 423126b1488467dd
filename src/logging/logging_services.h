// The run operations of the logging windows that start-up, the launcher and the tuning
// window call, in one place. Each is defined with its window: data_logging_window.cpp,
// power_window.cpp, logplay_window.cpp and car_data_window.cpp.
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
