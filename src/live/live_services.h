// Operations of the live displays that start-up, the launcher and the tuning window call.
// The real-time tuning window is not part of this build yet: its run operation returns at
// once.
#pragma once

#include "live/statistic_window.h"
#include "live/terminal_windows.h"

namespace k29 {

int RunRealTimeTuningWindow(int caller);

}  // namespace k29
