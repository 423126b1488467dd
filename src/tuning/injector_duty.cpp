#include "tuning/injector_duty.h"

#include "core/calibration.h"
#include "ecu_link/live_values.h"

#include <cstdint>

namespace k29 {

int32_t ComputeInjectorDuty(int32_t injTime, int32_t injectorOpenTimeValue, int32_t engineRpm) {
  if (engineRpm <= 0 || injTime <= 0) return 0;
  // One revolution lasts 60000 / rpm ms; a cycle of a four-stroke is two revolutions.
  // The 30000 rounds the first division to the nearest percent-times-two.
  const int64_t pulse = int64_t{injTime} + 10 * int64_t{injectorOpenTimeValue};
  if (pulse <= 0) return 0;  // a negative opening time longer than the pulse
  // Far past the cap already; keeps the product inside 64 bits for damaged records.
  if (pulse > INT64_MAX / 2 / engineRpm) return 100;
  const int64_t duty = (pulse * engineRpm + 30000) / 60000 / 2;
  if (duty > 100) return 100;
  return static_cast<int32_t>(duty);
}

int32_t RefreshInjectorDuty() {
  Live.injDutyPercent = ComputeInjectorDuty(Live.injTime, injectorOpenTime, Live.engineRpm);
  return Live.injDutyPercent;
}

}  // namespace k29
