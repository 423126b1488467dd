// Live values the log channels read that the LiveValues do not hold yet: results of the
// sensor conversions. Each accessor returns the value's one program-wide place; until the
// member exists in LiveValues that place is a stand-in here.
//
// When a member below lands in LiveValues, its accessor returns Live.<member> instead
// (one line each in log_channel_sources.cpp); the channel table and the tests use the
// accessors and stay as they are.
#pragma once

#include <cstdint>

namespace k29 {

int32_t& LiveTpsPercent();       // Live.tpsPercent, %
int32_t& LiveBoostKpa();         // Live.boostKpa, kPa
int32_t& LiveAirTemp();          // Live.airTemp, deg C
int32_t& LiveWaterTemp();        // Live.waterTemp, deg C
int32_t& LiveItcTemp();          // Live.itcTemp, deg C

}  // namespace k29
