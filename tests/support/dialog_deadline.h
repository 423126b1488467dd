// A real file dialog a test types into waits for its keys only so long: then the test closes it,
// so that a test whose keys never reach the dialog reports what it got instead of hanging.
#pragma once

#include <cstdint>

#include "platform/host.h"
#include "platform/test_hooks.h"

namespace k29::testing {

// The next dialog that opens is closed once it has been open for `ms` milliseconds.
inline void CloseNextDialogAfter(int ms) {
  static int afterMs = 0;
  static int64_t end = 0;
  afterMs = ms;
  end = 0;
  plat::test::WhileNextDialogOpen([] {
    if (end == 0) end = plat::MonotonicMs() + afterMs;
    if (plat::MonotonicMs() < end) return false;
    plat::test::CloseInnermostDialog();
    return true;
  });
}

}  // namespace k29::testing
