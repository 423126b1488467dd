// The power logging window's 15-ms timer: status bar, recording (power-mode lines, trigger,
// record times, one record per sample received and one per tick without a new sample, live
// chart), playback (one record per tick, the power computation of every new sample, playback
// chart, texts) and the print request.
#pragma once

#include <cstdint>
#include <string>

namespace k29 {

// Tick counters of the timer (each reset when it reaches its limit).
extern int32_t powerStatusTick;
extern int32_t powerTextTick;
extern int32_t powerChartTick;

// value / 10^decimals with exactly that many decimals, "." as the point, a leading "-" when
// negative; the same in every locale.
std::string FormatPowerValue(int64_t value, int decimals);

// The window timer callback.
void OnPowerLoggingWindowTimer();

// The 15 value texts from the LiveValues, and the eight run-time texts from the run marks.
void RefreshPowerValueTexts();
void RefreshPowerRunTimeTexts();

// "Play Data" after the end of a played file: flags cleared, file 1 closed, the buttons
// of a finished playback enabled.
void EndPowerPlayback();

}  // namespace k29
