// Pieces of the power logging window's charts that its timer calls, and program-wide
// flags the timers share. The charts are built elsewhere; until they are in the build
// these drawers do nothing.
#pragma once

#include <cstdint>

#include "core/printing.h"          // PrintRequest
#include "logging/logging_state.h"  // PlaybackPaused

namespace k29 {

void DrawPowerLiveChart();
void DrawPowerPlaybackChart();

// The millisecond clock as the tuning and power logging timers last read it.
extern int32_t lastClockReadMs;

}  // namespace k29
