// The size a gadget's text is drawn in: its font, or where the text is wider than the room
// the gadget leaves it, the largest whole pixel size of that font at which it fits (not
// below 7 pixels); and status bar fields side by side at their widths, each text free to
// use the whole inside of its field.
//
// The expected sizes are worked out from Arial's advance widths in 2048ths of the size
// (the font the windows name; its metric twin stands in for it where Arial is missing):
// space 569; a, d, e, h, n, o, p, u and the digits 1139; c, k, s, v, y 1024; i, l 455;
// m 1706; r 682; t, f, '.', ':' 569; w 1479; C, D, U 1479; E, P, S, V 1366; F, T 1251;
// L 1139; M 1706; O 1593; W 1933. Arial 10 is 13 pixels and Arial 12 is 16 at the
// screen's 96 dots per inch; gadgets without a font have 10.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "support/toolkit_fixture.h"

namespace {

class TextSizes : public k29::testing::FreshToolkitTest {
 protected:
  void SetUp() override {
    FreshToolkitTest::SetUp();
    plat::LoadFont(kArial10, "Arial", 10);
    plat::LoadFont(kArial12, "Arial", 12);
  }

  static constexpr int kArial10 = 901;
  static constexpr int kArial12 = 902;
};

std::optional<plat::test::ShownText> GadgetText(int window, int gadget) {
  for (const plat::test::ShownText& t : plat::test::ShownTexts(window)) {
    if (t.gadget == gadget) return t;
  }
  return std::nullopt;
}

std::optional<plat::test::ShownText> FieldText(int window, int bar, int field) {
  for (const plat::test::ShownText& t : plat::test::ShownTexts(window)) {
    if (t.gadget == 0 && t.statusBar == bar && t.field == field) return t;
  }
  return std::nullopt;
}

TEST_F(TextSizes, ATextWiderThanItsGadgetIsDrawnInTheLargestSizeThatFits) {
  struct Case {
    const char* what;
    plat::GadgetKind kind;
    int w, h;
    int font;   // 0: the default gadget font
    int flags;
    const char* text;
    int namedPixels;
    int drawnPixels;
  };
  const Case kCases[] = {
      // 5922/2048 of the size: 37.6 at 13 pixels, 34.7 at 12 in a 35-pixel text.
      {"column header", plat::GadgetKind::Text, 35, 20, kArial10, plat::AlignCenter, "Speed", 13, 12},
      {"column header with room", plat::GadgetKind::Text, 40, 20, kArial10, plat::AlignCenter, "Speed", 13, 13},
      // 13089/2048: 83.1 at 13, 76.7 at 12, inside the 78 pixels of an 80-pixel button's face.
      {"button", plat::GadgetKind::Button, 80, 30, kArial10, 0, "Close Window", 13, 12},
      // 44.7 even at 7 pixels in 20: the smallest size, and still cut.
      {"text that cannot fit", plat::GadgetKind::Text, 20, 20, kArial10, plat::AlignLeft, "Close Window", 13, 7},
      // Two lines at 16: "Select" 44.5 and "COM Port" 71.1 in 78.
      {"two-line button", plat::GadgetKind::Button, 80, 40, kArial12, plat::MultiLine, "Select COM Port", 16, 16},
      // At 16 "Close this" (70.2) leaves no room for "Window" in 88, nor "Window" for "now":
      // three lines, which 38 pixels do not hold; at 15 "Close this" and "Window now" (85.0).
      {"three-line button", plat::GadgetKind::Button, 90, 40, kArial12, plat::MultiLine, "Close this Window now",
       16, 15},
      // One word of 14572/2048: 71.2 at 10, 64.0 at 9, in the 68 pixels of a 70-pixel button.
      {"word wider than a two-line button", plat::GadgetKind::Button, 70, 40, kArial12, plat::MultiLine,
       "Synchronisation", 16, 9},
      // 11384/2048: 55.6 at 10, 50.0 at 9, after the 13-pixel box and its 3-pixel gap in 70.
      {"check box", plat::GadgetKind::CheckBox, 70, 20, 0, 0, "store Values", 10, 9},
      // Texts that scroll, and names that may be long, keep their font and are cut.
      {"string field", plat::GadgetKind::String, 40, 20, kArial10, 0, "Close Window", 13, 13},
      {"long name", plat::GadgetKind::Text, 40, 20, kArial10, plat::AlignLeft | plat::LongText, "Close Window", 13,
       13},
  };
  ASSERT_NE(plat::OpenWindow(1, 0, 0, 400, 300, "sizes", plat::WindowInvisible), 0);
  int number = 10;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ++number;
    const plat::GadgetDef def{c.kind, number, 10, 10 + number, c.w, c.h, c.text, c.flags, 0, c.font};
    ASSERT_TRUE(plat::CreateGadgets({&def, 1}));
    const auto shown = GadgetText(1, number);
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->namedPixels, c.namedPixels);
    EXPECT_EQ(shown->drawnPixels, c.drawnPixels);
    // The gadget keeps its place and size.
    EXPECT_EQ(plat::GadgetX(number), 10);
    EXPECT_EQ(plat::GadgetY(number), 10 + number);
    EXPECT_EQ(plat::GadgetWidth(number), c.w);
    EXPECT_EQ(plat::GadgetHeight(number), c.h);
    plat::FreeGadget(number);
  }
}

TEST_F(TextSizes, TheSizeFollowsTheTextTheGadgetsSizeAndItsFont) {
  ASSERT_NE(plat::OpenWindow(1, 0, 0, 400, 300, "sizes", plat::WindowInvisible), 0);
  // In the default 10 pixels "Speed" (28.9) fits 35 pixels; in Arial 10 it does not.
  ASSERT_TRUE(plat::TextGadget(1051, 55, 30, 35, 20, "Speed", plat::AlignCenter));
  EXPECT_EQ(GadgetText(1, 1051)->drawnPixels, 10);
  plat::SetGadgetFont(1051, kArial10);
  EXPECT_EQ(GadgetText(1, 1051)->drawnPixels, 12);
  // "min." (1706 + 455 + 1139 + 569 = 3869: 24.6 at 13) fits.
  plat::SetGadgetText(1051, "min.");
  EXPECT_EQ(GadgetText(1, 1051)->drawnPixels, 13);
  plat::SetGadgetText(1051, "Speed");
  EXPECT_EQ(GadgetText(1, 1051)->drawnPixels, 12);
  plat::ResizeGadget(1051, 55, 30, 40, 20);
  EXPECT_EQ(GadgetText(1, 1051)->drawnPixels, 13);
  plat::ResizeGadget(1051, 55, 30, 35, 20);
  EXPECT_EQ(GadgetText(1, 1051)->drawnPixels, 12);
  EXPECT_EQ(plat::GadgetX(1051), 55);
  EXPECT_EQ(plat::GadgetWidth(1051), 35);
}

TEST_F(TextSizes, ATextIsMeasuredOncePerFontAndWrappingWidth) {
  ASSERT_NE(plat::OpenWindow(1, 0, 0, 400, 300, "sizes", plat::WindowInvisible), 0);
  const auto text = [](int number, int x, int w, int h, const char* t, int flags, int font) {
    const plat::GadgetDef def{plat::GadgetKind::Text, number, x, 10, w, h, t, flags, 0, font};
    return plat::CreateGadgets({&def, 1});
  };
  // "Speed" in Arial 10 does not fit 35 pixels at 13 and fits at 12 (see above).
  ASSERT_TRUE(text(1061, 10, 35, 20, "Speed", plat::AlignCenter, kArial10));
  EXPECT_EQ(GadgetText(1, 1061)->drawnPixels, 12);
  const int64_t measured = plat::test::TextFitMeasurements();
  // The same text, font and room again: the size found before, measured once only.
  ASSERT_TRUE(text(1062, 60, 35, 20, "Speed", plat::AlignCenter, kArial10));
  EXPECT_EQ(GadgetText(1, 1062)->drawnPixels, 12);
  EXPECT_EQ(plat::test::TextFitMeasurements(), measured);
  // A wider room takes the named size back, from the widths already measured.
  plat::ResizeGadget(1062, 60, 10, 40, 20);
  EXPECT_EQ(GadgetText(1, 1062)->drawnPixels, 13);
  EXPECT_EQ(GadgetText(1, 1061)->drawnPixels, 12);
  EXPECT_EQ(plat::test::TextFitMeasurements(), measured);
  // A text switching between two values is measured once for each.
  plat::SetGadgetText(1061, "min.");
  EXPECT_EQ(GadgetText(1, 1061)->drawnPixels, 13);
  plat::SetGadgetText(1061, "Speed");
  EXPECT_EQ(GadgetText(1, 1061)->drawnPixels, 12);
  plat::SetGadgetText(1061, "min.");
  plat::SetGadgetText(1061, "Speed");
  EXPECT_EQ(plat::test::TextFitMeasurements(), measured + 1);
  // Another font is measured anew: in 35 pixels Arial 12's 16 pixels, then 15 and 14 (46.3,
  // 43.4 and 40.5 wide) are too wide; at 13 and 12 it is the font measured above.
  plat::ResizeGadget(1062, 60, 10, 35, 20);
  plat::SetGadgetFont(1062, kArial12);
  EXPECT_EQ(GadgetText(1, 1062)->namedPixels, 16);
  EXPECT_EQ(GadgetText(1, 1062)->drawnPixels, 12);
  EXPECT_EQ(plat::test::TextFitMeasurements(), measured + 4);
}

TEST_F(TextSizes, AWrappingTextIsMeasuredAgainForAnotherWidth) {
  ASSERT_NE(plat::OpenWindow(1, 0, 0, 400, 300, "sizes", plat::WindowInvisible), 0);
  const auto button = [](int number, int y, int w) {
    const plat::GadgetDef def{plat::GadgetKind::Button, number, 10, y, w, 40, "Close this Window now",
                              plat::MultiLine, 0, kArial12};
    return plat::CreateGadgets({&def, 1});
  };
  // Three lines at 16 in 90 pixels, two at 15 (see above).
  ASSERT_TRUE(button(1071, 10, 90));
  EXPECT_EQ(GadgetText(1, 1071)->drawnPixels, 15);
  const int64_t measured = plat::test::TextFitMeasurements();
  ASSERT_TRUE(button(1072, 60, 90));
  EXPECT_EQ(GadgetText(1, 1072)->drawnPixels, 15);
  EXPECT_EQ(plat::test::TextFitMeasurements(), measured);
  // In 118 pixels "Close this" and "Window now" (70.2 and 90.7) make two lines at 16.
  ASSERT_TRUE(button(1073, 110, 120));
  EXPECT_EQ(GadgetText(1, 1073)->drawnPixels, 16);
  EXPECT_GT(plat::test::TextFitMeasurements(), measured);
}

TEST_F(TextSizes, TheMeasuredTextsAreBoundedAndThoseInUseStay) {
  ASSERT_NE(plat::OpenWindow(1, 0, 0, 400, 300, "sizes", plat::WindowInvisible), 0);
  // Every text here fits its 200 pixels at the first size tried: one measurement each.
  ASSERT_TRUE(plat::TextGadget(1081, 10, 10, 200, 20, "first", plat::AlignLeft));
  ASSERT_TRUE(plat::TextGadget(1082, 10, 40, 200, 20, "on", plat::AlignLeft));
  const int64_t measured = plat::test::TextFitMeasurements();
  // Twenty thousand values one after the other, and beside them "off" and "on" written in
  // turn again and again: "off" is measured once, "on" not again.
  constexpr int kValues = 20000;
  for (int i = 0; i < kValues; ++i) {
    plat::SetGadgetText(1081, std::to_string(i));
    if (i % 100 == 0) plat::SetGadgetText(1082, i % 200 == 0 ? "off" : "on");
  }
  EXPECT_EQ(plat::test::TextFitMeasurements(), measured + kValues + 1);
  // The first text, not shown since, was let go and is measured anew.
  plat::SetGadgetText(1081, "first");
  EXPECT_EQ(plat::test::TextFitMeasurements(), measured + kValues + 2);
  EXPECT_EQ(GadgetText(1, 1081)->drawnPixels, 10);
}

// " Date: 17.12.2026      Time: 14:05:09": 33358/2048 of the status bar's 12 pixels, 195.5.
constexpr const char* kDateTime = " Date: 17.12.2026      Time: 14:05:09";

TEST_F(TextSizes, StatusBarFieldsStandSideBySideAndTheLastEndsAtTheWindowsEdge) {
  struct Bar {
    int windowWidth;
    int widths[4];
    int roomX[4];   // inside each field's one-pixel frame
    int room[4];
  };
  const Bar kBars[] = {
      // Four fields of 200 in 799 pixels: the last one ends at the edge, 199 wide.
      {799, {200, 200, 200, 200}, {1, 201, 401, 601}, {198, 198, 198, 197}},
      {800, {150, 250, 200, 200}, {1, 151, 401, 601}, {148, 248, 198, 198}},
  };
  for (const Bar& b : kBars) {
    SCOPED_TRACE(b.windowWidth);
    ASSERT_NE(plat::OpenWindow(4, 0, 0, b.windowWidth, 580, "bar", plat::WindowInvisible), 0);
    ASSERT_TRUE(plat::CreateStatusBar(4, 4));
    for (int w : b.widths) plat::AddStatusBarField(4, w);
    plat::SetStatusBarText(4, 0, " Status: ECU not connect");
    plat::SetStatusBarText(4, 1, " Log File: ");
    plat::SetStatusBarText(4, 2, "Log Time: 0.000 sec");
    plat::SetStatusBarText(4, 3, kDateTime);
    plat::ShowWindow(4);
    for (int field = 0; field < 4; ++field) {
      SCOPED_TRACE(field);
      const auto shown = FieldText(4, 4, field);
      ASSERT_TRUE(shown.has_value());
      EXPECT_EQ(shown->roomX, b.roomX[field]);
      EXPECT_EQ(shown->room, b.room[field]);
      EXPECT_EQ(shown->drawnPixels, 12);
      EXPECT_LE(shown->width, shown->room);
    }
    plat::CloseWindow(4);
  }
}

TEST_F(TextSizes, AStatusBarTextTheFieldDoesNotHoldIsDrawnSmallerUnlessItIsAName) {
  ASSERT_NE(plat::OpenWindow(3, 0, 0, 800, 580, "bar", plat::WindowInvisible), 0);
  ASSERT_TRUE(plat::CreateStatusBar(3, 3));
  for (int w : {200, 200}) plat::AddStatusBarField(3, w);
  // 37682/2048: 202.4 at 11, 184.0 at 10 in the 198 pixels inside a 200-pixel field.
  const std::string kLong = " Log File: calibration with a long name.log";
  plat::SetStatusBarText(3, 0, kLong);
  plat::SetStatusBarText(3, 1, kLong, plat::AlignLeft | plat::LongText);
  EXPECT_EQ(FieldText(3, 3, 0)->namedPixels, 12);
  EXPECT_EQ(FieldText(3, 3, 0)->drawnPixels, 10);
  EXPECT_EQ(FieldText(3, 3, 1)->drawnPixels, 12);
  EXPECT_GT(FieldText(3, 3, 1)->width, FieldText(3, 3, 1)->room);
  // A text it holds takes the bar's size again.
  plat::SetStatusBarText(3, 0, " Log File: ");
  EXPECT_EQ(FieldText(3, 3, 0)->drawnPixels, 12);
  EXPECT_EQ(plat::GetStatusBarText(3, 1), kLong);
}

}  // namespace
