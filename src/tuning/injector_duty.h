// The injector duty cycle shown by every live window: injection time plus the injector's
// opening time over the time of two crankshaft revolutions, in percent.
#pragma once

#include <cstdint>

namespace k29 {

// `injTime` in 0.01 ms, `injectorOpenTime` in 0.1 ms, `engineRpm` in 1/min.
// ((injTime + 10 x injectorOpenTime) x rpm + 30000) / 60000 / 2, truncating divisions, in
// 64 bits so that damaged log records cannot overflow; at most 100. 0 when the engine
// stands or no pulse is reported (rpm or injTime not above 0).
int32_t ComputeInjectorDuty(int32_t injTime, int32_t injectorOpenTime, int32_t engineRpm);

// The duty of the current live values and calibration, stored in the live values'
// `injDutyPercent` and returned.
int32_t RefreshInjectorDuty();

}  // namespace k29
