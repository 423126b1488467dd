// The background images of the logging charts: a blank graph field, three grids with
// their bottom labels and two label strips for the y axes. Each builder makes one
// master image; the windows draw on a copy and copy the master again for a clean chart.
//
// Each grid or strip is first laid out as a ChartPicture (pure, testable), then one
// engine draws it. Lines have the meaning (x, y, dx, dy): from (x, y) to (x + dx,
// y + dy), the end point excluded. Labels are black on a transparent background in
// the drawing's default font.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace k29 {

struct ChartLine {
  int32_t x, y, dx, dy;
};

// A label is drawn with its top at y, either centred on x (x − width / 2) or with
// its right edge on a common column: x + the drawn width of the picture's
// `edgeText` − its own width.
struct ChartLabel {
  std::string text;
  int32_t x;
  int32_t y;
};

struct ChartPicture {
  bool bands = false;          // white bands: the bottom 19 rows and the top 5
  std::string edgeText;        // empty: labels centred; else right-aligned (see above)
  std::vector<ChartLine> lines;
  std::vector<ChartLabel> labels;
};

// Layouts. `zoomed` is powerZoom: the decimal grid's labels in halves, one decimal.
ChartPicture DecimalChartPicture(int32_t width, int32_t height, int32_t step, int32_t zoomed);
ChartPicture IntegerChartPicture(int32_t width, int32_t height, int32_t step);
// Minimum and maximum in the x quantity (rpm); one column per 500 of whole thousands.
// When both lie in the same thousand (or the maximum below the minimum) the picture
// is the bands alone.
ChartPicture RpmChartPicture(int32_t width, int32_t height, int32_t minimum, int32_t maximum);
ChartPicture ThousandScaleStripPicture();   // 0% … 100%, right-aligned
ChartPicture PercentScaleStripPicture();    // 0 … 550, right-aligned

// Creates image `image` (w × h, replacing one of the same number) filled with the
// colour and draws the picture on it. Nothing happens when w or h is below 1 or the
// image cannot be created.
void DrawChartPicture(int32_t image, int32_t width, int32_t height, uint32_t colour,
                      const ChartPicture& picture);

// The builders (colour 0x00BBGGRR).
void CreateFilledImage(int32_t image, int32_t width, int32_t height, uint32_t colour);
void DrawDecimalChartBackground(int32_t image, int32_t width, int32_t height, int32_t step, uint32_t colour);
void DrawIntegerChartBackground(int32_t image, int32_t width, int32_t height, int32_t step, uint32_t colour);
void DrawRpmChartBackground(int32_t image, int32_t width, int32_t height, int32_t minimum, int32_t maximum,
                            uint32_t colour);
void DrawThousandScaleStrip(int32_t image, int32_t width, int32_t height, uint32_t colour);
void DrawPercentScaleStrip(int32_t image, int32_t width, int32_t height, uint32_t colour);

// The chart background images, made once at start-up: each master and its copies.
inline constexpr int kDataLogFieldImage = 2775;        // copies 2776-2779
inline constexpr int kPowerLiveGridImage = 2784;       // copy 2785
inline constexpr int kPowerPlaybackGridImage = 2786;   // copy 2787
inline constexpr int kPowerScaleStripImage = 2790;     // copy 2791
inline constexpr int kPowerSheetStripImage = 2794;     // copy 2795
inline constexpr int kPowerSheetGridImage = 2792;      // copy 2793
void DrawChartBackgroundImages();

}  // namespace k29
