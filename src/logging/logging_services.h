// Operations of logging and power measurement that start-up and the launcher call.
// Their windows are not part of this build yet: the run operations return at once.
#pragma once

#include "logging/power_window.h"  // RunPowerLoggingWindow

namespace k29 {

int RunDataLoggingWindow(int caller);
// The Log/Play strip (window 12), run inside the loop of the window `caller`.
int RunLogPlayWindow(int caller);
// The car data window (window 8).
int RunCarDataWindow(int caller);

}  // namespace k29
