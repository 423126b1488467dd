// Program-wide state of logging, playback and power measurement that other parts of
// the program read or set.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace k29 {

inline constexpr int kDataLoggingSlots = 16;
inline constexpr int kPowerLoggingSlots = 15;

// Check boxes beside the value slots of the logging window, index 1..16 (0 unused).
extern std::array<int32_t, kDataLoggingSlots + 1> DataLoggingSlotOn;
// Channel check boxes of the power logging window, index 1..15 (0 unused).
extern std::array<int32_t, kPowerLoggingSlots + 1> PowerLoggingSlotOn;
extern int32_t PowerLogTriggerLevel;   // percent
extern int32_t PowerLogTriggerOn;
extern int32_t PowerSpanChoice;
extern int32_t PowerSpanScale;
extern int32_t PowerSpanSeconds;
// 1 while the power chart's 15-second span is zoomed to two pixels per sample.
extern int32_t powerZoom;

// Recording and playback.
extern int32_t LoggingActive;
extern int32_t PlaybackRunning;
// Pausing a playback sets PlaybackRunning 0 and PlaybackPaused 1, resuming the reverse.
extern int32_t PlaybackPaused;
// Single steps the user asked for while a playback is paused (a step button adds one,
// the timer that reads the record takes it off).
extern int32_t PlaybackStepCount;
extern int32_t LogPlayPlaybackOn;
extern int32_t logTimeMs;
// Pen position of the logging and power charts; 0 starts a new sweep.
extern int32_t logGraphX;
// The millisecond clock as the tuning and power logging timers last read it.
extern int32_t lastClockReadMs;
extern std::string logFileName;        // " " or empty: none

}  // namespace k29
