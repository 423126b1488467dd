// Needles over a gauge face: angles of the catalogue's scales, the peak hold and its
// decay, the value texts, and the needles as drawn.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>

#include "core/program_state.h"
#include "core/startup.h"
#include "live/gauge_catalogue.h"
#include "live/gauge_faces.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "support/toolkit_fixture.h"
#include "tuning/dial_gauges.h"

namespace k29 {
namespace {

constexpr uint32_t kOrange = 0x0080FF;
constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kGreen = 0x008000;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kFace = 0xD8E9EC;

TEST(DialGauges, AnglesOfTheCatalogueScales) {
  struct Case {
    int32_t value, minValue, maxValue, angle;
  };
  const Case cases[] = {
      {4500, 0, 9000, 180},     // RPM: needle up
      {0, 0, 9000, 45},
      {9000, 0, 9000, 315},
      {150, 200, 100, 180},     // A/F, reversed
      {250, 200, 100, 45},      // below the reversed scale's start
      {50, 200, 100, 315},
      {100, 140, 60, 180},      // Lambda
      {-20, -10, 50, 45},       // far below
      {900, -10, 50, 315},      // far above
      {1, 0, 9000, 45},         // truncation toward zero
      {34, 0, 9000, 46},
      {77, 50, 50, 45},         // no range: the scale's start
      {INT32_MAX, INT32_MIN, INT32_MAX, 315},   // the product needs 64 bits
      {INT32_MIN, INT32_MAX, INT32_MIN, 315},
      {0, INT32_MIN, INT32_MAX, 180},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GaugeAngle(c.value, c.minValue, c.maxValue), c.angle) << c.value << " on " << c.minValue << ".." << c.maxValue;
  }
}

TEST(DialGauges, NeedleEndsComeFromTheSinTable) {
  FillSinTable();
  struct Case {
    int32_t angle, length;
    int x, y;
  };
  const Case cases[] = {
      {0, 40, 60, 100},    // straight down
      {90, 40, 20, 60},    // left
      {180, 40, 60, 20},   // up
      {270, 40, 100, 60},  // right
      {45, 40, 32, 88},    // 60 - 28.28, 60 + 28.28
      {315, 75, 113, 113}, // 60 + 53.03
      {135, 47, 27, 27},   // 60 - 33.23
  };
  for (const Case& c : cases) {
    const NeedlePoint p = NeedleEnd(60, 60, c.length, c.angle);
    EXPECT_EQ(p.x, c.x) << c.angle;
    EXPECT_EQ(p.y, c.y) << c.angle;
  }
}

TEST(DialGauges, ValueTextsByDecimals) {
  EXPECT_EQ(GaugeValueText(4500, 0), "4500");
  EXPECT_EQ(GaugeValueText(147, 1), "14.7");
  EXPECT_EQ(GaugeValueText(100, 2), "1.00");
  EXPECT_EQ(GaugeValueText(5, 2), "0.05");
  EXPECT_EQ(GaugeValueText(-5, 1), "-0.5");
  EXPECT_EQ(GaugeValueText(-250, 1), "-25.0");
  EXPECT_EQ(GaugeValueText(456, 1), "45.6");
  EXPECT_EQ(GaugeValueText(123, 3), "");
  EXPECT_EQ(GaugeValueText(123, -1), "");
}

TEST(DialGauges, ShortHeldPeakHoldsTwentyDrawingsThenDecays) {
  int32_t peak = 0, counter = 0;
  EXPECT_EQ(AdvancePeak(1000, 1, peak, counter), 1000);
  for (int call = 2; call <= 20; ++call) {
    EXPECT_EQ(AdvancePeak(0, 1, peak, counter), 1000) << call;
    EXPECT_EQ(peak, 1000) << call;
  }
  // The 21st drawing still shows 1000, then keeps 92 %.
  EXPECT_EQ(AdvancePeak(0, 1, peak, counter), 1000);
  EXPECT_EQ(peak, 920);
  EXPECT_EQ(AdvancePeak(0, 1, peak, counter), 920);
  EXPECT_EQ(peak, 846);
  EXPECT_EQ(AdvancePeak(0, 1, peak, counter), 846);
  EXPECT_EQ(peak, 778);
  // A larger value is a new peak, held again.
  EXPECT_EQ(AdvancePeak(900, 1, peak, counter), 900);
  EXPECT_EQ(counter, 19);
  EXPECT_EQ(peak, 900);
}

TEST(DialGauges, PeakWithoutShortHoldStaysAndDecayReachesZero) {
  int32_t peak = 0, counter = 0;
  AdvancePeak(500, 0, peak, counter);
  for (int i = 0; i < 100; ++i) AdvancePeak(-20, 0, peak, counter);
  EXPECT_EQ(peak, 500);
  EXPECT_EQ(counter, 20);
  // Each decay moves at least 1 toward zero; a large peak cannot overflow.
  peak = INT32_MAX;
  counter = 0;
  for (int i = 0; i < 400; ++i) AdvancePeak(INT32_MIN, 1, peak, counter);
  EXPECT_EQ(peak, 0);
  peak = -1000;   // a negative peak decays toward zero as well
  counter = 0;
  AdvancePeak(-5000, 1, peak, counter);
  EXPECT_EQ(peak, -920);
}

class NeedleDrawing : public testing::FreshToolkitTest {
 protected:
  static constexpr int kImage = 4010;
  void SetUp() override {
    FreshToolkitTest::SetUp();
    FillSinTable();
  }

  static GaugeNeedles Small() {
    GaugeNeedles n;
    n.size = 60;
    n.needleLength = 40;
    return n;
  }
  void Draw(const GaugeNeedles& n) {
    ASSERT_TRUE(plat::CreateImage(kImage, 120, 103, kFace));
    ASSERT_TRUE(plat::StartImageDrawing(kImage));
    DrawGaugeNeedles(n, 60, 60);
    plat::StopDrawing();
  }
  static uint32_t At(int x, int y) { return plat::ImagePixel(kImage, x, y); }
  static int Count(uint32_t colour) {
    int c = 0;
    for (int y = 0; y < 103; ++y)
      for (int x = 0; x < 120; ++x) c += At(x, y) == colour;
    return c;
  }
};

TEST_F(NeedleDrawing, MainPeakAndSecondNeedlesWithTheCentreDot) {
  GaugeNeedles n = Small();
  n.mainAngle = 180;    // up
  n.peakShown = true;
  n.peakAngle = 270;    // right
  n.secondShown = true;
  n.secondAngle = 90;   // left
  Draw(n);
  EXPECT_EQ(At(60, 60), kBlack);
  EXPECT_EQ(At(60, 40), kOrange);
  EXPECT_EQ(At(62, 40), kOrange);    // 5 pixels wide
  EXPECT_EQ(At(63, 40), kFace);
  EXPECT_EQ(At(60, 20), kOrange);    // to the end
  EXPECT_EQ(At(60, 17), kFace);      // the round pen end covers 2 beyond
  EXPECT_EQ(At(80, 60), kRed);
  EXPECT_EQ(At(80, 61), kRed);       // 3 pixels wide
  EXPECT_EQ(At(80, 62), kFace);
  EXPECT_EQ(At(40, 60), kGreen);
}

TEST_F(NeedleDrawing, PeakAndSecondNeedlesHideWhereTheMainNeedlePoints) {
  GaugeNeedles n = Small();
  n.mainAngle = 200;
  n.peakShown = true;
  n.peakAngle = 200;
  n.secondShown = true;
  n.secondAngle = 200;
  Draw(n);
  EXPECT_EQ(Count(kRed), 0);
  EXPECT_EQ(Count(kGreen), 0);
  EXPECT_GT(Count(kOrange), 150);
  n.peakShown = false;
  n.peakAngle = 90;
  n.secondShown = false;
  n.secondAngle = 270;
  Draw(n);
  EXPECT_EQ(Count(kRed), 0);
  EXPECT_EQ(Count(kGreen), 0);
}

TEST_F(NeedleDrawing, ValueTextBelowTheCentreAndTheSecondLineWhenUp) {
  // Texts lie below the centre, between y = cy + size / 2 - 16 and the face's bottom.
  auto inkRows = [&](int y0, int y1) {
    int c = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = 20; x < 100; ++x) c += At(x, y) == kBlack;
    return c;
  };
  GaugeNeedles n = Small();
  n.mainAngle = 180;
  n.valueText = "4500";
  Draw(n);
  EXPECT_GT(inkRows(87, 102), 10);   // y = 60 + 30 - 3
  EXPECT_EQ(inkRows(61, 86), 0);
  n.textUp = true;
  n.extraText = "45.6";
  Draw(n);
  EXPECT_GT(inkRows(74, 86), 10);    // y = 60 + 30 - 16
  EXPECT_GT(inkRows(95, 102), 5);    // the second line from y = 95
  n.valueText.clear();
  n.extraText.clear();
  Draw(n);
  EXPECT_EQ(inkRows(61, 102), 0);
}

// ---- The two routes over a record -------------------------------------------------------------

class GaugeRoutes : public testing::FreshToolkitTest {
 protected:
  static constexpr int kWindow = 50;
  static constexpr int kFaceImage = 4015;
  static constexpr int kGrab = 4999;
  void SetUp() override {
    FreshToolkitTest::SetUp();
    FillSinTable();
    // A plain face: background, ring and hub.
    ASSERT_TRUE(plat::CreateImage(kFaceImage, 120, 103, kFace));
    plat::StartImageDrawing(kFaceImage);
    plat::DrawCircleOutline(60, 60, 58, kBlack);
    plat::DrawCircle(60, 60, 6, 0x404040);
    plat::StopDrawing();
    ASSERT_NE(plat::OpenWindow(kWindow, 0, 0, 300, 140, "gauges", plat::WindowInvisible), 0);
    ASSERT_TRUE(plat::ImageGadget(501, 10, 10, 120, 103, kFaceImage));
    ASSERT_TRUE(plat::ImageGadget(502, 150, 10, 120, 103, kFaceImage));
    plat::ShowWindow(kWindow);
  }

  static GaugeRecord SmallRpm() {
    GaugeRecord r;
    r.faceImage = kFaceImage;
    r.size = 60;
    r.needleLength = 40;
    r.minValue = 0;
    r.maxValue = 9000;
    r.value = 4500;
    return r;
  }
  // The small rpm gauge with every part shown: held peak, second needle, raised text and
  // an extra value.
  static GaugeRecord EveryPart() {
    GaugeRecord r = SmallRpm();
    r.peakEnabled = 1;
    r.peakValue = 7000;
    r.secondNeedle = 1;
    r.secondValue = 2000;
    r.textUp = 1;
    r.extraValue = 456;
    r.extraDecimals = 1;
    return r;
  }
  // What gadget 501 shows after the window route, as pixels of the gadget.
  static uint32_t Shown(int x, int y) { return plat::ImagePixel(kGrab, 10 + x, 10 + y); }
  static void GrabWindow() { ASSERT_TRUE(plat::GrabWindowImage(kWindow, kGrab)); }
  static int CountScratch(uint32_t colour) {
    int c = 0;
    for (int y = 0; y < 103; ++y)
      for (int x = 0; x < 120; ++x) c += plat::ImagePixel(kGaugeScratchImage, x, y) == colour;
    return c;
  }
};

TEST_F(GaugeRoutes, BothRoutesDrawTheSamePixelsAndLeaveTheFace) {
  GaugeRecord onWindow = EveryPart();
  GaugeRecord onImage = onWindow;
  DrawDialGaugeOnWindow(501, kWindow, onWindow);
  DrawDialGaugeOnImage(502, onImage);
  EXPECT_EQ(plat::GetGadgetState(501), kFaceImage);
  EXPECT_EQ(plat::GetGadgetState(502), kGaugeScratchImage);
  GrabWindow();
  int differing = 0;
  for (int y = 0; y < 103; ++y)
    for (int x = 0; x < 120; ++x) differing += Shown(x, y) != plat::ImagePixel(kGaugeScratchImage, x, y);
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(plat::ImagePixel(kGaugeScratchImage, 60, 60), kBlack);
  EXPECT_GT(CountScratch(kRed), 40);
  EXPECT_GT(CountScratch(kGreen), 40);
  // The face itself keeps no needle.
  EXPECT_EQ(plat::ImagePixel(kFaceImage, 60, 30), kFace);
  EXPECT_EQ(onWindow.peakValue, onImage.peakValue);

  // The next tick's window drawing starts from the face again.
  onWindow.value = 0;
  onWindow.peakEnabled = 0;
  onWindow.secondNeedle = 0;
  DrawDialGaugeOnWindow(501, kWindow, onWindow);
  GrabWindow();
  EXPECT_EQ(Shown(60, 30), kFace);

  const std::filesystem::path shots = std::filesystem::temp_directory_path() / "k29-shots";
  std::filesystem::create_directories(shots);
  EXPECT_TRUE(plat::SaveImagePng(kGaugeScratchImage, (shots / "gauge_three_needles.png").string()));
}

TEST_F(GaugeRoutes, PeakNeedleDecaysWithTheRecordAndHidesOnTheMainNeedle) {
  GaugeRecord r = SmallRpm();
  r.peakEnabled = 1;
  r.peakShortHold = 1;
  r.value = 1000;
  DrawDialGaugeOnImage(502, r);
  EXPECT_EQ(CountScratch(kRed), 0);   // the peak is the value: no red needle
  r.value = 0;
  for (int call = 2; call <= 21; ++call) DrawDialGaugeOnImage(502, r);
  EXPECT_EQ(r.peakValue, 920);
  DrawDialGaugeOnImage(502, r);
  DrawDialGaugeOnImage(502, r);
  EXPECT_EQ(r.peakValue, 778);
  EXPECT_GT(CountScratch(kRed), 20);
  // Without "Hold Peak" the held peak neither moves nor shows.
  r.peakEnabled = 0;
  DrawDialGaugeOnWindow(501, kWindow, r);
  DrawDialGaugeOnImage(502, r);
  EXPECT_EQ(r.peakValue, 778);
  EXPECT_EQ(CountScratch(kRed), 0);
}

TEST_F(GaugeRoutes, ValueTextsFollowDecimalsAndTextUp) {
  auto inkBelowCentre = [](int y0, int y1) {
    int c = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = 25; x < 96; ++x) c += plat::ImagePixel(kGaugeScratchImage, x, y) == kBlack;   // inside the ring
    return c;
  };
  GaugeRecord lambda = SmallRpm();   // the Lambda scale: 1.00 points up
  lambda.minValue = 140;
  lambda.maxValue = 60;
  lambda.value = 100;
  lambda.decimals = 2;
  DrawDialGaugeOnImage(502, lambda);
  EXPECT_EQ(plat::ImagePixel(kGaugeScratchImage, 60, 25), kOrange);
  EXPECT_GT(inkBelowCentre(87, 102), 10);
  lambda.decimals = 3;
  DrawDialGaugeOnImage(502, lambda);
  EXPECT_EQ(inkBelowCentre(70, 102), 0);
  // textUp: the value moves up and the second line shows the extra value.
  lambda.decimals = 2;
  lambda.textUp = 1;
  lambda.extraValue = 456;
  lambda.extraDecimals = 1;
  DrawDialGaugeOnImage(502, lambda);
  EXPECT_GT(inkBelowCentre(74, 86), 10);
  EXPECT_GT(inkBelowCentre(95, 102), 5);
  lambda.extraDecimals = 7;
  DrawDialGaugeOnImage(502, lambda);
  EXPECT_EQ(inkBelowCentre(96, 102), 0);
}

TEST_F(GaugeRoutes, ScaleWithoutRangeAndMissingFaceDoNotFault) {
  GaugeRecord flat = SmallRpm();
  flat.minValue = flat.maxValue = 300;
  flat.value = 800;
  DrawDialGaugeOnImage(502, flat);
  // Needle at 45 degrees: toward the lower left.
  EXPECT_EQ(plat::ImagePixel(kGaugeScratchImage, 45, 75), kOrange);
  GaugeRecord lost = SmallRpm();
  lost.faceImage = 4444;   // never drawn
  lost.peakEnabled = 1;
  lost.value = 50;
  DrawDialGaugeOnImage(502, lost);
  DrawDialGaugeOnWindow(501, kWindow, lost);
  DrawDialGaugeOnImage(9999, lost);
  EXPECT_EQ(lost.peakValue, 50);
}

// A remembered gauge is drawn again only when something it shows changed; the held peak
// advances on every call, drawn or not.
TEST_F(GaugeRoutes, DrawnGaugesDrawAgainOnlyWhatChanged) {
  constexpr int kOtherFace = 4016;
  ASSERT_TRUE(plat::CopyImage(kFaceImage, kOtherFace));
  constexpr uint32_t kStamp = 0xFF00FF;
  GaugeRecord r = EveryPart();
  DrawnGauges drawn;
  // The image route copies the face into the scratch image: a stamp there survives only
  // when nothing was drawn.
  auto stamp = [] {
    ASSERT_TRUE(plat::StartImageDrawing(kGaugeScratchImage));
    plat::DrawBox(0, 0, 1, 1, kStamp);
    plat::StopDrawing();
  };
  auto drawnAgain = [] { return plat::ImagePixel(kGaugeScratchImage, 0, 0) != kStamp; };

  struct Change {
    const char* what;
    void (*change)(GaugeRecord&);
  };
  const Change kChanges[] = {
      {"value, same needle angle", [](GaugeRecord& g) { g.value += 1; }},
      {"value", [](GaugeRecord& g) { g.value += 500; }},
      {"second value", [](GaugeRecord& g) { g.secondValue += 1000; }},
      {"second needle off", [](GaugeRecord& g) { g.secondNeedle = 0; }},
      {"second needle on", [](GaugeRecord& g) { g.secondNeedle = 1; }},
      {"peak reset", [](GaugeRecord& g) { g.peakValue = g.minValue; }},
      {"new peak", [](GaugeRecord& g) { g.value += 2000; }},
      {"value below the held peak", [](GaugeRecord& g) { g.value -= 2000; }},
      {"hold peak off", [](GaugeRecord& g) { g.peakEnabled = 0; }},
      {"hold peak on", [](GaugeRecord& g) { g.peakEnabled = 1; }},
      {"extra value", [](GaugeRecord& g) { g.extraValue += 1; }},
      {"extra decimals", [](GaugeRecord& g) { g.extraDecimals = 2; }},
      {"text up off", [](GaugeRecord& g) { g.textUp = 0; }},
      {"decimals", [](GaugeRecord& g) { g.decimals = 1; }},
      {"size", [](GaugeRecord& g) { g.size -= 1; }},
      {"needle length", [](GaugeRecord& g) { g.needleLength -= 5; }},
      {"scale start", [](GaugeRecord& g) { g.minValue -= 1000; }},
      {"scale end", [](GaugeRecord& g) { g.maxValue += 1000; }},
      {"face image", [](GaugeRecord& g) { g.faceImage = kOtherFace; }},
      {"a face drawn anew", [](GaugeRecord&) {
         GaugeRecord other;
         other.faceImage = 4017;
         other.size = 30;
         DrawGaugeFace(other);
       }},
  };
  for (const Change& c : kChanges) {
    SCOPED_TRACE(c.what);
    drawn.DrawOnImage(502, r);
    stamp();
    drawn.DrawOnImage(502, r);
    EXPECT_FALSE(drawnAgain()) << "unchanged: the gadget keeps its picture";
    c.change(r);
    drawn.DrawOnImage(502, r);
    EXPECT_TRUE(drawnAgain());
    EXPECT_EQ(plat::GetGadgetState(502), kGaugeScratchImage);
  }

  // The popup's item number and the face's own fields are not drawn over the face.
  stamp();
  r.menuId += 1;
  r.label = "other";
  drawn.DrawOnImage(502, r);
  EXPECT_FALSE(drawnAgain());

  // Another record at the gadget (even one that draws the same), the other route, the
  // gadget showing another image, and a forgotten drawing: each is drawn.
  GaugeRecord twin = r;
  drawn.DrawOnImage(502, twin);
  EXPECT_TRUE(drawnAgain());
  stamp();
  drawn.DrawOnWindow(502, kWindow, twin);
  drawn.DrawOnImage(502, twin);
  EXPECT_TRUE(drawnAgain());
  stamp();
  plat::SetGadgetState(502, kFaceImage);
  drawn.DrawOnImage(502, twin);
  EXPECT_TRUE(drawnAgain());
  stamp();
  drawn.Forget();
  drawn.DrawOnImage(502, twin);
  EXPECT_TRUE(drawnAgain());

  // The window route: an unchanged gauge keeps the needles the gadget shows.
  GaugeRecord w = SmallRpm();
  drawn.DrawOnWindow(501, kWindow, w);
  ASSERT_TRUE(plat::StartGadgetDrawing(501));
  plat::DrawBox(0, 0, 1, 1, kStamp);
  plat::StopDrawing();
  drawn.DrawOnWindow(501, kWindow, w);
  GrabWindow();
  EXPECT_EQ(Shown(0, 0), kStamp);
  w.value += 100;
  drawn.DrawOnWindow(501, kWindow, w);
  GrabWindow();
  EXPECT_EQ(Shown(0, 0), kFace);
  EXPECT_EQ(plat::GetGadgetState(501), kFaceImage);

  // The held peak decays on every call, each step drawn, exactly as when drawn each time.
  GaugeRecord decaying = SmallRpm();
  decaying.peakEnabled = 1;
  decaying.peakShortHold = 1;
  decaying.value = 1000;
  drawn.DrawOnImage(502, decaying);
  decaying.value = 0;
  for (int call = 2; call <= 21; ++call) drawn.DrawOnImage(502, decaying);
  EXPECT_EQ(decaying.peakValue, 920);
  drawn.DrawOnImage(502, decaying);
  stamp();
  drawn.DrawOnImage(502, decaying);
  EXPECT_EQ(decaying.peakValue, 778);
  EXPECT_TRUE(drawnAgain());
  EXPECT_GT(CountScratch(kRed), 20);
}

TEST_F(GaugeRoutes, CatalogueRpmFaceWithAllThreeNeedles) {
  ASSERT_TRUE(plat::LoadFont(2710, "Arial", 10));
  InitGaugeRecords();
  GaugeRecord r = smallRpmGauge;
  DrawGaugeFace(r);
  ASSERT_TRUE(plat::IsImage(r.faceImage));
  r.value = 4500;
  r.peakEnabled = 1;
  r.peakValue = 7000;
  r.secondNeedle = 1;
  r.secondValue = 2500;
  DrawDialGaugeOnImage(502, r);
  EXPECT_EQ(plat::ImagePixel(kGaugeScratchImage, 60, 25), kOrange);
  EXPECT_GT(CountScratch(kRed), 20);
  const std::filesystem::path shots = std::filesystem::temp_directory_path() / "k29-shots";
  std::filesystem::create_directories(shots);
  EXPECT_TRUE(plat::SaveImagePng(kGaugeScratchImage, (shots / "gauge_small_rpm_needles.png").string()));
}

}  // namespace
}  // namespace k29
