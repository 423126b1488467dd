// Operations of the live displays that start-up and the launcher call. Their windows
// are not part of this build yet: the run operations return at once.
#pragma once

#include "live/statistic_window.h"
#include "live/terminal_windows.h"

namespace k29 {

int RunRealTimeTuningWindow(int caller);
int RunGaugeWindow(int caller);

}  // namespace k29
