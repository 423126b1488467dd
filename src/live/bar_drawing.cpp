/*
 * Turns a bar record into boxes, lines and texts and paints them into the record's own image,
 * which a gadget then shows. MeasureBar scales the value and the zone limits to pixels, and both
 * layout functions place everything from those lengths. LayoutAndPaint runs a layout between
 * starting and stopping drawing on the image, since text widths depend on the current drawing
 * output. DrawnBars stands in front of the painters and remembers, for each gadget, what was drawn
 * last, so an unchanged bar costs only a comparison.
 */
#include "live/bar_drawing.h"

#include <algorithm>
#include <iterator>
#include <tuple>

#include "live/gauge_faces.h"
#include "platform/ui.h"

namespace k29 {

namespace {

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kSafeGrey = 0xC7C0C4;
// Colours carry red in the lowest byte and blue in the highest, so 0x0000FF is red and 0x00FFFF
// yellow.
constexpr uint32_t kLimitRed = 0x0000FF;
constexpr int kSharedFont = 2710;   // Arial 10, loaded at start-up

// A bar's label stands where it stands, in the shared font; a label wider than its image
// in it takes the largest smaller size of Arial that fits (its place stays the same).
struct LabelFont {
  int font;
  int points;
};
constexpr LabelFont kLabelFonts[] = {{kSharedFont, 10}, {2717, 9}, {2718, 8}, {2719, 7}};

void LoadLabelFonts() {
  for (const LabelFont& f : kLabelFonts) {
    if (!plat::IsFont(f.font)) plat::LoadFont(f.font, "Arial", f.points);
  }
}

// Relies on kLabelFonts running from the largest size to the smallest: the first font that fits is
// the largest one. If none fits, the smallest is used and the label runs past its room.
int LabelFontFor(const std::string& label, int room, BarTextWidthFn textWidth) {
  for (const LabelFont& f : kLabelFonts) {
    if (textWidth(label, f.font) <= room) return f.font;
  }
  return std::end(kLabelFonts)[-1].font;
}

// The vertical bars' fixed zone colours, full and dimmed to 85 in each lit channel.
constexpr uint32_t kGreen = 0x00FF00, kYellow = 0x00FFFF, kRed = 0x0000FF;
constexpr uint32_t kDimGreen = 0x005500, kDimYellow = 0x005555, kDimRed = 0x000055;

// Each channel is divided on its own, so no remainder spills into the next one; 255 becomes 85 and
// 200 becomes 66.
uint32_t Dimmed(int32_t colour) {
  const auto c = static_cast<uint32_t>(colour);
  return (((c >> 16) & 0xFF) / 3) << 16 | (((c >> 8) & 0xFF) / 3) << 8 | (c & 0xFF) / 3;
}

// The 64-bit percent makes the product 64 bits wide before the division; fractions are cut, so 33
// percent of 150 gives 49.
int LengthPart(int length, int64_t percent) { return static_cast<int>(length * percent / 100); }

// Leaves its font set on the drawing output, which is why the painter sets the font again before
// each text.
int MeasureInFont(const std::string& text, int font) {
  plat::SetDrawingFont(font);
  return plat::TextWidth(text);
}

struct ImageSize {
  int w, h;
};
ImageSize HorizontalImageSize(const BarRecord& r) { return {r.width, r.captioned == 1 ? r.height + 20 : r.height}; }
// The caption adds 20 rows above the bar, 20 below it and a 30 pixel column for the scale. Without
// it, one extra row holds the bottom line of the frame, which is height + 1 tall.
ImageSize VerticalImageSize(const BarRecord& r) {
  return r.captioned == 1 ? ImageSize{r.width + 30, r.height + 40} : ImageSize{r.width, r.height + 1};
}

// Creates the record's image, lays the bar out while the image is the drawing output
// (the texts are measured there), paints the layout and shows it in the gadget.
void LayoutAndPaint(int gadget, const BarRecord& record, ImageSize size,
                    BarLayout (*layoutFn)(const BarRecord&, BarTextWidthFn)) {
  if (!plat::CreateImage(record.image, size.w, size.h, static_cast<uint32_t>(record.backColour))) return;
  LoadLabelFonts();
  if (plat::StartImageDrawing(record.image)) {
    // Must stay between StartImageDrawing and StopDrawing, because MeasureInFont measures on the
    // current output. Boxes, frame and texts are then painted in that order, so later ones cover
    // earlier ones.
    const BarLayout layout = layoutFn(record, MeasureInFont);
    for (const BarBox& b : layout.boxes) plat::DrawBox(b.x, b.y, b.w, b.h, b.colour);
    if (layout.framed) {
      plat::DrawBoxOutline(layout.frame.x, layout.frame.y, layout.frame.w, layout.frame.h, kBlack);
      for (const BarBox& l : layout.tickLines) plat::DrawLine(l.x, l.y, l.x + l.w, l.y + l.h, kBlack);
    }
    for (const BarText& t : layout.texts) {
      plat::SetDrawingFont(t.font);
      plat::DrawText(t.x, t.y, t.text, kBlack);
    }
    plat::StopDrawing();
  }
  plat::SetGadgetState(gadget, record.image);
  plat::RefreshImageGadget(gadget);
}

}  // namespace

BarMeasures MeasureBar(const BarRecord& r, int length) {
  BarMeasures m{};
  const int64_t span = static_cast<int64_t>(r.maxValue) - r.minValue;
  // A reversed bar needs no special case, as both differences turn negative: with 100 to 0 and
  // value 25, -75 * 100 / -100 gives 75. With a zero span the percent keeps its initial 0.
  if (span != 0) m.percent = static_cast<int>(std::clamp<int64_t>((static_cast<int64_t>(r.value) - r.minValue) * 100 / span, 0, 100));
  m.length = length;
  // Works from the whole percent, so the bar moves in steps of one hundredth: 333 on a scale of 0
  // to 1000 is 33 percent, or 66 pixels of 200.
  m.valueLength = LengthPart(length, m.percent);
  m.warnLength = LengthPart(length, r.warnPercent);
  m.alarmLength = LengthPart(length, r.alarmPercent);
  const bool reversed = r.minValue > r.maxValue;
  // A value equal to the limit counts as beyond it in both directions.
  m.beyondLimit = reversed ? !(r.value > r.limitValue) : !(r.value < r.limitValue);
  return m;
}

BarLayout LayoutHorizontalBar(const BarRecord& r, BarTextWidthFn textWidth) {
  BarLayout out;
  const int width = r.width, height = r.height;
  const BarMeasures m = MeasureBar(r, width);
  const int v = m.valueLength, w = m.warnLength, a = m.alarmLength;
  out.imageWidth = HorizontalImageSize(r).w;
  out.imageHeight = HorizontalImageSize(r).h;
  if (r.captioned == 1) out.boxes.push_back({0, height, width, 20, m.beyondLimit ? kLimitRed : kSafeGrey});
  const auto normal = static_cast<uint32_t>(r.normalColour);
  const auto warn = static_cast<uint32_t>(r.warnColour);
  const auto alarm = static_cast<uint32_t>(r.alarmColour);
  // The three dimmed zones cover the full width first; the lit part is painted over them.
  out.boxes.push_back({0, 0, w, height, Dimmed(r.normalColour)});
  out.boxes.push_back({w, 0, a - w, height, Dimmed(r.warnColour)});
  out.boxes.push_back({a, 0, width - a, height, Dimmed(r.alarmColour)});
  // The tens digit of barStyle picks the indicator, 1 for a filled bar and 2 for a marker, and the
  // units digit 1 adds the frame. Style 21 is thus a framed marker.
  if (r.barStyle / 10 == 1) {
    if (v <= w) {
      out.boxes.push_back({0, 0, v, height, normal});
    } else if (v <= a) {
      out.boxes.push_back({0, 0, w, height, normal});
      out.boxes.push_back({w, 0, v - w, height, warn});
    } else {
      // For example, with w = 120, a = 160 and v = 180 the lit boxes are 120, 40 and 20 wide.
      out.boxes.push_back({0, 0, w, height, normal});
      out.boxes.push_back({w, 0, a - w, height, warn});
      out.boxes.push_back({a, 0, v - a, height, alarm});
    }
  } else if (r.barStyle / 10 == 2) {
    const int mw = width / 20;
    // The marker's right edge is at v, so adding half its width compares its middle with the
    // limits. At width 200 the marker is 10 wide, and with w = 120 it stays normal up to v = 125.
    const uint32_t colour = v <= w + mw / 2 ? normal : v <= a + mw / 2 ? warn : alarm;
    out.boxes.push_back({v - mw, 0, mw, height, colour});
  }
  if (r.barStyle % 10 == 1) {
    out.framed = true;
    out.frame = {0, 0, width, height, kBlack};
    // The spacing is kept in tenths of a pixel so that rounding does not add up: at width 150 it
    // is 75 tenths, which puts the last line at 142, where whole steps of 7 would end at 133.
    for (int i = 1; i <= 19; ++i) out.tickLines.push_back({i * (width * 10 / 20) / 10, 0, 0, height, kBlack});
  }
  if (r.captioned == 1) {
    // Any decimals but 0 print value / 10 with one decimal.
    const std::string number = FormatScaledValue(r.value, r.decimals == 0 ? 0 : 1);
    // Right-aligns number and unit so that they end 2 pixels before the edge; both are measured in
    // font 0, the font they are drawn in.
    const int x = width - (textWidth(r.unit, 0) + 2) - textWidth(number, 0);
    out.texts.push_back({x, height + 2, number + r.unit, 0});
    out.texts.push_back({2, height + 2, r.label, LabelFontFor(r.label, width - 2, textWidth)});
  }
  return out;
}

BarLayout LayoutVerticalBar(const BarRecord& r, BarTextWidthFn textWidth) {
  BarLayout out;
  const int width = r.width, height = r.height;
  const BarMeasures m = MeasureBar(r, height);
  const int v = m.valueLength, w = m.warnLength, a = m.alarmLength;
  const bool captioned = r.captioned == 1;
  const int top = captioned ? 20 : 0;
  const int bottom = top + height;
  const auto back = static_cast<uint32_t>(r.backColour);
  out.imageWidth = VerticalImageSize(r).w;
  out.imageHeight = VerticalImageSize(r).h;
  if (captioned) {
    out.boxes.push_back({0, 0, width + 30, height + 40, back});
    out.boxes.push_back({0, 0, width + 30, 16, m.beyondLimit ? kLimitRed : kSafeGrey});
    // Starts at 18 and ends at height + 23, exactly where the label strip begins; that strip fills
    // the last 17 rows of the image.
    out.boxes.push_back({width + 2, 18, 30, height + 5, kSafeGrey});
    out.boxes.push_back({0, height + 23, width + 30, 17, kSafeGrey});
  } else {
    out.boxes.push_back({0, 0, width, height, back});
  }
  // Boxes grow upward from the bottom line: y = bottom - length, `length` high.
  auto span = [&](int from, int to, uint32_t colour) {
    out.boxes.push_back({0, bottom - to, width, to - from, colour});
  };
  span(0, w, kDimGreen);
  span(w, a, kDimYellow);
  out.boxes.push_back({0, top, width, bottom - a - top, kDimRed});
  if (r.barStyle / 10 == 1) {
    if (v <= w) {
      span(0, v, kGreen);
    } else {
      span(0, w, kGreen);
      // The upper end is capped at the alarm length, so red alone shows what lies above it.
      span(w, std::min(v, a), kYellow);
      if (v > a) span(a, v, kRed);
    }
  } else if (r.barStyle / 10 == 2) {
    // The marker is as high as one tick interval, a tenth of a short bar or a twentieth of a tall
    // one, so the limit of 150 must match the one used for the tick lines.
    const int mh = height < 150 ? height / 10 : height / 20;
    // The marker hangs down from the value line; near zero it is cut to v so that it does not
    // reach below the bar.
    if (v <= w + mh / 2)
      out.boxes.push_back({0, bottom - v, width, mh > v ? v : mh, kGreen});
    else
      out.boxes.push_back({0, bottom - v, width, mh, v <= a + mh / 2 ? kYellow : kRed});
  }
  if (r.barStyle % 10 == 1) {
    out.framed = true;
    out.frame = {0, top, width, height + 1, kBlack};
    if (height < 150) {
      for (int i = 1; i <= 9; ++i) out.tickLines.push_back({0, top + i * height / 10, width, 0, kBlack});
    } else {
      for (int i = 1; i <= 19; ++i) out.tickLines.push_back({0, top + i * (height * 10 / 20) / 10, width, 0, kBlack});
    }
  }
  if (captioned) {
    const std::string number = FormatScaledValue(r.value, r.decimals);
    out.texts.push_back({(width - textWidth(number, 0) + 30) / 2, 0, number, 0});
    out.texts.push_back({0, bottom + 3, r.label, LabelFontFor(r.label, width + 30, textWidth)});
    // Scale numbers beside the bar; none when the record gives no usable scale.
    const int64_t divisions = r.divisions;
    // Keeps zero out of the divisions below and limits the loop to at most height + 1 numbers.
    if (divisions >= 1 && divisions <= height && r.maxValue != r.minValue) {
      // The step is cut to a whole number, so the top number can fall short of maxValue: 0 to 100
      // in 3 divisions gives 0, 33, 66 and 99. A reversed scale has a negative step and counts
      // down going up.
      const int64_t step = (static_cast<int64_t>(r.maxValue) - r.minValue) / divisions;
      // Rounded to the nearest pixel: height 200 with 4 divisions gives (190 + 2) / 4 = 48.
      const int64_t pixels = (height - 10 + divisions / 2) / divisions;
      for (int64_t k = 0; k <= divisions; ++k) {
        const std::string text = FormatScaledValue(r.minValue + k * step, r.decimals);
        const int x = width + (30 - textWidth(text, kSharedFont)) / 2 + 1;
        out.texts.push_back({x, static_cast<int>(bottom - k * pixels - 12), text, kSharedFont});
      }
    }
  }
  return out;
}

void DrawHorizontalBar(int gadget, const BarRecord& record) {
  LayoutAndPaint(gadget, record, HorizontalImageSize(record), LayoutHorizontalBar);
}

void DrawVerticalBar(int gadget, const BarRecord& record) {
  LayoutAndPaint(gadget, record, VerticalImageSize(record), LayoutVerticalBar);
}

// A field newly read by a layout must be added to this key too, or DrawnBars keeps showing the old
// image when it changes. std::tie holds references, so no strings are copied.
bool SameBarDrawing(const BarRecord& a, const BarRecord& b) {
  auto key = [](const BarRecord& r) {
    return std::tie(r.image, r.value, r.width, r.height, r.backColour, r.minValue, r.warnPercent,
                    r.alarmPercent, r.maxValue, r.divisions, r.label, r.captioned, r.barStyle, r.unit,
                    r.limitValue, r.decimals, r.normalColour, r.warnColour, r.alarmColour);
  };
  return key(a) == key(b);
}

// The record can change in place, so the same address proves nothing about its content; the stored
// copy shows that. The stored pointer is only compared, never followed.
bool DrawnBars::Unchanged(int gadget, const BarRecord& record, bool vertical) const {
  const auto it = drawn_.find(gadget);
  return it != drawn_.end() && it->second.record == &record && it->second.vertical == vertical &&
         plat::GetGadgetState(gadget) == record.image && plat::IsImage(record.image) &&
         SameBarDrawing(it->second.copy, record);
}

void DrawnBars::DrawHorizontal(int gadget, const BarRecord& record) {
  if (Unchanged(gadget, record, false)) return;
  DrawHorizontalBar(gadget, record);
  // Replaces any earlier entry of this gadget, so the next call compares with what was drawn here
  // last.
  drawn_[gadget] = Drawn{&record, false, record};
}

void DrawnBars::DrawVertical(int gadget, const BarRecord& record) {
  if (Unchanged(gadget, record, true)) return;
  DrawVerticalBar(gadget, record);
  drawn_[gadget] = Drawn{&record, true, record};
}

}  // namespace k29
