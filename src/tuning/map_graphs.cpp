#include "tuning/map_graphs.h"

#include <algorithm>
#include <string>

#include "platform/ui.h"
#include "tuning/tuning_loop.h"
#include "tuning/value_text.h"

namespace k29 {

namespace {

constexpr uint32_t kBlack = 0x000000;
// The shared 10-point Arial font loaded at start-up.
constexpr int kSharedDrawingFont = 2710;

// Marker positions come from live percentages and axis values that are stored
// unchecked; far beyond the image they only need to stay far beyond it.
constexpr int64_t kFarOutside = 4096;

int32_t Far(int64_t v) { return static_cast<int32_t>(std::clamp(v, -kFarOutside, kFarOutside)); }

bool Painted(uint32_t colour) { return colour != kColourWhite; }

// The text of a cell or point: its value by the record's decimals, "*" in front when
// it differs from its CompareCopy.
std::string CellText(int32_t value, int32_t decimals, uint32_t changeColour) {
  const std::string text = ScaledValueText(value, decimals);
  return Painted(changeColour) ? "*" + text : text;
}

// Frame of a fresh graph image: filled with the background, outlined in black.
bool BeginGraphImage(int image, int w, int h, uint32_t background) {
  if (!plat::CreateImage(image, w, h, background)) return false;
  if (!plat::StartImageDrawing(image)) return false;
  plat::DrawBox(0, 0, w, h, background);
  plat::DrawBoxOutline(0, 0, w, h, kBlack);
  return true;
}

void ShowGraph(int gadget, int image) {
  plat::StopDrawing();
  plat::SetGadgetState(gadget, image);
}

// Counts a drawing can trust: at least one, at most what the record holds.
bool UsableCurve(const CurveTable& c) {
  return c.pointCount >= 1 && c.pointCount <= kCurvePointCapacity && c.canvasWidth >= c.pointCount &&
         c.canvasHeight >= c.pointCount;
}

bool UsableMap(const MapTable& m) {
  return m.loadCount >= 1 && m.rpmCount >= 1 && m.loadCount * m.rpmCount <= kMapCellCapacity &&
         m.canvasWidth >= m.loadCount && m.canvasHeight >= m.rpmCount;
}

}  // namespace

int32_t CurveAxisPercent(const CurveTable& c) {
  const int64_t span = static_cast<int64_t>(c.axisMax) - c.axisMin;
  if (span == 0) return 0;
  const int64_t p = (static_cast<int64_t>(c.liveAxisValue) - c.axisMin) * 100 / span;
  return static_cast<int32_t>(std::clamp<int64_t>(p, 0, 100));
}

// ---- Map graph ----------------------------------------------------------------------------

void DrawMapGraph(int imageGadget, const MapTable& m) {
  if (!UsableMap(m)) return;
  const int W = m.canvasWidth, H = m.canvasHeight;
  const int loads = m.loadCount, rpms = m.rpmCount;
  const int cw = W / loads, rh = H / rpms;
  if (!BeginGraphImage(m.imageNumber, W, H + 1, m.backgroundColour)) return;

  for (int j = 1; j < rpms; ++j) plat::DrawLine(0, j * rh, W, j * rh, kBlack);
  for (int i = 1; i < loads; ++i) plat::DrawLine(i * cw, 0, i * cw, H, kBlack);

  for (int i = 0; i < loads; ++i) {
    for (int j = 0; j < rpms; ++j) {
      const int k = i * rpms + j;
      const int x = i * cw + 1, y = (rpms - 1 - j) * rh + 1;
      for (const uint32_t layer : {m.traceLayer[k], m.knockLayer[k], m.changeColour[k], m.markLayer[k]}) {
        if (Painted(layer)) plat::DrawBox(x, y, cw - 1, rh - 1, layer);
      }
      if (k != m.liveCell) continue;
      if (FollowingCursor == 1) plat::DrawBox(x, y, cw - 1, rh - 1, kFollowingCellColour);
      else if (m.markerStyle != 2 && m.digitalCursorOn == 1) plat::DrawBox(x, y, cw - 1, rh - 1, kLiveCellColour);
    }
  }

  if (m.analogCursorOn == 1) {
    const int mx = Far(static_cast<int64_t>(m.analogCursorX) * (W - cw) / 100);
    const int my = Far((H - rh) - static_cast<int64_t>(m.analogCursorY) * (H - rh) / 100);
    if (m.markerStyle == 1) plat::DrawBox(mx - 2, my + 3, cw - 1, rh - 1, kMarkerShadowColour);
    if (m.markerStyle != 2) plat::DrawBox(mx + 1, my + 1, cw - 1, rh - 1, m.markerColour);
  }

  plat::SetDrawingFont(kSharedDrawingFont);
  for (int i = 0; i < loads; ++i) {
    for (int j = 0; j < rpms; ++j) {
      const int k = i * rpms + j;
      const std::string text = CellText(m.values[k], m.valueDecimals, m.changeColour[k]);
      const int tw = plat::TextWidth(text);
      plat::DrawText(cw / 2 + i * cw - tw / 2, (rpms - 1 - j) * rh + 2, text, kBlack);
    }
  }
  ShowGraph(imageGadget, m.imageNumber);
}

// ---- Curve graphs ---------------------------------------------------------------------------

void DrawCurveGraphVertical(int imageGadget, const CurveTable& c) {
  if (!UsableCurve(c)) return;
  const int N = c.pointCount, W = c.canvasWidth, H = c.canvasHeight;
  const int rh = H / N;
  const int p = CurveAxisPercent(c);
  if (!BeginGraphImage(c.imageNumber, W, H + 1, c.backgroundColour)) return;

  // The level bar lies under the cells.
  if (c.markerStyle == 1) {
    const int yb = H - p * (H - 1) / 100;
    plat::DrawBox(1, yb, W - 2, H - yb, c.markerColour);
  }
  if (c.separatorLines == 1) {
    for (int i = 1; i < N; ++i) plat::DrawLine(0, i * rh, W, i * rh, kBlack);
  }
  const int live = std::clamp(c.livePoint, 0, N - 1);
  for (int i = 0; i < N; ++i) {
    const int y = (N - 1 - i) * rh + 1;
    if (Painted(c.changeColour[i])) plat::DrawBox(1, y, W - 2, rh - 1, c.changeColour[i]);
    if (Painted(c.markLayer[i])) plat::DrawBox(1, y, W - 2, rh - 1, c.markLayer[i]);
    if (c.digitalCursorOn == 1 && i == live && c.markerStyle != 2) plat::DrawBox(1, y, W - 2, rh - 1, kLiveCellColour);
  }

  // The wedge spans the strip's width, its base on the marker side, its point on the
  // other edge, at the height of the live axis value.
  if (c.markerStyle == 0 && c.analogCursorOn == 1) {
    const int yw = H - (rh - 1) - p * (H - rh) / 100;
    const int half = (rh - 1) / 2;
    const uint32_t mc = c.markerColour;
    if (c.markerSide == 1) {
      plat::DrawLine(1, yw, W, yw + half, mc);
      plat::DrawLine(1, yw + rh - 1, W, yw + rh - 1 - half, mc);
      plat::DrawLine(1, yw, 1, yw + rh - 1, mc);
      plat::FloodFill(3, yw + 2, mc, mc);
    } else {
      plat::DrawLine(W - 2, yw, -1, yw + half, mc);
      plat::DrawLine(W - 2, yw + rh - 1, -1, yw + rh - 1 - half, mc);
      plat::DrawLine(W - 2, yw, W - 2, yw + rh - 1, mc);
      plat::FloodFill(1 + W / 2, yw + half, mc, mc);
    }
  }

  plat::SetDrawingFont(kSharedDrawingFont);
  for (int i = 0; i < N; ++i) {
    const std::string text = CellText(c.values[i], c.valueDecimals, c.changeColour[i]);
    plat::DrawText((W - plat::TextWidth(text)) / 2, (N - 1 - i) * rh + 2, text, kBlack);
  }
  ShowGraph(imageGadget, c.imageNumber);
}

void DrawCurveGraphHorizontal(int imageGadget, const CurveTable& c) {
  if (!UsableCurve(c)) return;
  const int N = c.pointCount, W = c.canvasWidth, H = c.canvasHeight;
  const int cw = W / N;
  const int p = CurveAxisPercent(c);
  if (!BeginGraphImage(c.imageNumber, W + 1, H + 1, c.backgroundColour)) return;

  for (int i = 1; i < N; ++i) plat::DrawLine(i * cw, 0, i * cw, H, kBlack);
  const int live = std::clamp(c.livePoint, 0, N - 1);
  for (int i = 0; i < N; ++i) {
    const int x = i * cw + 1;
    if (Painted(c.changeColour[i])) plat::DrawBox(x, 1, cw - 1, H - 1, c.changeColour[i]);
    if (Painted(c.markLayer[i])) plat::DrawBox(x, 1, cw - 1, H - 1, c.markLayer[i]);
    if (c.digitalCursorOn == 1 && i == live && c.markerStyle != 2) plat::DrawBox(x, 1, cw - 1, H - 1, kLiveCellColour);
  }

  // A triangle pointing up, its base on the bottom edge, moving right with the value.
  if (c.analogCursorOn == 1) {
    const int mx = p * (W - cw) / 100 + 1;
    const uint32_t mc = c.markerColour;
    plat::DrawLine(mx + 7, H, mx + cw - 8, H, mc);
    plat::DrawLine(mx + 7, H, mx + 1 + (cw - 1) / 2, 1, mc);
    plat::DrawLine(mx + cw - 8, H, mx + cw - 1 - (cw - 1) / 2, 1, mc);
    plat::FloodFill(mx + (cw - 1) / 2, 1 + (H - 1) / 2, mc, mc);
  }

  // The horizontal strips hold whole numbers and tenths only.
  if (c.valueDecimals == 0 || c.valueDecimals == 1) {
    plat::SetDrawingFont(kSharedDrawingFont);
    for (int i = 0; i < N; ++i) {
      const std::string text = CellText(c.values[i], c.valueDecimals, c.changeColour[i]);
      plat::DrawText((cw - plat::TextWidth(text)) / 2 + i * cw, 2, text, kBlack);
    }
  }
  ShowGraph(imageGadget, c.imageNumber);
}

// ---- 2-D line graph ---------------------------------------------------------------------------

namespace {

constexpr int kPlotLeft = 40;
constexpr int kPlotWidth = 500;
constexpr int kPlotHeight = 160;
constexpr int kPointRadius = 5;
constexpr uint32_t kMarkedPointColour = 255;

// Axis step between two points; 0 for a curve of fewer than two points.
int32_t Map2dAxisStep(const CurveTable& c) {
  if (c.pointCount < 2) return 0;
  return static_cast<int32_t>((static_cast<int64_t>(c.axisLabelMax) - c.axisLabelMin) / (c.pointCount - 1));
}

int32_t Map2dAxisValue(const CurveTable& c, int32_t point) {
  return static_cast<int32_t>(c.axisLabelMin + static_cast<int64_t>(point) * Map2dAxisStep(c));
}

// Geometry of the plot for one curve.
struct Map2dFrame {
  int y0;   // top edge
  int z;    // the zero level below the top edge
  int points;

  int X(int point) const { return kPlotLeft + (point + 1) * kPlotWidth / points; }
};

Map2dFrame FrameOf(const CurveTable& c) {
  Map2dFrame f{};
  f.points = std::clamp(c.pointCount, 1, kCurvePointCapacity);
  f.y0 = c.valueMin >= 0 ? 10 : 20;
  const int64_t span = static_cast<int64_t>(c.valueMax) - c.valueMin;
  if (c.valueMin >= 0 || span == 0) {
    f.z = kPlotHeight;
  } else {
    f.z = static_cast<int>(std::clamp<int64_t>(int64_t{kPlotHeight} * c.valueMax / span, 0, kPlotHeight));
  }
  return f;
}

// Height of a value in the image; a value beyond the range stops at the image's edge,
// a curve without a value range lies on its axis.
int PointY(const CurveTable& c, const Map2dFrame& f, int32_t value) {
  const int64_t span = static_cast<int64_t>(c.valueMax) - c.valueMin;
  if (span == 0) return f.y0 + f.z;
  const int64_t y = f.y0 + kPlotHeight - (static_cast<int64_t>(value) - c.valueMin) * kPlotHeight / span;
  return static_cast<int>(std::clamp<int64_t>(y, 0, kMap2dImageHeight - 1));
}

// A value label right-aligned 8 pixels left of the vertical axis.
void DrawValueLabel(const std::string& text, int y) {
  plat::DrawText(kPlotLeft - (plat::TextWidth(text) + 8), y, text, kBlack);
}

// The number of a point's axis label: hundreds or tens of the axis value on long
// curves with a large axis, else the value itself.
std::string AxisNumber(const CurveTable& c, int32_t point) {
  const int32_t a = Map2dAxisValue(c, point);
  if (c.pointCount > 12 && c.axisLabelMax > 1499) return std::to_string(a / 100);
  if (c.pointCount > 12 && c.axisLabelMax > 999) return std::to_string(a / 10);
  return std::to_string(a);
}

}  // namespace

std::string Map2dAxisLabel(const CurveTable& c, int32_t point) {
  if (c.pointCount < 2) return "";
  return AxisNumber(c, point) + (point == c.pointCount - 1 ? c.axisUnit : "");
}

void DrawMap2d(int /*imageGadget*/, const CurveTable& c) {
  const Map2dFrame f = FrameOf(c);
  const int N = f.points;
  if (!plat::CreateImage(kMap2dImage, kMap2dImageWidth, kMap2dImageHeight, c.backgroundColour)) return;
  if (!plat::StartImageDrawing(kMap2dImage)) return;
  plat::DrawBox(0, 0, kMap2dImageWidth, kMap2dImageHeight, c.backgroundColour);

  const int axisY = f.y0 + f.z;
  plat::DrawLine(kPlotLeft, axisY, kPlotLeft + kPlotWidth, axisY, kBlack);
  plat::DrawLine(kPlotLeft, f.y0, kPlotLeft, f.y0 + kPlotHeight, kBlack);
  for (int k = 0; k <= 10; ++k) plat::DrawLine(kPlotLeft - 5, f.y0 + k * 16, kPlotLeft + 5, f.y0 + k * 16, kBlack);

  plat::SetDrawingFont(kSharedDrawingFont);
  DrawValueLabel(ScaledValueText(c.valueMin, c.valueDecimals), f.y0 + kPlotHeight - 7);
  if (c.valueMin < 0) DrawValueLabel("0", axisY - 7);
  DrawValueLabel(ScaledValueText(c.valueMax, c.valueDecimals), f.y0 - 7);
  plat::DrawText(kPlotLeft + 8, f.y0 - 7, c.valueUnit, kBlack);

  plat::DrawLine(kPlotLeft, axisY - 5, kPlotLeft, axisY + 5, kBlack);
  for (int i = 0; i < N; ++i) {
    const int x = f.X(i);
    plat::DrawLine(x, axisY - 5, x, axisY + 5, kBlack);
    if (c.pointCount < 2) continue;
    // Centred on the number alone; the unit of the last label hangs to the right.
    const std::string number = AxisNumber(c, i);
    plat::DrawText(x - plat::TextWidth(number) / 2, axisY + 5, Map2dAxisLabel(c, i), kBlack);
  }

  for (int i = 0; i + 1 < N; ++i) {
    plat::DrawLine(f.X(i), PointY(c, f, c.values[i]), f.X(i + 1), PointY(c, f, c.values[i + 1]), kMap2dCurveColour, 3);
  }
  if (c.digitalCursorOn == 1) {
    const int live = std::clamp(c.livePoint, 0, N - 1);
    plat::DrawCircle(f.X(live), PointY(c, f, c.values[live]), kPointRadius, kLiveCellColour);
  }
  if (c.editable == 1) {
    for (int i = 0; i < N; ++i) {
      if (c.markLayer[i] == kMarkedPointColour)
        plat::DrawCircle(f.X(i), PointY(c, f, c.values[i]), kPointRadius, kMarkedPointColour);
    }
  }
  plat::StopDrawing();

  if (c.markAllMode == 0) {
    const int q = std::clamp(c.editable == 1 ? c.cursorCell : c.livePoint, 0, N - 1);
    plat::SetGadgetText(kMap2dAxisValueText, std::to_string(Map2dAxisValue(c, q)) + " " + c.axisUnit);
    if (c.valueDecimals >= 0 && c.valueDecimals <= 2)
      plat::SetGadgetText(kMap2dValueText, ScaledValueText(c.values[q], c.valueDecimals) + " " + c.valueUnit);
  }
  plat::SetGadgetState(kMap2dGraphGadget, kMap2dImage);
}

}  // namespace k29
