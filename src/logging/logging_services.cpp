#include "logging/logging_services.h"

#include "platform/ui.h"

namespace k29 {

int RunPowerLoggingWindow(int caller) {
  plat::ActivateWindow(caller);
  return 0;
}

}  // namespace k29
