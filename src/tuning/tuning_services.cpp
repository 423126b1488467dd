#include "tuning/tuning_services.h"

#include "platform/ui.h"

namespace k29 {

int32_t Map2dWindowOpen = 0;
int32_t Map3dWindowOpen = 0;
CurveTable* Map2dCurve = nullptr;
MapTable* Map3dMap = nullptr;


}  // namespace k29
