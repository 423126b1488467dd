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
  int32_t itcTemp = 0;
};

PendingLiveValues Pending;

}  // namespace

int32_t& LiveTpsPercent() { return Pending.tpsPercent; }
int32_t& LiveBoostKpa() { return Pending.boostKpa; }
int32_t& LiveAirTemp() { return Pending.airTemp; }
int32_t& LiveWaterTemp() { return Pending.waterTemp; }
int32_t& LiveItcTemp() { return Pending.itcTemp; }

}  // namespace k29
