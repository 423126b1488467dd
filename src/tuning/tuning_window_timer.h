// The TuningWindow's 90-ms timer.
#pragma once

#include <cstdint>

namespace k29 {

// 1 while the TuningWindow's loop runs, else 0.
extern int32_t TuningWindowOpen;

// The TuningWindowTimer callback. Also run by SendEcuValue during long series of
// sends while the TuningWindow is open.
void OnTuningWindowTimer();

}  // namespace k29
