// Program-wide state of the live displays that other parts of the program read or set.
#pragma once

#include <cstdint>

namespace k29 {

// 0 = the statistic window shows percentages, 1 = times (settings key "statistic_time").
extern int32_t StatisticShowsTime;
extern int32_t StatisticWindowOpen;
extern int32_t StatisticPollTicks;
// 1 while the input simulation runs.
extern int32_t SimulationActive;
// 1 while the ADC / switch window's loop runs.
extern int32_t AdcWindowOpen;
// 1 while the terminal and the error list echo received lines.
extern int32_t TerminalEchoOn;
extern int32_t ErrorListEchoOn;

}  // namespace k29
