#include "logging/log_channel_sources.h"

#include "ecu_link/live_values.h"

namespace k29 {

int32_t& LiveTpsPercent() { return Live.tpsPercent; }
int32_t& LiveBoostKpa() { return Live.boostKpa; }
int32_t& LiveAirTemp() { return Live.airTemp; }
int32_t& LiveWaterTemp() { return Live.waterTemp; }
int32_t& LiveItcTemp() { return Live.itcTemp; }

}  // namespace k29
