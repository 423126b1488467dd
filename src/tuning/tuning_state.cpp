/*
 * Defines the tuning window's shared flags; they stay 0 until other code sets them.
 */
#include "tuning/tuning_state.h"

namespace k29 {

int32_t MapChanged = 0;
int32_t LoadAxisInPercent = 0;
int32_t TuningWindowExtended = 0;
int32_t TuningWindowExtended2 = 0;
int32_t SetupReloadRequest = 0;
int32_t SwitchFlagsRefresh = 0;

}  // namespace k29
