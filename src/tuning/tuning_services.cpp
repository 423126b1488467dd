#include "tuning/tuning_services.h"

#include "platform/ui.h"
#include "tuning/map_page_handlers.h"
#include "tuning/tuning_loop.h"

namespace k29 {

int32_t Map2dWindowOpen = 0;
int32_t Map3dWindowOpen = 0;
CurveTable* Map2dCurve = nullptr;
MapTable* Map3dMap = nullptr;


// Handler tables and hooks of the tuning window's loop (tuning_loop.h).
std::span<const TuningHandler> TuningMenuCommands() { return {}; }
std::span<const TuningHandler> TuningKeyActions() { return {}; }
std::span<const TuningHandler> TuningPopupItems() { return {}; }
void RegisterTuningKeys() {}
void BuildTuningPopupMenus() {}
// The canvases' popup menus (map_page_handlers.h).
void OnTuningCanvasRightClick(int) {}

}  // namespace k29
