/*
 * Turns sizes and scale steps into lists of lines and labels, then paints them into numbered
 * images. The layout functions touch no image; DrawChartPicture does the creating and drawing, and
 * each builder just joins a layout to it. The scale comes from shared logging state: powerZoom is
 * read when a decimal grid is drawn and PowerSpanScale when DrawChartBackgroundImages runs. A
 * finished image keeps its labels, so a changed scale shows only after the grid is drawn again.
 */
#include "logging/chart_backgrounds.h"


#include "logging/logging_state.h"
#include "platform/ui.h"
#include "core/number_text.h"

namespace k29 {

namespace {

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;

// The grids' fixed geometry: it fits a height of 375.
constexpr int32_t kGridTop = 5;
constexpr int32_t kRowSpacing = 35;
constexpr int32_t kColumnSpacing = 40;
constexpr int32_t kGridLineLength = 350;
constexpr int32_t kLabelRow = 358;
// At height 375 the bottom band starts at row 356, just under the last grid line at 355, and holds
// the labels at 358.
constexpr int32_t kBottomBandRows = 19;
constexpr int32_t kTopBandRows = 5;

// i × step / 2 with one decimal, as the zoomed time axis reads.
std::string HalvesText(int64_t i, int64_t step) {
  // Multiplies in 64 bits before halving; i = 3 with step 5 reads 7.5.
  return FixedText(static_cast<double>(i * step) / 2.0, 1);
}

int32_t Narrow(int64_t v) { return static_cast<int32_t>(v); }

}  // namespace

ChartPicture DecimalChartPicture(int32_t width, int32_t height, int32_t step, int32_t zoomed) {
  (void)height;
  ChartPicture p;
  p.bands = true;
  for (int32_t i = 0; i <= 10; ++i) p.lines.push_back({0, kGridTop + kRowSpacing * i, width, 0});
  // Width 602 gives n = 15, so sixteen lines from x = 0 to 600. The column count follows the
  // width, while the rows stay fixed whatever the height.
  const int32_t n = width / kColumnSpacing;
  for (int32_t i = 0; i <= n; ++i) {
    const int32_t x = kColumnSpacing * i;
    p.lines.push_back({x, kGridTop, 0, kGridLineLength});
    const std::string text = zoomed == 1 ? HalvesText(i, step) : std::to_string(int64_t{i} * step);
    p.labels.push_back({text, x, kLabelRow});
  }
  return p;
}

ChartPicture IntegerChartPicture(int32_t width, int32_t height, int32_t step) {
  ChartPicture p;
  p.bands = true;
  const int64_t rows = int64_t{height} - 25;
  const int64_t columns = int64_t{width} - 2;
  for (int64_t i = 0; i <= 10; ++i) p.lines.push_back({0, Narrow(i * rows / 10 + kGridTop), Narrow(columns), 0});
  for (int64_t i = 0; i <= 15; ++i) {
    p.lines.push_back({Narrow(i * columns / 15), kGridTop, 0, Narrow(rows)});
    // Labels sit at the fixed 40-pixel spacing, which matches the lines at width 602.
    p.labels.push_back({std::to_string(i * step), Narrow(kColumnSpacing * i), kLabelRow});
  }
  return p;
}

ChartPicture RpmChartPicture(int32_t width, int32_t height, int32_t minimum, int32_t maximum) {
  ChartPicture p;
  p.bands = true;
  const int64_t minK = minimum / 1000;
  const int64_t maxK = maximum / 1000;
  // Two columns per whole thousand: 1000 to 8000 gives 14, and a maximum of 7900 counts as 7000.
  const int64_t n = (maxK - minK) * 2;
  // Without a column to draw there is no grid to scale: the bands alone.
  if (n < 1) return p;
  const int64_t rows = int64_t{height} - 25;
  const int64_t columns = int64_t{width} - 2;
  for (int64_t i = 0; i <= 11; ++i) p.lines.push_back({0, Narrow(i * rows / 11 + kGridTop), Narrow(columns), 0});
  for (int64_t i = 0; i <= n; ++i) {
    // For 1000 to 8000 at width 602, i = 1 puts the line at 600 / 14 = 42 with the label 1500; i =
    // 13 carries the last label, 7500.
    p.lines.push_back({Narrow(i * columns / n), kGridTop, 0, Narrow(rows)});
    // The first and the last line stay unlabelled; labels follow the fixed 600.
    if (i > 0 && i < n) p.labels.push_back({std::to_string(minK * 1000 + 500 * i), Narrow(600 * i / n), kLabelRow});
  }
  return p;
}

ChartPicture ThousandScaleStripPicture() {
  ChartPicture p;
  // Measured to find the right edge, but not drawn.
  p.edgeText = "1000";
  // Counts up from the bottom, one label per 35-pixel grid row: 0% has its top at 349, beside the
  // grid line at 355.
  for (int32_t i = 0; i <= 10; ++i) p.labels.push_back({std::to_string(10 * i) + "%", 2, 349 - 35 * i});
  return p;
}

ChartPicture PercentScaleStripPicture() {
  ChartPicture p;
  p.edgeText = "100";
  // The 32-pixel step follows the eleven rows of the rpm grid, which lie 350 / 11 or about 31.8
  // pixels apart at height 375.
  for (int32_t i = 0; i <= 11; ++i) p.labels.push_back({std::to_string(50 * i), 5, 349 - 32 * i});
  return p;
}

void DrawChartPicture(int32_t image, int32_t width, int32_t height, uint32_t colour, const ChartPicture& picture) {
  if (width < 1 || height < 1) return;
  if (!plat::CreateImage(image, width, height, colour)) return;
  if (!plat::StartImageDrawing(image)) return;
  if (picture.bands) {
    // The bands come first because the bottom labels are drawn on top of them.
    plat::DrawBox(0, height, width, -kBottomBandRows, kWhite);
    plat::DrawBox(0, 0, width, kTopBandRows, kWhite);
  }
  for (const ChartLine& l : picture.lines) plat::DrawLine(l.x, l.y, l.x + l.dx, l.y + l.dy, kBlack);
  // The font must be set before TextWidth is called, or the labels would be placed by another
  // font's widths.
  plat::SetDrawingFont(0);
  const int32_t edge = picture.edgeText.empty() ? 0 : plat::TextWidth(picture.edgeText);
  for (const ChartLabel& label : picture.labels) {
    const int32_t tw = plat::TextWidth(label.text);
    // Centred, a 20-pixel text at x = 40 starts at 30. On a strip whose edge text is 28 wide, a
    // 21-pixel text at x = 2 starts at 9.
    const int32_t x = picture.edgeText.empty() ? label.x - tw / 2 : edge - tw + label.x;
    plat::DrawText(x, label.y, label.text, kBlack);
  }
  plat::StopDrawing();
}

void CreateFilledImage(int32_t image, int32_t width, int32_t height, uint32_t colour) {
  DrawChartPicture(image, width, height, colour, ChartPicture{});
}

void DrawDecimalChartBackground(int32_t image, int32_t width, int32_t height, int32_t step, uint32_t colour) {
  DrawChartPicture(image, width, height, colour, DecimalChartPicture(width, height, step, powerZoom));
}

void DrawIntegerChartBackground(int32_t image, int32_t width, int32_t height, int32_t step, uint32_t colour) {
  DrawChartPicture(image, width, height, colour, IntegerChartPicture(width, height, step));
}

void DrawRpmChartBackground(int32_t image, int32_t width, int32_t height, int32_t minimum, int32_t maximum,
                            uint32_t colour) {
  DrawChartPicture(image, width, height, colour, RpmChartPicture(width, height, minimum, maximum));
}

void DrawThousandScaleStrip(int32_t image, int32_t width, int32_t height, uint32_t colour) {
  DrawChartPicture(image, width, height, colour, ThousandScaleStripPicture());
}

void DrawPercentScaleStrip(int32_t image, int32_t width, int32_t height, uint32_t colour) {
  DrawChartPicture(image, width, height, colour, PercentScaleStripPicture());
}

void DrawChartBackgroundImages() {
  constexpr uint32_t kGridColour = 0xC7C0C4;
  CreateFilledImage(kDataLogFieldImage, 600, 110, kWhite);
  for (int copy = kDataLogFieldImage + 1; copy <= kDataLogFieldImage + 4; ++copy) plat::CopyImage(kDataLogFieldImage, copy);
  DrawIntegerChartBackground(kPowerLiveGridImage, 602, 375, PowerSpanScale, kGridColour);
  // Each copy is taken after its master is finished; taken earlier it would lack the grid.
  plat::CopyImage(kPowerLiveGridImage, kPowerLiveGridImage + 1);
  DrawDecimalChartBackground(kPowerPlaybackGridImage, 602, 375, PowerSpanScale, kGridColour);
  plat::CopyImage(kPowerPlaybackGridImage, kPowerPlaybackGridImage + 1);
  DrawThousandScaleStrip(kPowerScaleStripImage, 38, 375, kWhite);
  plat::CopyImage(kPowerScaleStripImage, kPowerScaleStripImage + 1);
  DrawPercentScaleStrip(kPowerSheetStripImage, 38, 375, kWhite);
  plat::CopyImage(kPowerSheetStripImage, kPowerSheetStripImage + 1);
  DrawRpmChartBackground(kPowerSheetGridImage, 602, 375, 1000, 8000, kGridColour);
  plat::CopyImage(kPowerSheetGridImage, kPowerSheetGridImage + 1);
}

}  // namespace k29
