// The 2-D curve window and the 3-D map window: titles, the marks on opening, the cursor and
// view keys, and edits that reach the simulated ECU.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "core/map_catalogue.h"
#include "core/program_state.h"
#include "core/startup.h"
#include "core/window_loop.h"
#include "ecu_link/receiver.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "support/program_fixture.h"
#include "support/child_window_fixture.h"
#include "tuning/map3d.h"
#include "tuning/map_windows.h"
#include "tuning/tuning_loop.h"
#include "tuning/tuning_services.h"
#include "tuning/tuning_test_support.h"

namespace k29 {
namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

TEST(MapWindowTitles, ByFeatureSwitchAndEditability) {
  CurveTable c;
  c.name = "Idle RPM";
  const struct {
    int mapOn, editable;
    const char* title;
  } kCurves[] = {{1, 0, "  Idle RPM  /  MAP on"}, {1, 1, "  Idle RPM  /  MAP on"},
                 {0, 1, "  Idle RPM  /  MAP off"}, {0, 0, "  Idle RPM  /  Read only"}};
  for (const auto& k : kCurves) {
    c.mapOn = k.mapOn;
    c.editable = k.editable;
    EXPECT_EQ(Map2dWindowTitle(c), k.title);
  }
  MapTable m;
  m.name = "Injection MAP";
  m.editable = 1;
  EXPECT_EQ(Map3dWindowTitle(m), "  Injection MAP");
  m.editable = 0;
  EXPECT_EQ(Map3dWindowTitle(m), "  Injection MAP  /  Read only");
}

class MapWindowsTest : public testing::TuningChildWindowTest {
 protected:
  void SetUp() override {
    TuningChildWindowTest::SetUp();
    testing::InitCalibrationAndRecords();
    testing::ClearTuningLiveState();
    FillSinTable();
  }
  void TearDown() override {
    TuningChildWindowTest::TearDown();
    testing::ClearTuningLiveState();
    testing::ClearCatalogueRecords();
  }
};

// The lines starting with `tag` the simulator has taken, once there are `count` (or after 5 s).
std::vector<std::string> LinesOf(const std::string& tag, size_t count) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    std::vector<std::string> found;
    for (const std::string& l : MapWindowsTest::sim->ReceivedLines()) {
      if (l.rfind(tag, 0) == 0) found.push_back(l);
    }
    if (found.size() >= count || std::chrono::steady_clock::now() >= deadline) return found;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

TEST_F(MapWindowsTest, TwoDWindowKeepsOnlyItsMarksStepsTheIdleRpmInTensAndIgnoresAnEmptyReturn) {
  CurrentTab = 6;  // "WU": the idle rpm curve's tab
  warmupCurve.markLayer[4] = 255;  // another record of the tab
  std::fill(idleRpmCurve.markLayer.begin(), idleRpmCurve.markLayer.end(), kWhite);
  ASSERT_EQ(idleRpmCurve.editable, 1);
  idleRpmCurve.values[0] = 900;
  plat::test::AtWait(0, [] {
    EXPECT_EQ(Map2dWindowOpen, 1);
    EXPECT_EQ(Map2dCurve, &idleRpmCurve);
    // No mark before: the first point is marked and the cursor is there; the tab's other
    // records lost theirs.
    EXPECT_EQ(idleRpmCurve.markLayer[0], 255u);
    EXPECT_EQ(idleRpmCurve.cursorCell, 0);
    EXPECT_EQ(warmupCurve.markLayer[4], kWhite);
    plat::test::PressKey(Map2dWindowNo, plat::KeyUp);      // +10 rpm, sent in tens
    plat::test::PressKey(Map2dWindowNo, plat::KeyReturn);  // an empty field: nothing
    plat::test::AtWait(2, [] {
      EXPECT_EQ(idleRpmCurve.values[0], 910);
      // An arrow key pressed in the tuning window acts here as well.
      plat::AddKeyboardShortcut(TuningWindowNo, plat::KeyRight, 2503);
      plat::test::PressKey(TuningWindowNo, plat::KeyRight);
      plat::test::AtWait(1, [] {
        EXPECT_EQ(idleRpmCurve.cursorCell, 1);
        EXPECT_EQ(idleRpmCurve.markLayer[0], kWhite);
        EXPECT_EQ(idleRpmCurve.markLayer[1], 255u);
        const auto dir = std::filesystem::temp_directory_path() / "k29-shots";
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(plat::SaveWindowPng(Map2dWindowNo, (dir / "map2d_window.png").string()));
        plat::test::PressKey(Map2dWindowNo, plat::KeyEscape);
      });
    });
  });
  EXPECT_EQ(RunMap2dWindow(TuningWindowNo, idleRpmCurve), 0);
  EXPECT_EQ(Map2dWindowOpen, 0);
  EXPECT_EQ(CurrentWindow, TuningWindowNo);
  const auto lines = LinesOf("idr", 1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "idr000+091");
  EXPECT_EQ(MapWindowsTest::sim->Cell("idr", 0), 91);
}

TEST_F(MapWindowsTest, ThreeDWindowMovesWithinTheImageTurnsAndLeavesReadOnlyMapsAlone) {
  CurrentTab = 0;
  injectionMap.markLayer[30] = 255;  // a mark of its own: kept
  waterTempInjCorrCurve.markLayer[2] = 255;
  ProjectMap3d(injectionMap);
  plat::test::AtWait(0, [] {
    EXPECT_EQ(Map3dMap, &injectionMap);
    EXPECT_EQ(injectionMap.markLayer[30], 255u);
    EXPECT_EQ(injectionMap.markLayer[0], kWhite);
    EXPECT_EQ(waterTempInjCorrCurve.markLayer[2], kWhite);
    // The last drawing touched the bottom edge: Shift+Down does nothing; one pixel less moves.
    injectionMap.frameMaxY = 395;
    plat::test::PressKey(Map3dWindowNo, plat::ModShift | plat::KeyDown);
    plat::test::AtWait(1, [] {
      EXPECT_EQ(injectionMap.viewOffsetY, 100);
      injectionMap.frameMaxY = 394;
      plat::test::PressKey(Map3dWindowNo, plat::ModShift | plat::KeyDown);
      plat::test::PressKey(Map3dWindowNo, 'R');
      plat::test::AtWait(2, [] {
        EXPECT_EQ(injectionMap.viewOffsetY, 101);
        EXPECT_EQ(injectionMap.viewAngleLoad, 286);
        EXPECT_EQ(injectionMap.viewAngleRpm, 241);
        DrawMap3d(kMap3dCanvasGadget, injectionMap);
        const auto dir = std::filesystem::temp_directory_path() / "k29-shots";
        EXPECT_TRUE(plat::SaveWindowPng(Map3dWindowNo, (dir / "map3d_loop.png").string()));
        plat::test::ClickGadget(1539);
      });
    });
  });
  RunMap3dWindow(TuningWindowNo, injectionMap);
  EXPECT_EQ(Map3dWindowOpen, 0);
  injectionMap.viewOffsetY = 100;
  injectionMap.viewAngleLoad = 285;
  injectionMap.viewAngleRpm = 240;

  // A read-only map: numpad + and Return with a value send nothing.
  MapTable& readOnly = lambdaMeasMap;
  ASSERT_NE(readOnly.editable, 1);
  readOnly.markLayer[5] = 255;
  plat::test::AtWait(0, [] {
    EXPECT_EQ(plat::GetWindowTitle(Map3dWindowNo).find("Read only") != std::string::npos, true);
    plat::test::PressKey(Map3dWindowNo, plat::KeyPadAdd);
    plat::test::TypeIntoGadget(kMap3dInputField, "12");
    plat::test::PressKey(Map3dWindowNo, plat::KeyReturn);
    plat::test::PressKey(Map3dWindowNo, plat::KeyF1 + 9);
  });
  RunMap3dWindow(TuningWindowNo, readOnly);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  for (const std::string& l : MapWindowsTest::sim->ReceivedLines()) EXPECT_EQ(l.find("delay Data"), std::string::npos) << l;
  EXPECT_TRUE(MapWindowsTest::sim->ReceivedLines().empty());
}

}  // namespace
}  // namespace k29
