// A power run end to end: the simulated ECU plays its scripted run in power-meter mode over
// a pseudo-terminal, the window timer records it into a .plg through the program's serial
// layer, the file is checked by this test's own offsets, then played back; sample count and
// run times are compared with what the script itself says.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "core/calibration.h"
#include "core/program_state.h"
#include "ecu-sim/ecu_services.h"
#include "ecu-sim/ecu_sim.h"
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

namespace k29 {
namespace {

constexpr int kStepMs = 25;

using test::Le32;

class PowerEndToEndTest : public testing::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    script = ecusim::StandardPowerScript();
    // What the ECU does wrong on request: a repeated sample and a line of the wrong length.
    script[100].repeat = true;
    script[150].wrongLength = true;
    ASSERT_NO_FATAL_FAILURE(link.Start(script, kStepMs));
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

  std::vector<ecusim::ScriptedPowerSample> script;
  test::PowerScriptLink link;
  ecusim::EcuSim& sim = link.sim;
};

TEST_F(PowerEndToEndTest, ScriptedRunIsRecordedAndPlayedBack) {
  SendPowerMeterOn();
  SendResetTimer();
  for (int k = 0; k < 200 && !sim.PowerMode(); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(sim.PowerMode());
  EcuConnected = 1;
  ASSERT_TRUE(StartPowerRecording());
  EXPECT_EQ(powerLogFileName, "run_1.plg");

  // Sample by sample, each taking the same ticks.
  for (std::size_t k = 0; k < script.size(); ++k) {
    ASSERT_TRUE(link.FeedOneSample(OnPowerLoggingWindowTimer)) << "sample " << k;
  }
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
  ASSERT_EQ(StartPowerPlayback(Base(), "run_1.plg"), PowerPlaybackStart::Started);
  for (int k = 0; k < 10 * records && PlaybackRunning == 1; ++k) OnPowerLoggingWindowTimer();
  EXPECT_EQ(PlaybackRunning, 0);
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

}  // namespace
}  // namespace k29
