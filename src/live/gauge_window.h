// The gauge window (window 4), the driver's display: three large and eight medium round
// gauges chosen by the user, the ECU's outputs and switch inputs, the active map set, two
// warning fields, gear and shift light, the clock and the day distance. Its 90-ms timer
// draws everything that moves and carries a recording or playback of the log strip.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "live/live_window_steps.h"

namespace k29 {

// Ticks the first warning field still keeps its warning; lives for the whole run.
extern int32_t GaugeWindowWarningHold;

intptr_t OpenGaugeWindow();
// Runs the window until its close box, "Exit", Esc or F10 ends it; `caller` is activated
// afterwards. Returns 0.
int RunGaugeWindow(int caller);
void StartGaugeWindowTimer();
void StopGaugeWindowTimer();

// The timer callback: the sample through the log session engine (which records or plays
// one record after it), then the shift light and the two warning fields.
void OnGaugeWindowTimer();
// The sample of one tick: conversions, duty, LiveCell, the copy into the records, the
// eleven needles and the texts.
void SampleGaugeWindow();
// Copies the live values into the 24 records the window can show (and the odometer into
// the large speed gauge's second line). Returns 0.
int CopyLiveValuesToGaugeWindowDisplays();
// Every text field the tick writes, with its text for the current live values, in the
// order they are written.
std::vector<std::pair<int, std::string>> GaugeWindowTexts();
// The two warning fields' evaluations of one tick: the first with its hold (nothing while
// the hold keeps the field as it is), the second on every tick.
std::optional<FieldLook> StepGaugeWindowFirstWarning(int32_t& hold);
FieldLook GaugeWindowSecondWarning();
// "Reset max." and Ctrl+R: the peak of the record at each position 1..11 becomes that
// record's scale start.
void ResetGaugeWindowPeaks();

}  // namespace k29
