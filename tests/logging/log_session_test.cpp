// The recording and playback engine over temporary log files: names, the header's count and
// duration at every end, the four hosts' records, playback pace, steps, seeks and ends.
#include "logging/log_session.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/calibration.h"
#include "core/program_state.h"
#include "ecu_link/ecu_clock_restart.h"
#include "ecu_link/link_state.h"
#include "ecu_link/live_values.h"
#include "ecu_link/receiver.h"
#include "ecu_link/senders.h"
#include "logging/log_file.h"
#include "logging/log_file_io.h"
#include "logging/logging_state.h"
#include "logging/usb_log.h"
#include "logging/log_test_support.h"
#include "platform/test_hooks.h"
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

// Every record time of a log, in order.
std::vector<int32_t> RecordTimes(const std::string& path) {
  std::vector<int32_t> times;
  for (const Rec& r : ReadAll(path)) times.push_back(r.time);
  return times;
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

// ---- The times of a recording --------------------------------------------------------------

// The ECU clock's line: seconds and milliseconds, five digits each.
std::string Lf1(int32_t ms) {
  char text[16];
  std::snprintf(text, sizeof text, "lf1%05d%05d", ms / 1000, ms % 1000);
  return text;
}
// What the link-lost rule does after six silent seconds.
constexpr const char* kLinkLost = "(link lost)";

// One tick of a script: the program's clock reads `atMs`, the ECU's lines reach the receiver,
// then the host's timer ticks.
struct ScriptTick {
  int32_t atMs;
  std::vector<std::string> lines;
};

struct RecordingTimeCase {
  const char* what;
  LogHost host;
  int32_t startClockMs;   // the ECU clock when the recording starts
  bool connected;         // the ECU is connected then
  bool startAsDataLogging;  // "Reset Timer" and the hold as the data logging window's "Start Log"
  std::vector<ScriptTick> ticks;
  std::vector<int32_t> recordTimes;
  int32_t durationMs;     // the header's, at "Stop Log"
};

class RecordingTimeTest : public LogSessionTest {
 protected:
  void SetUp() override {
    LogSessionTest::SetUp();
    savedHook_ = RunEcuLoadProgressWindowHook;
    RunEcuLoadProgressWindowHook = nullptr;  // a full read the ECU starts opens no window here
  }
  void TearDown() override {
    RunEcuLoadProgressWindowHook = savedHook_;
    LiveClockRestart.End();
    LogSessionTest::TearDown();
  }
  // Records the script through the host's tick and stops; the log's name.
  std::string Record(const RecordingTimeCase& c) {
    plat::test::SetFakeClock(0);
    EcuConnected = c.connected ? 1 : 0;
    ReconnectPending = c.connected ? 0 : 1;
    Live.ecuTimeMs = c.startClockMs;
    if (c.startAsDataLogging) {
      LiveClockRestart.Begin(Live.ecuTimeMs);
      SendResetTimer();
    }
    EXPECT_TRUE(StartLogRecording(c.host));
    const std::string name = logFileName;
    for (const ScriptTick& t : c.ticks) {
      plat::test::SetFakeClock(t.atMs);
      for (const std::string& line : t.lines) {
        if (line == kLinkLost) {
          EcuConnected = 0;
          ReconnectPending = 1;
        } else {
          DispatchEcuLine(line);
        }
      }
      LogSessionTick(c.host, nullptr);
    }
    StopLogRecording();
    return name;
  }
  void (*savedHook_)(int) = nullptr;
};

// The times a recording gives its records, read back from the log. While a source runs on,
// the records carry exactly its times; where the source changes or the ECU clock runs back,
// the time goes on by the program's clock until the source's next value and follows it from
// there. Ticks come every 90 ms; without the ECU the strips count 100 ms a record
// (TimerCorrection 100) and the data logging window 100 ms a tick.
TEST_F(RecordingTimeTest, TimesFollowTheirSourceAndNeverFall) {
  const RecordingTimeCase cases[] = {
      // The ECU's 100-ms batches arrive 30 ms after their stamp; a tick that finds none
      // repeats the time. Then the stream stalls for 1.7 s with the link up and comes back
      // with the clock gone on: measured from the arrival of 800 (at 900), not from the last
      // record (at 2100), that is no jump.
      {"data logging, connected all along",
       LogHost::DataLogging, 0, true, false,
       {{90, {}}, {180, {Lf1(100)}}, {270, {Lf1(200)}}, {360, {Lf1(300)}}, {450, {Lf1(400)}},
        {540, {Lf1(500)}}, {630, {Lf1(600)}}, {720, {}}, {810, {Lf1(700)}}, {900, {Lf1(800)}},
        {990, {}}, {1500, {}}, {2100, {}}, {2600, {Lf1(2500)}}},
       {0, 100, 200, 300, 400, 500, 600, 600, 700, 800, 800, 800, 800, 2500},
       2500},
      // The strip writes a record only for a new time, and each record carries the time of
      // the tick before; the header the time after its last tick.
      {"tuning strip, connected all along",
       LogHost::TuningStrip, 0, true, false,
       {{90, {}}, {180, {Lf1(100)}}, {270, {Lf1(200)}}, {360, {Lf1(300)}}, {450, {Lf1(400)}},
        {540, {Lf1(500)}}, {630, {Lf1(600)}}, {720, {}}, {810, {Lf1(700)}}, {900, {Lf1(800)}}},
       {0, 100, 200, 300, 400, 500, 600, 700},
       800},
      // "Start Log" after a lost link: 100 ms a tick, then the reconnect's read. The 0 that
      // "Reset Timer" left is no clock value: the time goes on by the program's clock (300 at
      // 270: 390 at 360, ...) until 1943 arrives at 810 (860), and follows the clock from there.
      {"data logging, without the ECU, then its clock",
       LogHost::DataLogging, 0, false, false,
       {{90, {}}, {180, {}}, {270, {}}, {360, {Lf1(1700)}}, {450, {"send start"}}, {540, {}},
        {630, {}}, {720, {"send all"}}, {810, {Lf1(1943)}}, {900, {Lf1(2045)}}},
       {100, 200, 300, 390, 480, 580, 680, 770, 860, 962},
       962},
      // The ECU clock (5000 at the start) every second tick, then the link is lost: the strip
      // goes on from 540 (taken at 540) to 630, then by its count (100 ms a record).
      {"tuning strip, the ECU clock, then none",
       LogHost::TuningStrip, 5000, true, false,
       {{90, {}}, {180, {Lf1(5180)}}, {270, {}}, {360, {Lf1(5360)}}, {450, {}}, {540, {Lf1(5540)}},
        {630, {kLinkLost}}, {720, {}}, {810, {}}},
       {0, 180, 360, 540, 630, 730},
       830},
      // The ECU restarts after 4351 and its clock starts again at 0: 3 comes 90 ms after
      // 4351, so the time goes on from 270 to 360, then by the clock's steps.
      {"data logging, the ECU restarts",
       LogHost::DataLogging, 4081, true, false,
       {{90, {Lf1(4171)}}, {180, {Lf1(4261)}}, {270, {Lf1(4351)}}, {360, {Lf1(3)}}, {450, {Lf1(106)}},
        {540, {Lf1(208)}}},
       {90, 180, 270, 360, 463, 565},
       565},
      // An ECU that ignores "Reset Timer": its old-run lines are held back for a second, the
      // first record carries the 0 the reset left, and 35090 is a leap: the time goes on from
      // 0, which stood since "Start Log" (at 0), by the 1090 ms that passed.
      {"data logging, the ECU keeps its clock over \"Reset Timer\"",
       LogHost::DataLogging, 34000, true, true,
       {{90, {Lf1(34090)}}, {500, {Lf1(34500)}}, {1000, {}}, {1090, {Lf1(35090)}}, {1180, {Lf1(35180)}}},
       {0, 1090, 1180},
       1180},
      // The ECU announces itself ("K29 on"), its read runs without it (100 ms a tick from the
      // 90 of before, gone on to 270), and after "send all" its restarted clock (250) counts
      // from 550.
      {"data logging, the ECU announces itself",
       LogHost::DataLogging, 0, true, false,
       {{90, {Lf1(90)}}, {180, {"K29 on"}}, {270, {"send start"}}, {360, {}}, {450, {"send all"}},
        {540, {Lf1(250)}}, {630, {Lf1(340)}}},
       {90, 90, 270, 370, 460, 550, 640},
       640},
  };
  for (const RecordingTimeCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = Record(c);
    EXPECT_EQ(RecordTimes(Base() + name), c.recordTimes);
    const std::string bytes = ReadFile(Base() + name);
    EXPECT_EQ(Le32(bytes, 0), static_cast<int32_t>(c.recordTimes.size()));
    EXPECT_EQ(Le32(bytes, 4), c.durationMs);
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
