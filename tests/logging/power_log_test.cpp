// Power logs: a recording through the window timer from power-mode lines, read back by
// this test's own offsets, then played back through the timer; names, refused files,
// repeats, the lost link and truncated records.
#include "logging/power_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/calibration.h"
#include "core/program_state.h"
#include "ecu_link/link_state.h"
#include "ecu_link/live_values.h"
#include "ecu_link/receiver.h"
#include "logging/log_file_io.h"
#include "logging/logging_state.h"
#include "logging/power_charts.h"
#include "logging/power_computation.h"
#include "logging/power_lines.h"
#include "logging/power_logging_timer.h"
#include "logging/power_window.h"
#include "logging/usb_log.h"
#include "logging/log_test_support.h"
#include "platform/test_hooks.h"
#include "support/program_fixture.h"

namespace k29 {
namespace {

std::deque<uint8_t> Bytes;
int32_t Count() { return static_cast<int32_t>(Bytes.size()); }
int32_t Read(uint8_t* buffer, int32_t count) {
  int32_t n = 0;
  while (n < count && !Bytes.empty()) {
    buffer[n++] = Bytes.front();
    Bytes.pop_front();
  }
  return n;
}

std::string F(int32_t v, std::size_t width) {
  std::string s = std::to_string(v);
  return std::string(width > s.size() ? width - s.size() : 0, ' ') + s;
}

// One ECU sample as its two power-mode lines ("pm2" alone carries the injection time).
struct Sample {
  int32_t ms, rpm, speed, tps, boost, gear;
  int32_t inj = 250;
};
std::string Lines(const Sample& s) {
  const int32_t sec = s.ms / 1000, ms = s.ms % 1000;
  return "pm1" + F(sec, 5) + F(ms, 5) + F(s.rpm, 5) + F(s.speed, 4) + F(s.tps, 4) + F(s.boost, 4) +
         F(s.gear, 4) + F(125, 4) + F(254, 5) + F(312, 5) + "\r\n" + "pm2" + F(sec, 5) + F(ms, 5) +
         F(s.rpm, 5) + F(s.speed, 4) + F(s.inj, 4) + F(20, 4) + F(1, 4) + F(2, 4) + F(700, 5) +
         F(90, 5) + F(128, 4) + "\r\n";
}
// The "pm1" line of a sample alone, and its "pm2" line alone.
std::string FirstLine(const Sample& s) {
  const std::string both = Lines(s);
  return both.substr(0, both.find("\r\n") + 2);
}
std::string SecondLine(const Sample& s) {
  const std::string both = Lines(s);
  return both.substr(both.find("\r\n") + 2);
}

using test::Le32;

// How far the program's clock moves while a record is written.
int32_t MsPerRecord = 0;
void RecordTakesItsTime() { plat::test::AdvanceFakeClock(MsPerRecord); }

class PowerLogTest : public testing::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    BaseFolder = Base();
    mapFileStem = "abc";
    Bytes.clear();
    EcuInput = EcuByteSource{Count, Read};
    ResetEcuReceiver();
    ResetPowerModeReceiver();
    Live = LiveValues{};
    logTimeMs = 0;
    LoggingActive = 0;
    PlaybackRunning = 0;
    PlaybackPaused = 0;
    PowerMeterMode = 1;
    EcuConnected = 1;
    LinkSilenceMs = 0;
    PowerLogTriggerOn = 1;
    PowerLogTriggerLevel = 75;
    PowerSpanScale = 2;
    firmwareVersion = 31;
    carWeightKg = 1200;
    rollingResistance = 0.015f;
    carCdA = 0.62f;
    revLimitRpm = 7000;
  }
  void TearDown() override {
    SetLogRecordWrittenHookForTest(nullptr);
    LogFile1.Close();
    UseEcuPortInput();
    ResetEcuReceiver();
    Live = LiveValues{};
    LoggingActive = PlaybackRunning = PlaybackPaused = 0;
    PowerMeterMode = 0;
    EcuConnected = 0;
    ProgramTest::TearDown();
  }
  void Tick(const std::string& bytes = "") {
    Bytes.insert(Bytes.end(), bytes.begin(), bytes.end());
    OnPowerLoggingWindowTimer();
  }
  std::string ReadAll(const std::string& name) {
    std::ifstream in(Base() + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void Touch(const std::string& name) { std::ofstream(Base() + name) << "x"; }
};

TEST_F(PowerLogTest, ALongMapFileStemStillGivesEveryRecordingItsOwnNumber) {
  // 90 characters: "stem_1.plg" would be cut to 80 characters, its number lost.
  const std::string stem(90, 'a');
  const std::string first = FirstFreePowerLogName(Base(), stem);
  EXPECT_EQ(first, std::string(74, 'a') + "_1.plg");
  Touch(first);
  EXPECT_EQ(FirstFreePowerLogName(Base(), stem), std::string(74, 'a') + "_2.plg");
  for (int n = 2; n <= 9; ++n) Touch(std::string(74, 'a') + "_" + std::to_string(n) + ".plg");
  // Two digits take one more character from the stem.
  EXPECT_EQ(FirstFreePowerLogName(Base(), stem), std::string(73, 'a') + "_10.plg");
}

// A run: waiting below the trigger, then full throttle through 100 km/h.
std::vector<Sample> AccelerationRun() {
  std::vector<Sample> run;
  for (int k = 0; k < 4; ++k) run.push_back({1000 + 25 * k, 2000, 300, 20, 100, 2});
  for (int k = 0; k < 60; ++k) {
    run.push_back({1100 + 25 * k, 3000 + 50 * k, 850 + 3 * k, 100, 150 + k, 2});
  }
  return run;
}

TEST_F(PowerLogTest, RecordingWritesTheLayoutAndPlaysBack) {
  Touch("abc_1.plg");
  Touch("abc_2.plg");
  ASSERT_TRUE(StartPowerRecording());
  EXPECT_EQ(powerLogFileName, "abc_3.plg");
  EXPECT_EQ(LoggingActive, 1);

  const std::vector<Sample> run = AccelerationRun();
  for (const Sample& s : run) {
    Tick(Lines(s));
    Tick();  // a tick without a new line writes the sample again
  }
  const int32_t records = Live.logRecordNumber;
  const int32_t duration = logTimeMs;
  StopPowerRecording();
  EXPECT_EQ(LoggingActive, 0);
  // The trigger fired with the first sample above 75 %; every tick after it wrote one record.
  EXPECT_EQ(records, 2 * 60);
  // Times run on the ECU clock from its zero (the trigger sets the start to 0).
  EXPECT_EQ(duration, 1100 + 25 * 59);

  const std::string b = ReadAll("abc_3.plg");
  EXPECT_EQ(Le32(b, 0), records);
  EXPECT_EQ(Le32(b, 4), duration);
  ASSERT_EQ(b.substr(8, 19), "K29 PowerLog File\r\n");
  const std::size_t first = static_cast<std::size_t>(firstRecordOffset);
  ASSERT_EQ(b.size(), first + 84u * records);
  // Record 3 (the second tick of sample 2 of the run, k = 1).
  const std::size_t r = first + 84 * 3;
  const int32_t expected[21] = {3050, 853, 125, 100, 151, 2, 254, 312, 700, 250,
                                20,   90,  128, 1,   2,   0, 0,   0,   0,   4, 1125};
  for (int k = 0; k < 21; ++k) EXPECT_EQ(Le32(b, r + 4 * k), expected[k]) << "value " << k + 1;

  // Played back: repeats are skipped, times start at 0.
  EcuConnected = 1;
  ASSERT_EQ(StartPowerPlayback(Base(), "abc_3.plg"), PowerPlaybackStart::Started);
  EXPECT_EQ(EcuConnected, 0);
  EXPECT_EQ(loadedLogRecordCount, records);
  EXPECT_EQ(loadedLogDurationMs, duration);
  EXPECT_EQ(powerLogCarName, carName);
  int ticks = 0;
  while (PlaybackRunning == 1 && ticks < 1000) {
    Tick();
    ++ticks;
  }
  EXPECT_EQ(PlaybackRunning, 0);
  EXPECT_FALSE(LogFile1.IsOpen());
  const PowerRun& pr = ProgramPowerRun();
  EXPECT_EQ(pr.sampleCount, 60);
  EXPECT_EQ(pr.At(kTimeSamples, 0), 0);
  EXPECT_EQ(pr.At(kTimeSamples, 59), 25 * 59);
  EXPECT_EQ(pr.At(kSpeedSamples, 59), 850 + 3 * 59);
  EXPECT_GT(pr.peakHp, 0.0f);
  EXPECT_GT(pr.At(kPowerSamples, 59), 0);
  EXPECT_EQ(pr.marks[2].passed, 1);  // above 100 km/h
}

TEST_F(PowerLogTest, TriggerOffRecordsFromTheFirstTick) {
  PowerLogTriggerOn = 0;
  ASSERT_TRUE(StartPowerRecording());
  EXPECT_EQ(powerLogFileName, "abc_1.plg");
  Tick(Lines({500, 2000, 300, 10, 100, 2}));
  EXPECT_EQ(Live.logRecordNumber, 1);
  EXPECT_EQ(logTimeMs, 500 - logStartEcuTimeMs);
  StopPowerRecording();
}

// The lines that waited before "Start Log" are dropped; until the new run's first line comes,
// neither the live value of before nor a line still on its way fires the trigger or writes.
TEST_F(PowerLogTest, TheTriggerWaitsForTheNewRunsFirstLine) {
  Bytes.clear();
  const std::string waited = Lines({131226, 6000, 1500, 100, 200, 3}) + Lines({132202, 6050, 1520, 100, 200, 3});
  Bytes.assign(waited.begin(), waited.end());
  Live.tpsPercent = 100;
  ASSERT_EQ(DropStalePowerModeLines(), 132202);
  ASSERT_TRUE(StartPowerRecording());
  Tick(Lines({133202, 6100, 1550, 100, 200, 3}));
  Tick();
  EXPECT_EQ(powerLogTriggered, 0);
  EXPECT_EQ(Live.logRecordNumber, 0);
  EXPECT_EQ(Live.engineRpm, 0);
  // The new run's first "pm1" ends the hold, its "pm2" still on its way: the values of before
  // (throttle 100) neither fire the trigger nor make a record meanwhile.
  const Sample first{75, 2000, 0, 100, 100, 1, 240};
  Tick(FirstLine(first));
  EXPECT_EQ(powerLogTriggered, 0);
  EXPECT_EQ(Live.logRecordNumber, 0);
  // The new run's first sample, whole: the trigger fires on it and the time counts from the reset.
  Tick(SecondLine(first));
  EXPECT_EQ(powerLogTriggered, 1);
  EXPECT_EQ(Live.logRecordNumber, 1);
  EXPECT_EQ(logTimeMs, 75);
  EXPECT_EQ(Live.injTime, 240);
  StopPowerRecording();
}

TEST_F(PowerLogTest, LostLinkKeepsTheLastEcuTime) {
  PowerLogTriggerOn = 0;
  ASSERT_TRUE(StartPowerRecording());
  Tick(Lines({800, 2000, 300, 10, 100, 2}));
  const int32_t before = logTimeMs;
  LinkSilenceMs = 6001;
  Tick();  // nothing waiting: the link is lost
  EXPECT_EQ(EcuConnected, 0);
  Tick();
  EXPECT_EQ(logTimeMs, before);
  EXPECT_EQ(Live.logRecordNumber, 3);
  StopPowerRecording();
}

// The program was held up for 0.4 s in a recording (trigger at 75 %): sixteen samples and
// the next one's "pm1" wait when the tick comes. Each whole sample becomes a record of its
// own, in order, with its own time; the trigger is judged sample by sample, so the first
// record is the sample that fired it (the fifth, the first above 75 %). The value texts are
// refreshed once for the tick; the live chart draws a column for every second new time, its
// pen wrapping within the chart. The waiting "pm1" is recorded with its "pm2" on the next tick.
TEST_F(PowerLogTest, EverySampleOfABusyMomentIsARecordOfItsOwn) {
  ASSERT_TRUE(StartPowerRecording());
  auto sample = [](int32_t k) {
    return Sample{25 * k, 2000 + 100 * k, 10 * k, k <= 4 ? 10 : 100, 100 + k, 1, 200 + k};
  };
  plat::test::SetFakeClock(15);
  Tick(Lines(sample(0)));
  EXPECT_EQ(Live.logRecordNumber, 0) << "throttle 10 %";
  std::string busy;
  for (int32_t k = 1; k <= 16; ++k) busy += Lines(sample(k));
  busy += FirstLine(sample(17));
  logGraphX = 595;
  powerChartPage = 0;
  powerChartTick = 0;
  powerTextTick = 0;
  plat::test::SetFakeClock(415);
  Tick(busy);
  EXPECT_EQ(Live.logRecordNumber, 12);
  EXPECT_EQ(logTimeMs, 400);
  EXPECT_EQ(powerTextTick, 1);
  // Twelve new times, six columns: 595 ... 599, the wrap to a new page, then 1.
  EXPECT_EQ(powerChartPage, 1);
  EXPECT_EQ(logGraphX, 2);
  plat::test::SetFakeClock(430);
  Tick(SecondLine(sample(17)));
  Tick();
  StopPowerRecording();

  const std::string b = ReadAll("abc_1.plg");
  const std::size_t first = static_cast<std::size_t>(firstRecordOffset);
  ASSERT_EQ(b.size(), first + 84u * 14u);
  EXPECT_EQ(Le32(b, 0), 14);
  for (int32_t r = 0; r < 14; ++r) {
    SCOPED_TRACE(r);
    const Sample s = sample(std::min(r + 5, 17));  // the last record repeats sample 17
    const std::size_t at = first + 84u * static_cast<std::size_t>(r);
    EXPECT_EQ(Le32(b, at + 0), s.rpm);
    EXPECT_EQ(Le32(b, at + 4), s.speed);
    EXPECT_EQ(Le32(b, at + 12), s.tps);
    EXPECT_EQ(Le32(b, at + 16), s.boost);
    EXPECT_EQ(Le32(b, at + 36), s.inj);
    EXPECT_EQ(Le32(b, at + 76), r + 1);
    EXPECT_EQ(Le32(b, at + 80), s.ms);
  }
}

// Whatever order the lines of a sample come in over the ticks, the first record of each time
// holds that sample whole (the playback takes the first record of a time and passes over the
// rest); a line alone is a sample of its own. Each tick, 15 ms apart, gets the lines given.
TEST_F(PowerLogTest, TheFirstRecordOfEachTimeHoldsItsSampleWhole) {
  const Sample a{25, 3000, 500, 90, 150, 2, 201}, b{50, 3100, 510, 91, 151, 2, 202};
  const Sample c{75, 3200, 520, 92, 152, 2, 203};
  struct Case {
    const char* what;
    std::vector<std::string> ticks;
    // Per time, the throttle ("pm1") and the injection time ("pm2") of its first record.
    std::vector<std::array<int32_t, 3>> firstRecords;
  };
  const Case cases[] = {
      {"whole samples", {Lines(a), Lines(b), Lines(c)}, {{25, 90, 201}, {50, 91, 202}, {75, 92, 203}}},
      {"each pm2 a tick late",
       {FirstLine(a), SecondLine(a) + FirstLine(b), SecondLine(b) + FirstLine(c), SecondLine(c)},
       {{25, 90, 201}, {50, 91, 202}, {75, 92, 203}}},
      {"a pm2 lost", {Lines(a), FirstLine(b), Lines(c)}, {{25, 90, 201}, {50, 91, 201}, {75, 92, 203}}},
      {"a pm1 lost", {Lines(a), SecondLine(b), Lines(c)}, {{25, 90, 201}, {50, 90, 202}, {75, 92, 203}}},
      {"pm1 lines only", {FirstLine(a), FirstLine(b), FirstLine(c), "", "", "", ""},
       {{25, 90, 0}, {50, 91, 0}, {75, 92, 0}}},
  };
  PowerLogTriggerOn = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Live = LiveValues{};
    logTimeMs = 0;
    DropStalePowerModeLines();
    plat::test::SetFakeClock(0);
    ASSERT_TRUE(StartPowerRecording());
    const std::string name = powerLogFileName;
    int32_t at = 0;
    for (const std::string& bytes : k.ticks) {
      plat::test::SetFakeClock(at += 15);
      Tick(bytes);
    }
    StopPowerRecording();
    const std::string file = ReadAll(name);
    std::vector<std::array<int32_t, 3>> firstRecords;
    for (std::size_t r = static_cast<std::size_t>(firstRecordOffset); r + 84 <= file.size(); r += 84) {
      const int32_t t = Le32(file, r + 80);
      if (t != 0 && (firstRecords.empty() || firstRecords.back()[0] != t)) {
        firstRecords.push_back({t, Le32(file, r + 12), Le32(file, r + 36)});
      }
    }
    EXPECT_EQ(firstRecords, k.firstRecords);
  }
}

std::string Pm1(int32_t ms) { return FirstLine({ms, 2000, 300, 10, 100, 2}); }
std::string Pm2(int32_t ms) { return SecondLine({ms, 2000, 300, 10, 100, 2}); }
std::string S(int32_t ms) { return Lines({ms, 2000, 300, 10, 100, 2}); }

// The times a power recording gives its records, and the sample times its playback makes of
// them (relative to the first record, repeats passed over). The recording runs from the
// first tick (trigger off); the program's clock reads `atMs` at each 15-ms tick.
TEST_F(PowerLogTest, RecordTimesNeverFall) {
  struct PowerTick {
    int32_t atMs;
    std::string bytes;   // from the ECU before the tick
    bool silent = false; // six silent seconds have passed: the link is lost
  };
  struct Case {
    const char* what;
    std::vector<PowerTick> ticks;
    std::vector<int32_t> recordTimes;
    std::vector<int32_t> sampleTimes;
    int32_t msPerRecord = 0;  // the program's clock moves this far while a record is written
  };
  // A lost link that comes back with two samples read in one tick.
  const std::vector<PowerTick> backTwoAtOnce = {
      {15, S(800)}, {30, "", true}, {45, ""}, {60, S(6900) + S(6925)}, {75, S(6950)}};
  const std::vector<int32_t> backTimes = {800, 800, 800, 845, 870, 895};
  const std::vector<int32_t> backSamples = {0, 45, 70, 95};
  const Case cases[] = {
      // Samples 25 ms apart arrive 5 ms after their stamp; a tick without one repeats it.
      {"a normal run",
       {{15, ""}, {30, S(25)}, {45, ""}, {60, S(50)}, {75, ""}, {90, S(75)}, {105, S(100)}},
       {0, 25, 25, 50, 50, 75, 100},
       {0, 25, 50, 75, 100}},
      // A "pm2" stamped 5 ms before the "pm1" that came first holds the time: no new offset,
      // so the next line's time is its own again. Each "pm1" waits for the "pm2" of its sample
      // (its tick repeats the record before); a "pm2" stamped before it ends it, and each
      // line is a sample of its own. The last "pm1" is a sample once it has waited 50 ms.
      {"lines stamped out of order",
       {{15, S(980)}, {30, Pm1(1000)}, {45, Pm2(995)}, {60, Pm1(1010)}, {75, Pm2(1005)}, {90, Pm1(1020)},
        {140, ""}},
       {980, 980, 1000, 1000, 1000, 1010, 1010, 1010, 1020},
       {0, 20, 30, 40}},
      // The ECU restarts between 5025 and its clock's 10: the time goes on by the 15 ms that
      // passed (5040), then by the clock's steps.
      {"a restart between two samples",
       {{15, S(5000)}, {30, S(5025)}, {45, S(10)}, {60, S(35)}, {75, S(60)}},
       {5000, 5025, 5040, 5065, 5090},
       {0, 25, 40, 65, 90}},
      // The link is lost: the time stays where the ECU clock left it (800, taken at 15 ms).
      // The first whole line back marks the ECU connected: a change of source, so the time
      // goes on by the program's clock (800 + 60 - 15 = 845) until the ECU clock's next
      // value, then by its steps (6925: 845 + 15 = 860; 6950: 885).
      {"a lost link that comes back",
       {{15, S(800)}, {30, "", true}, {45, ""}, {60, S(6900)}, {75, S(6925)}, {90, S(6950)}},
       {800, 800, 800, 845, 860, 885},
       {0, 45, 60, 85}},
      // The same with the first two samples back read in one tick: the first goes on by the
      // program's clock (845), the second by the ECU's step from it (870), not at 845 again,
      // where the playback would pass over it as a repeat.
      {"a lost link that comes back with two samples at once", backTwoAtOnce, backTimes, backSamples},
      // The same while each record takes its time to write: the program's clock moves on
      // between the two samples of the tick, but they were read in one go, and the second
      // still follows the first by the ECU's step.
      {"two samples at once, 1 ms a record", backTwoAtOnce, backTimes, backSamples, 1},
      {"two samples at once, 2 ms a record", backTwoAtOnce, backTimes, backSamples, 2},
      {"two samples at once, 10 ms a record", backTwoAtOnce, backTimes, backSamples, 10},
      // Two samples of a run that goes on, read in one tick, follow the ECU's clock as ever.
      {"a normal run with two samples in one tick, 10 ms a record",
       {{15, ""}, {30, S(25)}, {45, ""}, {60, S(50) + S(75)}, {75, S(100)}},
       {0, 25, 25, 50, 75, 100},
       {0, 25, 50, 75, 100},
       10},
  };
  PowerLogTriggerOn = 0;
  SetLogRecordWrittenHookForTest(RecordTakesItsTime);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MsPerRecord = c.msPerRecord;
    EcuConnected = 1;
    LinkSilenceMs = 0;
    Live.ecuTimeMs = 0;   // as "Reset Timer" leaves it
    DropStalePowerModeLines();
    plat::test::SetFakeClock(0);
    ASSERT_TRUE(StartPowerRecording());
    const std::string name = powerLogFileName;
    for (const PowerTick& t : c.ticks) {
      plat::test::SetFakeClock(t.atMs);
      if (t.silent) LinkSilenceMs = 6001;
      Tick(t.bytes);
    }
    StopPowerRecording();
    const std::string b = ReadAll(name);
    std::vector<int32_t> times;
    for (std::size_t at = static_cast<std::size_t>(firstRecordOffset); at + 84 <= b.size(); at += 84)
      times.push_back(Le32(b, at + 80));
    EXPECT_EQ(times, c.recordTimes);
    EXPECT_EQ(Le32(b, 0), static_cast<int32_t>(c.recordTimes.size()));
    EXPECT_EQ(Le32(b, 4), c.recordTimes.back());

    ASSERT_EQ(StartPowerPlayback(Base(), name), PowerPlaybackStart::Started);
    for (int k = 0; k < 20 && PlaybackRunning == 1; ++k) Tick();
    const PowerRun& pr = ProgramPowerRun();
    std::vector<int32_t> samples;
    for (int32_t i = 0; i < pr.sampleCount; ++i) samples.push_back(pr.At(kTimeSamples, i));
    EXPECT_EQ(samples, c.sampleTimes);
  }
}

TEST_F(PowerLogTest, RefusedAndMissingFiles) {
  // A data log's title is refused; a missing file is not created.
  PowerMeterMode = 0;
  ASSERT_TRUE(LogFile1.Create(Base() + "data.plg"));
  ASSERT_TRUE(WriteLogFileHeader());
  LogFile1.Close();
  EXPECT_EQ(StartPowerPlayback(Base(), "data.plg"), PowerPlaybackStart::Corrupt);
  EXPECT_FALSE(LogFile1.IsOpen());
  EXPECT_EQ(PlaybackRunning, 0);
  EXPECT_EQ(StartPowerPlayback(Base(), "none.plg"), PowerPlaybackStart::NotOpened);
  EXPECT_FALSE(std::filesystem::exists(Base() + "none.plg"));
  // A header cut short is refused as well.
  PowerMeterMode = 1;
  ASSERT_TRUE(LogFile1.Create(Base() + "short.plg"));
  ASSERT_TRUE(WriteLogFileHeader());
  LogFile1.Close();
  std::filesystem::resize_file(Base() + "short.plg", 200);
  EXPECT_EQ(StartPowerPlayback(Base(), "short.plg"), PowerPlaybackStart::Corrupt);
}

TEST_F(PowerLogTest, PlaybackSkipsRepeatsAndStopsAtAShortRecord) {
  ASSERT_TRUE(LogFile1.Create(Base() + "hand.plg"));
  ASSERT_TRUE(WriteLogFileHeader());
  // Record times 5000, 5000, 5100, 5100, 5200 and a cut record: three samples.
  for (int32_t t : {5000, 5000, 5100, 5100, 5200}) {
    Live.vehicleSpeed = 100;
    logTimeMs = t;
    ASSERT_TRUE(WritePowerLogRecord());
  }
  ASSERT_TRUE(LogFile1.Write(std::string(40, '\x01')));
  LogFile1.Close();
  logTimeMs = 0;  // the first record is new even when its relative time equals this
  ASSERT_EQ(StartPowerPlayback(Base(), "hand.plg"), PowerPlaybackStart::Started);
  for (int k = 0; k < 20 && PlaybackRunning == 1; ++k) Tick();
  EXPECT_EQ(PlaybackRunning, 0);
  const PowerRun& pr = ProgramPowerRun();
  EXPECT_EQ(pr.sampleCount, 3);
  EXPECT_EQ(pr.At(kTimeSamples, 0), 0);
  EXPECT_EQ(pr.At(kTimeSamples, 1), 100);
  EXPECT_EQ(pr.At(kTimeSamples, 2), 200);

  // A new playback starts from a clean run: no peaks, no marks, no steps.
  ProgramPowerRun().peakHpBoost = 99;
  ProgramPowerRun().avgSpeedStep = 7;
  ASSERT_EQ(StartPowerPlayback(Base(), "hand.plg"), PowerPlaybackStart::Started);
  EXPECT_EQ(ProgramPowerRun().peakHpBoost, 0);
  EXPECT_EQ(ProgramPowerRun().avgSpeedStep, 0);
  EXPECT_EQ(ProgramPowerRun().sampleCount, 0);
  LogFile1.Close();
}

}  // namespace
}  // namespace k29
