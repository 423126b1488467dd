// What the log tests share: a long read from a file's bytes by the tests' own offsets, the
// recording and playback state a log window starts from, and logs written with chosen
// times through the program's own writer.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/calibration.h"
#include "core/program_state.h"
#include "ecu_link/link_state.h"
#include "ecu_link/live_values.h"
#include "logging/log_file.h"
#include "logging/log_file_io.h"
#include "logging/log_session.h"
#include "logging/logging_state.h"
#include "logging/usb_log.h"
#include "platform/test_hooks.h"

namespace k29::test {

// The long at `at`, least significant byte first; -1 where the bytes end before it.
inline int32_t Le32(const std::string& bytes, std::size_t at) {
  if (at + 4 > bytes.size()) return -1;
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
  return static_cast<int32_t>(v);
}

// Nothing recorded or played, no live values, an ECU without a clock whose timer runs at
// 100 ticks in 10 s, firmware 31, and the logs of "car" in `baseFolder`.
inline void ResetLogSessionState(const std::string& baseFolder) {
  Live = LiveValues{};
  logTimeMs = 0;
  EcuHasClock = 0;
  TimerCorrection = 100;
  firmwareVersion = 31;
  mapFileStem = "car";
  BaseFolder = baseFolder;
  PlaybackRunning = PlaybackPaused = PlaybackSlow = SlowPlaybackTick = PlaybackStepCount = 0;
  LoggingActive = 0;
  UsbLogPlaying = 0;
}

// Writes the log `path` through LogFile1: record i has the rpm `rpms[i]` and the log time
// `times[i]`; `finalise` puts the count and the last time in the header as a finished
// recording does. Live values and log time are cleared after.
inline void WriteLogOfRecords(const std::string& path, const std::vector<int32_t>& rpms,
                              const std::vector<int32_t>& times, bool finalise = true) {
  ASSERT_EQ(rpms.size(), times.size());
  ASSERT_TRUE(LogFile1.Create(path));
  ASSERT_TRUE(WriteLogFileHeader());
  for (std::size_t i = 0; i < times.size(); ++i) {
    Live.engineRpm = rpms[i];
    logTimeMs = times[i];
    ASSERT_TRUE(WriteLogRecord());
  }
  if (finalise) {
    LogFile1.Seek(0);
    LogFile1.WriteLong(static_cast<int32_t>(times.size()));
    LogFile1.WriteLong(times.empty() ? 0 : times.back());
  }
  LogFile1.Close();
  Live = LiveValues{};
  logTimeMs = 0;
}

// The same with rpm 2000 + i in record i.
inline void WriteLogWithTimes(const std::string& path, const std::vector<int32_t>& times, bool finalise = true) {
  std::vector<int32_t> rpms;
  for (std::size_t i = 0; i < times.size(); ++i) rpms.push_back(2000 + static_cast<int32_t>(i));
  WriteLogOfRecords(path, rpms, times, finalise);
}

// A finished log of one record per rpm of `rpms`, 100 ms apart from 0.
inline void WriteRpmLog(const std::string& path, const std::vector<int32_t>& rpms) {
  std::vector<int32_t> times;
  for (std::size_t i = 0; i < rpms.size(); ++i) times.push_back(100 * static_cast<int32_t>(i));
  WriteLogOfRecords(path, rpms, times);
}

// Exactly one message box has been shown since `before` boxes had been, with this title and
// text.
inline void ExpectOneBoxSince(std::size_t before, const std::string& title, const std::string& text) {
  const auto& asked = plat::test::AskedBoxes();
  ASSERT_EQ(asked.size(), before + 1);
  EXPECT_EQ(asked.back().title, title);
  EXPECT_EQ(asked.back().text, text);
}

}  // namespace k29::test
