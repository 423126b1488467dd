// The live values the log channels read that the sensor conversions compute, each as
// its one program-wide place in the LiveValues.
#pragma once

#include <cstdint>

namespace k29 {

int32_t& LiveTpsPercent();       // Live.tpsPercent, %
int32_t& LiveBoostKpa();         // Live.boostKpa, kPa
int32_t& LiveAirTemp();          // Live.airTemp, deg C
int32_t& LiveWaterTemp();        // Live.waterTemp, deg C
int32_t& LiveItcTemp();          // Live.itcTemp, deg C

}  // namespace k29
