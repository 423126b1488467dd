/*
 * Hands control straight back by activating the caller's window and returning 0.
 */
#include "live/live_services.h"

#include "platform/ui.h"

namespace k29 {

int RunRealTimeTuningWindow(int caller) {
  plat::ActivateWindow(caller);
  return 0;
}

int RunGaugeWindow(int caller) {
  plat::ActivateWindow(caller);
  return 0;
}

}  // namespace k29
