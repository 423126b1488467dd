// The recording and playback engine over temporary log files: names, the header's count and
// duration at every end, the four hosts' records, playback pace, steps, seeks and ends.
#include "logging/log_session.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/calibration.h"
#include "core/program_state.h"
#include "ecu_link/link_state.h"
#include "ecu_link/live_values.h"
#include "logging/log_file.h"
#include "logging/log_file_io.h"
#include "logging/logging_state.h"
#include "logging/usb_log.h"
#include "logging/log_test_support.h"
#include "support/program_fixture.h"

namespace k29 {
namespace {

using test::Le32;

bool Playing(LogOpenResult r) { return r != LogOpenResult::Corrupt && r != LogOpenResult::NotOpened; }

int samples = 0;
void CountSample() { ++samples; }
std::vector<int32_t> sampledRpm;
void RecordRpm() { sampledRpm.push_back(Live.engineRpm); }

class LogSessionTest : public testing::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    EcuConnected = 0;
    test::ResetLogSessionState(Base());
    samples = 0;
    sampledRpm.clear();
    BeginLogWindow();
  }
  void TearDown() override {
    EndLogWindow();
    LogFile1.Close();
    Live = LiveValues{};
    ProgramTest::TearDown();
  }
  // Records `n` ticks of a feed whose rpm is 1000 + tick.
  void RecordTicks(LogHost host, int n) {
    for (int i = 0; i < n; ++i) {
      Live.engineRpm = 1000 + i;
      LogSessionTick(host, &CountSample);
    }
  }
};

TEST_F(LogSessionTest, NamesFillTheFirstGap) {
  WriteFile(Base() + "car_1.log", "x");
  WriteFile(Base() + "car_2.log", "x");
  EXPECT_EQ(NextLogFileName(), "car_3.log");
  std::filesystem::remove(Base() + "car_2.log");
  WriteFile(Base() + "car_3.log", "x");
  EXPECT_EQ(NextLogFileName(), "car_2.log");
}

TEST_F(LogSessionTest, EveryEndLeavesCountAndDurationInTheHeader) {
  // Stop Log.
  ASSERT_TRUE(StartLogRecording(LogHost::RealTimeStrip));
  const std::string first = logFileName;
  RecordTicks(LogHost::RealTimeStrip, 5);
  StopLogRecording();
  std::string bytes = ReadFile(Base() + first);
  EXPECT_EQ(Le32(bytes, 0), 5);
  EXPECT_EQ(Le32(bytes, 4), 500);  // 5 × 10000 / 100 ms

  // The end of the window.
  ASSERT_TRUE(StartLogRecording(LogHost::RealTimeStrip));
  const std::string second = logFileName;
  EXPECT_NE(second, first);
  RecordTicks(LogHost::RealTimeStrip, 3);
  EndLogWindow();
  bytes = ReadFile(Base() + second);
  EXPECT_EQ(Le32(bytes, 0), 3);
  EXPECT_EQ(Le32(bytes, 4), 300);
  BeginLogWindow();
}

TEST_F(LogSessionTest, TheLimitStopsAtRecord36001ForEveryLimitedHost) {
  for (LogHost host : {LogHost::TuningStrip, LogHost::RealTimeStrip, LogHost::GaugeWindow}) {
    ASSERT_TRUE(StartLogRecording(host));
    const std::string name = logFileName;
    int ended = 0;
    for (int i = 0; i < 36005 && LoggingActive == 1; ++i) {
      logTimeMs += 1;  // the gauge window keeps the time it is given
      const int r = LogSessionTick(host, nullptr);
      if (r & kLogTickRecordingEnded) ++ended;
    }
    EXPECT_EQ(LoggingActive, 0);
    EXPECT_EQ(ended, 1);
    const std::string bytes = ReadFile(Base() + name);
    EXPECT_EQ(Le32(bytes, 0), 36001) << static_cast<int>(host);
    EXPECT_NE(Le32(bytes, 4), 0) << static_cast<int>(host);
    ASSERT_TRUE(LogFile1.OpenRead(Base() + name));
    LogFile1.ReadLong();
    LogFile1.ReadLong();
    LogFile1.ReadLine();
    ASSERT_TRUE(ReadLogFileHeader());
    const int64_t recordBytes = LogFile1.Size() - firstRecordOffset;
    EXPECT_EQ(recordBytes, int64_t{36001} * 142 * 4);
    LogFile1.Close();
  }
}

// Reads every record of a log: (logRecordNumber, logTimeMs, engineRpm).
struct Rec { int32_t number, time, rpm; };
std::vector<Rec> ReadAll(const std::string& path) {
  std::vector<Rec> out;
  if (!LogFile1.OpenRead(path)) return out;
  LogFile1.ReadLong();
  LogFile1.ReadLong();
  LogFile1.ReadLine();
  if (!ReadLogFileHeader()) return out;
  while (ReadLogRecord()) out.push_back({Live.logRecordNumber, logTimeMs, Live.engineRpm});
  LogFile1.Close();
  return out;
}

TEST_F(LogSessionTest, OneFeedThroughTheFourHosts) {
  struct Case {
    LogHost host;
    std::vector<Rec> expected;
  };
  // Four ticks, rpm 1000..1003; offline time 100 ms a record (TimerCorrection 100).
  const Case cases[] = {
      // New time only, numbered; the time is set after the write.
      {LogHost::TuningStrip, {{1, 0, 1000}, {2, 100, 1001}, {3, 200, 1002}, {4, 300, 1003}}},
      // Every tick, numbers left alone.
      {LogHost::RealTimeStrip, {{0, 0, 1000}, {0, 100, 1001}, {0, 200, 1002}, {0, 300, 1003}}},
      // The time is left as it is.
      {LogHost::GaugeWindow, {{0, 0, 1000}, {0, 0, 1001}, {0, 0, 1002}, {0, 0, 1003}}},
      // Time + 100 before the write, numbered.
      {LogHost::DataLogging, {{1, 100, 1000}, {2, 200, 1001}, {3, 300, 1002}, {4, 400, 1003}}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(StartLogRecording(c.host));
    const std::string name = logFileName;
    RecordTicks(c.host, 4);
    EXPECT_EQ(samples, 4);
    samples = 0;
    StopLogRecording();
    const std::vector<Rec> got = ReadAll(Base() + name);
    ASSERT_EQ(got.size(), c.expected.size()) << static_cast<int>(c.host);
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].number, c.expected[i].number) << static_cast<int>(c.host) << " " << i;
      EXPECT_EQ(got[i].time, c.expected[i].time) << static_cast<int>(c.host) << " " << i;
      EXPECT_EQ(got[i].rpm, c.expected[i].rpm) << static_cast<int>(c.host) << " " << i;
    }
  }
}

int writeFailedTold = 0;
int recordingEndedTold = 0;

TEST_F(LogSessionTest, AFailedWriteEndsTheRecordingAndTellsOnce) {
  // The file may grow to 64 KiB: the header and a hundred-odd records.
  constexpr rlim_t kLimit = 64 * 1024;
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  auto* oldSignal = std::signal(SIGXFSZ, SIG_IGN);
  writeFailedTold = recordingEndedTold = 0;
  LogSessionView view;
  view.writeFailed = [] { ++writeFailedTold; };
  view.recordingEnded = [] { ++recordingEndedTold; };
  SetLogSessionView(&view);
  ASSERT_TRUE(StartLogRecording(LogHost::RealTimeStrip));
  const std::string name = logFileName;
  struct rlimit small = old;
  small.rlim_cur = kLimit;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  int ended = 0;
  for (int i = 0; i < 1000 && LoggingActive == 1; ++i) {
    if (LogSessionTick(LogHost::RealTimeStrip, nullptr) & kLogTickRecordingEnded) ++ended;
  }
  const int32_t counted = LogPlayRecordCounter;
  for (int i = 0; i < 5; ++i) LogSessionTick(LogHost::RealTimeStrip, nullptr);
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldSignal);
  SetLogSessionView(nullptr);
  EXPECT_EQ(LoggingActive, 0);
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(writeFailedTold, 1);
  EXPECT_EQ(recordingEndedTold, 1);
  EXPECT_FALSE(LogFile1.IsOpen());
  const std::string bytes = ReadFile(Base() + name);
  EXPECT_LE(bytes.size(), kLimit);
  EXPECT_EQ(Le32(bytes, 0), counted);
  EXPECT_GT(counted, 0);
  EXPECT_EQ(Le32(bytes, 4), counted * 100);  // 10000 / 100 ms a record
}

class LogPlaybackTest : public LogSessionTest {
 protected:
  // A log written directly: record i has rpm 2000 + i and the given time.
  void WriteLog(const std::vector<int32_t>& times, bool finalise = true, int cut = 0) {
    logFileName = "play.log";
    logFolder = Base();
    ASSERT_NO_FATAL_FAILURE(test::WriteLogWithTimes(Base() + logFileName, times, finalise));
    if (cut > 0) {
      std::string bytes = ReadFile(Base() + logFileName);
      bytes.resize(bytes.size() - cut);
      WriteFile(Base() + logFileName, bytes);
    }
  }
  std::vector<int32_t> Play(LogHost host, int ticks) {
    std::vector<int32_t> rpm;
    for (int i = 0; i < ticks; ++i) {
      const int r = LogSessionTick(host, nullptr);
      if (r & kLogTickRead) rpm.push_back(Live.engineRpm);
    }
    return rpm;
  }
};

TEST_F(LogPlaybackTest, EqualTimesPlayInOneTickAndTheEndClosesTheFile) {
  WriteLog({0, 100, 100, 200});
  ASSERT_TRUE(Playing(StartLogPlayback()));
  EXPECT_EQ(Play(LogHost::TuningStrip, 5), (std::vector<int32_t>{2000, 2001, 2003}));
  EXPECT_EQ(PlaybackRunning, 0);
  EXPECT_FALSE(LogFile1.IsOpen());
  // The real-time strip plays each record.
  ASSERT_TRUE(Playing(StartLogPlayback()));
  EXPECT_EQ(Play(LogHost::RealTimeStrip, 5), (std::vector<int32_t>{2000, 2001, 2002, 2003}));
}

TEST_F(LogPlaybackTest, SlowPlaysEverySecondTick) {
  WriteLog({0, 100, 200});
  ASSERT_TRUE(Playing(StartLogPlayback()));
  PlaybackSlow = 1;
  std::vector<int> readTicks;
  for (int i = 0; i < 6; ++i)
    if (LogSessionTick(LogHost::RealTimeStrip, nullptr) & kLogTickRead) readTicks.push_back(i);
  EXPECT_EQ(readTicks, (std::vector<int>{1, 3, 5}));
}

TEST_F(LogPlaybackTest, APausedPlaybackStillRunsTheDisplayWindowsSample) {
  WriteLog({0, 100, 200});
  ASSERT_TRUE(Playing(StartLogPlayback()));
  EXPECT_EQ(Play(LogHost::TuningStrip, 1), (std::vector<int32_t>{2000}));
  PauseLogPlayback();
  // The three display windows draw the held record every tick; the data logging window
  // draws only what it reads. Nothing is read meanwhile.
  const struct {
    LogHost host;
    bool samples;
  } kHosts[] = {{LogHost::TuningStrip, true},
                {LogHost::RealTimeStrip, true},
                {LogHost::GaugeWindow, true},
                {LogHost::DataLogging, false}};
  for (const auto& h : kHosts) {
    for (int tick = 0; tick < 3; ++tick) {
      const int r = LogSessionTick(h.host, &RecordRpm);
      EXPECT_EQ((r & kLogTickSampled) != 0, h.samples) << static_cast<int>(h.host) << " tick " << tick;
      EXPECT_EQ(r & kLogTickRead, 0);
    }
  }
  EXPECT_EQ(sampledRpm, std::vector<int32_t>(9, 2000));
  EXPECT_EQ(LogPlayRecordCounter, 1);
  ResumeLogPlayback();
  EXPECT_EQ(Play(LogHost::TuningStrip, 1), (std::vector<int32_t>{2001}));
}

TEST_F(LogPlaybackTest, StepsOnTheStripShowTheSteppedRecordConverted) {
  WriteLog({0, 100, 200, 300});
  ASSERT_TRUE(Playing(StartLogPlayback()));
  PauseLogPlayback();
  // Paused before the first record: the strip's window draws what it holds.
  EXPECT_NE(LogSessionTick(LogHost::TuningStrip, &RecordRpm) & kLogTickSampled, 0);
  sampledRpm.clear();
  StepLogPlayback(+1);  // first record: "Step -" would also play the next one
  StepLogPlayback(-1);
  for (int i = 0; i < 6; ++i) LogSessionTick(LogHost::TuningStrip, &RecordRpm);
  // Each stepped record is read on one tick and converted on the next.
  ASSERT_GE(sampledRpm.size(), 3u);
  EXPECT_EQ(sampledRpm[1], 2000);
  EXPECT_EQ(sampledRpm[3], 2001);
  EXPECT_EQ(PlaybackStepCount, 0);
  // "Step -" after two records plays the one before the last shown.
  sampledRpm.clear();
  StepLogPlayback(-1);
  LogSessionTick(LogHost::TuningStrip, &RecordRpm);
  LogSessionTick(LogHost::TuningStrip, &RecordRpm);
  ASSERT_EQ(sampledRpm.size(), 2u);
  EXPECT_EQ(sampledRpm[1], 2000);
}

TEST_F(LogPlaybackTest, TheGaugeWindowTakesNoSteps) {
  WriteLog({0, 100});
  ASSERT_TRUE(Playing(StartLogPlayback()));
  PauseLogPlayback();
  StepLogPlayback(+1);
  EXPECT_EQ(LogSessionTick(LogHost::GaugeWindow, nullptr) & kLogTickRead, 0);
}

TEST_F(LogPlaybackTest, AnUnfinalisedHeaderTakesItsCountFromTheSize) {
  WriteLog({0, 100, 200, 300}, /*finalise=*/false);
  ASSERT_TRUE(Playing(StartLogPlayback()));
  EXPECT_EQ(LogPlayBarScale, 4);
  PauseLogPlayback();
  SeekLogPlayback(50);
  EXPECT_EQ(LogPlayRecordCounter, 2);
  ResumeLogPlayback();
  EXPECT_EQ(Play(LogHost::RealTimeStrip, 3), (std::vector<int32_t>{2002, 2003}));
}

// The header's record offset damaged: negative (its bytes 00 00 00 80), inside the header,
// one byte before its end, or beyond the file. The records are read from the header's end:
// the position bar counts the three the file holds, a seek lands on a record and the records
// play, finished header or not.
TEST_F(LogPlaybackTest, ADamagedRecordOffsetReadsTheRecordsAfterTheHeader) {
  auto le = [](int64_t v) {
    std::string b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = static_cast<char>((static_cast<uint64_t>(v) >> (8 * i)) & 0xFF);
    return b;
  };
  for (const bool finalise : {false, true}) {
    WriteLog({0, 100, 200}, finalise);
    const std::string written = ReadFile(Base() + logFileName);
    // Firmware 31: records of 142 longs.
    const std::size_t headerEnd = written.size() - 3 * 568;
    ASSERT_EQ(Le32(written, headerEnd - 4), static_cast<int32_t>(headerEnd));
    const std::string offsets[] = {std::string("\x00\x00\x00\x80", 4), le(8), le(100),
                                   le(static_cast<int64_t>(headerEnd) - 1),
                                   le(static_cast<int64_t>(written.size()) + 568)};
    for (const std::string& offset : offsets) {
      SCOPED_TRACE(::testing::Message() << "finalised " << finalise << " offset " << Le32(offset, 0));
      std::string bytes = written;
      bytes.replace(headerEnd - 4, 4, offset);
      WriteFile(Base() + logFileName, bytes);
      ASSERT_TRUE(Playing(StartLogPlayback()));
      EXPECT_EQ(firstRecordOffset, static_cast<int32_t>(headerEnd));
      EXPECT_EQ(LogPlayBarScale, 3);
      PauseLogPlayback();
      SeekLogPlayback(34);  // record 1 of 3
      EXPECT_EQ(LogFile1.Position(), static_cast<int64_t>(headerEnd) + 568);
      ResumeLogPlayback();
      EXPECT_EQ(Play(LogHost::RealTimeStrip, 4), (std::vector<int32_t>{2001, 2002}));
      EXPECT_EQ(PlaybackRunning, 0);
      // "Load Data" reads the first record into the program.
      EXPECT_EQ(LoadLogData(Base(), logFileName), LogOpenResult::LogFile);
      EXPECT_EQ(Live.engineRpm, 2000);
    }
  }
}

TEST_F(LogPlaybackTest, ATruncatedLastRecordEndsThePlayback) {
  WriteLog({0, 100, 200}, true, /*cut=*/10);
  ASSERT_TRUE(Playing(StartLogPlayback()));
  const int before = PlaybackRunning;
  EXPECT_EQ(before, 1);
  EXPECT_EQ(Play(LogHost::RealTimeStrip, 4), (std::vector<int32_t>{2000, 2001}));
  EXPECT_EQ(PlaybackRunning, 0);
}

TEST_F(LogPlaybackTest, AnRtcLogRestoresEcuHasClock) {
  EcuHasClock = 1;
  WriteLog({0, 100});  // written with the clock: an RTC log
  EcuHasClock = 0;
  EndLogWindow();
  BeginLogWindow();  // the session starts with no clock
  ASSERT_TRUE(Playing(StartLogPlayback()));
  EXPECT_EQ(EcuHasClock, 1);
  Play(LogHost::TuningStrip, 4);
  EXPECT_EQ(PlaybackRunning, 0);
  EXPECT_EQ(EcuHasClock, 0);
}

TEST_F(LogPlaybackTest, MissingAndForeignFilesOpenNothing) {
  EXPECT_EQ(OpenLogForPlayback(Base(), "none.log"), LogOpenResult::NotOpened);
  EXPECT_FALSE(std::filesystem::exists(Base() + "none.log"));
  WriteFile(Base() + "x.log", std::string(8, '\0') + "Something else\r\n");
  EXPECT_EQ(OpenLogForPlayback(Base(), "x.log"), LogOpenResult::Corrupt);
  EXPECT_FALSE(LogFile1.IsOpen());
}

TEST_F(LogPlaybackTest, AConnectingEcuEndsThePlayback) {
  WriteLog({0, 100, 200});
  ASSERT_TRUE(Playing(StartLogPlayback()));
  Play(LogHost::RealTimeStrip, 1);
  EcuConnected = 1;
  EXPECT_NE(LogSessionTick(LogHost::RealTimeStrip, nullptr) & kLogTickPlaybackEnded, 0);
  EXPECT_FALSE(LogFile1.IsOpen());
  EcuConnected = 0;
}

}  // namespace
}  // namespace k29
