// Playing a whole 36,000-record LogFile through the log session as the tuning window's timer
// does: one LogSessionTick (TuningStrip) per tick with the strip open and its view installed,
// so every tick also draws the position bar and writes the time text. The log lasts 54 minutes
// at one record per 90-ms tick; "duration_multiple" says how many times faster than that the
// whole log plays (the target is at least 100); the time per item is the cost of one tick.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/calibration.h"
#include "core/program_state.h"
#include "core/window_loop.h"
#include "ecu_link/link_state.h"
#include "ecu_link/live_values.h"
#include "live/gauge_catalogue.h"
#include "logging/log_file.h"
#include "logging/log_file_io.h"
#include "logging/log_session.h"
#include "logging/logging_state.h"
#include "logging/logplay_window.h"
#include "platform/ui.h"

namespace k29 {
namespace {

constexpr int kRecords = 36000;
constexpr double kRecordedSeconds = kRecords * 0.090;

void EnsureStrip() {
  static bool ready = false;
  if (ready) return;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "k29_bench";
  static char* argv[] = {name, nullptr};
  plat::InitToolkit(argc, argv);
  InitBarRecords();
  OpenLogPlayWindow();
  ready = true;
}

void BM_PlayLogThroughTheStrip(benchmark::State& state) {
  EnsureStrip();
  const std::string folder = std::filesystem::temp_directory_path().string() + "/";
  const std::string name = "k29_bench_strip_36000.log";
  firmwareVersion = 31;
  EcuConnected = 0;
  LogFile1.Create(folder + name);
  WriteLogFileHeader();
  for (int i = 0; i < kRecords; ++i) {
    Live.engineRpm = 800 + i % 6000;
    Live.loadMv = 1000 + i % 3000;
    logTimeMs = 90 * i;
    WriteLogRecord();
  }
  LogFile1.Seek(0);
  LogFile1.WriteLong(kRecords);
  LogFile1.WriteLong(90 * (kRecords - 1));
  LogFile1.Close();

  BeginLogWindow();
  SetLogSessionView(&LogPlayView());
  logFolder = folder;
  logFileName = name;
  int64_t ticks = 0;
  for (auto _ : state) {
    StartLogPlayback();
    int played = 0;
    for (;;) {
      const int r = LogSessionTick(LogHost::TuningStrip, nullptr);
      ++ticks;
      if (r & kLogTickRead) ++played;
      if (r & kLogTickPlaybackEnded) break;
    }
    if (played != kRecords) state.SkipWithError("records missing");
    benchmark::DoNotOptimize(logTimeBar.value);
  }
  SetLogSessionView(nullptr);
  EndLogWindow();
  state.SetItemsProcessed(ticks);
  state.counters["duration_multiple"] = benchmark::Counter(
      kRecordedSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  std::filesystem::remove(folder + name);
}
BENCHMARK(BM_PlayLogThroughTheStrip)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace k29
