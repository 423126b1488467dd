// Waiting for the program outside any window loop: events are polled, so that timers and
// serial input are handled, until a condition holds or the time runs out.
#pragma once

#include <cstdint>

#include "platform/host.h"
#include "platform/ui.h"

namespace k29::testing {

// Polls events every `pollMs` until `pred()` holds (true) or `ms` have passed (false).
template <typename Pred>
bool PumpUntil(Pred pred, int ms, int pollMs = 2) {
  const int64_t end = plat::MonotonicMs() + ms;
  while (!pred()) {
    if (plat::MonotonicMs() > end) return false;
    plat::PollEvent();
    plat::SleepMs(pollMs);
  }
  return true;
}

}  // namespace k29::testing
