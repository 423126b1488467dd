#include "ecu_link/ecu_clock_restart.h"

#include "platform/host.h"

namespace k29 {

EcuClockRestartHold LiveClockRestart;

void EcuClockRestartHold::Begin(int32_t clockBeforeMs) {
  held_ = true;
  clockBeforeMs_ = clockBeforeMs;
  sinceMs_ = plat::ClockRead();
}

void EcuClockRestartHold::End() { held_ = false; }

bool EcuClockRestartHold::Held() {
  if (!held_) return false;
  // The millisecond clock wraps: the difference is taken modulo 2^32.
  const auto since =
      static_cast<int32_t>(static_cast<uint32_t>(plat::ClockRead()) - static_cast<uint32_t>(sinceMs_));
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
