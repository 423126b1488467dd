#include "logging/pending_power_window.h"

namespace k29 {

int32_t lastClockReadMs = 0;

void RefreshPowerLoggingStatusDateTime() {}
void RefreshPowerLoggingStatusConnection() {}
void RefreshPowerLoggingStatusLogFile() {}
void RefreshPowerLoggingStatusLogTime() {}
void DrawPowerLiveChart() {}
void DrawPowerPlaybackChart() {}

}  // namespace k29
