/*
 * Defines the live displays' shared state, with every value starting at 0.
 */
#include "live/live_state.h"

namespace k29 {

int32_t StatisticShowsTime = 0;
int32_t StatisticWindowOpen = 0;
int32_t StatisticPollTicks = 0;
int32_t SimulationActive = 0;
int32_t AdcWindowOpen = 0;
int32_t TerminalEchoOn = 0;
int32_t ErrorListEchoOn = 0;

}  // namespace k29
