// The power logging window's 15-ms timer: status bar, recording (power-mode lines, trigger,
// record times, one record per sample received and one per tick without a new sample, live
// chart), playback (one record per tick, the power computation of every new sample, playback
// chart, texts) and the print request.
#pragma once

#include <cstddef>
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

struct PowerRun;

// The 15 value texts from the LiveValues, and the eight run-time texts from the run marks
// (with them the notes text, whose words for the marked times, or for the times left out of a
// run that has not stood still, follow them).
void RefreshPowerValueTexts();
void RefreshPowerRunTimeTexts();

// Before a run time that is an estimate across a gap (its mark's or the start's moment lay
// in one).
inline constexpr char kAcrossGapSign[] = "~";
// The run time of mark k (an index into run.marks) in seconds with three decimals, after
// kAcrossGapSign when it is an estimate across a gap: "~11.150"; "" for a run that has not
// stood still.
std::string FormatPowerRunTime(const PowerRun& run, std::size_t k);

// "Play Data" after the end of a played file: flags cleared, file 1 closed, the buttons
// of a finished playback enabled.
void EndPowerPlayback();

}  // namespace k29
