// Program-wide state of the tuning window that other parts of the program read or
// set (the settings file, start-up, the file code, the link).
#pragma once

#include <cstdint>

namespace k29 {

// 1 after an edit changed the calibration; cleared by a MAP file save; asked about at
// exit.
extern int32_t MapChanged;
// 1 = load axes in percent, else kPa (settings key "Load_Prozent").
extern int32_t LoadAxisInPercent;
// 1 = the tuning window opens in its extended size (settings key "Extended_Window").
extern int32_t TuningWindowExtended;
extern int32_t TuningWindowExtended2;
// The tuning window's timer reloads its setup gadgets on its next tick.
extern int32_t SetupReloadRequest;
// The tuning window's timer refreshes the option check boxes on its next tick.
extern int32_t SwitchFlagsRefresh;

}  // namespace k29
