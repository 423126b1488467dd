// The data logging window's 90-ms timer with all sixteen traces on: a recording tick
// (conversions, duty, channels, slot texts, one record written, four graph images drawn and
// shown) and a playback tick (one record read, the same displays, an export row). The target
// is at most 4.5 ms per tick.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/calibration.h"
#include "core/map_catalogue.h"
#include "core/program_state.h"
#include "core/window_loop.h"
#include "ecu_link/link_state.h"
#include "ecu_link/live_values.h"
#include "logging/chart_backgrounds.h"
#include "logging/csv_log_export.h"
#include "logging/data_logging_window.h"
#include "logging/log_channels.h"
#include "logging/log_file_io.h"
#include "logging/log_session.h"
#include "logging/logging_state.h"
#include "platform/ui.h"

namespace {

const std::string& BenchFolder() {
  static const std::string folder = (std::filesystem::temp_directory_path() / "k29_bench_dlog/").string();
  return folder;
}

void EnsureWindow() {
  static bool ready = false;
  if (ready) return;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "k29_bench";
  static char* argv[] = {name, nullptr};
  plat::InitToolkit(argc, argv);
  k29::ClearCalibration();
  k29::InitSetupDefaults();
  k29::InitMapCatalogue();
  k29::InitMapDefaultValues();
  k29::InitLogChannelRecords();
  k29::SetStartupLogSlots();
  k29::DrawChartBackgroundImages();
  for (auto& on : k29::DataLoggingSlotOn) on = 1;
  std::filesystem::remove_all(BenchFolder());
  std::filesystem::create_directories(BenchFolder());
  k29::BaseFolder = BenchFolder();
  k29::mapFileStem = "bench";
  k29::firmwareVersion = 31;
  k29::CurrentWindow = k29::DataLoggingWindowNo;
  k29::OpenDataLoggingWindow();
  k29::BeginDataLoggingWindow();
  plat::RemoveWindowTimer(k29::DataLoggingWindowNo, k29::kDataLoggingTimer);   // the bench ticks
  ready = true;
}

// Moving values, so every trace draws a real segment.
void Feed(int i) {
  k29::Live.engineRpm = 1000 + (i * 37) % 6000;
  k29::Live.loadMv = 800 + (i * 53) % 4000;
  k29::Live.tpsMv = 500 + (i * 29) % 4000;
  k29::Live.boostMv = 900 + (i * 31) % 3000;
  k29::Live.lambdaMv = 200 + (i * 17) % 700;
  k29::Live.injTime = 200 + (i * 11) % 1800;
  k29::Live.ignTime = (i * 7) % 45;
  k29::Live.knockPeak = (i * 97) % 5000;
  k29::Live.vehicleSpeed = (i * 13) % 2500;
}

void BM_DataLoggingRecordingTick(benchmark::State& state) {
  EnsureWindow();
  k29::EcuConnected = 0;
  k29::StartLogRecording(k29::LogHost::DataLogging);
  int i = 0;
  for (auto _ : state) {
    Feed(i++);
    k29::OnDataLoggingWindowTimer();
  }
  k29::StopLogRecording();
}
BENCHMARK(BM_DataLoggingRecordingTick)->Unit(benchmark::kMillisecond);

void BM_DataLoggingPlaybackTick(benchmark::State& state) {
  EnsureWindow();
  // A log of 3000 records, played from its start again whenever it ends.
  k29::EcuConnected = 0;
  k29::StartLogRecording(k29::LogHost::DataLogging);
  const std::string name = k29::logFileName;
  for (int i = 0; i < 3000; ++i) {
    Feed(i);
    k29::OnDataLoggingWindowTimer();
  }
  k29::StopLogRecording();
  for (auto _ : state) {
    if (k29::PlaybackRunning != 1) {
      state.PauseTiming();
      k29::logFileName = name;
      k29::logFolder = BenchFolder();
      k29::OnDataLoggingGadget(k29::kDlStop);
      k29::OnDataLoggingGadget(k29::kDlPlayData);
      state.ResumeTiming();
    }
    k29::OnDataLoggingWindowTimer();
  }
  k29::StopLogPlayback();
  k29::csvLogRows.clear();
}
BENCHMARK(BM_DataLoggingPlaybackTick)->Unit(benchmark::kMillisecond);

}  // namespace
