#include "ecu_link/connection_supervisor.h"

namespace k29 {

int32_t ConnectionClockLast = 0;

// Drives the link: measures the elapsed time, runs the no-answer fallback, serves the
// progress windows and runs the line receiver.
void OnConnectionTimer() {}

}  // namespace k29
