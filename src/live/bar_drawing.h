// Bar indicators: a BarRecord drawn as a horizontal bar (the tuning window's bars and
// the playback position) or a vertical one (the real-time window's positions). A pure
// layout turns the record into boxes, lines and texts; the painters only draw them.
// Every call creates the record's image anew and shows it in the given gadget.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "live/gauge_catalogue.h"

namespace k29 {

// The measures every bar starts from. p: the value in percent of the bar, 0..100
// (0 when minValue = maxValue); length L; value length v, warning length w, alarm
// length a; beyondLimit: the value is at or beyond limitValue (on the falling side
// for a reversed bar).
struct BarMeasures {
  int percent, length, valueLength, warnLength, alarmLength;
  bool beyondLimit;
};
BarMeasures MeasureBar(const BarRecord& record, int length);

struct BarBox {
  int x, y, w, h;
  uint32_t colour;
  bool operator==(const BarBox&) const = default;
};
struct BarText {
  int x, y;
  std::string text;
  int font;   // 0: the drawing surface's default font
};
struct BarLayout {
  int imageWidth = 0, imageHeight = 0;
  std::vector<BarBox> boxes;        // filled in this order
  bool framed = false;              // black outline and tick lines
  BarBox frame{};                   // outline rectangle (colour unused)
  std::vector<BarBox> tickLines;    // black lines from (x, y) over w x h (one of them 0)
  std::vector<BarText> texts;       // black on a transparent background
};
// Width of a text in a font (0 the default font).
using BarTextWidthFn = int (*)(const std::string& text, int font);

BarLayout LayoutHorizontalBar(const BarRecord& record, BarTextWidthFn textWidth);
BarLayout LayoutVerticalBar(const BarRecord& record, BarTextWidthFn textWidth);

// Draw the record into its image (created anew) and show it in image gadget `gadget`.
// The record is not changed.
void DrawHorizontalBar(int gadget, const BarRecord& record);
void DrawVerticalBar(int gadget, const BarRecord& record);

// True when the two records draw the same bar: every field the drawing reads is equal.
bool SameBarDrawing(const BarRecord& a, const BarRecord& b);

// The bars one window's timer keeps drawn. A bar is drawn again only when its gadget
// now shows another record, anything the drawing reads changed since it was drawn there,
// or the gadget no longer shows the bar's image (a reopened window, another drawing in
// between); otherwise the gadget keeps the image it shows.
class DrawnBars {
 public:
  void DrawHorizontal(int gadget, const BarRecord& record);
  void DrawVertical(int gadget, const BarRecord& record);
  // Forget every bar drawn, so the next call draws each one.
  void Forget() { drawn_.clear(); }

 private:
  struct Drawn {
    const BarRecord* record = nullptr;
    bool vertical = false;
    BarRecord copy;
  };
  bool Unchanged(int gadget, const BarRecord& record, bool vertical) const;
  std::unordered_map<int, Drawn> drawn_;
};

}  // namespace k29
