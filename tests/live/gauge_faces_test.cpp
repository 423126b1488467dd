// Gauge faces: geometry, zone fills and scale numbers worked out by hand from the
// catalogue, pixels of drawn faces, degenerate records, and a sheet of every face.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/program_state.h"
#include "core/startup.h"
#include "live/gauge_catalogue.h"
#include "live/gauge_faces.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"

namespace k29 {
namespace {

constexpr uint32_t kBack = 0xD8E9EC;
constexpr int32_t kGreen = 0x008000, kOrange = 0x0080FF, kRed = 0x0000FF;

class GaugeFaces : public ::testing::Test {
 protected:
  void SetUp() override {
    FillSinTable();
    WindowBackColour = kBack;
    for (GaugeRecord* g : AllGaugeRecords()) *g = GaugeRecord{};
    InitGaugeRecords();
  }
  void TearDown() override { plat::ShutdownToolkit(); }
};

int FivePerChar(const std::string& text) { return 5 * static_cast<int>(text.size()); }

TEST_F(GaugeFaces, GeometryFollowsTheSizeClass) {
  struct Row {
    int size, w, h, r1, r2, hub, outline, font;
  };
  for (const Row& r : {Row{60, 120, 103, 52, 39, 7, 8, 8}, Row{70, 140, 120, 60, 45, 7, 8, 10},
                       Row{100, 200, 172, 85, 70, 10, 11, 10}}) {
    const FaceGeometry g = GaugeFaceGeometry(r.size);
    EXPECT_EQ(g.width, r.w);
    EXPECT_EQ(g.height, r.h);
    EXPECT_EQ(g.cx, r.size);
    EXPECT_EQ(g.cy, r.size);
    EXPECT_EQ(g.innerRadius, r.r1);
    EXPECT_EQ(g.numberRadius, r.r2);
    EXPECT_EQ(g.hubRadius, r.hub);
    EXPECT_EQ(g.hubOutlineRadius, r.outline);
    EXPECT_EQ(g.fontHeight, r.font);
  }
}

TEST_F(GaugeFaces, PointsComeFromTheDegreeTablesRoundedToNearest) {
  EXPECT_EQ(PointAtAngle(60, 60, 0, 50).x, 60);
  EXPECT_EQ(PointAtAngle(60, 60, 0, 50).y, 110);    // straight down
  EXPECT_EQ(PointAtAngle(60, 60, 180, 50).y, 10);   // top
  EXPECT_EQ(PointAtAngle(60, 60, 90, 50).x, 10);    // left
  EXPECT_EQ(PointAtAngle(60, 60, 270, 50).x, 110);  // right
  const FacePoint p = PointAtAngle(60, 60, 45, 39);  // 60 -+ 27.58
  EXPECT_EQ(p.x, 32);
  EXPECT_EQ(p.y, 88);
  // Angles outside 0..359 wrap.
  EXPECT_EQ(PointAtAngle(60, 60, 405, 39).x, 32);
  EXPECT_EQ(PointAtAngle(60, 60, -315, 39).y, 88);
}

std::vector<std::string> Texts(const std::vector<ScaleLabel>& labels) {
  std::vector<std::string> texts;
  for (const ScaleLabel& l : labels) texts.push_back(l.text);
  return texts;
}
std::vector<int> Angles(const std::vector<ScaleLabel>& labels) {
  std::vector<int> angles;
  for (const ScaleLabel& l : labels) angles.push_back(l.angle);
  return angles;
}

using Strings = std::vector<std::string>;
using Ints = std::vector<int>;

TEST_F(GaugeFaces, ScaleNumbersOfTheWorkedFaces) {
  struct Row {
    const GaugeRecord* record;
    Strings texts;
    Ints angles;   // empty: not checked
  };
  const Row rows[] = {
      {&smallRpmGauge, {"0", "10", "20", "30", "40", "50", "60", "70", "80", "90"},
       {45, 75, 105, 135, 165, 195, 225, 255, 285, 315}},
      {&smallAfrGauge, {"20", "19", "18", "17", "16", "15", "14", "13", "12", "11", "10"},
       {45, 72, 99, 126, 153, 180, 207, 234, 261, 288, 315}},
      {&smallTpsAccGauge, {"-10", "-8", "-6", "-4", "-2", "0", "2", "4", "6", "8", "10"}, {}},
      {&largeBoostGauge, {"0", "60", "120", "180", "240", "300"}, {45, 99, 153, 207, 261, 315}},
      {&smallBoostGauge, {"0", "5", "10", "15", "20", "25", "30"}, {45, 90, 135, 180, 225, 270, 315}},
      {&smallMapAccGauge, {"-25", "-20", "-15", "-10", "-5", "0", "5", "10", "15", "20", "25"}, {}},
      {&smallAccelGauge, {"-10", "-6", "-2", "2", "6", "10"}, {}},
      {&smallLambdaGauge, {"14", "13", "12", "11", "10", "9", "8", "7", "6"},
       {45, 79, 113, 146, 180, 214, 248, 281, 315}},
      {&mediumOilTempGauge, {"50", "60", "70", "80", "90", "100", "110", "120", "130", "140", "150"}, {}},
      {&smallBatteryGauge, {"6", "7", "8", "9", "10", "11", "12", "13", "14", "15"}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(GaugeRecordName(*row.record)));
    const std::vector<ScaleLabel> labels = GaugeScaleLabels(*row.record, FivePerChar);
    EXPECT_EQ(Texts(labels), row.texts);
    if (!row.angles.empty()) {
      EXPECT_EQ(Angles(labels), row.angles);
    }
  }
  // Centred on the point at radius r2 (32, 88 at 45 degrees on a small face), the top
  // 7 pixels above it; half an odd width rounds up on a normal scale, down on a
  // reversed one.
  const ScaleLabel first = GaugeScaleLabels(smallRpmGauge, FivePerChar).front();   // "0", 5 wide
  EXPECT_EQ(first.left, 29);
  EXPECT_EQ(first.top, 81);
  GaugeRecord reversed = smallAfrGauge;
  reversed.decimals = 2;
  reversed.minValue = 900;   // d = 100: "9" down to "0"
  reversed.maxValue = 0;
  reversed.majorDivisions = 9;
  const std::vector<ScaleLabel> down = GaugeScaleLabels(reversed, FivePerChar);
  ASSERT_EQ(Texts(down).back(), "0");
  const FacePoint end = PointAtAngle(60, 60, 315, 39);
  EXPECT_EQ(down.back().left, end.x - 2);
}

TEST_F(GaugeFaces, ZoneFillsColourWholeSegmentsInOrder) {
  const std::vector<ZoneFill> rpm = GaugeZoneFills(smallRpmGauge);
  EXPECT_EQ(rpm, (std::vector<ZoneFill>{{258, kOrange}, {267, kOrange}, {273, kRed}, {282, kRed}, {291, kRed},
                                        {300, kRed}, {309, kRed}, {318, kRed}}));

  // Reversed: warning from A(170) = 126 to A(150) = 180, at a and a + 3, then the
  // alarm from 0; its last fill at 126 recolours the segment 126..135.
  std::vector<ZoneFill> afr;
  for (int a = 126; a <= 180; a += 9) {
    afr.push_back({a, kOrange});
    afr.push_back({a + 3, kOrange});
  }
  for (int a = 0; a <= 126; a += 9) {
    afr.push_back({a, kRed});
    afr.push_back({a + 3, kRed});
  }
  EXPECT_EQ(GaugeZoneFills(smallAfrGauge), afr);

  EXPECT_TRUE(GaugeZoneFills(smallTpsAccGauge).empty());     // warn = alarm = max
  EXPECT_TRUE(GaugeZoneFills(smallSpeedGauge).empty());
  GaugeRecord noWarning = smallRpmGauge;
  for (int warn : {0, -5}) {
    noWarning.warnFrom = warn;
    const std::vector<ZoneFill> fills = GaugeZoneFills(noWarning);
    ASSERT_FALSE(fills.empty());
    EXPECT_EQ(fills.front(), (ZoneFill{273, kRed}));
  }
  // 27 ticks: a 10-degree step.
  EXPECT_EQ(GaugeTickStep(smallFuelGauge), 10);
  EXPECT_EQ(GaugeTickStep(smallRpmGauge), 9);
  const std::vector<ZoneFill> fuel = GaugeZoneFills(smallFuelGauge);
  ASSERT_GE(fuel.size(), 4u);
  EXPECT_EQ(fuel[0], (ZoneFill{73, smallFuelGauge.warnColour}));
  EXPECT_EQ(fuel[1], (ZoneFill{83, smallFuelGauge.warnColour}));
  EXPECT_EQ(fuel[2], (ZoneFill{93, smallFuelGauge.warnColour}));
  EXPECT_EQ(fuel[3], (ZoneFill{98, smallFuelGauge.alarmColour}));
}

TEST_F(GaugeFaces, DrawnFacesShowTheirZonesAndAClearedLowerSector) {
  DrawGaugeFace(smallRpmGauge);
  ASSERT_TRUE(plat::IsImage(4010));
  EXPECT_EQ(plat::ImageWidth(4010), 120);
  EXPECT_EQ(plat::ImageHeight(4010), 103);
  auto ring = [](int image, int angle, int radius) {
    const FacePoint p = PointAtAngle(60, 60, angle, radius);
    return plat::ImagePixel(image, p.x, p.y);
  };
  EXPECT_EQ(ring(4010, 200, 56), static_cast<uint32_t>(kGreen));
  EXPECT_EQ(ring(4010, 258, 56), static_cast<uint32_t>(kOrange));
  EXPECT_EQ(ring(4010, 300, 56), static_cast<uint32_t>(kRed));
  EXPECT_EQ(ring(4010, 42, 54), kBack);    // inside the cleared sector
  EXPECT_EQ(ring(4010, 318, 54), kBack);
  EXPECT_EQ(ring(4010, 180, 20), kBack);   // inside the ring
  EXPECT_EQ(plat::ImagePixel(4010, 60, 60), 0u);   // hub centre
  EXPECT_EQ(plat::ImagePixel(4010, 60, 55), 0x0080FFu);

  DrawGaugeFace(smallAfrGauge);
  EXPECT_EQ(ring(4011, 100, 56), static_cast<uint32_t>(kRed));
  EXPECT_EQ(ring(4011, 130, 56), static_cast<uint32_t>(kRed));
  EXPECT_EQ(ring(4011, 160, 56), static_cast<uint32_t>(kOrange));
  EXPECT_EQ(ring(4011, 185, 56), static_cast<uint32_t>(kOrange));
  EXPECT_EQ(ring(4011, 250, 56), static_cast<uint32_t>(kGreen));
  EXPECT_EQ(ring(4011, 42, 54), kBack);

  // Drawing changes nothing in the record.
  const GaugeRecord before = largeSpeedGauge;
  DrawGaugeFace(largeSpeedGauge);
  EXPECT_EQ(largeSpeedGauge.label, before.label);
  EXPECT_EQ(largeSpeedGauge.peakValue, before.peakValue);
  EXPECT_EQ(plat::ImageWidth(4079), 200);
  EXPECT_EQ(plat::ImageHeight(4079), 172);
}

TEST_F(GaugeFaces, RecordsWithoutAUsableScaleGetTheirRingOnly) {
  GaugeRecord flat = smallRpmGauge;
  flat.faceImage = 4300;
  flat.maxValue = flat.minValue;
  EXPECT_TRUE(GaugeZoneFills(flat).empty());
  EXPECT_TRUE(GaugeScaleLabels(flat, FivePerChar).empty());
  DrawGaugeFace(flat);
  EXPECT_TRUE(plat::IsImage(4300));

  GaugeRecord noTicks = smallRpmGauge;
  noTicks.faceImage = 4301;
  noTicks.minorTicks = 0;
  noTicks.majorDivisions = 0;
  EXPECT_EQ(GaugeTickStep(noTicks), 0);
  EXPECT_TRUE(GaugeZoneFills(noTicks).empty());
  EXPECT_TRUE(GaugeScaleLabels(noTicks, FivePerChar).empty());
  DrawGaugeFace(noTicks);

  // Values far outside any scale (a log or a changed scale) stay cheap and in range.
  GaugeRecord wild = smallRpmGauge;
  wild.faceImage = 4302;
  wild.minValue = INT32_MIN;
  wild.maxValue = INT32_MAX;
  wild.warnFrom = 1;
  wild.alarmFrom = 2;
  wild.minorTicks = 100000;
  wild.majorDivisions = 100000;
  EXPECT_LE(GaugeZoneFills(wild).size(), 2000u);
  DrawGaugeFace(wild);

  // No image can be made: nothing is drawn and the old image stays.
  plat::CreateImage(4303, 5, 5, 0x123456);
  GaugeRecord none = smallRpmGauge;
  none.faceImage = 4303;
  none.size = 0;
  DrawGaugeFace(none);
  EXPECT_EQ(plat::ImageWidth(4303), 5);
  EXPECT_EQ(plat::ImagePixel(4303, 2, 2), 0x123456u);
}

// A point of a face on the sheet: angle a from straight down, clockwise, at radius r around
// the face's centre (size, size).
struct SheetPoint {
  int x, y;
};
SheetPoint OnFace(int left, int top, int size, int angle, int radius) {
  const double rad = angle * 3.14159265358979 / 180.0;
  return {left + size + static_cast<int>(std::lround(-radius * std::sin(rad))),
          top + size + static_cast<int>(std::lround(radius * std::cos(rad)))};
}

bool IsDark(uint32_t colour) {
  return (colour & 0xFF) < 0x70 && ((colour >> 8) & 0xFF) < 0x70 && ((colour >> 16) & 0xFF) < 0x70;
}

// Whether the box of +-dx, from dyUp above to dyDown below the point, holds a dark pixel.
bool DarkNear(int image, SheetPoint p, int dx, int dyUp, int dyDown) {
  for (int y = p.y - dyUp; y <= p.y + dyDown; ++y)
    for (int x = p.x - dx; x <= p.x + dx; ++x)
      if (IsDark(plat::ImagePixel(image, x, y))) return true;
  return false;
}

// Every face on one sheet, eight to a row. Where faces of each size must show their zones
// and numbers, worked out by hand from their scales: a zone starts at
// (v - min) * 270 / (max - min) + 45 degrees and colours whole 9-degree segments (30
// ticks, sampled mid-segment); number k of D stands at (k * 270 + D / 2) / D + 45 degrees on the number radius.
TEST_F(GaugeFaces, SheetOfEveryFace) {
  DrawAllGaugeFaces();
  constexpr int kSheet = 4400, kColumns = 8;
  ASSERT_TRUE(plat::CreateImage(kSheet, kColumns * 205, 9 * 180, 0xFFFFFF));
  ASSERT_TRUE(plat::StartImageDrawing(kSheet));
  int i = 0;
  for (const GaugeRecord* g : AllGaugeRecords()) {
    ASSERT_TRUE(plat::IsImage(g->faceImage)) << GaugeRecordName(*g);
    plat::DrawImage(g->faceImage, (i % kColumns) * 205, (i / kColumns) * 180);
    ++i;
  }
  plat::StopDrawing();
  const std::filesystem::path shots = std::filesystem::temp_directory_path() / "k29-shots";
  std::filesystem::create_directories(shots);
  EXPECT_TRUE(plat::SaveImagePng(kSheet, (shots / "gauge_faces.png").string()));

  constexpr uint32_t kG = 0x008000, kO = 0x0080FF, kR = 0x0000FF;
  struct Zone {
    int angle;
    uint32_t colour;
  };
  struct Face {
    const GaugeRecord* record;
    int size, ringRadius, numberRadius;   // (size + r1) / 2 and r2 of the size class
    std::vector<Zone> zones;
    std::vector<int> numbers;             // angles where a number stands
    std::vector<int> gaps;                // angles on the number radius where none does
  };
  const Face kFaces[] = {
      // 0..9000, warning 7000 (255 degrees, segment 252..261 on), alarm 7500 (270 on).
      {&smallRpmGauge, 60, 56, 39, {{202, kG}, {247, kG}, {256, kO}, {265, kO}, {274, kR}, {310, kR}},
       {45, 75, 105, 135, 165, 195, 225, 255, 285, 315}, {}},
      // 0..300 in 6, warning 260 (279), alarm 280 (297).
      {&smallBoostGauge, 60, 56, 39, {{148, kG}, {274, kG}, {283, kO}, {292, kO}, {301, kR}, {310, kR}},
       {45, 90, 135, 180, 225, 270, 315}, {}},
      // 200 down to 100: alarm from the start to 135 (alarm 170 at 126), warning to 189 (150 at 180).
      {&smallAfrGauge, 60, 56, 39, {{103, kR}, {130, kR}, {139, kO}, {184, kO}, {193, kG}, {301, kG}},
       {45, 72, 99, 126, 153, 180, 207, 234, 261, 288, 315}, {}},
      // 0..120 in 12, warning 80 (225), alarm 100 (270).
      {&mediumWaterGauge, 70, 65, 45, {{148, kG}, {220, kG}, {229, kO}, {265, kO}, {274, kR}, {310, kR}},
       {45, 68, 90, 113, 135, 158, 180, 203, 225, 248, 270, 293, 315}, {}},
      // The boost scale again in 5: numbers 54 degrees apart, none between them.
      {&largeBoostGauge, 100, 92, 70, {{148, kG}, {274, kG}, {283, kO}, {292, kO}, {301, kR}, {310, kR}},
       {45, 99, 153, 207, 261, 315}, {72, 126, 180, 234, 288}},
      // 0..9000 on a large face: warning from 255, alarm from 270.
      {&largeRpmGauge, 100, 92, 70, {{202, kG}, {247, kG}, {256, kO}, {265, kO}, {274, kR}, {310, kR}},
       {45, 75, 105, 135, 165, 195, 225, 255, 285, 315}, {60, 90, 300}},
  };
  const std::vector<GaugeRecord*> all(AllGaugeRecords().begin(), AllGaugeRecords().end());
  for (const Face& f : kFaces) {
    SCOPED_TRACE(std::string(GaugeRecordName(*f.record)));
    const auto at = std::find(all.begin(), all.end(), f.record);
    ASSERT_NE(at, all.end());
    const int index = static_cast<int>(at - all.begin());
    const int left = (index % kColumns) * 205, top = (index / kColumns) * 180;
    for (const Zone& z : f.zones) {
      const SheetPoint p = OnFace(left, top, f.size, z.angle, f.ringRadius);
      EXPECT_EQ(plat::ImagePixel(kSheet, p.x, p.y), z.colour) << "zone at " << z.angle;
    }
    // The ring is cleared below the centre, just outside both ends of the scale.
    for (int angle : {42, 318}) {
      const SheetPoint cleared = OnFace(left, top, f.size, angle, f.ringRadius);
      EXPECT_EQ(plat::ImagePixel(kSheet, cleared.x, cleared.y), kBack) << "cleared at " << angle;
    }
    for (int angle : f.numbers) {
      EXPECT_TRUE(DarkNear(kSheet, OnFace(left, top, f.size, angle, f.numberRadius), 6, 7, 3))
          << "number at " << angle;
    }
    for (int angle : f.gaps) {
      EXPECT_FALSE(DarkNear(kSheet, OnFace(left, top, f.size, angle, f.numberRadius), 3, 3, 3)) << "gap at " << angle;
    }
  }
}

}  // namespace
}  // namespace k29
