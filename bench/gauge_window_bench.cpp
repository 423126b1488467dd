// One tick of the gauge window's 90-ms timer with all eleven positions filled (three large,
// eight medium gauges with peaks) and the live values changing on every tick, on both needle
// routes, alone and while the tick records into a log file. The target is at most 1.8 ms a
// tick (2 % of the period).
#include <benchmark/benchmark.h>

#include "bench_toolkit.h"

#include <filesystem>
#include <string>

#include "core/calibration.h"
#include "core/program_state.h"
#include "core/startup.h"
#include "core/window_loop.h"
#include "ecu_link/link_state.h"
#include "ecu_link/live_values.h"
#include "live/display_slots.h"
#include "live/gauge_catalogue.h"
#include "live/gauge_faces.h"
#include "live/gauge_window.h"
#include "logging/log_file.h"
#include "logging/log_session.h"
#include "logging/logging_state.h"
#include "platform/ui.h"

namespace k29 {
namespace {

void EnsureGaugeWindow() {
  static bool ready = false;
  if (ready) return;
  EnsureBenchToolkit();
  FillSinTable();
  WindowBackColour = 0xD8E9EC;
  InitGaugeRecords();
  InitBarRecords();
  DrawAllGaugeFaces();
  SetGaugeSlotDefaults();
  revLimitRpm = 6800;
  emergencyMaxBoostKpa = 250;
  currentTimeText = "12:00:00";
  currentDateText = "16.12.2026";
  OpenGaugeWindow();
  // Every shown gauge holds its peak, so each drawing carries the peak needle too.
  for (int p = 1; p <= GaugeWindowSlots.count(); ++p) GaugeWindowSlots[p].peakEnabled = 1;
  ready = true;
}

// Live values that move on every tick: every needle, most texts and both warnings change.
void MoveLiveValues(int64_t i) {
  const auto k = static_cast<int32_t>(i % 200);
  Live.engineRpm = 800 + k * 35;
  Live.vehicleSpeed = k * 12;
  Live.odometer = 123456 + k;
  Live.tripDistance = k * 7;
  Live.batteryMv = 12000 + k * 10;
  Live.fuelLevel = 45 - k / 5;
  Live.fuelPerHour = k;
  Live.exhaustTempMv = 1000 + k * 15;
  Live.waterTempMv = 1500 + k * 10;
  Live.airTempMv = 1800 + k * 5;
  Live.boostMv = 1000 + k * 12;
  Live.lambdaMv = 1500 + k * 5;
  Live.itcTempMv = 1700 + k * 6;
  Live.injTime = 300 + k * 4;
  Live.knockMv = k % 50 == 0 ? 2600 : 1000;
  Live.gear = 1 + k % 5;
  Live.fuelPump = k % 2;
  Live.fan1 = (k / 2) % 2;
  Live.mapSetA = (k / 3) % 2;
  Live.shiftLight = k % 40 == 0 ? 1 : 0;
}

void GaugeWindowTicks(benchmark::State& state, int32_t cpuMhz, bool recording) {
  EnsureGaugeWindow();
  CpuClockMhz = cpuMhz;
  EcuConnected = 0;
  PlaybackRunning = 0;
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "k29_bench_gauge";
  if (recording) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    BaseFolder = folder.string() + "/";
    mapFileStem = "bench";
    if (!StartLogRecording(LogHost::GaugeWindow)) {
      state.SkipWithError("the log file could not be created");
      return;
    }
  }
  int64_t i = 0;
  for (auto _ : state) {
    MoveLiveValues(i++);
    // The record limit would end the recording part-way: keep the count below it.
    if (recording) LogPlayRecordCounter %= 30000;
    OnGaugeWindowTimer();
  }
  if (recording) {
    StopLogRecording();
    std::filesystem::remove_all(folder);
  }
  state.SetLabel(std::string(cpuMhz < 1500 ? "over the window" : "through the image") +
                 (recording ? ", recording" : ""));
}

void BM_GaugeWindowTickImage(benchmark::State& state) { GaugeWindowTicks(state, 3000, false); }
void BM_GaugeWindowTickOnWindow(benchmark::State& state) { GaugeWindowTicks(state, 1000, false); }
void BM_GaugeWindowTickRecording(benchmark::State& state) { GaugeWindowTicks(state, 3000, true); }
void BM_GaugeWindowTickOnWindowRecording(benchmark::State& state) { GaugeWindowTicks(state, 1000, true); }

BENCHMARK(BM_GaugeWindowTickImage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GaugeWindowTickOnWindow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GaugeWindowTickRecording)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GaugeWindowTickOnWindowRecording)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace k29
