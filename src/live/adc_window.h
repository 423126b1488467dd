// The ADC / switch window: the raw inputs of the ECU (sensor millivolts, error and knock
// counters, spare values, switch inputs, run time) as the ECU last reported them. The
// window does not poll: the ConnectionTimer refreshes it while AdcWindowOpen is 1.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace k29 {

// Every value field of the window with the text it shows for the current LiveValues
// and run time, in table order.
std::vector<std::pair<int, std::string>> AdcFieldTexts();

intptr_t OpenAdcSwitchWindow();
// Runs the window until it is closed; `caller` is activated afterwards.
int RunAdcSwitchWindow(int caller);
// Writes every field; each write only while AdcWindowOpen is not 0.
void RefreshAdcWindowValues();

}  // namespace k29
