#include "live/gauge_faces.h"

#include <algorithm>
#include <cmath>

#include "core/program_state.h"
#include "platform/ui.h"

namespace k29 {

namespace {

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kHubColour = 0x0080FF;
constexpr uint32_t kSectorEdgeColour = 0x00FFFF;   // only while the lower sector is cleared

// Arial at the two face font heights, loaded on first use.
constexpr int kFaceFontSmall = 2715;
constexpr int kFaceFontLarge = 2716;

int FaceFont(int fontHeight) {
  const int font = fontHeight == 8 ? kFaceFontSmall : kFaceFontLarge;
  if (!plat::IsFont(font)) plat::LoadFont(font, "Arial", fontHeight);
  return font;
}

int MeasureText(const std::string& text) { return plat::TextWidth(text); }

bool Reversed(const GaugeRecord& r) { return r.maxValue <= r.minValue; }

// The angle of value v on the scale, 45 at minValue and 315 at maxValue, in 64 bits (the
// values may come from a scale changed at run time). Kept within a few turns so that the
// zone loops stay short whatever the record holds.
int ScaleAngle(const GaugeRecord& r, int64_t v) {
  const int64_t span = static_cast<int64_t>(r.maxValue) - r.minValue;
  const int64_t a = (v - r.minValue) * 270 / span + 45;
  return static_cast<int>(std::clamp<int64_t>(a, -360, 720));
}

// Division rounding halves away from zero (d > 0).
int64_t RoundedDiv(int64_t n, int64_t d) { return n >= 0 ? (2 * n + d) / (2 * d) : -((-2 * n + d) / (2 * d)); }

}  // namespace

FacePoint PointAtAngle(int cx, int cy, int degrees, int radius) {
  const auto a = static_cast<std::size_t>(((degrees % 360) + 360) % 360);
  // SinTable holds -sin, so both coordinates add.
  const double x = cx + static_cast<double>(radius) * static_cast<double>(SinTable[a]);
  const double y = cy + static_cast<double>(radius) * static_cast<double>(CosTable[a]);
  return {static_cast<int>(std::nearbyint(x)), static_cast<int>(std::nearbyint(y))};
}

std::string FormatScaledValue(int64_t value, int decimals) {
  if (decimals != 1 && decimals != 2) return std::to_string(value);
  const int64_t unit = decimals == 1 ? 10 : 100;
  const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::string fraction = std::to_string(magnitude % static_cast<uint64_t>(unit));
  fraction.insert(0, static_cast<std::size_t>(decimals) - fraction.size(), '0');
  return (value < 0 ? "-" : "") + std::to_string(magnitude / static_cast<uint64_t>(unit)) + "." + fraction;
}

FaceGeometry GaugeFaceGeometry(int size) {
  FaceGeometry g{};
  g.width = 2 * size;
  g.height = 2 * size * 86 / 100;
  g.cx = g.cy = g.ringRadius = size;
  if (size > 70) {
    g.innerRadius = size - 15;
    g.numberRadius = size - 30;
    g.hubRadius = 10;
    g.hubOutlineRadius = 11;
    g.fontHeight = 10;
  } else if (size > 60) {
    g.innerRadius = size - 10;
    g.numberRadius = size - 25;
    g.hubRadius = 7;
    g.hubOutlineRadius = 8;
    g.fontHeight = 10;
  } else {
    g.innerRadius = size - 8;
    g.numberRadius = size - 21;
    g.hubRadius = 7;
    g.hubOutlineRadius = 8;
    g.fontHeight = 8;
  }
  return g;
}

int GaugeTickStep(const GaugeRecord& r) {
  if (r.minorTicks < 1) return 0;
  return std::max(1, (r.minorTicks / 2 + 270) / r.minorTicks);
}

std::vector<ZoneFill> GaugeZoneFills(const GaugeRecord& r) {
  std::vector<ZoneFill> fills;
  const int t = GaugeTickStep(r);
  if (t == 0 || r.maxValue == r.minValue) return fills;
  // Every loop fills before it tests, so a zone always colours whole segments.
  if (!Reversed(r)) {
    if (r.warnFrom > 0 && r.warnFrom < r.maxValue) {
      const int end = r.alarmFrom == 0 ? t / 2 + 315 : ScaleAngle(r, r.alarmFrom);
      for (int a = ScaleAngle(r, r.warnFrom);; a += t) {
        fills.push_back({a + 3, r.warnColour});
        if (a + t > end || a + t > 315) break;
      }
    }
    if (r.alarmFrom > 0 && r.alarmFrom < r.maxValue) {
      for (int a = ScaleAngle(r, r.alarmFrom);; a += t) {
        fills.push_back({a + 3, r.alarmColour});
        if (a + t > 315) break;
      }
    }
  } else {
    if (r.warnFrom < r.minValue) {
      const int end = ScaleAngle(r, r.warnFrom);
      for (int a = r.alarmFrom > r.minValue ? 0 : ScaleAngle(r, r.alarmFrom);; a += t) {
        fills.push_back({a, r.warnColour});
        fills.push_back({a + 3, r.warnColour});
        if (a + t > end || a + t > 315) break;
      }
    }
    if (r.alarmFrom < r.minValue) {
      const int end = ScaleAngle(r, r.alarmFrom);
      for (int a = 0;; a += t) {
        fills.push_back({a, r.alarmColour});
        fills.push_back({a + 3, r.alarmColour});
        if (a + t > end || a + t > 315) break;
      }
    }
  }
  return fills;
}

std::vector<ScaleLabel> GaugeScaleLabels(const GaugeRecord& r, TextWidthFn textWidth) {
  std::vector<ScaleLabel> labels;
  const int64_t D = r.majorDivisions;
  // More numbers than degrees cannot be read; such a record gets none.
  if (r.maxValue == r.minValue || D < 1 || D > 270) return labels;
  const bool reversed = Reversed(r);
  const int64_t lo = r.minValue;
  const int64_t hi = r.maxValue;
  const int64_t ref = reversed ? lo : hi;
  int64_t d = 1;
  if (ref >= 1000 || r.decimals == 2)
    d = ref < 200 ? 10 : 100;
  else if ((ref > 150 && (reversed || r.size < 100)) || r.decimals == 1)
    d = 10;
  const int64_t first = reversed ? lo / d : RoundedDiv(lo, d);
  const int64_t step = reversed ? ((hi - lo) - D / 2) / D / d : (((hi - lo) + (D + 1) / 2) / D + d / 2) / d;
  const FaceGeometry g = GaugeFaceGeometry(r.size);
  for (int64_t k = 0;; ++k) {
    const int angle = k == 0 ? 45 : static_cast<int>((k * 270 + D / 2) / D + 45);
    if (angle > 325) break;
    ScaleLabel label;
    label.text = std::to_string(first + k * step);
    label.angle = angle;
    const FacePoint p = PointAtAngle(g.cx, g.cy, angle, g.numberRadius);
    const int w = textWidth(label.text);
    label.left = p.x - (reversed ? w / 2 : (w + 1) / 2);
    label.top = p.y - 7;
    labels.push_back(std::move(label));
  }
  return labels;
}

namespace {
uint64_t faceDrawings = 0;
}  // namespace

uint64_t GaugeFaceDrawings() { return faceDrawings; }

void DrawGaugeFace(const GaugeRecord& r) {
  ++faceDrawings;
  const FaceGeometry g = GaugeFaceGeometry(r.size);
  const auto back = static_cast<uint32_t>(r.backColour);
  if (r.size <= 0 || !plat::CreateImage(r.faceImage, g.width, g.height, back)) return;
  if (!plat::StartImageDrawing(r.faceImage)) return;
  const int cx = g.cx, cy = g.cy, size = g.ringRadius;
  // Ring with its tick lines.
  plat::DrawCircle(cx, cy, size, static_cast<uint32_t>(r.normalColour));
  // A line leaves out its end pixel; the spoke takes it too, so that it meets the outer circle
  // and the zone fills cannot run past it into the next segment.
  auto spoke = [&](int angle) {
    const FacePoint p = PointAtAngle(cx, cy, angle, size);
    plat::DrawLine(cx, cy, p.x, p.y, kBlack);
    plat::DrawPixel(p.x, p.y, kBlack);
  };
  spoke(315);
  if (const int t = GaugeTickStep(r); t > 0)
    for (int a = 45; a <= 315; a += t) spoke(a);
  plat::DrawCircle(cx, cy, g.innerRadius, back);
  plat::DrawCircleOutline(cx, cy, size, kBlack);
  plat::DrawCircleOutline(cx, cy, g.innerRadius, kBlack);
  // Zones: whole segments between the black tick lines.
  const int zoneRadius = (size + g.innerRadius) / 2;
  for (const ZoneFill& fill : GaugeZoneFills(r)) {
    const FacePoint p = PointAtAngle(cx, cy, fill.angle, zoneRadius);
    plat::FloodFill(p.x, p.y, static_cast<uint32_t>(fill.colour), kBlack);
  }
  // The sector below the centre goes back to the background, ticks at 45 and 315 too.
  auto sectorEdges = [&](uint32_t colour) {
    plat::DrawLine(cx, cy, cx - size, cy + size, colour);
    plat::DrawLine(cx - size, cy + size - 1, cx + size, cy + size - 1, colour);
    plat::DrawLine(cx + size, cy + size, cx, cy, colour);
  };
  sectorEdges(kSectorEdgeColour);
  plat::FloodFill(cx, cy + 10, back, kSectorEdgeColour);
  sectorEdges(back);
  // Scale numbers and label.
  plat::SetDrawingFont(FaceFont(g.fontHeight));
  for (const ScaleLabel& label : GaugeScaleLabels(r, MeasureText))
    plat::DrawText(label.left, label.top, label.text, kBlack);
  const int labelTop = cy + size / 2 - (r.textUp == 1 ? 30 : 17);
  plat::DrawText(cx - plat::TextWidth(r.label) / 2, labelTop, r.label, kBlack);
  // Hub.
  plat::DrawCircle(cx, cy, g.hubRadius, kHubColour);
  plat::DrawCircleOutline(cx, cy, g.hubOutlineRadius, kBlack);
  plat::DrawPixel(cx, cy, kBlack);
  plat::StopDrawing();
}

void DrawAllGaugeFaces() {
  for (const GaugeRecord* record : AllGaugeRecords()) DrawGaugeFace(*record);
}

}  // namespace k29
