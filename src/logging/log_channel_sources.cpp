#include "logging/log_channel_sources.h"

#include "ecu_link/live_values.h"

namespace k29 {

int32_t& LiveTpsPercent() { return Live.tpsPercent; }
int32_t& LiveBoostKpa() { return Live.boostKpa; }
int32_t& LiveAirTemp() { return Live.airTemp; }
int32_t& LiveWaterTemp() { return Live.waterTemp; }
int32_t& LiveExhaustTemp() { return Live.exhaustTemp; }
int32_t& LiveItcTemp() { return Live.itcTemp; }
int32_t& LiveInjDutyPercent() { return Live.injDutyPercent; }
int32_t& LiveIgnMeasured() { return Live.ignMeasured; }
int32_t& LiveIgnKnockRetard() { return Live.ignKnockRetard; }
int32_t& LiveMapAccel() { return Live.mapAccel; }
float& LiveAcceleration() { return Live.acceleration; }

}  // namespace k29
