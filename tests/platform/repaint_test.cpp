// What the program's writes repaint: a gadget is repainted when what it shows changes,
// and only then; an image gadget repaints the rectangle in which its new image differs.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/host.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "support/toolkit_fixture.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kBlue = 0xFF0000;

class LayerRepaint : public k29::testing::FreshToolkitTest {
 protected:
  // Lets the toolkit carry out every repaint asked for so far.
  static void Settle() {
    const int64_t end = plat::MonotonicMs() + 120;
    while (plat::MonotonicMs() < end) {
      plat::PollEvent();
      plat::SleepMs(2);
    }
  }
  static int Paints(int gadget) { return plat::test::GadgetPainted(gadget).count; }
  // The last repaint of `gadget` covered exactly x, y, w, h.
  static void ExpectRepainted(int gadget, int x, int y, int w, int h) {
    const plat::test::GadgetPaints p = plat::test::GadgetPainted(gadget);
    EXPECT_GE(p.count, 1);
    EXPECT_EQ(p.x, x);
    EXPECT_EQ(p.y, y);
    EXPECT_EQ(p.w, w);
    EXPECT_EQ(p.h, h);
  }
};

TEST_F(LayerRepaint, GadgetsRepaintWhenWhatTheyShowChangesAndOnlyThen) {
  plat::OpenWindow(2, 0, 0, 400, 200, "live");
  plat::TextGadget(10, 10, 10, 120, 20, "1200 rpm");
  // Read-only, as the live values' fields: a focused editable field blinks its cursor.
  plat::StringGadget(11, 10, 40, 120, 20, "12.5", plat::ReadOnly);
  plat::ButtonGadget(12, 10, 70, 120, 25, "Start");
  plat::ProgressBarGadget(13, 10, 100, 120, 20, 0, 100);
  plat::CheckBoxGadget(14, 10, 130, 120, 20, "Knock");
  plat::SetGadgetState(13, 40);
  Settle();

  struct Write {
    const char* what;
    int gadget;
    void (*same)();
    void (*changed)();
  };
  const Write kWrites[] = {
      {"text", 10, [] { plat::SetGadgetText(10, "1200 rpm"); }, [] { plat::SetGadgetText(10, "1250 rpm"); }},
      {"string field", 11, [] { plat::SetGadgetText(11, "12.5"); }, [] { plat::SetGadgetText(11, "12.7"); }},
      {"button", 12, [] { plat::SetGadgetText(12, "Start"); }, [] { plat::SetGadgetText(12, "Stop"); }},
      {"progress bar", 13, [] { plat::SetGadgetState(13, 40); }, [] { plat::SetGadgetState(13, 60); }},
      {"check box", 14, [] { plat::SetGadgetState(14, 0); }, [] { plat::SetGadgetState(14, 1); }},
  };
  for (const Write& w : kWrites) {
    plat::test::CountGadgetPaints();
    w.same();
    Settle();
    EXPECT_EQ(Paints(w.gadget), 0) << w.what << ": the same again is not repainted";
    w.changed();
    Settle();
    EXPECT_GE(Paints(w.gadget), 1) << w.what << ": a change is repainted";
  }
  EXPECT_EQ(plat::GetGadgetText(10), "1250 rpm");
  EXPECT_EQ(plat::GetGadgetText(11), "12.7");
  EXPECT_EQ(plat::GetGadgetText(12), "Stop");
  EXPECT_EQ(plat::GetGadgetState(13), 60);
  EXPECT_EQ(plat::GetGadgetState(14), 1);
}

// Timers set their boxes' colours on every tick: the colours a gadget already has change
// nothing and repaint nothing; other colours show at once; a gadget made again under the
// same number shows the colours set for it.
TEST_F(LayerRepaint, SettingTheColoursAGadgetHasChangesNothing) {
  plat::OpenWindow(3, 0, 0, 300, 100, "boxes");
  plat::TextGadget(30, 10, 10, 120, 20, "Knock");
  plat::SetControlColour(30, 0x000000, kRed);
  Settle();
  EXPECT_EQ(plat::WindowPixelColour(3, 10 + 2, 10 + 2), kRed);

  plat::test::CountGadgetPaints();
  for (int tick = 0; tick < 3; ++tick) plat::SetControlColour(30, 0x000000, kRed);
  Settle();
  EXPECT_EQ(Paints(30), 0);
  EXPECT_EQ(plat::WindowPixelColour(3, 10 + 2, 10 + 2), kRed);

  plat::SetControlColour(30, 0x000000, kBlue);
  Settle();
  EXPECT_GE(Paints(30), 1);
  EXPECT_EQ(plat::WindowPixelColour(3, 10 + 2, 10 + 2), kBlue);
  plat::SetControlColour(30, 0x000000, kRed);
  Settle();
  EXPECT_EQ(plat::WindowPixelColour(3, 10 + 2, 10 + 2), kRed);

  // Made again: the same colours set once more still reach the new gadget.
  plat::FreeGadget(30);
  plat::TextGadget(30, 10, 10, 120, 20, "Knock");
  plat::SetControlColour(30, 0x000000, kRed);
  Settle();
  EXPECT_EQ(plat::WindowPixelColour(3, 10 + 2, 10 + 2), kRed);
  // Colours set before the gadget exists are taken when it is made.
  plat::SetControlColour(31, 0x000000, kBlue);
  plat::TextGadget(31, 10, 40, 120, 20, "Water");
  Settle();
  EXPECT_EQ(plat::WindowPixelColour(3, 10 + 2, 40 + 2), kBlue);
}

TEST_F(LayerRepaint, ImageGadgetsRepaintTheRectangleThatChanged) {
  plat::OpenWindow(4, 0, 0, 300, 200, "gauges");
  ASSERT_TRUE(plat::CreateImage(4010, 120, 100, kWhite));
  ASSERT_TRUE(plat::ImageGadget(20, 10, 20, 120, 100, 4010));
  Settle();
  EXPECT_EQ(plat::WindowPixelColour(4, 10 + 60, 20 + 50), kWhite);

  // Showing the image again as it is repaints nothing.
  plat::test::CountGadgetPaints();
  plat::SetGadgetState(20, 4010);
  plat::RefreshImageGadget(20);
  Settle();
  EXPECT_EQ(Paints(20), 0);

  // A box drawn on it: only the box is repainted, and the window shows it.
  ASSERT_TRUE(plat::StartImageDrawing(4010));
  plat::DrawBox(30, 40, 5, 6, kRed);
  plat::StopDrawing();
  plat::RefreshImageGadget(20);
  Settle();
  ExpectRepainted(20, 30, 40, 5, 6);
  EXPECT_EQ(plat::WindowPixelColour(4, 10 + 32, 20 + 43), kRed);
  EXPECT_EQ(plat::WindowPixelColour(4, 10 + 36, 20 + 43), kWhite);

  // Another image with the same pixels: nothing to repaint.
  ASSERT_TRUE(plat::CopyImage(4010, 4011));
  plat::test::CountGadgetPaints();
  plat::SetGadgetState(20, 4011);
  Settle();
  EXPECT_EQ(Paints(20), 0);
  EXPECT_EQ(plat::GetGadgetState(20), 4011);

  // Drawing over the gadget: one pixel is one pixel repainted.
  ASSERT_TRUE(plat::StartGadgetDrawing(20));
  plat::DrawPixel(100, 90, kBlue);
  plat::StopDrawing();
  Settle();
  ExpectRepainted(20, 100, 90, 1, 1);
  EXPECT_EQ(Paints(20), 1);
  EXPECT_EQ(plat::WindowPixelColour(4, 10 + 100, 20 + 90), kBlue);

  // An image of another size is repainted whole; no image leaves the gadget empty.
  ASSERT_TRUE(plat::CreateImage(4012, 60, 50, kRed));
  plat::test::CountGadgetPaints();
  plat::SetGadgetState(20, 4012);
  Settle();
  EXPECT_GE(Paints(20), 1);
  EXPECT_EQ(plat::WindowPixelColour(4, 10 + 30, 20 + 25), kRed);
  EXPECT_NE(plat::WindowPixelColour(4, 10 + 100, 20 + 90), kBlue);
  plat::SetGadgetState(20, 999);
  Settle();
  EXPECT_NE(plat::WindowPixelColour(4, 10 + 30, 20 + 25), kRed);
}

}  // namespace
