// Steps of a test inside a running window loop that wait for the program: the next step
// runs at the first wait at which its condition holds (or, so that a failing test ends,
// after a bounded number of waits; the step's own checks then fail).
#pragma once

#include "platform/test_hooks.h"

namespace k29::testing {

struct LoopPoll {
  bool (*condition)() = nullptr;
  void (*next)() = nullptr;
  int waitsLeft = 0;
};
inline LoopPoll gLoopPoll;

inline void LoopPollStep() {
  if (gLoopPoll.condition() || --gLoopPoll.waitsLeft <= 0) {
    gLoopPoll.next();
    return;
  }
  plat::test::AtWait(0, LoopPollStep);
}

// Runs `next` once `condition` holds at a wait of the loop.
inline void WhenInLoop(bool (*condition)(), void (*next)(), int maxWaits = 400) {
  gLoopPoll = {condition, next, maxWaits};
  plat::test::AtWait(0, LoopPollStep);
}

}  // namespace k29::testing
