// Bar indicators: the common measures, both layouts worked out by hand from the
// catalogue, pixels of drawn bars, degenerate records, and a sheet of every bar.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/calibration.h"
#include "core/program_state.h"
#include "live/bar_drawing.h"
#include "live/gauge_catalogue.h"
#include "platform/ui.h"

namespace k29 {
namespace {

constexpr uint32_t kBack = 0xD8E9EC;
constexpr uint32_t kGrey = 0xC7C0C4, kRed = 0x0000FF;

class BarDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    WindowBackColour = kBack;
    emergencyMaxBoostKpa = 250;
    for (BarRecord* b : AllBarRecords()) *b = BarRecord{};
    InitBarRecords();
  }
  void TearDown() override { plat::ShutdownToolkit(); }
};

int SixPerChar(const std::string& text, int) { return 6 * static_cast<int>(text.size()); }

BarRecord With(const BarRecord& record, int32_t value) {
  BarRecord r = record;
  r.value = value;
  return r;
}

TEST_F(BarDrawing, MeasuresClampThePercentAndTellTheLimitState) {
  struct Row {
    const char* what;
    BarRecord record;
    int length, percent, v, w, a;
    bool beyond;
  };
  const Row rows[] = {
      {"below min", With(rtDutyBar, -20), 200, 0, 0, 160, 180, false},
      {"above max", With(rtDutyBar, 130), 200, 100, 200, 160, 180, true},
      {"just below the limit", With(rtDutyBar, 84), 200, 84, 168, 160, 180, false},
      {"at the limit", With(rtDutyBar, 85), 200, 85, 170, 160, 180, true},
      {"reversed, middle", With(rtIgnAirBar, 0), 200, 50, 100, 200, 200, false},
      {"reversed, above the limit", With(rtIgnAirBar, -14), 200, 96, 192, 200, 200, false},
      {"reversed, at the limit", With(rtIgnAirBar, -15), 200, 100, 200, 200, 200, true},
      {"horizontal afr", With(afrBar, 150), 200, 50, 100, 80, 120, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const BarMeasures m = MeasureBar(r.record, r.length);
    EXPECT_EQ(m.percent, r.percent);
    EXPECT_EQ(m.valueLength, r.v);
    EXPECT_EQ(m.warnLength, r.w);
    EXPECT_EQ(m.alarmLength, r.a);
    EXPECT_EQ(m.beyondLimit, r.beyond);
  }
}

const BarText* FindText(const BarLayout& layout, const std::string& text) {
  for (const BarText& t : layout.texts)
    if (t.text == text) return &t;
  return nullptr;
}

TEST_F(BarDrawing, VerticalLayoutOfTheWorkedBars) {
  // rtIgnTimeBar: -10..50 in 6 divisions, 200 high: numbers every 32 pixels from the
  // bottom (220), a 10-pixel marker.
  const BarLayout ign = LayoutVerticalBar(With(rtIgnTimeBar, 20), SixPerChar);
  EXPECT_EQ(ign.imageWidth, 48);
  EXPECT_EQ(ign.imageHeight, 240);
  const std::vector<std::pair<std::string, int>> scale = {{"-10", 208}, {"0", 176}, {"10", 144}, {"20", 112},
                                                         {"30", 80},   {"40", 48},  {"50", 16}};
  for (const auto& [text, y] : scale) {
    SCOPED_TRACE(text);
    const BarText* t = nullptr;
    for (const BarText& candidate : ign.texts)
      if (candidate.text == text && candidate.y == y) t = &candidate;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->x, 18 + (30 - 6 * static_cast<int>(text.size())) / 2 + 1);
  }
  // The value 20 lies at half the bar: v = 100; the green marker from y = 120, 10 high.
  EXPECT_EQ(ign.boxes.back(), (BarBox{0, 120, 18, 10, 0x00FF00}));
  ASSERT_NE(FindText(ign, "Ign-Time"), nullptr);
  EXPECT_EQ(FindText(ign, "Ign-Time")->y, 223);
  EXPECT_EQ(FindText(ign, "deg"), nullptr);   // no unit on a vertical bar

  // A marker near the bottom is shortened to v.
  const BarLayout low = LayoutVerticalBar(With(rtIgnTimeBar, -9), SixPerChar);
  EXPECT_EQ(low.boxes.back(), (BarBox{0, 218, 18, 2, 0x00FF00}));

  const BarLayout battery = LayoutVerticalBar(With(rtBatteryBar, 138), SixPerChar);
  for (const char* text : {"9.0", "10.0", "11.0", "12.0", "13.0", "14.0", "15.0", "13.8"})
    EXPECT_NE(FindText(battery, text), nullptr) << text;

  // Reversed: 0 fills half the bar; the scale reads 15 down to -15 from the bottom.
  const BarLayout air = LayoutVerticalBar(With(rtIgnAirBar, 0), SixPerChar);
  EXPECT_EQ(FindText(air, "15")->y, 208);
  EXPECT_EQ(FindText(air, "-15")->y, 16);
  EXPECT_EQ(air.boxes.back(), (BarBox{0, 120, 18, 10, 0x00FF00}));

  // Filled style: full colours up to v over the dimmed zones; the caption strip red at
  // the limit.
  const BarLayout duty = LayoutVerticalBar(With(rtDutyBar, 95), SixPerChar);   // v 190, w 160, a 180
  ASSERT_GE(duty.boxes.size(), 3u);
  EXPECT_EQ(duty.boxes[1], (BarBox{0, 0, 48, 16, kRed}));
  const std::vector<BarBox> tail(duty.boxes.end() - 3, duty.boxes.end());
  EXPECT_EQ(tail, (std::vector<BarBox>{{0, 60, 18, 160, 0x00FF00}, {0, 40, 18, 20, 0x00FFFF},
                                       {0, 30, 18, 10, 0x0000FF}}));
  EXPECT_EQ(LayoutVerticalBar(With(rtDutyBar, 10), SixPerChar).boxes[1].colour, kGrey);
}

TEST_F(BarDrawing, HorizontalLayoutOfTheTuningBars) {
  // warn = alarm = 100: one zone, dimmed normal colour with the value part in full.
  const BarLayout time = LayoutHorizontalBar(With(logTimeBar, 50), SixPerChar);
  EXPECT_EQ(time.imageWidth, 350);
  EXPECT_EQ(time.imageHeight, 10);
  EXPECT_EQ(time.boxes, (std::vector<BarBox>{{0, 0, 350, 10, 0x005500},
                                             {350, 0, 0, 10, 0x005555},
                                             {350, 0, 0, 10, 0x000055},
                                             {0, 0, 175, 10, 0x00FF00}}));
  EXPECT_TRUE(time.texts.empty());

  // A marker at p = 0 lies left of the bar: invisible.
  const BarLayout afr = LayoutHorizontalBar(With(afrBar, 250), SixPerChar);
  EXPECT_EQ(afr.boxes.back(), (BarBox{-10, 0, 10, 15, 0x0000FF}));
  // The caption shows the real value, right-aligned before the unit.
  const BarText* value = FindText(afr, "25.0");
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->x, 200 - 2 - 24);
  EXPECT_EQ(value->y, 17);
  EXPECT_EQ(FindText(afr, "A/F")->x, 2);

  const BarLayout boost = LayoutHorizontalBar(With(boostBar, 120), SixPerChar);
  ASSERT_NE(FindText(boost, "120kPa"), nullptr);
  EXPECT_EQ(FindText(boost, "120kPa")->x, 200 - (18 + 2) - 18);
  EXPECT_EQ(boost.boxes.front(), (BarBox{0, 15, 200, 20, kGrey}));
  EXPECT_EQ(LayoutHorizontalBar(With(boostBar, 250), SixPerChar).boxes.front().colour, kRed);
  EXPECT_EQ(boost.tickLines.size(), 19u);
  EXPECT_EQ(boost.tickLines[0].x, 10);

  // Any decimals but 0 print value / 10 with one decimal.
  BarRecord twoDecimals = With(tpsAccBar, -147);
  twoDecimals.decimals = 2;
  EXPECT_NE(FindText(LayoutHorizontalBar(twoDecimals, SixPerChar), "-14.7 V/s"), nullptr);
}

TEST_F(BarDrawing, DegenerateRecordsDrawWithoutAScale) {
  BarRecord flat = rtLoadBar;
  flat.image = 4500;
  flat.maxValue = flat.minValue;
  flat.value = 77;
  EXPECT_EQ(MeasureBar(flat, 200).percent, 0);
  const BarLayout layout = LayoutVerticalBar(flat, SixPerChar);
  EXPECT_EQ(layout.texts.size(), 2u);   // value and label, no scale numbers
  DrawVerticalBar(0, flat);
  DrawHorizontalBar(0, flat);
  BarRecord noDivisions = rtLoadBar;
  noDivisions.image = 4501;
  noDivisions.divisions = 0;
  EXPECT_EQ(LayoutVerticalBar(noDivisions, SixPerChar).texts.size(), 2u);
  DrawVerticalBar(0, noDivisions);
  BarRecord wild = With(rtLoadBar, INT32_MIN);
  wild.image = 4502;
  wild.minValue = INT32_MAX;
  wild.maxValue = INT32_MIN;
  wild.divisions = INT32_MAX;
  DrawVerticalBar(0, wild);
  DrawHorizontalBar(0, wild);
  EXPECT_TRUE(plat::IsImage(4502));
}

TEST_F(BarDrawing, DrawnBarsShowZonesCaptionAndGadget) {
  plat::OpenWindow(2, 0, 0, 300, 100, "bars");
  plat::ImageGadget(1244, 10, 10, 200, 35, 0);
  const BarRecord before = With(boostBar, 255);   // p 85: v 170, w 160, a 180
  DrawHorizontalBar(1244, before);
  EXPECT_EQ(plat::GetGadgetState(1244), 4112);
  EXPECT_EQ(plat::ImageWidth(4112), 200);
  EXPECT_EQ(plat::ImageHeight(4112), 35);
  EXPECT_EQ(plat::ImagePixel(4112, 105, 7), 0x00FF00u);   // full green below w
  EXPECT_EQ(plat::ImagePixel(4112, 165, 7), 0x00FFFFu);   // full yellow up to v
  EXPECT_EQ(plat::ImagePixel(4112, 175, 7), 0x005555u);   // dimmed beyond v
  EXPECT_EQ(plat::ImagePixel(4112, 195, 7), 0x000055u);
  EXPECT_EQ(plat::ImagePixel(4112, 160, 7), 0u);          // tick line
  EXPECT_EQ(plat::ImagePixel(4112, 0, 34), kRed);         // 255 is beyond 250
  DrawHorizontalBar(1244, With(boostBar, 249));
  EXPECT_EQ(plat::ImagePixel(4112, 0, 34), kGrey);

  plat::ImageGadget(1430, 220, 0, 48, 240, 0);
  DrawVerticalBar(1430, With(rtDutyBar, 50));   // v 100
  EXPECT_EQ(plat::GetGadgetState(1430), 4085);
  EXPECT_EQ(plat::ImagePixel(4085, 9, 215), 0x00FF00u);
  EXPECT_EQ(plat::ImagePixel(4085, 9, 115), 0x005500u);
  EXPECT_EQ(plat::ImagePixel(4085, 9, 35), 0x000055u);
  EXPECT_EQ(plat::ImagePixel(4085, 0, 238), kGrey);
  EXPECT_EQ(plat::ImagePixel(4085, 47, 1), kGrey);
}

// A window's timer draws a bar again only when what the drawing reads changed, or its gadget
// shows something else; a stamp put into the image after a drawing tells whether it was.
TEST_F(BarDrawing, DrawnBarsDrawAgainOnlyWhatChanged) {
  plat::OpenWindow(2, 0, 0, 300, 260, "bars");
  plat::ImageGadget(1430, 10, 0, 48, 240, 0);
  constexpr uint32_t kStamp = 0xFF00FF;
  BarRecord bar = With(rtDutyBar, 50);
  DrawnBars drawn;
  auto stamp = [&] {
    ASSERT_TRUE(plat::StartImageDrawing(bar.image));
    plat::DrawBox(0, 0, 1, 1, kStamp);
    plat::StopDrawing();
  };
  auto drawnAgain = [&] { return plat::ImagePixel(bar.image, 0, 0) != kStamp; };

  struct Change {
    const char* what;
    void (*change)(BarRecord&);
  };
  const Change kChanges[] = {
      {"value", [](BarRecord& r) { r.value += 1; }},
      {"limit", [](BarRecord& r) { r.limitValue -= 10; }},
      {"normal colour", [](BarRecord& r) { r.normalColour = 0x123456; }},
      {"warning colour", [](BarRecord& r) { r.warnColour = 0x123456; }},
      {"alarm colour", [](BarRecord& r) { r.alarmColour = 0x123456; }},
      {"background", [](BarRecord& r) { r.backColour = 0x654321; }},
      {"scale start", [](BarRecord& r) { r.minValue -= 10; }},
      {"scale end", [](BarRecord& r) { r.maxValue += 10; }},
      {"warning zone", [](BarRecord& r) { r.warnPercent -= 5; }},
      {"alarm zone", [](BarRecord& r) { r.alarmPercent -= 5; }},
      {"divisions", [](BarRecord& r) { r.divisions += 1; }},
      {"label", [](BarRecord& r) { r.label += "x"; }},
      {"unit", [](BarRecord& r) { r.unit = "V"; }},
      {"decimals", [](BarRecord& r) { r.decimals = r.decimals == 0 ? 1 : 0; }},
      {"caption", [](BarRecord& r) { r.captioned = r.captioned == 1 ? 0 : 1; }},
      {"style", [](BarRecord& r) { r.barStyle = r.barStyle == 11 ? 21 : 11; }},
      {"width", [](BarRecord& r) { r.width -= 2; }},
      {"height", [](BarRecord& r) { r.height -= 2; }},
      {"image", [](BarRecord& r) { r.image += 1000; }},
  };
  for (const Change& c : kChanges) {
    SCOPED_TRACE(c.what);
    drawn.DrawVertical(1430, bar);
    stamp();
    drawn.DrawVertical(1430, bar);
    EXPECT_FALSE(drawnAgain()) << "unchanged: the gadget keeps its image";
    c.change(bar);
    drawn.DrawVertical(1430, bar);
    EXPECT_TRUE(drawnAgain());
    EXPECT_EQ(plat::GetGadgetState(1430), bar.image);
  }

  // The popup's item number is not drawn.
  stamp();
  bar.menuId += 1;
  drawn.DrawVertical(1430, bar);
  EXPECT_FALSE(drawnAgain());

  // Another record at the position (even one that draws the same), the other kind of bar,
  // the gadget showing another image, and a forgotten drawing: each is drawn.
  BarRecord twin = bar;
  twin.image = bar.image;
  drawn.DrawVertical(1430, twin);
  EXPECT_TRUE(drawnAgain());
  drawn.DrawVertical(1430, bar);
  stamp();
  drawn.DrawHorizontal(1430, bar);
  EXPECT_TRUE(drawnAgain());
  drawn.DrawVertical(1430, bar);
  stamp();
  ASSERT_TRUE(plat::CreateImage(4999, 10, 10, kBack));
  plat::SetGadgetState(1430, 4999);
  drawn.DrawVertical(1430, bar);
  EXPECT_TRUE(drawnAgain());
  EXPECT_EQ(plat::GetGadgetState(1430), bar.image);
  stamp();
  drawn.Forget();
  drawn.DrawVertical(1430, bar);
  EXPECT_TRUE(drawnAgain());
}

int MeasuredInFont(const std::string& text, int font) {
  plat::SetDrawingFont(font);
  return plat::TextWidth(text);
}

// Every label stands whole inside its image, at its place, in the real fonts: in the
// shared font where it fits there, else in a smaller size of it.
TEST_F(BarDrawing, EveryLabelStandsInsideItsImage) {
  plat::LoadFont(2710, "Arial", 10);
  int smaller = 0;
  for (const BarRecord* b : AllBarRecords()) {
    SCOPED_TRACE(std::string(BarRecordName(*b)));
    const BarRecord shown = With(*b, b->minValue);
    // Each bar in its own shape, as the windows draw it.
    {
      const bool vertical = b->width <= b->height;
      // Drawing the bar loads its fonts and makes its image the surface to measure on.
      if (vertical) DrawVerticalBar(0, shown); else DrawHorizontalBar(0, shown);
      ASSERT_TRUE(plat::StartImageDrawing(b->image));
      const BarLayout layout = vertical ? LayoutVerticalBar(shown, MeasuredInFont)
                                        : LayoutHorizontalBar(shown, MeasuredInFont);
      const BarText* label = FindText(layout, b->label);
      if (b->captioned == 1 && !std::string(b->label).empty()) {
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->x, vertical ? 0 : 2);
        EXPECT_LE(label->x + MeasuredInFont(b->label, label->font), layout.imageWidth) << b->label;
        const bool fitsInShared = label->x + MeasuredInFont(b->label, 2710) <= layout.imageWidth;
        EXPECT_EQ(label->font == 2710, fitsInShared) << b->label;
        if (!fitsInShared) ++smaller;
      }
      plat::StopDrawing();
    }
  }
  // "Bst-PWM" and "TPS-Acc" are wider than their 48-pixel images in Arial 10.
  EXPECT_GE(smaller, 2);
}

// Whether the box from (x0, y0) to (x1, y1) of an image holds a dark (text) pixel.
bool DarkInBox(int image, int x0, int y0, int x1, int y1) {
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const uint32_t c = plat::ImagePixel(image, x, y);
      if ((c & 0xFF) < 0x70 && ((c >> 8) & 0xFF) < 0x70 && ((c >> 16) & 0xFF) < 0x70) return true;
    }
  }
  return false;
}

// Every bar on one sheet, each in its own shape at two thirds of its scale. Where bars of both
// shapes must show their zones, value, marker, limit state and scale numbers, worked out by hand:
// at two thirds the value lies at p = 66 %, v = 132 of 200 pixels; the zones start at
// warnPercent and alarmPercent of the length; a vertical bar's number k of D stands at
// y = bottom - k * ((height - 10 + D / 2) / D) - 12, right of the bar.
TEST_F(BarDrawing, SheetOfEveryBar) {
  constexpr int kSheet = 4600;
  ASSERT_TRUE(plat::CreateImage(kSheet, 1400, 760, 0xFFFFFF));
  int x = 0, y = 0, rowHeight = 0;
  std::vector<std::pair<const BarRecord*, std::pair<int, int>>> placed;
  for (const BarRecord* b : AllBarRecords()) {
    // A value at two thirds of the scale shows the zones and the caption.
    const BarRecord shown = With(*b, b->minValue + (b->maxValue - b->minValue) * 2 / 3);
    // Both painters draw every bar; the sheet shows each in its own shape.
    const bool horizontal = b->width > b->height;
    if (horizontal) DrawVerticalBar(0, shown); else DrawHorizontalBar(0, shown);
    if (horizontal) DrawHorizontalBar(0, shown); else DrawVerticalBar(0, shown);
    ASSERT_TRUE(plat::IsImage(b->image)) << BarRecordName(*b);
    const int w = plat::ImageWidth(b->image), h = plat::ImageHeight(b->image);
    if (x + w > 1400) {
      x = 0;
      y += rowHeight + 8;
      rowHeight = 0;
    }
    plat::StartImageDrawing(kSheet);
    plat::DrawImage(b->image, x, y);
    plat::StopDrawing();
    placed.push_back({b, {x, y}});
    x += w + 8;
    rowHeight = std::max(rowHeight, h);
  }
  const std::filesystem::path shots = std::filesystem::temp_directory_path() / "k29-shots";
  std::filesystem::create_directories(shots);
  EXPECT_TRUE(plat::SaveImagePng(kSheet, (shots / "bars.png").string()));

  auto origin = [&](const BarRecord& b) {
    for (const auto& [record, at] : placed)
      if (record == &b) return at;
    ADD_FAILURE() << BarRecordName(b) << " not on the sheet";
    return std::pair<int, int>{0, 0};
  };
  struct Sample {
    int x, y;   // in the bar's image
    uint32_t colour;
  };
  struct Numbers {
    int x0, x1, height;   // the column the texts stand in, the text rows' height
    std::vector<int> tops;
  };
  constexpr uint32_t kGreen = 0x00FF00, kDimGreen = 0x005500, kDimYellow = 0x005555, kDimRed = 0x000055;
  const struct {
    const BarRecord* record;
    std::vector<Sample> samples;
    Numbers numbers;
  } kBars[] = {
      // 0..100, filled; warning 80 %, alarm 90 % (from y 60 and 40 of the 20..220 bar), green up
      // to y 88; 66 is below the limit 85; numbers 0, 10, ..., 100 every 19 pixels.
      {&rtDutyBar,
       {{9, 215, kGreen}, {9, 105, kGreen}, {9, 75, kDimGreen}, {9, 55, kDimYellow}, {9, 25, kDimRed},
        {1, 1, kGrey}, {46, 238, kGrey}},
       {20, 46, 9, {208, 189, 113, 37, 18}}},
      // -10..50, marker 10 high from y 88; 30 is below the limit 40; numbers every 32 pixels.
      {&rtIgnTimeBar,
       {{9, 93, kGreen}, {9, 83, kDimGreen}, {9, 105, kDimGreen}, {9, 155, kDimGreen}, {9, 45, kDimYellow},
        {9, 25, kDimRed}, {1, 1, kGrey}},
       {20, 46, 9, {208, 176, 144, 112, 80, 48, 16}}},
      // 15 down to -15 at -5: one zone, the marker from y 88; numbers 15 .. -15 every 32 pixels.
      {&rtIgnAirBar,
       {{9, 93, kGreen}, {9, 155, kDimGreen}, {9, 25, kDimGreen}, {1, 1, kGrey}},
       {20, 46, 9, {208, 176, 144, 112, 80, 48, 16}}},
      // 0..300 at 200, filled: green to x 132, warning from 160, alarm from 180; 200 is below
      // the 250 of the emergency boost.
      {&boostBar,
       {{65, 7, kGreen}, {145, 7, kDimGreen}, {165, 7, kDimYellow}, {195, 7, kDimRed}, {100, 25, kGrey}},
       {}},
      // 200 down to 100 at 134: zones red, yellow, green from 0, 80 and 120; the 10-wide marker
      // ends at 132 in the alarm colour (green); a reversed bar above its limit 100 is safe.
      {&afrBar,
       {{45, 7, kDimRed}, {95, 7, kDimYellow}, {127, 7, kGreen}, {165, 7, kDimGreen}, {100, 25, kGrey}},
       {}},
  };
  for (const auto& bar : kBars) {
    SCOPED_TRACE(std::string(BarRecordName(*bar.record)));
    const auto [left, top] = origin(*bar.record);
    for (const Sample& s : bar.samples) {
      EXPECT_EQ(plat::ImagePixel(kSheet, left + s.x, top + s.y), s.colour) << s.x << ", " << s.y;
    }
    for (int t : bar.numbers.tops) {
      EXPECT_TRUE(DarkInBox(kSheet, left + bar.numbers.x0, top + t, left + bar.numbers.x1, top + t + bar.numbers.height))
          << "number at " << t;
    }
  }
  // The horizontal bars' captions: the label at the left, the value right-aligned before its unit.
  for (const BarRecord* b : {&boostBar, &afrBar}) {
    const auto [left, top] = origin(*b);
    EXPECT_TRUE(DarkInBox(kSheet, left + 2, top + 17, left + 40, top + 33)) << BarRecordName(*b);
    EXPECT_TRUE(DarkInBox(kSheet, left + 140, top + 17, left + 198, top + 33)) << BarRecordName(*b);
  }
}

}  // namespace
}  // namespace k29
