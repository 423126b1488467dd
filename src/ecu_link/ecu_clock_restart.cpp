/*
 * Separates clock lines of the restarted run from late ones of the old run by comparing each with
 * the clock noted before the reset; the time-out is checked on use, so no timer is needed.
 */
#include "ecu_link/ecu_clock_restart.h"

#include "platform/host.h"

namespace k29 {

EcuClockRestartHold LiveClockRestart;

int32_t ClockMsBetween(int32_t sinceMs, int32_t nowMs) {
  // Signed subtraction would overflow at the wrap; done unsigned, from 2147483647 to -2147483648
  // is 1 ms.
  return static_cast<int32_t>(static_cast<uint32_t>(nowMs) - static_cast<uint32_t>(sinceMs));
}

void EcuClockRestartHold::Begin(int32_t clockBeforeMs) {
  held_ = true;
  clockBeforeMs_ = clockBeforeMs;
  sinceMs_ = plat::ClockRead();
}

void EcuClockRestartHold::End() { held_ = false; }

bool EcuClockRestartHold::Held() {
  if (!held_) return false;
  const int32_t since = ClockMsBetween(sinceMs_, plat::ClockRead());
  if (since >= kEcuClockRestartHoldMs || since < 0) held_ = false;
  return held_;
}

bool EcuClockRestartHold::TakeLineClock(int32_t clockMs) {
  if (!Held()) return true;
  if (clockMs >= clockBeforeMs_) return false;
  held_ = false;
  return true;
}

}  // namespace k29
