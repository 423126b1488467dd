#include "logging/log_channel_sources.h"

namespace k29 {

namespace {

// Stand-ins for the LiveValues members named in the header; zero at start-up like
// every live value.
struct PendingLiveValues {
  int32_t tpsPercent = 0;
  int32_t boostKpa = 0;
  int32_t airTemp = 0;
  int32_t waterTemp = 0;
  int32_t exhaustTemp = 0;
  int32_t itcTemp = 0;
  int32_t injDutyPercent = 0;
  int32_t ignMeasured = 0;
  int32_t ignKnockRetard = 0;
  int32_t mapAccel = 0;
  float acceleration = 0.0f;
};

PendingLiveValues Pending;

}  // namespace

int32_t& LiveTpsPercent() { return Pending.tpsPercent; }
int32_t& LiveBoostKpa() { return Pending.boostKpa; }
int32_t& LiveAirTemp() { return Pending.airTemp; }
int32_t& LiveWaterTemp() { return Pending.waterTemp; }
int32_t& LiveExhaustTemp() { return Pending.exhaustTemp; }
int32_t& LiveItcTemp() { return Pending.itcTemp; }
int32_t& LiveInjDutyPercent() { return Pending.injDutyPercent; }
int32_t& LiveIgnMeasured() { return Pending.ignMeasured; }
int32_t& LiveIgnKnockRetard() { return Pending.ignKnockRetard; }
int32_t& LiveMapAccel() { return Pending.mapAccel; }
float& LiveAcceleration() { return Pending.acceleration; }

}  // namespace k29
