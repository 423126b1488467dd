// The 2-D curve window and the 3-D map window: titles, the marks on opening, the cursor and
// view keys, the input fields typed into key by key, and edits that reach the simulated ECU.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <span>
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
#include "connected_sim_fixture.h"
#include "loop_polling.h"
#include "tuning/map3d.h"
#include "tuning/cell_edits.h"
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

// ---- The input field, typed into as a user types ------------------------------------------------

// One user action on a map window's input field, and what the field holds once the window's
// loop has handled it.
struct FieldStep {
  enum Kind { Focus, Key, Caret, Return, ReturnOutOfRange } kind;
  int key;            // Key: the key typed into the field; Caret: where a click puts the caret
  const char* text;   // the field's text afterwards
  int caret = -1;     // the field's caret afterwards (a byte position; -1: not looked at)
};

// What a step leaves, as the script records it: the text, and the caret where the step names one.
std::string FieldState(const std::string& text, int caret) {
  return caret < 0 ? text : text + " |" + std::to_string(caret);
}

// Runs the steps one by one inside the window's loop: the next step starts once the loop has
// taken every event of the last one and the field shows what it leaves (or, so that a failing
// test ends, after 50 waits), then Esc.
struct FieldScript {
  int window = 0;
  int field = 0;
  std::span<const FieldStep> steps;
  std::size_t next = 0;
  int waitsLeft = 0;
  std::vector<std::string> texts;   // the field after each step
  void (*done)() = nullptr;         // runs after the last step instead of Esc
};
FieldScript gField;

void FieldScriptStep() {
  FieldScript& s = gField;
  if (s.next > 0) {
    const FieldStep& done = s.steps[s.next - 1];
    const int caret = done.caret < 0 ? -1 : plat::GetStringFieldCaret(s.field);
    const bool handled = plat::test::QueuedEventCount() == 0 && plat::GetGadgetText(s.field) == done.text &&
                         caret == done.caret;
    if (!handled && --s.waitsLeft > 0) {
      plat::test::AtWait(0, FieldScriptStep);
      return;
    }
    s.texts.push_back(FieldState(plat::GetGadgetText(s.field), caret));
  }
  if (s.next == s.steps.size()) {
    if (s.done != nullptr) {
      s.done();
    } else {
      plat::test::PressKey(s.window, plat::KeyEscape);
    }
    return;
  }
  const FieldStep& step = s.steps[s.next++];
  s.waitsLeft = 50;
  switch (step.kind) {
    case FieldStep::Focus: plat::test::FocusGadget(s.field); break;
    case FieldStep::Key: plat::test::SendKeyToGadget(s.field, step.key); break;
    case FieldStep::Caret: plat::test::SetStringFieldCaret(s.field, step.key); break;
    case FieldStep::ReturnOutOfRange: plat::test::ScriptMessageBox(plat::AnswerOk); [[fallthrough]];
    case FieldStep::Return: plat::test::PressKey(s.window, plat::KeyReturn); break;
  }
  plat::test::AtWait(0, FieldScriptStep);
}

void NoTick() {}

// Types the steps into the field of `window` while `run` runs the window; a timer keeps the
// waits coming so that a step that raises no event cannot stall the loop.
template <typename Run>
std::vector<std::string> TypeIntoMapWindow(int window, int field, std::span<const FieldStep> steps, Run run) {
  gField = FieldScript{window, field, steps, 0, 0, {}};
  plat::AddWindowTimer(TuningWindowNo, 9, 20, NoTick);
  plat::test::AtWait(0, FieldScriptStep);
  run();
  plat::RemoveWindowTimer(TuningWindowNo, 9);
  return gField.texts;
}

std::vector<std::string> Expected(std::span<const FieldStep> steps) {
  std::vector<std::string> texts;
  for (const FieldStep& s : steps) texts.push_back(FieldState(s.text, s.caret));
  return texts;
}

// The curve window's field on the water correction curve (-30..30) that opens unmarked: a
// focus empties the field, a letter and a second "-" are taken out again as they are typed,
// so "a1-b" and Return write 1 into point 0; 31 is refused with the range box.
TEST_F(MapWindowsTest, TwoDWindowFieldKeepsOnlyANumberAndRefusesOneOutOfRange) {
  CurrentTab = 0;
  std::fill(waterTempInjCorrCurve.markLayer.begin(), waterTempInjCorrCurve.markLayer.end(), kWhite);
  waterTempInjCorrCurve.values[0] = 5;
  plat::test::ClearAskedBoxes();
  static const FieldStep kSteps[] = {
      {FieldStep::Key, '7', "7"},
      {FieldStep::Focus, 0, ""},
      {FieldStep::Key, 'A', ""},
      {FieldStep::Key, '1', "1"},
      {FieldStep::Key, plat::KeyMinus, "1"},
      {FieldStep::Key, 'B', "1"},
      {FieldStep::Return, 0, ""},
      {FieldStep::Key, '3', "3"},
      {FieldStep::Key, '1', "31"},
      {FieldStep::ReturnOutOfRange, 0, ""},
  };
  const auto texts = TypeIntoMapWindow(Map2dWindowNo, 1537, kSteps,
                                       [] { RunMap2dWindow(TuningWindowNo, waterTempInjCorrCurve); });
  EXPECT_EQ(texts, Expected(kSteps));
  EXPECT_EQ(waterTempInjCorrCurve.markLayer[0], 255u);
  EXPECT_EQ(waterTempInjCorrCurve.values[0], 1);
  const auto lines = LinesOf("wci", 1);
  EXPECT_EQ(lines, (std::vector<std::string>{"wci000+001"}));
  EXPECT_EQ(MapWindowsTest::sim->Cell("wci", 0), 1);
  ASSERT_EQ(plat::test::AskedBoxes().size(), 1u);
  EXPECT_EQ(plat::test::AskedBoxes()[0].title, "Error");
  EXPECT_EQ(plat::test::AskedBoxes()[0].text, "Input out of range  min: -30  max: 30");
}

// The map window's field on the ignition map (-10..42): a "-" typed first into the emptied
// field starts a number, letters and a second "-" are taken out, so "-c5-e" and Return write
// -5 into the marked cell; -11 is refused with the range box.
TEST_F(MapWindowsTest, ThreeDWindowFieldKeepsOnlyANumberAndRefusesOneOutOfRange) {
  CurrentTab = 1;
  ignitionMap.markLayer.fill(kWhite);
  ignitionMap.markLayer[0] = 255;
  ignitionMap.values[0] = 20;
  ASSERT_EQ(FollowingCursor, 0);
  plat::test::ClearAskedBoxes();
  static const FieldStep kSteps[] = {
      {FieldStep::Key, '4', "4"},
      {FieldStep::Focus, 0, ""},
      {FieldStep::Key, plat::KeyMinus, "-"},
      {FieldStep::Key, 'C', "-"},
      {FieldStep::Key, '5', "-5"},
      {FieldStep::Key, plat::KeyMinus, "-5"},
      {FieldStep::Key, 'E', "-5"},
      {FieldStep::Return, 0, ""},
      {FieldStep::Key, plat::KeyMinus, "-"},
      {FieldStep::Key, '1', "-1"},
      {FieldStep::Key, '1', "-11"},
      {FieldStep::ReturnOutOfRange, 0, ""},
  };
  const auto texts = TypeIntoMapWindow(Map3dWindowNo, kMap3dInputField, kSteps,
                                       [] { RunMap3dWindow(TuningWindowNo, ignitionMap); });
  EXPECT_EQ(texts, Expected(kSteps));
  EXPECT_EQ(ignitionMap.values[0], -5);
  const auto lines = LinesOf("ign", 1);
  EXPECT_EQ(lines, (std::vector<std::string>{"ign000-005"}));
  EXPECT_EQ(MapWindowsTest::sim->Cell("ign", 0), -5);
  ASSERT_EQ(plat::test::AskedBoxes().size(), 1u);
  EXPECT_EQ(plat::test::AskedBoxes()[0].text, "Input out of range  min: -10  max: 42");
}

// The map window's field on the ignition map (-10..42): in front of the "-" of a typed -5 a
// digit or a point would leave no number and is refused, a "-" is the sign again. Return writes
// the -5 the field shows, never the +15 of a dropped sign.
TEST_F(MapWindowsTest, ThreeDWindowFieldKeepsTheSignOfANegativeNumber) {
  CurrentTab = 1;
  ignitionMap.markLayer.fill(kWhite);
  ignitionMap.markLayer[0] = 255;
  ignitionMap.values[0] = 20;
  plat::test::ClearAskedBoxes();
  static const FieldStep kSteps[] = {
      {FieldStep::Focus, 0, ""},
      {FieldStep::Key, plat::KeyMinus, "-", 1},
      {FieldStep::Key, '5', "-5", 2},
      {FieldStep::Key, plat::KeyHome, "-5", 0},
      {FieldStep::Key, '1', "-5", 0},
      {FieldStep::Key, plat::KeyPeriod, "-5", 0},
      {FieldStep::Key, plat::KeyMinus, "-5", 1},
      {FieldStep::Return, 0, ""},
  };
  const auto texts = TypeIntoMapWindow(Map3dWindowNo, kMap3dInputField, kSteps,
                                       [] { RunMap3dWindow(TuningWindowNo, ignitionMap); });
  EXPECT_EQ(texts, Expected(kSteps));
  EXPECT_EQ(LinesOf("ign", 1), (std::vector<std::string>{"ign000-005"}));
  EXPECT_TRUE(plat::test::AskedBoxes().empty());
  EXPECT_EQ(ignitionMap.values[0], -5);
  EXPECT_EQ(MapWindowsTest::sim->Cell("ign", 0), -5);
}

// A letter put in front of the typed digits is taken out where it landed, the caret staying
// in front of them: Return writes the 12 the field shows.
TEST_F(MapWindowsTest, TwoDWindowFieldDropsALetterTypedInFrontOfTheDigits) {
  CurrentTab = 0;
  std::fill(waterTempInjCorrCurve.markLayer.begin(), waterTempInjCorrCurve.markLayer.end(), kWhite);
  waterTempInjCorrCurve.values[0] = 5;
  plat::test::ClearAskedBoxes();
  static const FieldStep kSteps[] = {
      {FieldStep::Focus, 0, ""},
      {FieldStep::Key, '1', "1", 1},
      {FieldStep::Key, '2', "12", 2},
      {FieldStep::Key, plat::KeyHome, "12", 0},
      {FieldStep::Key, 'A', "12", 0},
      {FieldStep::Key, plat::KeyMinus, "-12", 1},   // a sign in front is a sign
      {FieldStep::Key, 'X', "-12", 1},
      {FieldStep::Key, plat::KeyMinus, "-12", 1},
      {FieldStep::Key, plat::KeyEnd, "-12", 3},
      {FieldStep::Key, 'C', "-12", 3},
      {FieldStep::Return, 0, ""},
      {FieldStep::Key, '1', "1", 1},
      {FieldStep::Key, '2', "12", 2},
      {FieldStep::Key, plat::KeyHome, "12", 0},
      {FieldStep::Key, 'A', "12", 0},
      {FieldStep::Return, 0, ""},
  };
  const auto texts = TypeIntoMapWindow(Map2dWindowNo, 1537, kSteps,
                                       [] { RunMap2dWindow(TuningWindowNo, waterTempInjCorrCurve); });
  EXPECT_EQ(texts, Expected(kSteps));
  EXPECT_EQ(LinesOf("wci", 2), (std::vector<std::string>{"wci000-012", "wci000+012"}));
  EXPECT_TRUE(plat::test::AskedBoxes().empty());
  EXPECT_EQ(waterTempInjCorrCurve.values[0], 12);
  EXPECT_EQ(MapWindowsTest::sim->Cell("wci", 0), 12);
}

// A digit put inside the typed number (the arrow keys move the curve's cursor, so the user
// clicks between two digits) on the idle rpm curve, which is kept in tens: "95", a click after
// the 9, a "-" there refused and a "0" taken, so Return writes 905 rpm, sent as 90 tens.
TEST_F(MapWindowsTest, TwoDWindowFieldTakesADigitPutInsideTheNumber) {
  CurrentTab = 6;
  std::fill(idleRpmCurve.markLayer.begin(), idleRpmCurve.markLayer.end(), kWhite);
  idleRpmCurve.values[0] = 850;
  plat::test::ClearAskedBoxes();
  static const FieldStep kSteps[] = {
      {FieldStep::Focus, 0, ""},
      {FieldStep::Key, '9', "9", 1},
      {FieldStep::Key, '5', "95", 2},
      {FieldStep::Caret, 1, "95", 1},
      {FieldStep::Key, plat::KeyMinus, "95", 1},
      {FieldStep::Key, '0', "905", 2},
      {FieldStep::Return, 0, ""},
  };
  const auto texts =
      TypeIntoMapWindow(Map2dWindowNo, 1537, kSteps, [] { RunMap2dWindow(TuningWindowNo, idleRpmCurve); });
  EXPECT_EQ(texts, Expected(kSteps));
  EXPECT_TRUE(plat::test::AskedBoxes().empty());
  EXPECT_EQ(idleRpmCurve.values[0], 900);
  EXPECT_EQ(LinesOf("idr", 1), (std::vector<std::string>{"idr000+090"}));
  EXPECT_EQ(MapWindowsTest::sim->Cell("idr", 0), 90);
}

// Keys that reach the field together, before the window's loop takes any of their events
// (a busy program, a fast typist), then Return: each change event filters the whole text,
// so Return reads the number the field shows.
void TypeAtOnce(std::initializer_list<int> keys) {
  for (int k : keys) EXPECT_TRUE(plat::test::ArriveKey(k));
  EXPECT_TRUE(plat::test::ArriveKey(plat::KeyReturn));
}

TEST_F(MapWindowsTest, TwoDWindowFieldFiltersKeysThatArriveTogether) {
  CurrentTab = 0;
  std::fill(waterTempInjCorrCurve.markLayer.begin(), waterTempInjCorrCurve.markLayer.end(), kWhite);
  waterTempInjCorrCurve.values[0] = 5;
  plat::test::ClearAskedBoxes();
  plat::test::AtWait(0, [] {
    TypeAtOnce({'A', '1', plat::KeyMinus, 'B'});
    testing::WhenInLoop([] { return waterTempInjCorrCurve.values[0] != 5; }, [] {
      TypeAtOnce({'X', plat::KeyMinus, '7'});
      testing::WhenInLoop([] { return waterTempInjCorrCurve.values[0] != 1; },
                          [] { plat::test::PressKey(Map2dWindowNo, plat::KeyEscape); });
    });
  });
  RunMap2dWindow(TuningWindowNo, waterTempInjCorrCurve);
  EXPECT_EQ(LinesOf("wci", 2), (std::vector<std::string>{"wci000+001", "wci000-007"}));
  EXPECT_EQ(waterTempInjCorrCurve.values[0], -7);
  EXPECT_TRUE(plat::test::AskedBoxes().empty());
}

// A focus the user gives the field (a click into it) with the keys and Return after it, all
// before the window's loop takes any of their events: the click empties the field at once, so
// Return writes what was typed after it, as the same steps do one at a time (the scripts above:
// a "7" or "4" typed, a focus, then the keys).
struct BurstAfterFocus {
  int window, field;
  int before;                        // a key typed and handled first
  std::vector<int> keys;             // typed after the focus
};
BurstAfterFocus gBurst{0, 0, 0, {}};

void TypeBurstAfterFocus() {
  plat::test::SendKeyToGadget(gBurst.field, gBurst.before);
  testing::WhenInLoop([] { return plat::test::QueuedEventCount() == 0; }, [] {
    EXPECT_TRUE(plat::test::ArriveClick(gBurst.field));
    for (int k : gBurst.keys) EXPECT_TRUE(plat::test::ArriveKey(k));
    EXPECT_TRUE(plat::test::ArriveKey(plat::KeyReturn));
    EXPECT_GT(plat::test::HeldInputCount(), 0);
    testing::WhenInLoop([] { return plat::test::QueuedEventCount() == 0 && plat::test::HeldInputCount() == 0; },
                        [] { plat::test::PressKey(gBurst.window, plat::KeyEscape); });
  });
}

TEST_F(MapWindowsTest, FocusAndKeysArrivingTogetherWriteWhatWasTypedAfterTheFocus) {
  plat::test::ClearAskedBoxes();
  plat::AddWindowTimer(TuningWindowNo, 9, 20, NoTick);
  CurrentTab = 0;
  std::fill(waterTempInjCorrCurve.markLayer.begin(), waterTempInjCorrCurve.markLayer.end(), kWhite);
  waterTempInjCorrCurve.values[0] = 5;
  gBurst = {Map2dWindowNo, 1537, '7', {'1', '2'}};
  plat::test::AtWait(0, TypeBurstAfterFocus);
  RunMap2dWindow(TuningWindowNo, waterTempInjCorrCurve);
  EXPECT_EQ(waterTempInjCorrCurve.values[0], 12);
  EXPECT_EQ(LinesOf("wci", 1), (std::vector<std::string>{"wci000+012"}));

  CurrentTab = 1;
  ignitionMap.markLayer.fill(kWhite);
  ignitionMap.markLayer[0] = 255;
  ignitionMap.values[0] = 20;
  gBurst = {Map3dWindowNo, kMap3dInputField, '4', {plat::KeyMinus, '5'}};
  plat::test::AtWait(0, TypeBurstAfterFocus);
  RunMap3dWindow(TuningWindowNo, ignitionMap);
  plat::RemoveWindowTimer(TuningWindowNo, 9);
  EXPECT_EQ(ignitionMap.values[0], -5);
  EXPECT_EQ(LinesOf("ign", 1), (std::vector<std::string>{"ign000-005"}));
  EXPECT_TRUE(plat::test::AskedBoxes().empty());
}

// The fault as a tuner met it: G in the tuning window on the water correction curve, which
// opens the curve window with point 0 marked; "a1-b" typed into its field and Return.
class MapWindowsOverLink : public testing::ConnectedToQuietSimTest {
 protected:
  void TearDown() override {
    TuningWindowOpen = 0;
    ConnectedToQuietSimTest::TearDown();
  }
};

void CloseCurveWindowThenTuningWindow() {
  plat::test::PressKey(Map2dWindowNo, plat::KeyEscape);
  testing::WhenInLoop([] { return Map2dWindowOpen == 0; },
                      [] { plat::test::PressKey(TuningWindowNo, plat::KeyEscape); });
}

TEST_F(MapWindowsOverLink, GOnTheWaterCurveThenALetteredTextWritesItsNumber) {
  static const FieldStep kSteps[] = {
      {FieldStep::Focus, 0, ""},           {FieldStep::Key, 'A', ""}, {FieldStep::Key, '1', "1"},
      {FieldStep::Key, plat::KeyMinus, "1"}, {FieldStep::Key, 'B', "1"}, {FieldStep::Return, 0, ""},
  };
  gField = FieldScript{Map2dWindowNo, 1537, kSteps, 0, 0, {}, CloseCurveWindowThenTuningWindow};
  plat::test::AtWait(0, [] {
    CurrentTab = 0;
    FocusedMapId = 2;
    CurrentCurveRecord = &waterTempInjCorrCurve;
    std::fill(waterTempInjCorrCurve.markLayer.begin(), waterTempInjCorrCurve.markLayer.end(), kWhite);
    waterTempInjCorrCurve.values[0] = 5;
    linkedSim->ClearReceived();
    plat::ActivateWindow(TuningWindowNo);
    plat::test::PressKey(TuningWindowNo, 'G');
    testing::WhenInLoop([] { return Map2dWindowOpen == 1; }, FieldScriptStep);
  });
  RunTuningWindow(LauncherWindowNo);
  EXPECT_EQ(gField.texts, Expected(kSteps));
  EXPECT_TRUE(linkedSim->WaitForLine("wci000+001", 2000));
  std::vector<std::string> sent;
  for (const std::string& l : linkedSim->ReceivedLines())
    if (l.rfind("wci", 0) == 0) sent.push_back(l);
  EXPECT_EQ(sent, (std::vector<std::string>{"wci000+001"}));
  EXPECT_EQ(linkedSim->Cell("wci", 0), 1);
}

}  // namespace
}  // namespace k29
