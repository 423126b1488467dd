// Drawing costs of the tuning window's graphs and needles: the heaviest page
// ("Ignition": one 12 x 18 map and three 18-point curves, redrawn every 90 ms), one map
// graph alone (the drag loop redraws one graph every 20 ms), and one small gauge's
// needles by each route (up to 16 gauges a tick).
#include <benchmark/benchmark.h>

#include "bench_toolkit.h"

#include <cstdlib>

#include "core/calibration.h"
#include "core/map_catalogue.h"
#include "core/startup.h"
#include "live/gauge_catalogue.h"
#include "platform/ui.h"
#include "tuning/dial_gauges.h"
#include "tuning/map_graphs.h"

namespace {

void EnsureGraphs() {
  static bool ready = false;
  if (ready) return;
  EnsureBenchToolkit();
  plat::LoadFont(2710, "Arial", 10);
  k29::ClearCalibration();
  k29::InitSetupDefaults();
  k29::InitMapCatalogue();
  k29::InitMapDefaultValues();
  k29::ResetMapCellColours();
  // A page as a tuner sees it: varied values, a few marks, changes and traces.
  for (int k = 0; k < 216; ++k) k29::ignitionMap.values[k] = (k * 7) % 45 - 5;
  for (int k = 30; k < 40; ++k) k29::ignitionMap.markLayer[k] = 255;
  for (int k = 60; k < 70; ++k) k29::ignitionMap.changeColour[k] = 0x00FFFF;
  for (int k = 90; k < 110; ++k) k29::ignitionMap.traceLayer[k] = 0xF1F145;
  k29::ignitionMap.liveCell = 100;
  k29::ignitionMap.analogCursorX = 40;
  k29::ignitionMap.analogCursorY = 60;
  for (k29::CurveTable* c : {&k29::waterTempIgnCorrCurve, &k29::boostIgnCorrCurve, &k29::airTempIgnCorrCurve}) {
    for (int i = 0; i < 18; ++i) c->values[i] = i - 9;
    c->liveAxisValue = (c->axisMin + c->axisMax) / 2;
    c->livePoint = 7;
  }
  plat::OpenWindow(2, 0, 0, 940, 580, "bench", plat::WindowInvisible);
  plat::ImageGadget(91, 10, 10, 420, 361, 0);
  plat::ImageGadget(92, 440, 10, 35, 361, 0);
  plat::ImageGadget(93, 480, 10, 35, 361, 0);
  plat::ImageGadget(94, 520, 10, 35, 361, 0);
  ready = true;
}

// A small gauge over a plain face with all three needles and both text lines.
k29::GaugeRecord& BenchGauge() {
  static k29::GaugeRecord r;
  static bool ready = false;
  if (ready) return r;
  EnsureGraphs();
  k29::FillSinTable();
  plat::CreateImage(4010, 120, 103, 0xD8E9EC);
  plat::StartImageDrawing(4010);
  plat::DrawCircleOutline(60, 60, 58, 0);
  plat::StopDrawing();
  plat::ImageGadget(381, 600, 10, 120, 103, 4010);
  r.faceImage = 4010;
  r.size = 60;
  r.needleLength = 40;
  r.minValue = 0;
  r.maxValue = 9000;
  r.peakEnabled = 1;
  r.secondNeedle = 1;
  r.secondValue = 3000;
  r.textUp = 1;
  r.extraValue = 456;
  r.extraDecimals = 1;
  ready = true;
  return r;
}

void BM_IgnitionPage(benchmark::State& state) {
  EnsureGraphs();
  for (auto _ : state) {
    k29::DrawMapGraph(91, k29::ignitionMap);
    k29::DrawCurveGraphVertical(92, k29::waterTempIgnCorrCurve);
    k29::DrawCurveGraphVertical(93, k29::boostIgnCorrCurve);
    k29::DrawCurveGraphVertical(94, k29::airTempIgnCorrCurve);
  }
  state.SetLabel("map 12 x 18 + three 18-point curves; target < 8 ms");
}
BENCHMARK(BM_IgnitionPage)->Unit(benchmark::kMicrosecond);

void BM_OneMapGraph(benchmark::State& state) {
  EnsureGraphs();
  for (auto _ : state) k29::DrawMapGraph(91, k29::ignitionMap);
  state.SetLabel("12 x 18; target < 3 ms");
}
BENCHMARK(BM_OneMapGraph)->Unit(benchmark::kMicrosecond);

void BM_GaugeOnWindow(benchmark::State& state) {
  k29::GaugeRecord& r = BenchGauge();
  for (auto _ : state) {
    r.value = (r.value + 37) % 9000;
    k29::DrawDialGaugeOnWindow(381, 2, r);
  }
  state.SetLabel("120 x 103, three needles; target < 0.5 ms");
}
BENCHMARK(BM_GaugeOnWindow)->Unit(benchmark::kMicrosecond);

void BM_GaugeOnImage(benchmark::State& state) {
  k29::GaugeRecord& r = BenchGauge();
  for (auto _ : state) {
    r.value = (r.value + 37) % 9000;
    k29::DrawDialGaugeOnImage(381, r);
  }
  state.SetLabel("120 x 103, three needles; target < 0.5 ms");
}
BENCHMARK(BM_GaugeOnImage)->Unit(benchmark::kMicrosecond);

}  // namespace
