// The 90-ms timer of the real-time tuning window (window 3): the sample of the live values
// into the records its positions can show, the eight needles and bars, the value texts, one
// step of the log strip's recording or playback, the active map set, the sensor errors and
// the warnings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "live/live_window_steps.h"

namespace k29 {

// Ticks the warning fields still keep a knock warning; lives for the whole run.
extern int32_t RealTimeWarningHold;

void StartRealTimeTuningWindowTimer();
void StopRealTimeTuningWindowTimer();
// The timer draws every bar again on its next tick (a window built anew shows none yet).
void ForgetRealTimeDrawings();

// The timer callback: the sample through the log session engine (which records or plays
// one record after it), then the active map set, the sensor errors and the warnings.
void OnRealTimeTuningWindowTimer();
// The sample of one tick: conversions, duty, LiveCell, the copy into the records, the eight
// needles, the eight bars and the value texts.
void SampleRealTimeTuningWindow();
// Copies the live values into the 21 gauges (three with their second needle) and the 21
// bars the window can show. Returns 0.
int CopyLiveValuesToRealTimeDisplays();
// The value texts of one tick with their gadgets, in the order they are written.
std::vector<std::pair<int, std::string>> RealTimeWindowTexts();

// The sensor error fields: the first sensor with an error flag, else the rest look.
FieldLook RealTimeSensorErrorLook();
// The warning fields' evaluation of one tick with its knock hold (nothing while the hold
// keeps the fields as they are). This window warns of the water before the rpm (fixed at
// 7000) and of the boost before the air.
std::optional<FieldLook> StepRealTimeWarning(int32_t& hold);

// "Attention" over a red field, or both fields in the rest look.
void ShowAttentionFields(int headerGadget, int textGadget, const FieldLook& look);

}  // namespace k29
