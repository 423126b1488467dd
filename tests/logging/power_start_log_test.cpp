// "Start Log" after the power logging window stood open against the simulated ECU: the
// power-mode lines the ECU sent meanwhile waited in the input queue with its clock of before
// "Reset Timer". With the trigger on and off, the run recorded then holds only the new run's
// samples, its times count from 0, and the played run's 0-100 time is the script's own.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "core/calibration.h"
#include "core/program_state.h"
#include "core/window_loop.h"
#include "ecu-sim/ecu_services.h"
#include "ecu-sim/ecu_sim.h"
#include "ecu_link/link_state.h"
#include "ecu_link/live_values.h"
#include "ecu_link/receiver.h"
#include "ecu_link/serial_port.h"
#include "logging/chart_backgrounds.h"
#include "logging/log_channels.h"
#include "logging/log_file.h"
#include "logging/log_file_io.h"
#include "logging/log_test_support.h"
#include "logging/logging_state.h"
#include "logging/power_computation.h"
#include "logging/power_log.h"
#include "logging/power_logging_timer.h"
#include "logging/power_script_link.h"
#include "logging/power_window.h"
#include "logging/window_script.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "support/program_fixture.h"

namespace k29 {
namespace {

constexpr int kExit = 1748, kStartLog = 1749, kStopLog = 1750, kPlay = 1778;
constexpr int kZeroTo100Text = 1794;
constexpr int kStepMs = 25;
// Samples the ECU sends while the window stands open: 3 s of its clock, all at full
// throttle (the script's car stands with the foot down, then pulls away).
constexpr std::size_t kStaleSamples = 120;

using test::Le32;

// The ECU port as the program reads it, counting what it takes: a sample has wholly
// reached the program once every byte the simulator wrote was taken.
uint64_t portBytesTaken = 0;
int32_t CountingInputCount() { return SerialInputCount(EcuPortHandle); }
int32_t CountingRead(uint8_t* buffer, int32_t count) {
  const int32_t n = SerialRead(EcuPortHandle, buffer, count);
  if (n > 0) portBytesTaken += static_cast<uint64_t>(n);
  return n;
}

// The standard run up to the first sample above 110 km/h: standing, pulling away, through
// the gears past 100 km/h.
std::vector<ecusim::ScriptedPowerSample> RunPast100() {
  std::vector<ecusim::ScriptedPowerSample> script = ecusim::StandardPowerScript();
  for (std::size_t k = 0; k < script.size(); ++k) {
    if (script[k].sample.speed > 1100) {
      script.resize(k + 1);
      break;
    }
  }
  return script;
}

class PowerStartLogTest : public testing::ProgramTest, public ::testing::WithParamInterface<int32_t> {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    plat::test::EnableHeadlessDialogs(true);
    script = RunPast100();
    ASSERT_NO_FATAL_FAILURE(link.Start(script, kStepMs));
    EcuInput = EcuByteSource{CountingInputCount, CountingRead};
    portBytesTaken = 0;
    // The held lines' time-out counts on this clock: it stands still unless a test moves it.
    plat::test::UseFakeClock(true, 100000);
    BaseFolder = Base();
    mapFileStem = "run";
    powerLogFileName.clear();
    Live = LiveValues{};
    logTimeMs = 0;
    LoggingActive = PlaybackRunning = PlaybackPaused = 0;
    EcuConnected = 1;
    PowerLogTriggerOn = GetParam();
    PowerLogTriggerLevel = 75;
    PowerSpanChoice = 1;
    PowerSpanScale = 2;
    PowerSpanSeconds = 30;
    powerZoom = 0;
    firmwareVersion = 31;
    InitLogChannelRecords();
    DrawChartBackgroundImages();
    plat::OpenWindow(LauncherWindowNo, 0, 0, 200, 100, "launcher");
    CurrentWindow = LauncherWindowNo;
  }
  void TearDown() override {
    LogFile1.Close();
    link.Stop();
    Live = LiveValues{};
    LoggingActive = PlaybackRunning = PlaybackPaused = 0;
    PowerMeterMode = 0;
    ProgramTest::TearDown();
  }

  // Asks the ECU for the next sample of its run and ticks the window's timer until the
  // program has taken every byte the ECU wrote, then once more. False when it never came.
  bool FeedOneSample() {
    const std::size_t index = sim.PowerScriptIndex();
    sim.SendPowerScriptSamples(1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (sim.PowerScriptIndex() <= index && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (sim.PowerScriptIndex() <= index || !sim.WaitForOutputDrained(2000)) return false;
    while (portBytesTaken < sim.BytesWritten() && std::chrono::steady_clock::now() < deadline) {
      OnPowerLoggingWindowTimer();
      if (portBytesTaken < sim.BytesWritten()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    OnPowerLoggingWindowTimer();
    return portBytesTaken == sim.BytesWritten();
  }

  std::vector<ecusim::ScriptedPowerSample> script;
  test::PowerScriptLink link;
  ecusim::EcuSim& sim = link.sim;
  test::WindowScript steps;
};

TEST_P(PowerStartLogTest, ARunRecordedAfterTheWindowStoodOpenHoldsOnlyItsOwnSamples) {
  steps.DoWhen([this] { return sim.PowerMode(); }, [this] {
    // The ECU streams while nobody reads the port.
    sim.SendPowerScriptSamples(static_cast<int>(kStaleSamples));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (sim.PowerScriptIndex() < kStaleSamples && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(sim.PowerScriptIndex(), kStaleSamples);
    EXPECT_TRUE(sim.WaitForOutputDrained(5000));
    EXPECT_EQ(portBytesTaken, 0u) << "nothing reads the port before Start Log";
    plat::test::ClickGadget(kStartLog);
  });
  steps.DoWhen([] { return LoggingActive == 1; }, [this] {
    StopPowerLoggingWindowTimer();
    EXPECT_TRUE(sim.WaitForLine("Reset Timer", 2000));
    // "PM on" and "Reset Timer" started the ECU's run again, sample by sample.
    for (std::size_t k = 0; k < script.size(); ++k) {
      ASSERT_TRUE(FeedOneSample()) << "sample " << k;
    }
    plat::test::ClickGadget(kStopLog);
  });
  steps.DoWhen([] { return LoggingActive == 0; }, [this] {
    // The recording by its own offsets: every time from the new run's clock, from 0 on.
    const std::string b = ReadFile(Base() + powerLogFileName);
    const int32_t records = Le32(b, 0);
    ASSERT_GT(records, 0);
    const std::size_t first = b.size() - 84u * static_cast<std::size_t>(records);
    const int32_t lastStamp = static_cast<int32_t>((script.size() - 1) * kStepMs);
    EXPECT_EQ(Le32(b, first + 80), 0) << "the first record is the new run's first sample";
    int32_t previous = 0;
    for (int32_t r = 0; r < records; ++r) {
      const int32_t t = Le32(b, first + 84u * static_cast<std::size_t>(r) + 80);
      EXPECT_GE(t, previous) << "record " << r + 1;
      EXPECT_LE(t, lastStamp) << "record " << r + 1;
      previous = t;
    }
    EXPECT_EQ(previous, lastStamp);
    EXPECT_EQ(Le32(b, 4), lastStamp);
    StopPowerLoggingWindowTimer();
    plat::test::ClickGadget(kPlay);
  });
  steps.DoWhen([] { return PlaybackRunning == 1; }, [this] {
    for (int k = 0; k < 100000 && PlaybackRunning == 1; ++k) OnPowerLoggingWindowTimer();
    EXPECT_EQ(PlaybackRunning, 0);
    const PowerRun& run = ProgramPowerRun();
    // One sample for each of the new run's, none of the old one's.
    EXPECT_EQ(run.sampleCount, static_cast<int32_t>(script.size()));
    for (int32_t i = 1; i < run.sampleCount; ++i) {
      EXPECT_GT(run.At(kTimeSamples, i), run.At(kTimeSamples, i - 1)) << "sample " << i;
    }
    const int64_t expected = test::ScriptedRunTimeMs(script, 1000, kStepMs);
    ASSERT_GT(expected, 0);
    EXPECT_EQ(run.marks[2].passed, 1);
    EXPECT_EQ(run.marks[2].timeMs - run.start.timeMs, expected);
    RefreshPowerRunTimeTexts();
    EXPECT_EQ(plat::GetGadgetText(kZeroTo100Text), FormatPowerValue(expected, 3));
    RefreshPowerLoggingStatusLogTime();
    EXPECT_EQ(plat::GetStatusBarText(kPowerStatusBar, 2),
              "Log Time: " + FormatPowerValue((static_cast<int64_t>(script.size()) - 1) * kStepMs, 3) +
                  " sec");
    plat::test::ClickGadget(kExit);
  });
  steps.Start();
  RunPowerLoggingWindow(LauncherWindowNo);
  EXPECT_TRUE(steps.Finished());
}

INSTANTIATE_TEST_SUITE_P(TriggerOnAndOff, PowerStartLogTest, ::testing::Values(1, 0));

}  // namespace
}  // namespace k29
