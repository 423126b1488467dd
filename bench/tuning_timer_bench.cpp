// One tick of the tuning window's 90-ms timer on the real window, for each tab, with live
// values that move on every tick (rpm, load, sensors, a knock now and then), all 13
// gauges of the largest window size, and optionally the 3-D window open. The target is
// at most 9 ms a tick (10 % of the period) on the heaviest tab, also with the 3-D view.
//   k29_bench --benchmark_filter=TuningTimer
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/calibration.h"
#include "core/map_catalogue.h"
#include "core/startup.h"
#include "core/window_loop.h"
#include "ecu_link/link_state.h"
#include "ecu_link/live_values.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "tuning/tuning_loop.h"
#include "tuning/tuning_services.h"
#include "tuning/tuning_state.h"
#include "tuning/tuning_window.h"
#include "tuning/tuning_window_timer.h"

namespace {

void PastNoAnswer() { plat::test::AdvanceFakeClock(4500); }

bool EnsureTuningWindow() {
  static bool ready = false;
  static bool ok = false;
  if (ready) return ok;
  ready = true;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "k29_bench";
  static char* argv[] = {name, nullptr};
  plat::InitToolkit(argc, argv);
  plat::test::EnableHeadlessDialogs(true);
  plat::test::UseFakeClock(true, 0);
  plat::test::SetCpuMhz(2000);
  const std::filesystem::path base = std::filesystem::temp_directory_path() / "k29_bench_tuning_timer";
  std::filesystem::create_directories(base);
  setenv("K29_BASE_FOLDER", (base.string() + "/").c_str(), 1);
  setenv("K29_COM1", (base.string() + "/no-port").c_str(), 1);
  plat::test::AtWait(0, PastNoAnswer);
  if (!k29::StartUp()) return false;
  if (plat::IsWindow(k29::TuningWindowNo)) plat::CloseWindow(k29::TuningWindowNo);
  if (k29::OpenTuningWindow() == 0) return false;
  k29::RemoveUnusedTuningTabs();
  k29::LastTab = 11;
  k29::CurrentWindow = k29::TuningWindowNo;
  k29::TuningWindowOpen = 1;
  k29::TuningWindowExtended = 1;
  k29::TuningWindowExtended2 = 1;
  k29::KnockMarkerOn = 1;
  k29::EcuConnected = 0;
  ok = true;
  return ok;
}

// Values that move on every tick, as from a running engine.
void MoveLiveValues(int i) {
  k29::LiveValues& v = k29::Live;
  v.engineRpm = 800 + (i * 137) % 6500;
  v.loadMv = 1000 + (i * 53) % 3000;
  v.waterTempMv = 1500 + (i * 7) % 800;
  v.airTempMv = 1500 + (i * 11) % 800;
  v.tpsMv = 500 + (i * 97) % 4000;
  v.boostMv = 1000 + (i * 61) % 3000;
  v.lambdaMv = 200 + (i * 31) % 700;
  v.exhaustTempMv = 1000 + (i * 17) % 3000;
  v.injTime = 200 + (i * 13) % 1500;
  v.ignTime = 5 + i % 30;
  v.knockPeak = i % 80;
  v.injLambdaCorr = i % 10 - 5;
  v.injCalcTime = 900 + i % 300;
  v.rpmCount = i;
  v.liveIndexWaterCurves = i % 18;
  v.liveIndexAirCurves = (i / 3) % 18;
  if (i % 25 == 0) {
    v.knockEvent = 1;
    v.knockCellIndex = (i * 29) % 216;
  }
}

void BM_TuningTimerTick(benchmark::State& state) {
  if (!EnsureTuningWindow()) {
    state.SkipWithError("the tuning window could not be opened");
    return;
  }
  const int tab = static_cast<int>(state.range(0));
  k29::CurrentTab = k29::PreviousTab = tab;
  plat::SetGadgetState(k29::kTuningPanel, tab);
  k29::Map3dWindowOpen = state.range(1) != 0 ? 1 : 0;
  k29::Map3dMap = &k29::ignitionMap;
  int i = 0;
  int32_t clock = 100000;
  for (auto _ : state) {
    MoveLiveValues(++i);
    clock += 90;
    plat::test::SetFakeClock(clock);
    k29::OnTuningWindowTimer();
  }
  k29::Map3dWindowOpen = 0;
  state.counters["target_ms"] = 9;
}
BENCHMARK(BM_TuningTimerTick)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {0}})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
