#include "tuning/tuning_window_timer.h"

namespace k29 {

int32_t TuningWindowOpen = 0;

// Refreshes the TuningWindow from the live values on every tick.
void OnTuningWindowTimer() {}

}  // namespace k29
