// Drawing costs of the per-tick work: the border fill of the 3-D map view (670 x 395,
// every 90 ms on fast machines) and a large dial gauge (200 x 172): its face, drawn
// once per scale change, and the needles and texts drawn over it on every tick.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/ui.h"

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

struct Point {
  int x, y;
};

Point At(int cx, int cy, int deg, int r) {
  const double a = deg * M_PI / 180.0;
  return {static_cast<int>(std::lround(cx - r * std::sin(a))), static_cast<int>(std::lround(cy + r * std::cos(a)))};
}

// The face of a large gauge: ring, ticks, zones by border fills, numbers, label, hub.
void DrawLargeFace(int image) {
  const int size = 100, cx = 100, cy = 100, r1 = size - 15, r2 = size - 30;
  plat::CreateImage(image, 2 * size, 2 * size * 86 / 100, 0xD8E9EC);
  plat::StartImageDrawing(image);
  plat::DrawCircle(cx, cy, size, 0x00C000);
  for (int a = 45; a <= 315; a += 9) {
    const Point p = At(cx, cy, a, size);
    plat::DrawLine(cx, cy, p.x, p.y, kBlack);
  }
  plat::DrawCircle(cx, cy, r1, 0xD8E9EC);
  plat::DrawCircleOutline(cx, cy, size, kBlack);
  plat::DrawCircleOutline(cx, cy, r1, kBlack);
  for (int a = 252; a <= 306; a += 9) {
    const Point p = At(cx, cy, a + 3, (size + r1) / 2);
    plat::FloodFill(p.x, p.y, a < 270 ? 0x00FFFF : 0x0000FF, kBlack);
  }
  plat::SetDrawingFont(2710);
  for (int k = 0; k <= 9; ++k) {
    const std::string text = std::to_string(k * 10);
    const Point p = At(cx, cy, 45 + k * 30, r2);
    plat::DrawText(p.x - (plat::TextWidth(text) + 1) / 2, p.y - 7, text, kBlack);
  }
  plat::DrawText(cx - plat::TextWidth("RPM") / 2, cy + size / 2 - 17, "RPM", kBlack);
  plat::DrawCircle(cx, cy, 10, 0x0080FF);
  plat::DrawCircleOutline(cx, cy, 11, kBlack);
  plat::DrawPixel(cx, cy, kBlack);
  plat::StopDrawing();
}

void BM_GaugeFace(benchmark::State& state) {
  EnsureToolkit();
  for (auto _ : state) DrawLargeFace(4079);
  state.SetLabel("200 x 172");
}
BENCHMARK(BM_GaugeFace)->Unit(benchmark::kMicrosecond);

void BM_GaugeTick(benchmark::State& state) {
  EnsureToolkit();
  DrawLargeFace(4079);
  int value = 0;
  for (auto _ : state) {
    value = (value + 37) % 9000;
    const int a = value * 270 / 9000 + 45;
    const int peak = std::min(315, a + 20);
    plat::CopyImage(4079, 4000);
    plat::StartImageDrawing(4000);
    const std::string text = std::to_string(value);
    plat::DrawText(100 - plat::TextWidth(text) / 2, 100 + 50 - 3, text, kBlack);
    const Point n = At(100, 100, a, 90);
    const Point p = At(100, 100, peak, 90);
    plat::DrawLine(100, 100, n.x, n.y, 0x0080FF, 5);
    plat::DrawLine(100, 100, p.x, p.y, 0x0000FF, 3);
    plat::DrawPixel(100, 100, kBlack);
    plat::StopDrawing();
  }
  state.SetLabel("copy face + text + 2 needles");
}
BENCHMARK(BM_GaugeTick)->Unit(benchmark::kMicrosecond);

}  // namespace
