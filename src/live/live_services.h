// Operations of the live displays that start-up and the launcher call. Their windows
// are not part of this build yet: the run operations return at once.
#pragma once

namespace k29 {

int RunRealTimeTuningWindow(int caller);
int RunStatisticWindow(int caller);
int RunTerminalWindow(int caller);
int RunErrorListWindow(int caller);

}  // namespace k29
