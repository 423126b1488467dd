// One tick of the gauge window's 90-ms timer with all eleven positions filled (three large,
// eight medium gauges with peaks) and the live values changing on every tick, on both needle
// routes, alone and while the tick records into a log file. The target is at most 1.8 ms a
// tick (2 % of the period).
#include <benchmark/benchmark.h>

#include "live_window_bench.h"

#include <optional>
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
  bench::EnsureLiveDisplays();
  OpenGaugeWindow();
  // Every shown gauge holds its peak, so each drawing carries the peak needle too.
  for (int p = 1; p <= GaugeWindowSlots.count(); ++p) GaugeWindowSlots[p].peakEnabled = 1;
  ready = true;
}

void GaugeWindowTicks(benchmark::State& state, int32_t cpuMhz, bool recording) {
  EnsureGaugeWindow();
  CpuClockMhz = cpuMhz;
  EcuConnected = 0;
  PlaybackRunning = 0;
  std::optional<bench::BenchRecording> log;
  if (recording) {
    log.emplace(state, LogHost::GaugeWindow, "k29_bench_gauge");
    if (!log->ok()) return;
  }
  int64_t i = 0;
  for (auto _ : state) {
    bench::MoveLiveValues(i++);
    if (recording) bench::BenchRecording::KeepBelowLimit();
    OnGaugeWindowTimer();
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
