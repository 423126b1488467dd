/*
 * Holds the single definitions of the shared logging, playback and power-measurement state; all
 * flags, numbers and slot entries start at 0, and the log name starts empty, meaning none.
 */
#include "logging/logging_state.h"

namespace k29 {

std::array<int32_t, kDataLoggingSlots + 1> DataLoggingSlotOn{};
std::array<int32_t, kPowerLoggingSlots + 1> PowerLoggingSlotOn{};
int32_t PowerLogTriggerLevel = 0;
int32_t PowerLogTriggerOn = 0;
int32_t PowerSpanChoice = 0;
int32_t PowerSpanScale = 0;
int32_t PowerSpanSeconds = 0;
int32_t powerZoom = 0;

int32_t LoggingActive = 0;
int32_t PlaybackRunning = 0;
int32_t PlaybackPaused = 0;
int32_t PlaybackStepCount = 0;
int32_t LogPlayPlaybackOn = 0;
int32_t logTimeMs = 0;
int32_t logGraphX = 0;
int32_t lastClockReadMs = 0;
std::string logFileName;

}  // namespace k29
