// The statistic window (window 18): how long the engine ran in each rpm, boost, speed band
// and gear, as shares of the block's total or as times, and the highest rpm, boost and
// speed. It asks the ECU for its statistics about once a second while it is open.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace k29 {

// The hours, minutes and seconds of the last SplitSecondsToHms call.
extern int32_t SplitHours;
extern int32_t SplitMinutes;
extern int32_t SplitSeconds;
// Splits `seconds` into SplitHours, SplitMinutes and SplitSeconds; returns 0.
int32_t SplitSecondsToHms(int32_t seconds);
// "h:mm:ss" of a band time in seconds (59 -> "0:00:59", 3725 -> "1:02:05").
std::string BandTimeText(int32_t seconds);

// Every value field with the text it shows for the current statistics tables and mode
// (StatisticShowsTime), in the order rpm, boost, speed, gears.
std::vector<std::pair<int, std::string>> StatisticFieldTexts();

intptr_t OpenStatisticWindow();
// Runs the window until it is closed; `caller` is activated afterwards.
int RunStatisticWindow(int caller);

}  // namespace k29
