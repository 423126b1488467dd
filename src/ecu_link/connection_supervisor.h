// The connection supervisor: the ConnectionTimer's callback keeps the link to the ECU
// and the launcher's view of it current.
#pragma once

#include <cstdint>

namespace k29 {

// Millisecond clock at the previous OnConnectionTimer call.
extern int32_t ConnectionClockLast;

// The ConnectionTimer callback (every 90 ms for the whole run). Also run by
// SendEcuValue during long series of sends, when no timer event gets dispatched.
void OnConnectionTimer();

}  // namespace k29
