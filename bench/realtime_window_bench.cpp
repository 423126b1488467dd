// One tick of the real-time tuning window's 90-ms timer with all eight gauges (with peaks)
// and all eight bars filled and the live values changing on every tick, on both needle
// routes, alone and while the tick records into a log file. The target is at most 1.8 ms a
// tick (2 % of the period).
#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "live/realtime_window.h"
#include "live_window_bench.h"

namespace k29 {
namespace {

void EnsureRealTimeWindow() {
  static bool ready = false;
  if (ready) return;
  bench::EnsureLiveDisplays();
  OpenRealTimeTuningWindow();
  for (int p = 1; p <= RealTimeGaugeSlots.count(); ++p) RealTimeGaugeSlots[p].peakEnabled = 1;
  ready = true;
}

void RealTimeWindowTicks(benchmark::State& state, int32_t cpuMhz, bool recording) {
  EnsureRealTimeWindow();
  CpuClockMhz = cpuMhz;
  EcuConnected = 0;
  PlaybackRunning = 0;
  std::optional<bench::BenchRecording> log;
  if (recording) {
    log.emplace(state, LogHost::RealTimeStrip, "k29_bench_realtime");
    if (!log->ok()) return;
  }
  int64_t i = 0;
  for (auto _ : state) {
    bench::MoveLiveValues(i++);
    if (recording) bench::BenchRecording::KeepBelowLimit();
    OnRealTimeTuningWindowTimer();
  }
  state.SetLabel(std::string(cpuMhz < 1500 ? "over the window" : "through the image") +
                 (recording ? ", recording" : ""));
}

void BM_RealTimeWindowTickImage(benchmark::State& state) { RealTimeWindowTicks(state, 3000, false); }
void BM_RealTimeWindowTickOnWindow(benchmark::State& state) { RealTimeWindowTicks(state, 1000, false); }
void BM_RealTimeWindowTickRecording(benchmark::State& state) { RealTimeWindowTicks(state, 3000, true); }
void BM_RealTimeWindowTickOnWindowRecording(benchmark::State& state) { RealTimeWindowTicks(state, 1000, true); }

BENCHMARK(BM_RealTimeWindowTickImage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RealTimeWindowTickOnWindow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RealTimeWindowTickRecording)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RealTimeWindowTickOnWindowRecording)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace k29
