// The MAF calibration window: the point steps and the straight line, the bars, the
// window's keys and close box, and "Save and Exit" against the simulated ECU.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "core/calibration.h"
#include "core/program_state.h"
#include "core/window_loop.h"
#include "ecu_link/calibration_lines.h"
#include "ecu_link/link_state.h"
#include "ecu_link/receiver.h"
#include "ecu_link/senders.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "support/ecu_port_lines.h"
#include "support/program_fixture.h"
#include "support/child_window_fixture.h"
#include "tuning/maf_window.h"

namespace k29 {
namespace {

// Checks the MAF curve at three levels: the arithmetic that steps its points and fills a straight
// line, the percent bar as pixels, and the whole window run against the simulated ECU. The window
// call returns once the window closes, so its tests queue keys, clicks and checks with AtWait
// beforehand, and these run inside its loop. The close box must put the shared curve back, while
// gadget 1714 keeps the edits and sends them as ldc lines.
TEST(MafPointSteps, RaiseLowerAndLinearAsTheTunerExpects) {
  struct Case {
    const char* what;
    MafPoints before;
    int selected;
    int32_t step;   // > 0 raise, < 0 lower by -step
    bool moved;
    MafPoints after;
  };
  // Points 3 to 5 lie close together, so raising point 3 by 100 to 1600 overtakes both 1550 and
  // 1580, while 2000 stays clear.
  const MafPoints base{500, 1000, 1200, 1500, 1550, 1580, 2000, 3000, 4000, 4950};
  // The points are taken by value, so base stays unchanged and calls can be nested to alter two
  // points.
  auto with = [](MafPoints p, int i, int32_t v) {
    p[static_cast<size_t>(i)] = v;
    return p;
  };
  // A step that would break a limit is refused whole, not shortened: 4950 + 100 passes 5000 and
  // stays, 4950 + 50 is allowed. Lowering must end above the point before, so 1610 - 10 = 1600 is
  // refused beside 1600, but 1611 - 10 = 1601 is not. The first point has 0 as its floor instead,
  // and 0 itself is allowed.
  const Case kCases[] = {
      {"++ lifts the later lower points", base, 3, 100, true,
       {500, 1000, 1200, 1600, 1600, 1600, 2000, 3000, 4000, 4950}},
      {"++ at 4950 stays", base, 9, 100, false, base},
      {"+ at 4950", base, 9, 10, true, with(base, 9, 4960)},
      {"Up at 4950 reaches 5000", base, 9, 50, true, with(base, 9, 5000)},
      {"no selection", base, -1, 10, false, base},
      {"- stays above the point before", with(with(base, 3, 1600), 4, 1610), 4, -10, false,
       with(with(base, 3, 1600), 4, 1610)},
      {"- just above the point before", with(with(base, 3, 1600), 4, 1611), 4, -10, true,
       with(with(base, 3, 1600), 4, 1601)},
      {"-- on the first point", base, 0, -100, true, with(base, 0, 400)},
      {"- on the first point below the step", with(base, 0, 5), 0, -10, false, with(base, 0, 5)},
      {"- on the first point to 0", with(base, 0, 10), 0, -10, true, with(base, 0, 0)},
  };
  for (const Case& c : kCases) {
    MafPoints p = c.before;
    // LowerMafPoint takes a positive amount, hence the sign change.
    const bool moved = c.step > 0 ? RaiseMafPoint(p, c.selected, c.step) : LowerMafPoint(p, c.selected, -c.step);
    EXPECT_EQ(moved, c.moved) << c.what;
    EXPECT_EQ(p, c.after) << c.what;
  }

  // The step is (4500 - 500) / 9 = 444 in whole numbers. The last point keeps its own value, so
  // the remainder falls into the last gap: 4052 to 4500 is 448.
  MafPoints line = with(with(base, 0, 500), 9, 4500);
  FillMafPointsLinear(line);
  EXPECT_EQ(line, (MafPoints{500, 944, 1388, 1832, 2276, 2720, 3164, 3608, 4052, 4500}));
  MafPoints falling{4500, 0, 0, 0, 0, 0, 0, 0, 0, 500};
  FillMafPointsLinear(falling);  // step -444, truncated toward zero
  EXPECT_EQ(falling[1], 4056);
  EXPECT_EQ(falling[8], 948);
}

class MafBarsTest : public testing::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // The part of the image that the bar leaves free takes this colour, which the checks below
    // compare with.
    WindowBackColour = 0xC0C0C0;
    plat::OpenWindow(30, 0, 0, 100, 320, "bars");
    plat::ImageGadget(31, 0, 0, 30, 300, 0);
  }
  static constexpr int kImage = 2716;
};

TEST_F(MafBarsTest, BarHeightColourAndOutline) {
  // Dividing millivolts by 50 gives percent of 5000, so this is a full bar.
  DrawPercentBarImage(31, kImage, 30, 300, 5000 / 50, 0x00FF00, 1);
  EXPECT_EQ(plat::ImagePixel(kImage, 15, 0), 0x000000u);  // the top edge of a full bar
  EXPECT_EQ(plat::ImagePixel(kImage, 15, 150), 0x00FF00u);
  EXPECT_EQ(plat::ImagePixel(kImage, 0, 150), 0x000000u);  // left side
  EXPECT_EQ(plat::ImagePixel(kImage, 29, 150), 0x000000u);  // right side
  EXPECT_EQ(plat::ImagePixel(kImage, 15, 299), 0x00FF00u);  // no bottom edge

  // 50 percent of 300 rows puts the top edge at row 150. The last argument 0 selects the dimmed
  // colour: 0xFF / 3 = 0x55.
  DrawPercentBarImage(31, kImage, 30, 300, 2500 / 50, 0x00FF00, 0);
  EXPECT_EQ(plat::ImagePixel(kImage, 15, 149), 0xC0C0C0u);
  EXPECT_EQ(plat::ImagePixel(kImage, 15, 150), 0x000000u);
  EXPECT_EQ(plat::ImagePixel(kImage, 15, 151), 0x005500u);  // dimmed to a third

  // 49 / 50 is 0 in whole numbers; zero and negative percentages leave even the outline undrawn.
  for (int percent : {49 / 50, -20}) {
    DrawPercentBarImage(31, kImage, 30, 300, percent, 0x00FF00, 1);
    for (int y : {0, 150, 299}) EXPECT_EQ(plat::ImagePixel(kImage, 0, y), 0xC0C0C0u) << percent << " " << y;
  }
  // Above 100 percent the bar is held at full height, so row 1 is already filled.
  DrawPercentBarImage(31, kImage, 30, 300, 140, 0x00FF00, 1);
  EXPECT_EQ(plat::ImagePixel(kImage, 15, 1), 0x00FF00u);
}

// ---- The window ---------------------------------------------------------------------------------

using test::ReceiveUntil;

using MafWindowTest = testing::TuningChildWindowTest;

// The points lie 300 apart, so the steps of 50 and 100 below never reach a neighbour.
constexpr MafPoints kFileCurve{600, 900, 1200, 1500, 1800, 2100, 2400, 2700, 3000, 3300};

TEST_F(MafWindowTest, KeysSelectAndStepTheCloseBoxGivesTheCurveBackAndSendsNothing) {
  std::copy(kFileCurve.begin(), kFileCurve.end(), MafCalibrationCurve.begin());
  // Queued before the window is run, because the call below does not return until the close box
  // has been handled.
  plat::test::AtWait(0, [] {
    EXPECT_EQ(plat::GetWindowTitle(MafCalibrationWindowNo), "  Calibrate MAF Sensor");
    EXPECT_EQ(plat::GetGadgetText(1718), " min. Val");
    EXPECT_EQ(plat::GetGadgetState(1716), 60);
    EXPECT_EQ(plat::GetGadgetText(1716), "600");
    EXPECT_EQ(plat::GetGadgetText(1715), "3300");
    EXPECT_EQ(plat::GetGadgetText(1709), " 5000 mV");
    // No curve from the ECU in this run: nothing may be sent.
    EXPECT_TRUE(plat::IsGadgetDisabled(1714));
    plat::test::PressKey(MafCalibrationWindowNo, plat::KeyLeft);   // no selection: nothing
    plat::test::PressKey(MafCalibrationWindowNo, plat::KeyRight);  // the 10 % point
    plat::test::PressKey(MafCalibrationWindowNo, plat::KeyUp);     // +50
    plat::test::ClickGadget(1684);                                 // the 50 % point
    plat::test::ClickGadget(1720);                                 // ++: 1800 -> 1900, the later points are higher
    // The checks wait some further passes so that the queued keys and clicks are handled first.
    plat::test::AtWait(4, [] {
      EXPECT_EQ(MafCalibrationCurve[0], 650);
      EXPECT_EQ(plat::GetGadgetText(1716), "650");
      EXPECT_EQ(MafCalibrationCurve[4], 1900);
      EXPECT_EQ(plat::GetGadgetText(1722), "1900");
      EXPECT_EQ(plat::ImagePixel(2716 + 4, 15, 299), 0x00FF00u);  // highlighted
      EXPECT_EQ(plat::ImagePixel(2716 + 3, 15, 299), 0x005500u);  // plain
      const auto dir = std::filesystem::temp_directory_path() / "k29-shots";
      std::filesystem::create_directories(dir);
      EXPECT_TRUE(plat::SaveWindowPng(MafCalibrationWindowNo, (dir / "maf_window.png").string()));
      plat::test::ClickGadget(1719);  // "linear"
      plat::test::AtWait(0, [] {
        // The line now starts from the edited point: (3300 - 650) / 9 = 294.
        EXPECT_EQ(MafCalibrationCurve[1], 650 + 294);
        plat::test::ClickGadget(1714);  // disabled: no effect
        plat::test::PressCloseBox(MafCalibrationWindowNo);
      });
    });
  });
  EXPECT_EQ(RunMafCalibrationWindow(TuningWindowNo), 0);
  EXPECT_FALSE(plat::IsWindow(MafCalibrationWindowNo));
  EXPECT_EQ(CurrentWindow, TuningWindowNo);
  // The two steps and the straight line have all changed the shared array by now, so equality
  // shows that closing restored it.
  for (int i = 0; i < kMafPoints; ++i) EXPECT_EQ(MafCalibrationCurve[static_cast<size_t>(i)], kFileCurve[static_cast<size_t>(i)]);
  // Lines reach the simulated ECU with a delay; without the pause, a line sent by mistake could
  // arrive after the check.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  for (const std::string& line : link_.sim().ReceivedLines()) EXPECT_NE(line.rfind("ldc", 0), 0u) << line;
}

TEST_F(MafWindowTest, SaveAndExitSendsTheTenPointsTheEcuThenHolds) {
  SendGetDataRequest();
  // The save gadget is enabled once a curve has come from the ECU, so the full read has to finish
  // before the window opens.
  ASSERT_TRUE(ReceiveUntil([] { return FullReadComplete == 1; }));
  ASSERT_EQ(MafCurveReceived, 1);
  const int32_t first = MafCalibrationCurve[0];
  plat::test::AtWait(0, [] {
    EXPECT_FALSE(plat::IsGadgetDisabled(1714));
    plat::test::ClickGadget(1680);
    plat::test::ClickGadget(1711);  // +10 on the 10 % point
    plat::test::ClickGadget(1714);
  });
  RunMafCalibrationWindow(TuningWindowNo);
  EXPECT_EQ(MafCalibrationCurve[0], first + 10);
  // Collects afresh on each call, since further lines may arrive while the test waits.
  auto ldcLines = [] {
    std::vector<std::string> lines;
    for (const std::string& line : MafWindowTest::sim->ReceivedLines()) {
      if (line.rfind("ldc", 0) == 0) lines.push_back(line);
    }
    return lines;
  };
  // Waiting for at least ten lets the later count still catch an eleventh line that has already
  // arrived.
  ASSERT_TRUE(ReceiveUntil([&] { return ldcLines().size() >= 10; }, 10000));
  int sent = 0;
  for (const std::string& line : ldcLines()) {
    // The cell index is padded to three digits, 000 to 009. With the three letters and four digits
    // of value the line is 10 characters long.
    EXPECT_EQ(line.substr(3, 3), (sent < 10 ? "00" : "0") + std::to_string(sent)) << line;
    EXPECT_EQ(line.size(), 10u) << line;  // unsigned, four digits
    ++sent;
  }
  EXPECT_EQ(sent, 10);
  for (int i = 0; i < kMafPoints; ++i) EXPECT_EQ(MafWindowTest::sim->Cell("ldc", i), MafCalibrationCurve[static_cast<size_t>(i)]);
}

}  // namespace
}  // namespace k29
