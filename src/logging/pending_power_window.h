// Pieces of the power logging window and its charts that its timer calls, and program-wide
// flags the timers share. The window, its status bar and its charts are built elsewhere;
// until they are in the build these refreshes and drawers do nothing.
#pragma once

#include <cstdint>

namespace k29 {

void RefreshPowerLoggingStatusDateTime();
void RefreshPowerLoggingStatusConnection();
void RefreshPowerLoggingStatusLogFile();
void RefreshPowerLoggingStatusLogTime();
void DrawPowerLiveChart();
void DrawPowerPlaybackChart();

// A screenshot of CurrentWindow is to be printed on the next timer tick.
extern int32_t PrintRequest;
// The millisecond clock as the tuning and power logging timers last read it.
extern int32_t lastClockReadMs;
// A playback is paused (PlaybackRunning is then 0).
extern int32_t PlaybackPaused;

}  // namespace k29
