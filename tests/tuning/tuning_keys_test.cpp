// The tuning window's keys: what each key means on each tab and grid, the typed-value
// rules, the registration, real keys delivered to a focused field, and edits by key
// against the simulated ECU.
#include "tuning/tuning_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/calibration.h"
#include "core/map_catalogue.h"
#include "core/program_state.h"
#include "core/startup.h"
#include "core/window_loop.h"
#include "ecu-sim/ecu_sim.h"
#include "ecu_link/link_state.h"
#include "live/display_slots.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "support/program_fixture.h"
#include "support/started_program.h"
#include "tuning/cursor_steps.h"
#include "tuning/tuning_loop.h"
#include "tuning/tuning_state.h"
#include "tuning/tuning_window.h"
#include "tuning/tuning_window_timer.h"
#include "loop_polling.h"
#include "connected_sim_fixture.h"
#include "tuning_test_support.h"

namespace k29 {
namespace {

// ---- The plan of every key ----------------------------------------------------------------
struct PlanCase {
  const char* what;
  int event;
  int tab;
  int32_t id;
  int32_t following;
  KeyOp op;
  const void* record;   // the map or curve acted on (nullptr: none)
  bool mapChanged;
  int valueField;
  int prepareField;
};

TEST(TuningKeyPlans, EachKeyByTabAndFocusedGrid) {
  // Cursor keys act on the current records, value keys on the fixed record of the id.
  CurrentMapRecord = &injVeCorrMap;
  CurrentCurveRecord = &boostIgnCorrCurve;
  using enum KeyOp;
  const PlanCase kCases[] = {
      // Up / Down.
      {"map up, view 1", kKeyUp, 0, 1, 0, MapCursorUp, &injVeCorrMap, false, 0, 1223},
      {"curve down", kKeyDown, 1, 6, 0, CurveCursorDown, &boostIgnCorrCurve, false, 0, 1213},
      {"id of another tab", kKeyUp, 0, 6, 0, None, nullptr, false, 0, 1223},
      {"idle lambda up", kKeyUp, 4, 43, 0, CurveCursorUp, &boostIgnCorrCurve, false, 0, 519},
      {"idle lambda shift up", kKeyShiftUp, 4, 43, 0, None, nullptr, false, 0, 519},
      {"acc max shift down", kKeyShiftDown, 7, 41, 0, None, nullptr, false, 0, 1082},
      {"acc time shift down", kKeyShiftDown, 7, 39, 0, CurveCursorDown, &boostIgnCorrCurve, false, 0, 1082},
      {"tab 6 up only empties", kKeyUp, 6, 18, 0, None, nullptr, false, 0, 1178},
      {"tab 6 shift up nothing", kKeyShiftUp, 6, 18, 0, None, nullptr, false, 0, 0},
      {"setup tab up", kKeyUp, 9, 1, 0, None, nullptr, false, 0, 0},
      // Right / Left.
      {"map right any id", kKeyRight, 3, 10, 0, MapCursorRight, &injVeCorrMap, false, 0, 0},
      {"tab 6 right", kKeyRight, 6, 20, 0, CurveCursorRight, &boostIgnCorrCurve, false, 0, 1178},
      {"tab 6 shift left", kKeyShiftLeft, 6, 38, 0, CurveCursorLeft, &boostIgnCorrCurve, false, 0, 0},
      {"tab 7 cold acc", kKeyLeft, 7, 22, 0, CurveCursorLeft, &boostIgnCorrCurve, false, 0, 0},
      {"tab 7 vertical curve", kKeyRight, 7, 21, 0, None, nullptr, false, 0, 0},
      {"tab 5 right", kKeyRight, 5, 14, 0, None, nullptr, false, 0, 0},
      // numpad + / -.
      {"view 1 edits the VE map", kKeyPadPlus, 0, 1, 0, MapPlusOne, &injectionMap, true, 0, 0},
      {"curve step", kKeyPadMinus, 3, 11, 0, CurveMinusOne, &airTempBoostCorrCurve, true, 0, 0},
      {"idle rpm by ten", kKeyPadMinus, 6, 20, 0, CurveMinusTen, &idleRpmCurve, true, 0, 0},
      {"following on a map tab", kKeyPadPlus, 2, 99, 1, LivePlusOne, &boostPwmMap, true, 0, 0},
      {"following on a curve tab", kKeyPadPlus, 5, 16, 1, CurvePlusOne, &idleInjectionCurve, true, 0, 0},
      {"id of another tab", kKeyPadPlus, 0, 5, 0, None, nullptr, true, 0, 0},
      {"setup tab", kKeyPadPlus, 8, 1, 0, None, nullptr, true, 0, 0},
      // Return.
      {"set map", kKeyReturn, 4, 12, 0, SetMap, &lambdaTargetMap, true, 519, 519},
      {"set live", kKeyReturn, 1, 4, 1, SetLive, &ignitionMap, true, 1213, 1213},
      {"set idle rpm by ten", kKeyReturn, 6, 20, 0, SetCurveByTen, &idleRpmCurve, true, 1178, 1178},
      {"set curve, no grid", kKeyReturn, 7, 3, 0, None, nullptr, true, 1082, 1082},
      {"sensor water", kKeyReturn, 11, 30, 0, SetSensorCells, &waterSensorCal, true, 798, 798},
      {"sensor altitude", kKeyReturn, 11, 36, 0, SetSensorCells, &altitudeSensorCal, true, 832, 832},
      {"sensor 37 names no table", kKeyReturn, 11, 37, 0, None, nullptr, true, 0, 0},
      {"setup tab", kKeyReturn, 10, 1, 0, None, nullptr, true, 0, 0},
      // Shift+Return and the two-percent keys.
      {"scale VE map", kKeyShiftReturn, 0, 1, 0, ScaleMap, &injectionMap, false, 1223, 1223},
      {"scale with following", kKeyShiftReturn, 0, 1, 1, None, nullptr, false, 1223, 1223},
      {"scale idle injection", kKeyShiftReturn, 5, 16, 0, ScaleCurve, &idleInjectionCurve, false, 593, 593},
      {"scale wot ignition", kKeyShiftReturn, 5, 15, 0, None, nullptr, false, 593, 593},
      {"scale ignition tab", kKeyShiftReturn, 1, 4, 0, None, nullptr, false, 0, 0},
      {"2 % up map", kKeyShiftPadPlus, 0, 1, 0, RaiseMapTwoPercent, &injectionMap, false, 0, 0},
      {"2 % down wot", kKeyShiftPadMinus, 5, 14, 1, LowerCurveTwoPercent, &wotInjectionCurve, false, 0, 0},
      {"2 % water curve", kKeyShiftPadPlus, 0, 2, 0, None, nullptr, false, 0, 0},
      // The rest.
      {"Ctrl+Right", kKeyCtrlRight, 11, 1, 0, NextTab, nullptr, false, 0, 0},
      {"Ctrl+R", kKeyCtrlR, 3, 1, 0, ResetPeaks, nullptr, false, 0, 0},
      {"G", kKeyG, 9, 1, 0, Map2dWindow, nullptr, false, 0, 0},
      {"Shift+G", kKeyShiftG, 9, 1, 0, Map3dWindow, nullptr, false, 0, 0},
      {"F1", kKeyF1, 0, 1, 0, ShowManual, nullptr, false, 0, 0},
      {"never fires", kKeyNever, 0, 1, 0, PlaySound, nullptr, false, 0, 0},
      {"unknown", 2512, 0, 1, 0, None, nullptr, false, 0, 0},
  };
  for (const PlanCase& c : kCases) {
    SCOPED_TRACE(c.what);
    const KeyPlan p = PlanTuningKey(c.event, c.tab, c.id, c.following);
    EXPECT_EQ(p.op, c.op);
    const void* record = p.map != nullptr ? static_cast<const void*>(p.map) : static_cast<const void*>(p.curve);
    EXPECT_EQ(record, c.record);
    EXPECT_EQ(p.setsMapChanged, c.mapChanged);
    EXPECT_EQ(p.valueField, c.valueField);
    EXPECT_EQ(p.prepareField, c.prepareField);
  }
  // Plain arrows mark one cell, Shift adds to the marks; Right/Left take the tab map's id.
  EXPECT_EQ(PlanTuningKey(kKeyDown, 0, 1, 0).singleMarkMode, 1);
  EXPECT_EQ(PlanTuningKey(kKeyShiftDown, 0, 1, 0).singleMarkMode, 0);
  EXPECT_EQ(PlanTuningKey(kKeyShiftLeft, 4, 43, 0).tabMapId, 12);
  EXPECT_EQ(PlanTuningKey(kKeyRight, 2, 8, 0).tabMapId, 8);
  EXPECT_TRUE(PlanTuningKey(kKeyReturn, 0, 1, 0).valueRequired);
  EXPECT_FALSE(PlanTuningKey(kKeyShiftReturn, 0, 1, 0).valueRequired);
  CurrentMapRecord = &injectionMap;
  CurrentCurveRecord = &waterTempInjCorrCurve;
}

TEST(TuningKeyBindingsTable, TwentyFiveKeysInTheirOrder) {
  const std::vector<int> kEvents = {2500, 2501, 2503, 2502, 2504, 2505, 2507, 2506, 2515, 2517, 2510, 2511, 2508,
                                    2509, 2518, 2519, 2520, 2521, 2522, 2533, 2532, 2523, 2534, 2535, 2516};
  std::vector<int> events;
  for (const TuningKeyBinding& b : TuningKeyBindings()) events.push_back(b.event);
  EXPECT_EQ(events, kEvents);
  const auto b = TuningKeyBindings();
  EXPECT_EQ(b[10].key, plat::ModShift | plat::KeyPadAdd);
  EXPECT_EQ(b[13].key, plat::KeyPadSubtract);
  EXPECT_EQ(b[17].key, plat::ModCtrl | 'A');
  EXPECT_EQ(b[20].key, plat::KeyF1 + 9);
  EXPECT_EQ(b[22].key, 'G');
  EXPECT_EQ(b[24].key, plat::ModShift);   // no keystroke produces Shift with no key
}

// ---- Carrying out: typed values, the sensor page, toggles ---------------------------------
class TuningKeyRunTest : public testing::TuningStateTest {
 protected:
  void SetUp() override {
    TuningStateTest::SetUp();
    ASSERT_NE(OpenTuningWindow(), 0);
    plat::test::ClearAskedBoxes();
    MapChanged = 0;
    FollowingCursor = 0;
  }
  void TearDown() override {
    plat::CloseWindow(TuningWindowNo);
    TuningStateTest::TearDown();
  }
  static void MarkInjection(std::initializer_list<int> cells) {
    injectionMap.markLayer.fill(kColourWhite);
    for (int c : cells) injectionMap.markLayer[static_cast<std::size_t>(c)] = kMarkRed;
  }
};

TEST_F(TuningKeyRunTest, ReturnWithNothingOrAMinusChangesNothingButEmptiesTheField) {
  MarkInjection({5});
  const int32_t before = injectionMap.values[5];
  for (const char* text : {"", "-"}) {
    plat::SetGadgetText(1223, text);
    RunKeyPlan(PlanTuningKey(kKeyReturn, 0, 1, 0));
    EXPECT_EQ(injectionMap.values[5], before) << text;
    EXPECT_EQ(plat::GetGadgetText(1223), "");
    EXPECT_EQ(MapChanged, 1);
  }
  EXPECT_TRUE(plat::test::AskedBoxes().empty());
  // A number takes: the marked cell only.
  plat::SetGadgetText(1223, "77");
  RunKeyPlan(PlanTuningKey(kKeyReturn, 0, 1, 0));
  EXPECT_EQ(injectionMap.values[5], 77);
  EXPECT_EQ(plat::GetGadgetText(1223), "");
}

TEST_F(TuningKeyRunTest, TypedNumbersSaturateAndAnEmptyPercentageScalesByNothing) {
  MarkInjection({5, 6});
  const int32_t v5 = injectionMap.values[5];
  const int32_t v6 = injectionMap.values[6];
  plat::SetGadgetText(1223, "");
  RunKeyPlan(PlanTuningKey(kKeyShiftReturn, 0, 1, 0));
  EXPECT_EQ(injectionMap.values[5], v5);
  EXPECT_EQ(injectionMap.values[6], v6);
  EXPECT_EQ(MapChanged, 0);
  // A huge typed number reads as the 32-bit limit, out of range: the box, no change.
  plat::test::ScriptMessageBox(plat::AnswerOk);
  plat::SetGadgetText(1223, "99999999999999");
  RunKeyPlan(PlanTuningKey(kKeyReturn, 0, 1, 0));
  EXPECT_EQ(injectionMap.values[5], v5);
  ASSERT_EQ(plat::test::AskedBoxes().size(), 1u);
  EXPECT_EQ(plat::test::AskedBoxes()[0].title, "Error");
  // A huge percentage clamps to the top of the range.
  plat::SetGadgetText(1223, "99999999999999");
  RunKeyPlan(PlanTuningKey(kKeyShiftReturn, 0, 1, 0));
  EXPECT_EQ(injectionMap.values[5], injectionMap.valueMax);
}

// A field can hold a text its filter has not seen (keys typed into the tuning window while a
// 2-D window's loop dropped its events): every key that reads a field takes the number the
// filter leaves of it, never the number in front of the first stray character.
TEST_F(TuningKeyRunTest, EveryKeyThatReadsAFieldTakesTheNumberItsFilterLeaves) {
  MarkInjection({5});
  plat::SetGadgetText(1223, "q1x23");
  RunKeyPlan(PlanTuningKey(kKeyReturn, 0, 1, 0));
  EXPECT_EQ(injectionMap.values[5], 123);
  injectionMap.values[5] = 100;
  plat::SetGadgetText(1223, "x-1-0");   // -10 %: 100 + (-1000 + 50) / 100 = 91
  RunKeyPlan(PlanTuningKey(kKeyShiftReturn, 0, 1, 0));
  EXPECT_EQ(injectionMap.values[5], 91);
  EXPECT_EQ(plat::GetGadgetText(1223), "");

  idleRpmCurve.markLayer.fill(kColourWhite);
  idleRpmCurve.markLayer[2] = kMarkRed;
  plat::SetGadgetText(1178, "9a05");     // 905 rpm, kept in tens: 900
  RunKeyPlan(PlanTuningKey(kKeyReturn, 6, 20, 0));
  EXPECT_EQ(idleRpmCurve.values[2], 900);

  waterSensorCal.markLayer.fill(kColourWhite);
  waterSensorCal.markLayer[1] = kMarkRed;
  plat::SetGadgetText(798, "5b0");
  RunKeyPlan(PlanTuningKey(kKeyReturn, 11, 30, 0));
  EXPECT_EQ(waterSensorCal.values[1], 50);
  EXPECT_TRUE(plat::test::AskedBoxes().empty());
}

TEST_F(TuningKeyRunTest, SensorPageSetsMarkedCellsInRangeSilently) {
  waterSensorCal.markLayer.fill(kColourWhite);
  waterSensorCal.markLayer[1] = kMarkRed;
  waterSensorCal.markLayer[3] = 0x00FF00;   // any colour but white counts as marked
  const auto before = waterSensorCal.values;
  const bool inRange = waterSensorCal.valueMin <= 50 && 50 <= waterSensorCal.valueMax;
  ASSERT_TRUE(inRange);
  FocusedMapId = 30;
  plat::SetGadgetText(798, "50");
  RunKeyPlan(PlanTuningKey(kKeyReturn, 11, 30, 0));
  EXPECT_EQ(waterSensorCal.values[0], before[0]);
  EXPECT_EQ(waterSensorCal.values[1], 50);
  EXPECT_EQ(waterSensorCal.values[2], before[2]);
  EXPECT_EQ(waterSensorCal.values[3], 50);
  EXPECT_EQ(plat::GetGadgetText(798), "");
  // Out of range: dropped without a box.
  const std::string above = std::to_string(waterSensorCal.valueMax + 1);
  plat::SetGadgetText(798, above);
  RunKeyPlan(PlanTuningKey(kKeyReturn, 11, 30, 0));
  EXPECT_EQ(waterSensorCal.values[1], 50);
  EXPECT_TRUE(plat::test::AskedBoxes().empty());
  EXPECT_EQ(plat::GetGadgetText(798), "");
  // A damaged cell count stays within the table.
  waterSensorCal.cellCount = 100000;
  SetMarkedSensorCells(waterSensorCal, 51);
  EXPECT_EQ(waterSensorCal.values[3], 51);
}

TEST_F(TuningKeyRunTest, CursorTogglesReachTheirListAndPeaksResetToTheScaleStart) {
  injVeCorrMap.analogCursorOn = 0;
  injectionMap.analogCursorOn = 1;
  idleLambdaCurve.analogCursorOn = 0;
  accMinCurve.digitalCursorOn = 0;
  aux1PwmMap.analogCursorOn = aux1PwmMap.digitalCursorOn = 0;
  measuredKnockMap.digitalCursorOn = 7;   // anything but 1 becomes 1
  coldAccCurve.digitalCursorOn = 1;
  warmupCurve.analogCursorOn = 0;
  RunKeyPlan(PlanTuningKey(kKeyCtrlA, 0, 1, 0));
  EXPECT_EQ(injectionMap.analogCursorOn, 0);
  EXPECT_EQ(aux1PwmMap.analogCursorOn, 1);
  EXPECT_EQ(injVeCorrMap.analogCursorOn, 0);
  EXPECT_EQ(idleLambdaCurve.analogCursorOn, 0);
  EXPECT_EQ(warmupCurve.analogCursorOn, 1);
  RunKeyPlan(PlanTuningKey(kKeyCtrlD, 0, 1, 0));
  EXPECT_EQ(measuredKnockMap.digitalCursorOn, 1);
  EXPECT_EQ(coldAccCurve.digitalCursorOn, 0);
  EXPECT_EQ(aux1PwmMap.digitalCursorOn, 0);
  EXPECT_EQ(accMinCurve.digitalCursorOn, 0);

  for (int p = 1; p <= 8; ++p) TuningGaugeSlots[p].peakValue = 12345;
  RunKeyPlan(PlanTuningKey(kKeyCtrlR, 0, 1, 0));
  for (int p = 1; p <= 8; ++p) EXPECT_EQ(TuningGaugeSlots[p].peakValue, TuningGaugeSlots[p].minValue) << p;
}

TEST_F(TuningKeyRunTest, CtrlStepsStopAtTheEndsAndStillActivateTheTab) {
  RemoveUnusedTuningTabs();
  LastTab = 11;
  CurrentTab = 11;
  RunKeyPlan(PlanTuningKey(kKeyCtrlRight, 11, 1, 0));
  EXPECT_EQ(CurrentTab, 11);
  CurrentTab = 0;
  InjectionMapView = 1;
  CurrentMapRecord = &ignitionMap;
  RunKeyPlan(PlanTuningKey(kKeyCtrlLeft, 0, 1, 0));
  EXPECT_EQ(CurrentTab, 0);
  EXPECT_EQ(CurrentMapRecord, &injVeCorrMap);   // the tab was activated again
  InjectionMapView = 0;
  CurrentTab = 5;
  RunKeyPlan(PlanTuningKey(kKeyCtrlRight, 5, 1, 0));
  EXPECT_EQ(CurrentTab, 6);
  EXPECT_EQ(plat::GetGadgetState(kTuningPanel), 6);
}

// ---- Real keys in the running window ----------------------------------------------------------
class TuningKeysInWindow : public testing::StartedProgramTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartedProgramTest::SetUp());
    ScreenWidth = 1280;
    FollowingCursor = 0;
  }
  void TearDown() override {
    TuningWindowOpen = 0;
    StopConnectionTimer();
    ProgramTest::TearDown();
  }
};

int32_t gBefore37 = 0;
int32_t gAfterPadMinus = 0;
std::string gFieldAfterG;
std::string gFieldAfterPadMinus;
std::string gFieldAfterMinus;

bool gMap2dOpened = false;

// After G: a 2-D window that opened (its loop runs the waits now) is closed again.
void AfterG();
void CloseMap2dWindowIfOpen() {
  if (plat::IsWindow(Map2dWindowNo)) {
    gMap2dOpened = true;
    plat::test::PressCloseBox(Map2dWindowNo);
    testing::WhenInLoop([] { return !plat::IsWindow(Map2dWindowNo); }, AfterG);
    return;
  }
  AfterG();
}

void AfterG() {
  // The 2-D window may have moved the focus and the marks: numpad - on cell 37 again.
  plat::ActivateWindow(TuningWindowNo);
  CurrentTab = 0;
  FocusedMapId = 1;
  FollowingCursor = 0;
  injectionMap.markLayer.fill(kColourWhite);
  injectionMap.markLayer[37] = kMarkRed;
  plat::test::SendKeyToGadget(1223, plat::KeyPadSubtract);
  testing::WhenInLoop([] { return injectionMap.values[37] != gBefore37; }, [] {
    gAfterPadMinus = injectionMap.values[37];
    gFieldAfterPadMinus = plat::GetGadgetText(1223);
    plat::test::SendKeyToGadget(1223, plat::KeyMinus);
    gFieldAfterMinus = plat::GetGadgetText(1223);
    plat::test::QueueMenuEvent(kKeyEscape);
  });
}

// The injection tab with only cell 37 of its map marked, holding `value`; the window active,
// its value field focused and empty.
void ReadyInjectionCell37(int32_t value) {
  CurrentTab = 0;
  FocusedMapId = 1;
  injectionMap.markLayer.fill(kColourWhite);
  injectionMap.markLayer[37] = kMarkRed;
  injectionMap.values[37] = value;
  plat::ActivateWindow(TuningWindowNo);
  plat::SetActiveGadget(1223);
  plat::SetGadgetText(1223, "");
}

TEST_F(TuningKeysInWindow, KeysTakeGAndNumpadMinusBeforeTheFieldButTheMainMinusTypes) {
  gFieldAfterG = gFieldAfterPadMinus = gFieldAfterMinus = "?";
  gMap2dOpened = false;
  plat::test::AtWait(0, [] {
    ReadyInjectionCell37(100);
    gBefore37 = injectionMap.values[37];
    plat::test::SendKeyToGadget(1223, 'G');
    // The key went to the shortcut, not into the field.
    gFieldAfterG = plat::GetGadgetText(1223);
    testing::WhenInLoop([] { return plat::IsWindow(Map2dWindowNo); }, CloseMap2dWindowIfOpen, 40);
  });
  RunTuningWindow(LauncherWindowNo);
  EXPECT_EQ(gFieldAfterG, "");
  EXPECT_TRUE(gMap2dOpened);
  EXPECT_EQ(gAfterPadMinus, gBefore37 - 1);
  EXPECT_EQ(gFieldAfterPadMinus, "");
  EXPECT_EQ(gFieldAfterMinus, "-");
  EXPECT_EQ(MapChanged, 1);
}

// ---- Against the simulated ECU -------------------------------------------------------------------
class TuningKeysOverLink : public testing::ConnectedToQuietSimTest {
 protected:
  void SetUp() override {
    ConnectedToQuietSimTest::SetUp();
    ScreenWidth = 1280;
    FollowingCursor = 0;
  }
};

bool gSimHeld = false;
size_t gBoxesAfterRange = 0;
bool gInjSentAfterRange = true;

TEST_F(TuningKeysOverLink, NumpadPlusReachesTheEcuAndAValueOutOfRangeSendsNothing) {
  gSimHeld = false;
  gBoxesAfterRange = 0;
  gInjSentAfterRange = true;
  plat::test::AtWait(0, [] {
    CurrentTab = 0;
    FocusedMapId = 1;
    injectionMap.markLayer.fill(kColourWhite);
    injectionMap.markLayer[37] = kMarkRed;
    injectionMap.markLayer[38] = kMarkRed;
    injectionMap.values[37] = 100;
    injectionMap.values[38] = 120;
    linkedSim->ClearReceived();
    plat::ActivateWindow(TuningWindowNo);
    plat::test::PressKey(TuningWindowNo, plat::KeyPadAdd);
    testing::WhenInLoop([] { return injectionMap.values[38] == 121; }, [] {
      gSimHeld = linkedSim->WaitForLine("inj038+121", 2000) && linkedSim->Cell("inj", 37) == 101 &&
                 linkedSim->Cell("inj", 38) == 121 && injectionMap.values[37] == 101;
      linkedSim->ClearReceived();
      plat::test::ClearAskedBoxes();
      plat::test::ScriptMessageBox(plat::AnswerOk);
      plat::SetGadgetText(1223, "250");
      plat::test::PressKey(TuningWindowNo, plat::KeyReturn);
      testing::WhenInLoop([] { return !plat::test::AskedBoxes().empty(); }, [] {
        gBoxesAfterRange = plat::test::AskedBoxes().size();
        gInjSentAfterRange = linkedSim->WaitForLinePrefix("inj", 300);
        plat::test::PressKey(TuningWindowNo, plat::KeyEscape);
      });
    });
  });
  RunTuningWindow(LauncherWindowNo);
  EXPECT_TRUE(gSimHeld);
  EXPECT_EQ(gBoxesAfterRange, 1u);
  EXPECT_FALSE(gInjSentAfterRange);
  EXPECT_EQ(injectionMap.values[37], 101);
}

// "q123" reaching the injection field together, before the loop takes any of its events, then
// Return: the letter is filtered out of the whole text and 123 goes to the marked cell.
TEST_F(TuningKeysOverLink, KeysArrivingTogetherStillSendTheNumberTheFieldShows) {
  plat::test::ClearAskedBoxes();
  plat::test::AtWait(0, [] {
    linkedSim->ClearReceived();
    ReadyInjectionCell37(100);
    for (int key : std::initializer_list<int>{'Q', '1', '2', '3', plat::KeyReturn})
      EXPECT_TRUE(plat::test::ArriveKey(key));
    EXPECT_GT(plat::test::HeldInputCount(), 0);
    testing::WhenInLoop([] { return injectionMap.values[37] != 100 || !plat::test::AskedBoxes().empty(); },
                        [] { plat::test::PressKey(TuningWindowNo, plat::KeyEscape); });
  });
  RunTuningWindow(LauncherWindowNo);
  EXPECT_TRUE(plat::test::AskedBoxes().empty());
  EXPECT_EQ(injectionMap.values[37], 123);
  EXPECT_TRUE(linkedSim->WaitForLine("inj037+123", 2000));
  EXPECT_EQ(linkedSim->Cell("inj", 37), 123);
}

// A negative value typed into a tab's value field, then Home and a digit: in front of the "-"
// the digit would leave no number and is refused, so Return sends the negative number the field
// shows. (Had the sign gone instead, -5 on the ignition map would have reached the ECU as +15,
// and -20 on the boost correction curve would have been 120, refused as out of range.)
struct SignedEntry {
  const char* what;
  int tab;
  int32_t grid;              // FocusedMapId
  int field;
  int32_t* (*readyCell)();   // marks the one cell, gives its value
  const char* typed;
  int32_t value;             // the cell after Return
  const char* tag;           // the record's tag and the cell's index at the ECU
  int index;
  const char* line;          // the line the ECU receives
};
const SignedEntry* gEntry = nullptr;
int32_t* gEntryCell = nullptr;
std::string gEntryShown;

constexpr int32_t kHeldBefore = 7;

int32_t* OnlyIgnitionCell37() {
  ignitionMap.markLayer.fill(kColourWhite);
  ignitionMap.markLayer[37] = kMarkRed;
  ignitionMap.values[37] = kHeldBefore;
  return &ignitionMap.values[37];
}
int32_t* OnlyBoostCorrPoint3() {
  std::fill(waterTempBoostCorrCurve.markLayer.begin(), waterTempBoostCorrCurve.markLayer.end(), kColourWhite);
  waterTempBoostCorrCurve.markLayer[3] = kMarkRed;
  waterTempBoostCorrCurve.values[3] = kHeldBefore;
  return &waterTempBoostCorrCurve.values[3];
}

void TypeSignedEntryWithADigitInFront() {
  const SignedEntry& e = *gEntry;
  plat::SetGadgetState(kTuningPanel, e.tab);
  CurrentTab = e.tab;
  FocusedMapId = e.grid;
  FollowingCursor = 0;
  gEntryCell = e.readyCell();
  plat::ActivateWindow(TuningWindowNo);
  plat::SetActiveGadget(e.field);
  plat::SetGadgetText(e.field, "");
  // The keys reach the field one after the other, each once the loop took the one before.
  for (const char* k = e.typed; *k != 0; ++k) EXPECT_TRUE(plat::test::ArriveKey(*k == '-' ? plat::KeyMinus : *k));
  EXPECT_TRUE(plat::test::ArriveKey(plat::KeyHome));
  EXPECT_TRUE(plat::test::ArriveKey('1'));
  testing::WhenInLoop([] { return plat::test::HeldInputCount() == 0 && plat::test::QueuedEventCount() == 0; }, [] {
    gEntryShown = plat::GetGadgetText(gEntry->field);
    EXPECT_TRUE(plat::test::ArriveKey(plat::KeyReturn));
    testing::WhenInLoop([] { return *gEntryCell != kHeldBefore || !plat::test::AskedBoxes().empty(); },
                        [] { plat::test::PressKey(TuningWindowNo, plat::KeyEscape); });
  });
}

TEST_F(TuningKeysOverLink, ADigitTypedInFrontOfTheSignKeepsTheNumberNegative) {
  static const SignedEntry kEntries[] = {
      {"ignition map", 1, 4, 1213, OnlyIgnitionCell37, "-5", -5, "ign", 37, "ign037-005"},
      {"water-temp boost correction", 3, 10, 1240, OnlyBoostCorrPoint3, "-20", -20, "wcb", 3,
       "wcb003-020"},
  };
  for (const SignedEntry& e : kEntries) {
    SCOPED_TRACE(e.what);
    gEntry = &e;
    gEntryShown = "?";
    plat::test::ClearAskedBoxes();
    linkedSim->ClearReceived();
    plat::test::AtWait(0, TypeSignedEntryWithADigitInFront);
    RunTuningWindow(LauncherWindowNo);
    EXPECT_EQ(gEntryShown, e.typed);
    EXPECT_TRUE(plat::test::AskedBoxes().empty());
    EXPECT_EQ(*gEntryCell, e.value);
    EXPECT_TRUE(linkedSim->WaitForLine(e.line, 2000));
    EXPECT_EQ(linkedSim->Cell(e.tag, e.index), e.value);
  }
  gEntry = nullptr;
}

}  // namespace
}  // namespace k29
