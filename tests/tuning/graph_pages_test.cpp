// The graphs on the tuning window's own canvases: every canvas drawn with the record it
// shows first, pictures of the "Injection" and "WU" pages, and the hit tests on a real
// canvas inside the panel.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/map_catalogue.h"
#include "core/startup.h"
#include "core/window_loop.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "support/program_fixture.h"
#include "tuning/hit_tests.h"
#include "tuning/map_graphs.h"
#include "tuning/tuning_loop.h"
#include "tuning/tuning_window.h"
#include "tuning_window_fixture.h"

namespace k29 {
namespace {

using testing::ProgramTest;

// Draws the shared map and curve records onto the canvases of the built tuning window, then checks
// image numbers and sizes, one live cell pixel, and the cell or point reported under the mouse. A
// test that changes records does so before DrawAllCanvases, because the images keep what the
// records held when they were drawn. Pictures are saved page by page, after the panel has been
// switched. Colours carry red in the low byte, so 255 is red and 0x00FFFF yellow.
constexpr uint32_t kRed = 255;
constexpr uint32_t kYellow = 0x00FFFF;
constexpr uint32_t kTrace = 0xF1F145;
constexpr uint32_t kKnock = 0xFF00FF;
constexpr uint32_t kGreen = 0x008000;

class GraphPagesTest : public testing::TuningWindowBuiltTest {
 protected:
  void SetUp() override {
    // A fatal failure in the base SetUp returns from that function alone; the macro makes this one
    // stop as well, so no test draws on a window that was not built.
    ASSERT_NO_FATAL_FAILURE(TuningWindowBuiltTest::SetUp());
    FollowingCursor = 0;
  }
  void TearDown() override {
    FollowingCursor = 0;
    ProgramTest::TearDown();
  }

  // Every canvas with the first record it can show.
  static void DrawAllCanvases() {
    // A canvas may serve several records, of which entry 0 is drawn here; the layout decides
    // whether that entry is looked up in maps or in curves.
    for (const TuningCanvasInfo& c : TuningCanvases()) {
      switch (c.layout) {
        case CanvasLayout::Map: DrawMapGraph(c.gadget, *c.maps[0]); break;
        case CanvasLayout::VerticalCurve: DrawCurveGraphVertical(c.gadget, *c.curves[0]); break;
        case CanvasLayout::HorizontalCurve: DrawCurveGraphHorizontal(c.gadget, *c.curves[0]); break;
      }
    }
  }

  static void SavePage(int tab, const std::string& name) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "k29-shots";
    std::filesystem::create_directories(dir);
    // The panel state is the index of the page in front, so it has to be set before the window is
    // captured.
    plat::SetGadgetState(kTuningPanel, tab);
    EXPECT_TRUE(plat::SaveWindowPng(TuningWindowNo, (dir / name).string()));
  }
};

TEST_F(GraphPagesTest, EveryCanvasShowsItsRecordsImageAtTheCanvasSize) {
  DrawAllCanvases();
  for (const TuningCanvasInfo& c : TuningCanvases()) {
    const int image = c.layout == CanvasLayout::Map ? c.maps[0]->imageNumber : c.curves[0]->imageNumber;
    SCOPED_TRACE(c.gadget);
    EXPECT_EQ(plat::GetGadgetState(c.gadget), image);
    EXPECT_LE(plat::ImageWidth(image), c.w);
    EXPECT_LE(plat::ImageHeight(image), c.h);
    // Together with the upper bounds this allows an image exactly the canvas size or one pixel
    // short of it in either direction.
    EXPECT_GE(plat::ImageWidth(image), c.w - 1);
    EXPECT_GE(plat::ImageHeight(image), c.h - 1);
  }
}

TEST_F(GraphPagesTest, InjectionPageWithMarksChangesTracesAndTheLiveCell) {
  for (int k = 0; k < 216; ++k) injectionMap.values[k] = 40 + (k / 18) * 12 + (k % 18) * 3;
  for (int k : {40, 41, 58, 59}) injectionMap.markLayer[k] = kRed;
  // Cell 59 is also marked above, which puts a mark and a change on the same cell.
  for (int k : {59, 60, 77, 150}) injectionMap.changeColour[k] = kYellow;
  for (int k : {20, 21, 38, 39, 56, 57, 74}) injectionMap.traceLayer[k] = kTrace;
  injectionMap.knockLayer[74] = kKnock;
  injectionMap.liveCell = 93;
  injectionMap.analogCursorX = 42;
  injectionMap.analogCursorY = 30;
  for (int i = 0; i < 18; ++i) waterTempInjCorrCurve.values[i] = 18 - 2 * i;
  waterTempInjCorrCurve.markLayer[4] = kRed;
  waterTempInjCorrCurve.changeColour[6] = kYellow;
  waterTempInjCorrCurve.livePoint = 8;
  waterTempInjCorrCurve.liveAxisValue = 30;
  exhaustTempInjCorrCurve.liveAxisValue = 800;
  exhaustTempInjCorrCurve.livePoint = 9;
  DrawAllCanvases();
  // Cell 93 is load 5, rpm 3.
  EXPECT_EQ(plat::ImagePixel(injectionMap.imageNumber, 5 * 35 + 3, 14 * 20 + 18), kGreen);
  SavePage(kTabInjection, "graphs_injection_page.png");
}

TEST_F(GraphPagesTest, WarmUpPageStrips) {
  int n = 0;
  for (CurveTable* c : {&warmupCurve, &postStartCurve, &idleRpmCurve, &idlePwmCurve, &coldAccCurve}) {
    // Values climb by a twelfth of the range per point, multiplied first so that the integer
    // division loses little; a curve of 12 points therefore ends one step below valueMax.
    for (int i = 0; i < c->pointCount; ++i) c->values[i] = c->valueMin + i * (c->valueMax - c->valueMin) / 12;
    c->liveAxisValue = 10 + n * 15;
    c->livePoint = 2 + n;
    c->markLayer[n] = kRed;
    c->changeColour[n + 3] = kYellow;
    ++n;
  }
  DrawAllCanvases();
  // One drawing serves both pictures, since switching the page does not need the canvases drawn
  // again.
  SavePage(kTabWarmup, "graphs_wu_page.png");
  SavePage(kTabIgnition, "graphs_ignition_page.png");
}

TEST_F(GraphPagesTest, HitTestsOnTheCanvasesInsideThePanel) {
  DrawAllCanvases();
  plat::SetGadgetState(kTuningPanel, kTabInjection);
  plat::test::SetMousePosition(kCanvasInjection, 2 * 35 + 10, 17 * 20 + 5);   // load 2, rpm 0
  // x 80 / 35 gives load 2 and y 345 lies in the lowest row, rpm 0, so the cell is 2 * 18 + 0 =
  // 36.
  EXPECT_EQ(GetMapCellFromMouse(kTuningPanel, kCanvasInjection, TuningWindowNo, injectionMap), 36);
  plat::test::SetMousePosition(kCanvasInjection, -30, 500);                    // left of and below
  // Each direction clamps by itself: left of the graph is load 0, below it is rpm 0, hence cell 0.
  EXPECT_EQ(GetMapCellFromMouse(kTuningPanel, kCanvasInjection, TuningWindowNo, injectionMap), 0);
  plat::test::SetMousePosition(kCanvasWaterInj, 10, -8);                        // just above the top
  EXPECT_EQ(GetCurveCellFromMouseY(kTuningPanel, kCanvasWaterInj, TuningWindowNo, waterTempInjCorrCurve), 17);
  plat::SetGadgetState(kTuningPanel, kTabWarmup);
  plat::test::SetMousePosition(kCanvasWarmup, 420, 10);                         // beside the strip
  // With 12 points of 33 pixels the strip ends at 396, so x 420 clamps to the last point.
  EXPECT_EQ(GetCurveCellFromMouseX(kTuningPanel, kCanvasWarmup, TuningWindowNo, warmupCurve), 11);
}

}  // namespace
}  // namespace k29
