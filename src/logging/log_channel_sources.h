// The live values the log channels read, each as its one program-wide place in the
// LiveValues: the sensor conversions' results, the injector duty and the display-only
// members that only log playback fills.
#pragma once

#include <cstdint>

namespace k29 {

int32_t& LiveTpsPercent();       // Live.tpsPercent, %
int32_t& LiveBoostKpa();         // Live.boostKpa, kPa
int32_t& LiveAirTemp();          // Live.airTemp, deg C
int32_t& LiveWaterTemp();        // Live.waterTemp, deg C
int32_t& LiveExhaustTemp();      // Live.exhaustTemp, deg C
int32_t& LiveItcTemp();          // Live.itcTemp, deg C
int32_t& LiveInjDutyPercent();   // Live.injDutyPercent, %
int32_t& LiveIgnMeasured();      // Live.ignMeasured, degrees
int32_t& LiveIgnKnockRetard();   // Live.ignKnockRetard, degrees
int32_t& LiveMapAccel();         // Live.mapAccel
float& LiveAcceleration();       // Live.acceleration, a float

}  // namespace k29
