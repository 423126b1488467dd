// Drawing costs of the per-tick work: the border fill of the 3-D map view (670 x 395,
// every 90 ms on fast machines), the gauge faces (drawn at start-up and per rpm scale
// change), the needles and texts drawn over a face on every tick, and the bars.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "core/map_catalogue.h"
#include "core/program_state.h"
#include "core/startup.h"
#include "live/bar_drawing.h"
#include "live/gauge_catalogue.h"
#include "live/gauge_faces.h"
#include "platform/ui.h"
#include "tuning/map3d.h"

namespace {

void EnsureToolkit() {
  static bool ready = false;
  if (ready) return;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "k29_bench";
  static char* argv[] = {name, nullptr};
  plat::InitToolkit(argc, argv);
  plat::LoadFont(2710, "Arial", 10);
  ready = true;
}

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;

// A 12 x 18 wire frame over the view, as the 3-D map draws it.
void DrawWireFrame() {
  const int loads = 12, rpms = 18;
  auto px = [](int i, int j) { return 30 + i * 36 + static_cast<int>(j * 12.5); };
  auto py = [](int i, int j) {
    const double wave = 40.0 * std::sin(i * 0.5) * std::cos(j * 0.3);
    return 380 - j * 7 - i * 9 - 60 - static_cast<int>(wave);
  };
  for (int j = 0; j < rpms; ++j)
    for (int i = 0; i + 1 < loads; ++i) plat::DrawLine(px(i, j), py(i, j), px(i + 1, j), py(i + 1, j), kBlack);
  for (int i = 0; i < loads; ++i)
    for (int j = 0; j + 1 < rpms; ++j) plat::DrawLine(px(i, j), py(i, j), px(i, j + 1), py(i, j + 1), kBlack);
}

void BM_BorderFill3dView(benchmark::State& state) {
  EnsureToolkit();
  for (auto _ : state) {
    plat::CreateImage(2727, 670, 395, 0xC0C0C0);
    plat::StartImageDrawing(2727);
    DrawWireFrame();
    plat::DrawBoxOutline(0, 0, 670, 395, kBlack);
    plat::FloodFill(5, 5, kWhite, kBlack);
    plat::DrawBoxOutline(0, 0, 670, 395, kWhite);
    plat::StopDrawing();
  }
  state.SetLabel("670 x 395, wire frame + fill");
}
BENCHMARK(BM_BorderFill3dView)->Unit(benchmark::kMicrosecond);

// The real faces and bars of the catalogue, filled as start-up fills them.
void EnsureCatalogue() {
  static bool ready = false;
  if (ready) return;
  k29::FillSinTable();
  k29::WindowBackColour = 0xD8E9EC;
  k29::InitGaugeRecords();
  k29::InitBarRecords();
  ready = true;
}

void BM_GaugeFace(benchmark::State& state) {
  EnsureToolkit();
  EnsureCatalogue();
  for (auto _ : state) k29::DrawGaugeFace(k29::largeRpmGauge);
  state.SetLabel("largeRpmGauge, 200 x 172");
}
BENCHMARK(BM_GaugeFace)->Unit(benchmark::kMicrosecond);

// What a change of the rpm scale redraws inside one tick (target 1.8 ms).
void BM_RpmScaleFaces(benchmark::State& state) {
  EnsureToolkit();
  EnsureCatalogue();
  for (auto _ : state) {
    k29::DrawGaugeFace(k29::smallRpmGauge);
    k29::DrawGaugeFace(k29::mediumRpmGauge);
    k29::DrawGaugeFace(k29::largeRpmGauge);
  }
  state.SetLabel("small + medium + large rpm faces");
}
BENCHMARK(BM_RpmScaleFaces)->Unit(benchmark::kMicrosecond);

// Start-up draws every face once (target 50 ms).
void BM_AllGaugeFaces(benchmark::State& state) {
  EnsureToolkit();
  EnsureCatalogue();
  for (auto _ : state) k29::DrawAllGaugeFaces();
  state.SetLabel("62 faces");
}
BENCHMARK(BM_AllGaugeFaces)->Unit(benchmark::kMillisecond);

// Eight vertical bars are drawn on every real-time tick (target 0.1 ms each).
void BM_VerticalBar(benchmark::State& state) {
  EnsureToolkit();
  EnsureCatalogue();
  k29::rtIgnTimeBar.value = 20;
  for (auto _ : state) k29::DrawVerticalBar(0, k29::rtIgnTimeBar);
  state.SetLabel("rtIgnTimeBar, 48 x 240 with scale");
}
BENCHMARK(BM_VerticalBar)->Unit(benchmark::kMicrosecond);

void BM_HorizontalBar(benchmark::State& state) {
  EnsureToolkit();
  EnsureCatalogue();
  k29::boostBar.value = 180;
  for (auto _ : state) k29::DrawHorizontalBar(0, k29::boostBar);
  state.SetLabel("boostBar, 200 x 35 with caption");
}
BENCHMARK(BM_HorizontalBar)->Unit(benchmark::kMicrosecond);

void BM_GaugeTick(benchmark::State& state) {
  EnsureToolkit();
  EnsureCatalogue();
  k29::DrawGaugeFace(k29::largeSpeedGauge);
  int value = 0;
  for (auto _ : state) {
    value = (value + 37) % 9000;
    const int a = value * 270 / 9000 + 45;
    const int peak = std::min(315, a + 20);
    plat::CopyImage(4079, 4000);
    plat::StartImageDrawing(4000);
    const std::string text = std::to_string(value);
    plat::DrawText(100 - plat::TextWidth(text) / 2, 100 + 50 - 3, text, kBlack);
    const k29::FacePoint n = k29::PointAtAngle(100, 100, a, 90);
    const k29::FacePoint p = k29::PointAtAngle(100, 100, peak, 90);
    plat::DrawLine(100, 100, n.x, n.y, 0x0080FF, 5);
    plat::DrawLine(100, 100, p.x, p.y, 0x0000FF, 3);
    plat::DrawPixel(100, 100, kBlack);
    plat::StopDrawing();
  }
  state.SetLabel("copy face + text + 2 needles");
}
BENCHMARK(BM_GaugeTick)->Unit(benchmark::kMicrosecond);

}  // namespace

// The whole 3-D view of a 12 x 18 map with the fill, as the tuning timer draws it every
// tick while the 3-D window is open (target 5 ms).
void BM_DrawMap3d(benchmark::State& state) {
  EnsureToolkit();
  k29::FillSinTable();
  k29::CpuClockMhz = 2400;
  static k29::MapTable map;
  map.loadCount = 12;
  map.rpmCount = 18;
  map.cellCount = 216;
  map.viewAngleLoad = 285;
  map.viewAngleRpm = 240;
  map.viewWidth = 400;
  map.viewDepth = 250;
  map.viewHeight = 180;
  map.viewOffsetX = 30;
  map.viewOffsetY = 100;
  map.valueMin = 0;
  map.valueMax = 1000;
  map.digitalCursorOn = 1;
  map.liveCell = 77;
  for (int k = 0; k < 216; ++k) {
    map.values[static_cast<size_t>(k)] = static_cast<int32_t>(500 + 400 * std::sin(k * 0.1));
    map.changeColour[static_cast<size_t>(k)] = k % 7 == 0 ? 0x00FFFF : 0xFFFFFF;
    map.markLayer[static_cast<size_t>(k)] = k % 11 == 0 ? 255 : 0xFFFFFF;
  }
  k29::ProjectMap3d(map);
  for (auto _ : state) k29::DrawMap3d(k29::kMap3dCanvasGadget, map);
  state.SetLabel("12 x 18 with fill, cursor, marks, labels");
}
BENCHMARK(BM_DrawMap3d)->Unit(benchmark::kMicrosecond);
