#include "tuning/tuning_services.h"

#include "tuning/tuning_loop.h"

namespace k29 {

void ProjectMap3dByName(const char*) {}


// Handler tables and hooks of the tuning window's loop (tuning_loop.h).
std::span<const TuningHandler> TuningMenuCommands() { return {}; }
std::span<const TuningHandler> TuningKeyActions() { return {}; }
std::span<const TuningHandler> TuningPopupItems() { return {}; }
std::span<const TuningHandler> SetupGadgetHandlers() { return {}; }
std::span<const TuningHandler> SensorPageGadgetHandlers() { return {}; }
void RegisterTuningKeys() {}
void BuildTuningPopupMenus() {}

}  // namespace k29
