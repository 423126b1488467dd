// Operations of logging and power measurement that start-up and the launcher call.
// Their windows are not part of this build yet: the run operations return at once.
#pragma once

namespace k29 {

int RunDataLoggingWindow(int caller);
int RunPowerLoggingWindow(int caller);
int InitLogChannelRecords();
// The chart backgrounds the logging windows draw on, made once at start-up.
void DrawChartBackgroundImages();

}  // namespace k29
