#include "tuning/tuning_services.h"

#include "platform/ui.h"

namespace k29 {

int RunTuningWindow(int caller) {
  plat::ActivateWindow(caller);
  return 0;
}

void ProjectMap3dByName(const char*) {}

void ApplyRpmScale() {}


}  // namespace k29
