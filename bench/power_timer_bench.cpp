// The power logging window's 15-ms timer: a playback tick that computes sample 19,999 in
// gear 4 above 200 km/h (the widest windows), and a recording tick that drains a "pm1" and
// a "pm2" line and writes a record. The target is at most 1 ms per tick.
#include <benchmark/benchmark.h>

#include <deque>
#include <filesystem>
#include <string>

#include "core/calibration.h"
#include "core/program_state.h"
#include "ecu_link/link_state.h"
#include "ecu_link/live_values.h"
#include "ecu_link/receiver.h"
#include "logging/log_file.h"
#include "logging/log_channels.h"
#include "logging/log_file_io.h"
#include "logging/logging_state.h"
#include "logging/power_charts.h"
#include "logging/power_computation.h"
#include "logging/power_log.h"
#include "logging/power_logging_timer.h"
#include "logging/power_window.h"
#include "platform/ui.h"

namespace k29 {
namespace {

std::string Field(int32_t v, std::size_t width) {
  std::string s = std::to_string(v);
  return std::string(width > s.size() ? width - s.size() : 0, ' ') + s;
}

std::string Input;
std::size_t InputPos = 0;
int32_t InputCount() { return static_cast<int32_t>(Input.size() - InputPos); }
int32_t InputRead(uint8_t* buffer, int32_t count) {
  int32_t n = 0;
  while (n < count && InputPos < Input.size()) buffer[n++] = static_cast<uint8_t>(Input[InputPos++]);
  return n;
}

// The window's chart gadgets and images as a playback or recording draws on them: every
// channel on, the playback chart as wide as a run of 20000 samples at one sample a pixel.
void PrepareCharts() {
  if (!plat::ToolkitReady()) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "k29_bench";
    static char* argv[] = {name, nullptr};
    plat::InitToolkit(argc, argv);
  }
  InitLogChannelRecords();
  for (auto& on : PowerLoggingSlotOn) on = 1;
  PowerSpanScale = 1;
  PowerSpanSeconds = 15;
  powerZoom = 0;
  powerChartWidth = 20002;
  plat::CreateImage(2787, powerChartWidth, 375, 0xF4F4F4);
  plat::CreateImage(2785, 602, 375, 0xF4F4F4);
  if (!plat::IsWindow(13)) {
    plat::OpenWindow(13, 0, 0, 700, 420, "power");
    plat::ImageGadget(1841, 38, 0, 602, 375, 2785);
    plat::ScrollBarGadget(1840, 50, 393, 600, 15, 0, 180, 1);
  }
}

void BM_PlaybackTickAtSample19999(benchmark::State& state) {
  PrepareCharts();
  carWeightKg = 1300;
  rollingResistance = 0.015f;
  carCdA = 0.6f;
  revLimitRpm = 7500;
  PowerRun& run = ProgramPowerRun();
  PowerRunReset(run);
  LiveValues live{};
  for (int32_t i = 0; i < 19999; ++i) {
    live = LiveValues{};
    live.vehicleSpeed = 2050 + (i % 3);
    live.engineRpm = 6000 + (i % 5);
    live.gear = 4;
    live.tpsPercent = 100;
    live.boostKpa = 200;
    ComputePowerSample(run, live, 25 * i, CurrentPowerCarData());
    ++run.sampleCount;
  }
  // The ticks themselves: file 1 holds one record, read again and again at sample 19,999.
  const std::string path = (std::filesystem::temp_directory_path() / "k29_bench_power.plg").string();
  PowerMeterMode = 1;
  LogFile1.Create(path);
  WriteLogFileHeader();
  Live = live;
  WritePowerLogRecord();
  LogFile1.Close();
  LogFile1.OpenRead(path);
  LogFile1.ReadLong();
  LogFile1.ReadLong();
  LogFile1.ReadLine();
  ReadLogFileHeader();
  const int64_t recordPos = LogFile1.Position();
  EcuConnected = 0;
  LoggingActive = 0;
  run.firstRecordPending = 0;
  int32_t t = 25 * 19999;
  for (auto _ : state) {
    state.PauseTiming();
    LogFile1.Seek(recordPos);
    run.sampleCount = 19999;
    PlaybackRunning = 1;
    logTimeMs = 0;
    run.firstRecordTimeMs = -(t++);
    logGraphX = 10000;   // the pen in the middle of the run: the view follows it
    state.ResumeTiming();
    OnPowerLoggingWindowTimer();
  }
  if (run.sampleCount != 20000) state.SkipWithError("sample not computed");
  LogFile1.Close();
  PlaybackRunning = 0;
  std::filesystem::remove(path);
}
BENCHMARK(BM_PlaybackTickAtSample19999)->Unit(benchmark::kMicrosecond);

void BM_RecordingTickTwoLines(benchmark::State& state) {
  PrepareCharts();
  logGraphX = 1;
  EcuInput = EcuByteSource{InputCount, InputRead};
  ResetEcuReceiver();
  const std::string path = (std::filesystem::temp_directory_path() / "k29_bench_rec.plg").string();
  PowerMeterMode = 1;
  LogFile1.Create(path);
  WriteLogFileHeader();
  LoggingActive = 1;
  EcuConnected = 1;
  PlaybackRunning = 0;
  PowerLogTriggerOn = 0;
  int32_t ms = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ms += 25;
    const int32_t s = ms / 1000, m = ms % 1000;
    Input = "pm1" + Field(s, 5) + Field(m, 5) + Field(5000, 5) + Field(1500, 4) + Field(100, 4) +
            Field(200, 4) + Field(3, 4) + Field(125, 4) + Field(254, 5) + Field(312, 5) + "\r\n" +
            "pm2" + Field(s, 5) + Field(m, 5) + Field(5000, 5) + Field(1500, 4) + Field(250, 4) +
            Field(20, 4) + Field(1, 4) + Field(2, 4) + Field(700, 5) + Field(90, 5) +
            Field(128, 4) + "\r\n";
    InputPos = 0;
    state.ResumeTiming();
    OnPowerLoggingWindowTimer();
  }
  LoggingActive = 0;
  LogFile1.Close();
  UseEcuPortInput();
  std::filesystem::remove(path);
}
BENCHMARK(BM_RecordingTickTwoLines)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace k29
