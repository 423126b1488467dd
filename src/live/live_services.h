// Operations of the live displays that start-up and the launcher call. Their windows
// are not part of this build yet: the run operations return at once.
#pragma once

namespace k29 {

int RunAdcSwitchWindow(int caller);
int RunRealTimeTuningWindow(int caller);
int RunGaugeWindow(int caller);
// Writes the raw sensor values into the open ADC window.
void RefreshAdcWindowValues();

}  // namespace k29
