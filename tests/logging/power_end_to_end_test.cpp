// A power run end to end: the simulated ECU plays a run in power-meter mode over a
// pseudo-terminal (its scripted run, and its own built-in run sample by sample), the window
// timer records it into a .plg through the program's serial layer, the file is checked by
// this test's own offsets, then played back; sample count and run times are compared with
// what the run itself says. A loose cable in the middle of a run: the recording goes on
// after the line comes back.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "core/calibration.h"
#include "core/program_state.h"
#include "core/window_loop.h"
#include "ecu-sim/ecu_services.h"
#include "ecu-sim/ecu_sim.h"
#include "ecu_link/connection_supervisor.h"
#include "ecu_link/link_state.h"
#include "ecu_link/live_values.h"
#include "ecu_link/receiver.h"
#include "ecu_link/senders.h"
#include "ecu_link/serial_port.h"
#include "logging/log_file.h"
#include "logging/log_file_io.h"
#include "logging/logging_state.h"
#include "logging/power_charts.h"
#include "logging/power_computation.h"
#include "logging/power_log.h"
#include "logging/power_logging_timer.h"
#include "logging/log_test_support.h"
#include "logging/power_script_link.h"
#include "support/program_fixture.h"
#include "support/pty_fixture.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"

namespace k29 {
namespace {

constexpr int kStepMs = 25;

using test::Le32;

class PowerEndToEndTest : public testing::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    BaseFolder = Base();
    mapFileStem = "run";
    Live = LiveValues{};
    logTimeMs = 0;
    LoggingActive = PlaybackRunning = PlaybackPaused = 0;
    PowerLogTriggerOn = 1;
    PowerLogTriggerLevel = 75;
    PowerSpanScale = 2;
    firmwareVersion = 31;
  }
  void TearDown() override {
    LogFile1.Close();
    link.Stop();
    Live = LiveValues{};
    LoggingActive = PlaybackRunning = 0;
    PowerMeterMode = 0;
    ProgramTest::TearDown();
  }

  // Puts the simulator with `run` behind COM1.
  void StartLink(std::vector<ecusim::ScriptedPowerSample> run) {
    script = std::move(run);
    ASSERT_NO_FATAL_FAILURE(link.Start(script, kStepMs));
  }

  // Records the whole script through the window timer into run_1.plg, sample by sample,
  // each taking the same ticks.
  void Record() {
    SendPowerMeterOn();
    SendResetTimer();
    for (int k = 0; k < 200 && !sim.PowerMode(); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(sim.PowerMode());
    EcuConnected = 1;
    ASSERT_TRUE(StartPowerRecording());
    EXPECT_EQ(powerLogFileName, "run_1.plg");
    for (std::size_t k = 0; k < script.size(); ++k) {
      ASSERT_TRUE(link.FeedOneSample(OnPowerLoggingWindowTimer)) << "sample " << k;
    }
  }

  // Plays run_1.plg back to its end.
  void PlayBack(int32_t records) {
    ASSERT_EQ(StartPowerPlayback(Base(), "run_1.plg"), PowerPlaybackStart::Started);
    for (int k = 0; k < 10 * records && PlaybackRunning == 1; ++k) OnPowerLoggingWindowTimer();
    EXPECT_EQ(PlaybackRunning, 0);
  }

  std::vector<ecusim::ScriptedPowerSample> script;
  test::PowerScriptLink link;
  ecusim::EcuSim& sim = link.sim;
};

TEST_F(PowerEndToEndTest, ScriptedRunIsRecordedAndPlayedBack) {
  std::vector<ecusim::ScriptedPowerSample> standard = ecusim::StandardPowerScript();
  // What the ECU does wrong on request: a repeated sample and a line of the wrong length.
  standard[100].repeat = true;
  standard[150].wrongLength = true;
  ASSERT_NO_FATAL_FAILURE(StartLink(std::move(standard)));
  ASSERT_NO_FATAL_FAILURE(Record());
  const int32_t records = Live.logRecordNumber;
  const int32_t duration = logTimeMs;
  StopPowerRecording();
  EXPECT_EQ(TransferErrorCount, 1) << "the wrong-length line";
  EXPECT_EQ(duration, static_cast<int32_t>(ecusim::ScriptedPowerStampMs(script, script.size() - 1, kStepMs)));

  // The file by its own offsets.
  std::ifstream in(Base() + "run_1.plg", std::ios::binary);
  const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(Le32(b, 0), records);
  EXPECT_EQ(Le32(b, 4), duration);
  ASSERT_EQ(b.substr(8, 19), "K29 PowerLog File\r\n");
  const std::size_t first = static_cast<std::size_t>(firstRecordOffset);
  ASSERT_EQ(b.size(), first + 84u * static_cast<std::size_t>(records));
  std::set<int32_t> stamps;
  for (int32_t r = 0; r < records; ++r) {
    const std::size_t at = first + 84u * r;
    for (int v = 15; v < 19; ++v) EXPECT_EQ(Le32(b, at + 4 * v), 0);
    EXPECT_EQ(Le32(b, at + 76), r + 1);
    stamps.insert(Le32(b, at + 80));
  }
  // Every sample of the script was recorded (the repeat shares its stamp).
  EXPECT_EQ(stamps.size(), script.size() - 1);
  EXPECT_EQ(Le32(b, first + 0), script[0].sample.rpm);
  EXPECT_EQ(Le32(b, first + 4), script[0].sample.speed);

  // Played back.
  ASSERT_NO_FATAL_FAILURE(PlayBack(records));
  const PowerRun& run = ProgramPowerRun();
  EXPECT_EQ(run.sampleCount, static_cast<int32_t>(script.size() - 1));
  struct Mark {
    std::size_t index;
    int32_t speed;
  };
  for (const Mark& m : {Mark{0, 600}, Mark{2, 1000}, Mark{4, 1400}, Mark{7, 2000}}) {
    SCOPED_TRACE(m.speed);
    const int64_t expected = test::ScriptedRunTimeMs(script, m.speed, kStepMs);
    ASSERT_GT(expected, 0);
    EXPECT_EQ(run.marks[m.index].passed, 1);
    EXPECT_EQ(run.marks[m.index].timeMs - run.start.timeMs, expected);
  }
  EXPECT_GT(run.peakHp, 0.0f);
  EXPECT_GT(run.peakNm, 0.0f);
  EXPECT_GE(run.peakHpRpm, 2000);
  EXPECT_LE(run.peakHpRpm, 6500);
}

// The simulator's own run, as it sends it every 25 ms, recorded and played back up to the
// top of fourth: every mark of the table is filled, each with the time the run's own speeds
// give (the program's glitch filters let the run through unchanged), and the times are
// those of a car of about 280 HP at the wheels and 1450 kg: 0-100 in 5 to 7.5 s, 0-200 in
// under 25 s, and a 0-80 time that is shown (3.5 s or more).
TEST_F(PowerEndToEndTest, TheSimulatorsOwnRunFillsEveryMark) {
  std::vector<ecusim::ScriptedPowerSample> run;
  for (int k = 0; k * kStepMs <= 25000; ++k) {
    ecusim::ScriptedPowerSample s;
    s.sample = ecusim::PowerRunAt(k * kStepMs / 1000.0, int64_t{k} * kStepMs);
    run.push_back(s);
  }
  ASSERT_NO_FATAL_FAILURE(StartLink(std::move(run)));
  // The car the simulated ECU's calibration describes.
  carWeightKg = 1450;
  carCdA = 0.624f;
  rollingResistance = 0.02f;
  ASSERT_NO_FATAL_FAILURE(Record());
  const int32_t records = Live.logRecordNumber;
  StopPowerRecording();
  EXPECT_EQ(TransferErrorCount, 0);
  ASSERT_NO_FATAL_FAILURE(PlayBack(records));

  const PowerRun& played = ProgramPowerRun();
  EXPECT_EQ(played.start.passed, 1);
  // Hand-judged bands for 60, 80 ... 200 km/h.
  const double lowS[] = {2.5, 3.5, 5.0, 6.5, 8.5, 11.0, 13.5, 16.5};
  const double highS[] = {4.5, 6.0, 7.5, 10.0, 12.5, 16.0, 20.0, 25.0};
  int32_t previous = 0;
  for (std::size_t m = 0; m < kAccelerationMarkSpeeds.size(); ++m) {
    const int32_t speed = kAccelerationMarkSpeeds[m];
    SCOPED_TRACE(speed);
    const int32_t shown = played.marks[m].timeMs - played.start.timeMs;
    EXPECT_EQ(played.marks[m].passed, 1);
    EXPECT_EQ(shown, test::ScriptedRunTimeMs(script, speed, kStepMs));
    EXPECT_GE(shown, lowS[m] * 1000);
    EXPECT_LE(shown, highS[m] * 1000);
    EXPECT_GT(shown, previous);
    previous = shown;
  }
  // The peak power from the car's acceleration: the engine's 325 HP less what the drivetrain
  // and the turning wheels take, high in the rev range.
  EXPECT_GT(played.peakHp, 220.0f);
  EXPECT_LT(played.peakHp, 300.0f);
  EXPECT_GE(played.peakHpRpm, 4500);
  EXPECT_LE(played.peakHpRpm, 6600);
  EXPECT_GT(played.peakNm, 300.0f);
  EXPECT_LT(played.peakNm, 460.0f);
}

// The cable comes loose halfway through the standard run and is back 7.5 s later; the ECU
// runs on meanwhile (its lines are lost on the line), its run's clock by the script's steps.
// The program's clock moves 25 ms a sample and 15 ms a tick while the line is down; the
// ConnectionTimer and the window's timer tick together. The link is lost after more than
// 6000 ms without a line, and the first sample back marks it connected again: from there the
// times go on by the program's clock and then by the ECU clock's steps, so every sample
// after the return is a record of a rising time and a sample of the playback.
TEST_F(PowerEndToEndTest, ARecordingGoesOnAfterALooseCableComesBack) {
  ASSERT_NO_FATAL_FAILURE(StartLink(ecusim::StandardPowerScript()));
  plat::OpenWindow(LauncherWindowNo, 0, 0, 200, 100, "launcher");
  SendPowerMeterOn();
  SendResetTimer();
  for (int k = 0; k < 200 && !sim.PowerMode(); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(sim.PowerMode());
  EcuConnected = 1;
  int32_t clockMs = 10000;
  plat::test::SetFakeClock(clockMs);
  StartConnectionClock();
  ASSERT_TRUE(StartPowerRecording());
  auto tickBoth = [] {
    OnConnectionTimer();
    OnPowerLoggingWindowTimer();
  };
  const std::size_t total = script.size();
  const std::size_t before = total / 2;   // samples before the cable comes loose
  for (std::size_t k = 0; k < total; ++k) {
    if (k == before) {
      sim.SetLineDown(true);
      for (int tick = 1; tick <= 500; ++tick) {
        clockMs += 15;
        plat::test::SetFakeClock(clockMs);
        tickBoth();
        if (tick == 400) {
          EXPECT_EQ(EcuConnected, 1) << "6000 ms without a line";
        } else if (tick == 401) {
          EXPECT_EQ(EcuConnected, 0) << "6015 ms";
        }
      }
      EXPECT_EQ(ReconnectPending, 1);
      sim.SetLineDown(false);
    }
    if (k > 0) clockMs += kStepMs;
    plat::test::SetFakeClock(clockMs);
    ASSERT_TRUE(link.FeedOneSample(tickBoth)) << "sample " << k;
    if (k == before) {
      EXPECT_EQ(EcuConnected, 1) << "the first sample back";
    }
  }
  const int32_t recordedMs = clockMs - 10000;
  StopPowerRecording();
  EXPECT_EQ(TransferErrorCount, 0);

  // Sample k was stamped k x 25 ms by the ECU and taken at 10000 + k x 25 ms on the program's
  // clock, 7500 ms later from the return on: its record time is k x 25 before the drop and
  // k x 25 + 7500 after it (the time held through the drop, then went on by the program's
  // clock). The duration is the time recorded.
  std::ifstream in(Base() + "run_1.plg", std::ios::binary);
  const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const int32_t records = Le32(b, 0);
  ASSERT_EQ(b.size(), static_cast<std::size_t>(firstRecordOffset) + 84u * static_cast<std::size_t>(records));
  std::vector<int32_t> times;
  std::vector<int32_t> expected;
  for (int32_t r = 0; r < records; ++r) {
    const int32_t t = Le32(b, static_cast<std::size_t>(firstRecordOffset) + 84u * static_cast<std::size_t>(r) + 80);
    if (times.empty() || t != times.back()) times.push_back(t);
  }
  for (std::size_t k = 0; k < total; ++k) {
    expected.push_back(static_cast<int32_t>(k * kStepMs + (k >= before ? 7500 : 0)));
  }
  EXPECT_EQ(times, expected);
  EXPECT_EQ(Le32(b, 4), recordedMs);
  EXPECT_EQ(Le32(b, 4), times.back());

  // Played back: one sample per sample of the run, those after the return included, with the
  // run's own speeds and times.
  ASSERT_NO_FATAL_FAILURE(PlayBack(records));
  const PowerRun& run = ProgramPowerRun();
  ASSERT_EQ(run.sampleCount, static_cast<int32_t>(total));
  for (const std::size_t k : {before - 1, before, before + 1, total - 1}) {
    SCOPED_TRACE(k);
    EXPECT_EQ(run.At(kTimeSamples, static_cast<int32_t>(k)), expected[k]);
    EXPECT_EQ(run.At(kSpeedSamples, static_cast<int32_t>(k)), script[k].sample.speed);
  }
}

}  // namespace
}  // namespace k29
