// The tick of a checked box and the dot of a set option stand out from the box's fill
// whatever colours the window gives the gadget, read from the pixels of the rendered window.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui.h"
#include "support/mark_contrast.h"
#include "support/toolkit_fixture.h"

namespace {

using k29::testing::kMarkPixels;
using k29::testing::MarkReading;
using k29::testing::ReadMark;

constexpr int kWindow = 2;
constexpr int kShot = 900;
constexpr int32_t kNoColours = -1;

class LayerBoxMarks : public k29::testing::FreshToolkitTest {};

// The gadget's label colour and background (0x00BBGGRR) as a window sets them; kNoColours
// leaves the toolkit's own.
struct Colours {
  const char* name;
  uint32_t text;
  int32_t back;
};

// Fills from black to white, each with the label colour that hid the mark before (the
// label's colour was the mark's), or that a window gives it.
const std::vector<Colours> kColourCases = {
    {"the toolkit's own colours", 0, kNoColours},
    {"dark purple, black label", 0x000000, 0x400040},
    {"blue, black label", 0x000000, 0xFF0000},
    {"nearly black, black label", 0x000000, 0x101010},
    {"dark grey, black label", 0x000000, 0x404040},
    {"green, white label", 0xFFFFFF, 0x008000},
    {"red, white label", 0xFFFFFF, 0x0000FF},
    {"mid grey, white label", 0xFFFFFF, 0x808080},
    {"yellow, white label", 0xFFFFFF, 0x00FFFF},
    {"cyan, white label", 0xFFFFFF, 0xFFFF00},
    {"white, white label", 0xFFFFFF, 0xFFFFFF},
};

// One check box and one option per case, in rows 25 pixels apart, both set when `set`.
void OpenBoxes(bool set) {
  ASSERT_NE(plat::OpenWindow(kWindow, 0, 0, 200, 25 * static_cast<int>(kColourCases.size()) + 20, "boxes"), 0);
  for (std::size_t i = 0; i < kColourCases.size(); ++i) {
    const int y = 10 + 25 * static_cast<int>(i);
    const int box = 100 + static_cast<int>(i), option = 200 + static_cast<int>(i);
    const plat::GadgetDef rows[] = {
        {plat::GadgetKind::CheckBox, box, 10, y, 20, 20, ""},
        {plat::GadgetKind::Option, option, 50, y, 20, 20, "", 0, static_cast<int>(i) + 1},
    };
    ASSERT_TRUE(plat::CreateGadgets(rows));
    if (kColourCases[i].back != kNoColours) {
      plat::SetControlColour(box, kColourCases[i].text, kColourCases[i].back);
      plat::SetControlColour(option, kColourCases[i].text, kColourCases[i].back);
    }
    plat::SetGadgetState(box, set ? 1 : 0);
    plat::SetGadgetState(option, set ? 1 : 0);
  }
  ASSERT_TRUE(plat::GrabWindowImage(kWindow, kShot));
}

TEST_F(LayerBoxMarks, ASetBoxShowsItsMarkOnEveryFill) {
  OpenBoxes(true);
  for (std::size_t i = 0; i < kColourCases.size(); ++i) {
    SCOPED_TRACE(kColourCases[i].name);
    const MarkReading tick = ReadMark(kShot, 100 + static_cast<int>(i));
    const MarkReading dot = ReadMark(kShot, 200 + static_cast<int>(i));
    EXPECT_GE(tick.markPixels, kMarkPixels) << "check box: " << tick.Describe();
    EXPECT_GE(dot.markPixels, kMarkPixels) << "option: " << dot.Describe();
    // The box keeps the colour the window gave it.
    if (kColourCases[i].back != kNoColours) {
      EXPECT_EQ(tick.fill, static_cast<uint32_t>(kColourCases[i].back)) << tick.Describe();
      EXPECT_EQ(dot.fill, static_cast<uint32_t>(kColourCases[i].back)) << dot.Describe();
    }
  }
}

// The measure itself: an empty box's frame and shading never count as a mark.
TEST_F(LayerBoxMarks, AnEmptyBoxShowsNoMark) {
  OpenBoxes(false);
  for (std::size_t i = 0; i < kColourCases.size(); ++i) {
    SCOPED_TRACE(kColourCases[i].name);
    const MarkReading tick = ReadMark(kShot, 100 + static_cast<int>(i));
    const MarkReading dot = ReadMark(kShot, 200 + static_cast<int>(i));
    EXPECT_EQ(tick.markPixels, 0) << "check box: " << tick.Describe();
    EXPECT_EQ(dot.markPixels, 0) << "option: " << dot.Describe();
  }
}

}  // namespace
