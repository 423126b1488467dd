/*
 * Each run operation here only activates the window of its caller and returns 0, whatever
 * activation did.
 */
#include "logging/logging_services.h"

#include "platform/ui.h"

namespace k29 {

int RunDataLoggingWindow(int caller) {
  plat::ActivateWindow(caller);
  return 0;
}

int RunLogPlayWindow(int caller) {
  plat::ActivateWindow(caller);
  return 0;
}

int RunCarDataWindow(int caller) {
  plat::ActivateWindow(caller);
  return 0;
}

}  // namespace k29
