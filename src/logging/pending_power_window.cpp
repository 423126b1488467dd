/*
 * Gives the shared clock reading its single definition, starting at zero, beside two empty
 * drawers.
 */
#include "logging/pending_power_window.h"

namespace k29 {

int32_t lastClockReadMs = 0;

void DrawPowerLiveChart() {}
void DrawPowerPlaybackChart() {}

}  // namespace k29
