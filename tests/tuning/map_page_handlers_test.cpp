// The map pages' canvases, check boxes and buttons as the tuning window's loop serves
// them: the drag selections, what each handler leaves in the program state and the
// records, and a tuner's session against the simulated ECU.
#include "tuning/map_page_handlers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/calibration.h"
#include "core/map_catalogue.h"
#include "core/program_state.h"
#include "core/startup.h"
#include "core/window_loop.h"
#include "ecu-sim/ecu_sim.h"
#include "ecu_link/link_state.h"
#include "ecu_link/live_values.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "support/program_fixture.h"
#include "support/sim_program_fixture.h"
#include "tuning/cursor_steps.h"
#include "tuning/sensor_conversions.h"
#include "tuning/tuning_loop.h"
#include "tuning/tuning_popups.h"
#include "tuning/tuning_state.h"
#include "tuning/tuning_window.h"
#include "tuning/tuning_window_timer.h"
#include "tuning/canvas_points.h"
#include "tuning_window_fixture.h"

namespace k29 {
namespace {

using testing::ProgramTest;

constexpr uint32_t kRed = 255;

using Point = testing::CanvasPoint;
using testing::HorizontalPointCentre;
using testing::MapCellCentre;
using testing::VerticalPointCentre;

std::vector<int> MarkedCells(const MapTable& m) {
  std::vector<int> out;
  for (int i = 0; i < m.cellCount; ++i) {
    if (m.markLayer[i] != kColourWhite) out.push_back(i);
  }
  return out;
}
std::vector<int> MarkedPoints(const CurveTable& c) {
  std::vector<int> out;
  for (int i = 0; i < c.pointCount; ++i) {
    if (c.markLayer[i] != kColourWhite) out.push_back(i);
  }
  return out;
}

// ---- A user's actions in steps ---------------------------------------------------------------------
// Each step runs at a wait of whichever loop waits, once its condition holds; a step whose
// condition never comes ends the script with a failure and closes the tuning window.
struct Step {
  std::function<bool()> ready;   // empty: at the next wait
  std::function<void()> act;
};
std::vector<Step> gScript;
size_t gNextStep = 0;
int gIdleWaits = 0;

void RunScript() {
  if (gNextStep >= gScript.size()) return;
  Step& s = gScript[gNextStep];
  if (!s.ready || s.ready()) {
    ++gNextStep;
    gIdleWaits = 0;
    s.act();
  } else if (++gIdleWaits > 600) {
    ADD_FAILURE() << "step " << gNextStep << " never became ready";
    gNextStep = gScript.size();
    plat::test::QueueMenuEvent(kKeyQuitF10);
    return;
  }
  plat::test::AtWait(0, RunScript);
}

void StartScript(std::vector<Step> steps) {
  gScript = std::move(steps);
  gNextStep = 0;
  gIdleWaits = 0;
  plat::test::AtWait(0, RunScript);
}

bool ScriptDone() { return gNextStep >= gScript.size(); }

void Press(int canvas, Point p) { plat::test::MouseOnGadget(canvas, plat::LeftButtonDownMessage, p.x, p.y); }
void MoveTo(int canvas, Point p) { plat::test::MouseOnGadget(canvas, plat::MouseMoveMessage, p.x, p.y); }
void Release(int canvas, Point p) { plat::test::MouseOnGadget(canvas, plat::LeftButtonUpMessage, p.x, p.y); }

// ---- On the window, without its loop ---------------------------------------------------------------
class MapPageHandlersTest : public testing::TuningWindowBuiltTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TuningWindowBuiltTest::SetUp());
    CurrentTab = 0;
    FollowingCursor = 0;
    InjectionMapView = IdleInjectionCurveView = LambdaMapView = IdleLambdaCurveView = 0;
    for (MapTable* m : {&injectionMap, &ignitionMap}) m->markLayer.fill(kColourWhite);
  }
  void TearDown() override {
    gScript.clear();
    StoreValuesOn = 0;
    KnockMarkerOn = 0;
    FollowingCursor = 0;
    InjectionMapView = 0;
    ProgramTest::TearDown();
  }
  // Runs what is queued through the loop's dispatch; a gadget event starts the script
  // first, so that a drag it begins is driven by the steps.
  void Dispatch(std::vector<Step> steps = {}) {
    for (int e = plat::PollEvent(); e != 0; e = plat::PollEvent()) {
      if (e == plat::GadgetEvent && !steps.empty()) StartScript(std::exchange(steps, {}));
      RecordLastEvent(e);   // as the window loop does before it dispatches
      DispatchTuningEvent(e);
    }
  }
  void Click(int gadget, int type = plat::LeftClick) {
    plat::test::ClickGadget(gadget, type);
    Dispatch();
  }
  void ShowTab(int tab) {
    plat::test::ChangeGadgetState(kTuningPanel, tab);
    Dispatch();
    ASSERT_EQ(CurrentTab, tab);
  }
};

TEST_F(MapPageHandlersTest, MapDragMarksTheRectangleAndDropsEverythingElse) {
  const MapTable& m = injectionMap;
  // Anchor: load point 5, rpm point 8; the pointer goes two load points left and three
  // rpm points down, then back to the anchor.
  const int anchor = 5 * 18 + 8;
  std::vector<int> seenAtCorner;
  MapChanged = 0;
  const int focusedBefore = FocusedMapId;
  Press(kCanvasInjection, MapCellCentre(m, anchor));
  Dispatch({
      {{}, [&] { MoveTo(kCanvasInjection, MapCellCentre(m, 3 * 18 + 5)); }},
      {{}, [&] {
         seenAtCorner = MarkedCells(m);
         // A click, a key, a menu item and the close box during the drag go nowhere.
         plat::test::ClickGadget(1210);
         plat::test::QueueMenuEvent(2500);
         plat::test::ChooseMenuItem(kTuningMenu, kMenuExit);
         plat::test::PressCloseBox(TuningWindowNo);
         MoveTo(kCanvasInjection, MapCellCentre(m, anchor));
       }},
      {{}, [&] { Release(kCanvasInjection, MapCellCentre(m, anchor)); }},
  });
  EXPECT_TRUE(ScriptDone());
  EXPECT_EQ(seenAtCorner, (std::vector<int>{59, 60, 61, 62, 77, 78, 79, 80, 95, 96, 97, 98}));
  EXPECT_EQ(MarkedCells(m), std::vector<int>{anchor});
  EXPECT_EQ(m.cursorCell, anchor);
  EXPECT_EQ(m.singleMarkMode, 1);
  EXPECT_EQ(m.rowMode, 0);
  EXPECT_EQ(FocusedMapId, 1);
  EXPECT_NE(focusedBefore, 0);
  EXPECT_EQ(MapChanged, 0);
  EXPECT_TRUE(plat::IsWindow(TuningWindowNo));
  EXPECT_EQ(TuningWindowQuit, 0);
  EXPECT_EQ(plat::GetGadgetText(1223), "");
}

// A click on a cell, a value and Return, then the next value and Return, arriving all before the
// loop takes any of their events (a busy moment, a fast tuner), leave what the same steps leave
// one at a time: the click readies the input field before the keys typed after it reach it, and
// each Return commits what was typed before it and empties the field before the keys after it.
TEST_F(MapPageHandlersTest, ClickKeysAndReturnArrivingTogetherSetWhatWasTyped) {
  RegisterTuningKeys();
  constexpr int kField = 1223;
  const MapTable& m = injectionMap;
  const int first = 2 * 18 + 3, second = 6 * 18 + 9;
  struct Step {
    enum Kind { ClickCell, Key } kind;
    int value;  // the cell or the key
  };
  const std::vector<Step> steps = {{Step::ClickCell, second}, {Step::Key, '7'},  {Step::Key, '0'},
                                   {Step::Key, plat::KeyReturn}, {Step::Key, '7'}, {Step::Key, '1'},
                                   {Step::Key, plat::KeyReturn}, {Step::Key, '5'}};
  for (const bool together : {false, true}) {
    SCOPED_TRACE(together ? "together" : "one by one");
    injectionMap.values[first] = 40;
    injectionMap.values[second] = 50;
    injectionMap.markLayer.fill(kColourWhite);
    // The tuner has been at work: a cell chosen, the field holding the focus, a key in it.
    Press(kCanvasInjection, MapCellCentre(m, first));
    Release(kCanvasInjection, MapCellCentre(m, first));
    Dispatch();
    plat::test::SendKeyToGadget(kField, '9');
    Dispatch();
    ASSERT_EQ(plat::GetGadgetText(kField), "9");
    for (const Step& step : steps) {
      if (step.kind == Step::ClickCell) {
        const Point p = MapCellCentre(m, step.value);
        ASSERT_TRUE(plat::test::ArriveClick(kCanvasInjection, p.x, p.y));
      } else {
        ASSERT_TRUE(plat::test::ArriveKey(step.value));
      }
      if (!together) Dispatch();
    }
    if (together) {
      EXPECT_GT(plat::test::HeldInputCount(), 0);
    }
    Dispatch();
    EXPECT_EQ(plat::test::HeldInputCount(), 0);
    EXPECT_EQ(injectionMap.values[first], 40);
    EXPECT_EQ(injectionMap.values[second], 71);
    EXPECT_EQ(MarkedCells(m), std::vector<int>{second});
    EXPECT_EQ(plat::GetGadgetText(kField), "5");
  }
}

// Clicks, moves, drags and keys as the window system delivers them, one at a time (each taken
// by the loop before the next) or all arriving while the program is busy: every click and drag
// acts at the position its own event carried, wherever the pointer went after it, and the keys
// after a click reach the field the click readied. Both ways mark and write the same cells.
TEST_F(MapPageHandlersTest, ClicksAndDragsActWhereTheyWereMadeOneByOneOrInABurst) {
  RegisterTuningKeys();
  constexpr int kField = 1223;
  const MapTable& m = injectionMap;
  struct Act {
    enum Kind { Press, Move, Release, Click, ClickField, Key } kind;
    int value;  // the cell, or the key
  };
  struct Case {
    const char* name;
    std::vector<Act> acts;
    std::vector<std::pair<int, int32_t>> values;   // cell, value afterwards
    std::vector<int> marked;
  };
  const int c116 = 116, c135 = 135;   // load 6 rpm 8, load 7 rpm 9
  const Case cases[] = {
      {"click, pointer on to another cell, value",
       {{Act::Click, c116}, {Act::Move, c135}, {Act::Key, '7'}, {Act::Key, '7'}, {Act::Key, plat::KeyReturn}},
       {{c116, 77}, {c135, 50}},
       {c116}},
      {"two clicks with a value each",
       {{Act::Click, c116}, {Act::Key, '7'}, {Act::Key, '8'}, {Act::Key, plat::KeyReturn},
        {Act::Click, c135}, {Act::Key, '7'}, {Act::Key, '9'}, {Act::Key, plat::KeyReturn}},
       {{c116, 78}, {c135, 79}},
       {c135}},
      {"a click on a cell, then into the input field below the map",
       {{Act::Click, c116}, {Act::ClickField, 0}, {Act::Key, '7'}, {Act::Key, '6'}, {Act::Key, plat::KeyReturn}},
       {{c116, 76}, {c135, 50}, {198, 50}},
       {c116}},
      {"a drag from one cell to another",
       {{Act::Press, 3 * 18 + 5}, {Act::Move, 4 * 18 + 6}, {Act::Move, 5 * 18 + 7}, {Act::Release, 5 * 18 + 7},
        {Act::Key, '6'}, {Act::Key, '5'}, {Act::Key, plat::KeyReturn}},
       {{3 * 18 + 5, 65}, {4 * 18 + 6, 65}, {5 * 18 + 7, 65}, {3 * 18 + 7, 65}, {c116, 50}},
       {3 * 18 + 5, 3 * 18 + 6, 3 * 18 + 7, 4 * 18 + 5, 4 * 18 + 6, 4 * 18 + 7, 5 * 18 + 5, 5 * 18 + 6, 5 * 18 + 7}},
  };
  for (const Case& c : cases) {
    for (const bool burst : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (burst ? " in one burst" : " one by one"));
      injectionMap.values.fill(50);
      injectionMap.markLayer.fill(kColourWhite);
      plat::SetGadgetText(kField, "");
      const auto act = [&m](const Act& a) {
        const Point p = MapCellCentre(m, a.value);
        const auto mouse = [&p](int message) { return plat::test::ArriveMouse(kCanvasInjection, message, p.x, p.y); };
        switch (a.kind) {
          case Act::Press: EXPECT_TRUE(mouse(plat::LeftButtonDownMessage)); break;
          case Act::Move: EXPECT_TRUE(mouse(plat::MouseMoveMessage)); break;
          case Act::Release: EXPECT_TRUE(mouse(plat::LeftButtonUpMessage)); break;
          case Act::Click: EXPECT_TRUE(plat::test::ArriveClick(kCanvasInjection, p.x, p.y)); break;
          case Act::ClickField: EXPECT_TRUE(plat::test::ArriveClick(kField)); break;
          case Act::Key: EXPECT_TRUE(plat::test::ArriveKey(a.value)); break;
        }
      };
      if (burst) {
        for (const Act& a : c.acts) act(a);
        EXPECT_GT(plat::test::HeldInputCount(), 0);
      } else {
        // Each at a wait of whichever loop waits (a drag's own among them), once the loop has
        // taken everything the one before raised.
        std::vector<Step> steps;
        for (const Act& a : c.acts) {
          steps.push_back({[] { return plat::test::QueuedEventCount() == 0 && plat::test::HeldInputCount() == 0; },
                           [a, act] { act(a); }});
        }
        StartScript(std::move(steps));
        while (!ScriptDone()) Dispatch();
      }
      Dispatch();
      EXPECT_EQ(plat::test::HeldInputCount(), 0);
      for (const auto& [cell, value] : c.values) EXPECT_EQ(injectionMap.values[cell], value) << "cell " << cell;
      EXPECT_EQ(MarkedCells(m), c.marked);
      EXPECT_EQ(plat::GetGadgetText(kField), "");
    }
  }
}

// A box or a popup menu that an event opens takes the keys typed after that event, even when
// they all arrived before the loop took any of them: "999" and Return bring "Input out of range",
// the next Return closes it and "73" Return then sets the cell; a right click's menu is closed by
// the Escape after it, which leaves the tuning window open. Real box and menu, answered by the
// script only if no key reaches them (then differently from the keys).
TEST_F(MapPageHandlersTest, ABoxOrAPopupAnEventOpensTakesTheKeysTypedAfterIt) {
  RegisterTuningKeys();
  BuildTuningPopupMenus();
  plat::test::EnableHeadlessDialogs(false);
  plat::test::ClearAskedBoxes();
  const MapTable& m = injectionMap;
  const Point cell66 = MapCellCentre(m, 66);
  int quits = 0;
  const auto run = [&quits] {
    for (int e = plat::PollEvent(); e != 0 || plat::test::HeldInputCount() != 0; e = plat::PollEvent()) {
      if (e == 0) continue;
      RecordLastEvent(e);
      if (DispatchTuningEvent(e)) ++quits;
    }
  };
  constexpr int kLater = 10000;

  injectionMap.values[66] = 50;
  plat::test::ScriptMessageBox(plat::AnswerCancel, kLater);
  EXPECT_TRUE(plat::test::ArriveClick(kCanvasInjection, cell66.x, cell66.y));
  for (int k : std::initializer_list<int>{'9', '9', '9', plat::KeyReturn, plat::KeyReturn, '7', '3', plat::KeyReturn}) {
    EXPECT_TRUE(plat::test::ArriveKey(k));
  }
  run();
  ASSERT_EQ(plat::test::AskedBoxes().size(), 1u);
  EXPECT_EQ(plat::test::AskedBoxes()[0].text.rfind("Input out of range", 0), 0u);
  EXPECT_EQ(plat::test::AskedBoxes()[0].answer, plat::AnswerOk);   // closed by the key
  EXPECT_EQ(injectionMap.values[66], 73);

  plat::test::ScriptPopupMenu(kItemLoadKpa, kLater);
  const std::size_t popupsBefore = plat::test::ShownPopups().size();
  EXPECT_TRUE(plat::test::ArriveMouse(kCanvasInjection, plat::RightButtonDownMessage, cell66.x, cell66.y));
  EXPECT_TRUE(plat::test::ArriveMouse(kCanvasInjection, plat::RightButtonUpMessage, cell66.x, cell66.y));
  EXPECT_TRUE(plat::test::ArriveKey(plat::KeyEscape));
  run();
  ASSERT_EQ(plat::test::ShownPopups().size(), popupsBefore + 1);
  EXPECT_EQ(plat::test::ShownPopups().back().chosen, 0);   // closed by Escape
  EXPECT_EQ(quits, 0);
  plat::test::EnableHeadlessDialogs(true);
}

TEST_F(MapPageHandlersTest, DragEndsWhenTheButtonIsFoundUpWithoutARelease) {
  plat::AddWindowTimer(TuningWindowNo, 9, 10, [] {});
  const MapTable& m = ignitionMap;
  ShowTab(1);
  Press(kCanvasIgnition, MapCellCentre(m, 40));
  Dispatch({
      {{}, [&] { MoveTo(kCanvasIgnition, MapCellCentre(m, 41)); }},
      {{}, [] { plat::test::SetLeftButton(false); }},
  });
  plat::RemoveWindowTimer(TuningWindowNo, 9);
  EXPECT_TRUE(ScriptDone());
  EXPECT_EQ(MarkedCells(m), (std::vector<int>{40, 41}));
  EXPECT_EQ(FocusedMapId, 4);
}

TEST_F(MapPageHandlersTest, CurveDragsMarkTheRunInEitherDirection) {
  // A vertical curve of the injection page: up from point 2 to 5, then down to 0.
  const CurveTable& water = waterTempInjCorrCurve;
  std::vector<int> seenUp;
  Press(kCanvasWaterInj, VerticalPointCentre(water, 2));
  Dispatch({
      {{}, [&] { MoveTo(kCanvasWaterInj, VerticalPointCentre(water, 5)); }},
      {{}, [&] {
         seenUp = MarkedPoints(water);
         MoveTo(kCanvasWaterInj, VerticalPointCentre(water, 0));
       }},
      {{}, [&] { Release(kCanvasWaterInj, VerticalPointCentre(water, 0)); }},
  });
  EXPECT_EQ(seenUp, (std::vector<int>{2, 3, 4, 5}));
  EXPECT_EQ(MarkedPoints(water), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(FocusedMapId, 2);
  EXPECT_EQ(CurrentCurveRecord, &waterTempInjCorrCurve);

  // A horizontal curve of the WU page; the drag clears the page's other marks.
  ShowTab(6);
  postStartCurve.markLayer[1] = kRed;
  const CurveTable& warmup = warmupCurve;
  Press(kCanvasWarmup, HorizontalPointCentre(warmup, 6));
  Dispatch({
      {{}, [&] { MoveTo(kCanvasWarmup, HorizontalPointCentre(warmup, 3)); }},
      {{}, [&] { Release(kCanvasWarmup, HorizontalPointCentre(warmup, 3)); }},
  });
  EXPECT_EQ(MarkedPoints(warmup), (std::vector<int>{3, 4, 5, 6}));
  EXPECT_EQ(postStartCurve.markLayer[1], kColourWhite);
  EXPECT_EQ(FocusedMapId, 18);
  EXPECT_EQ(plat::GetGadgetText(1178), "");
}

// Every canvas of the map pages: a click on its cell or point 1 (cell 20 of a map)
// focuses its grid, makes its record current, marks that cell alone and empties the
// page's input field.
TEST_F(MapPageHandlersTest, EveryCanvasSelectsWhatLiesUnderThePointer) {
  enum Kind { M, V, H };
  struct Row {
    int canvas, tab, id, field;
    Kind kind;
    MapTable* map;
    CurveTable* curve;
  };
  const Row rows[] = {
      {91, 0, 1, 1223, M, &injectionMap, nullptr},
      {104, 0, 2, 1223, V, nullptr, &waterTempInjCorrCurve},
      {105, 0, 3, 1223, V, nullptr, &exhaustTempInjCorrCurve},
      {159, 1, 4, 1213, M, &ignitionMap, nullptr},
      {172, 1, 5, 1213, V, nullptr, &waterTempIgnCorrCurve},
      {173, 1, 6, 1213, V, nullptr, &boostIgnCorrCurve},
      {236, 1, 7, 1213, V, nullptr, &airTempIgnCorrCurve},
      {251, 2, 8, 479, M, &boostPwmMap, nullptr},
      {309, 3, 9, 1240, M, &boostTpsMap, nullptr},
      {488, 3, 10, 1240, V, nullptr, &waterTempBoostCorrCurve},
      {489, 3, 11, 1240, V, nullptr, &airTempBoostCorrCurve},
      {280, 4, 12, 519, M, &lambdaTargetMap, nullptr},
      {633, 4, 43, 519, V, nullptr, &idleLambdaCurve},
      {522, 5, 14, 593, V, nullptr, &wotInjectionCurve},
      {523, 5, 15, 593, V, nullptr, &wotIgnitionCurve},
      {549, 5, 16, 593, V, nullptr, &idleInjectionCurve},
      {550, 5, 17, 593, V, nullptr, &idleIgnitionCurve},
      {1331, 5, 44, 593, V, nullptr, &injectionEndCurve},
      {1124, 6, 18, 1178, H, nullptr, &warmupCurve},
      {1125, 6, 19, 1178, H, nullptr, &postStartCurve},
      {1152, 6, 20, 1178, H, nullptr, &idleRpmCurve},
      {1153, 6, 38, 1178, H, nullptr, &idlePwmCurve},
      {1058, 7, 40, 1082, V, nullptr, &accSpeedCurve},
      {1059, 7, 21, 1082, V, nullptr, &accMinCurve},
      {1060, 7, 41, 1082, V, nullptr, &accMaxCurve},
      {1061, 7, 39, 1082, V, nullptr, &accTimeCurve},
      {1027, 7, 22, 1082, H, nullptr, &coldAccCurve},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.canvas);
    ShowTab(r.tab);
    plat::SetGadgetText(r.field, "12");
    Point p{};
    if (r.kind == M) {
      p = MapCellCentre(*r.map, 20);
    } else {
      p = r.kind == V ? VerticalPointCentre(*r.curve, 1) : HorizontalPointCentre(*r.curve, 1);
      r.curve->markAllMode = 1;
    }
    Press(r.canvas, p);
    Release(r.canvas, p);
    Dispatch();
    EXPECT_EQ(FocusedMapId, r.id);
    if (r.kind == M) {
      EXPECT_EQ(CurrentMapRecord, r.map);
      EXPECT_EQ(MarkedCells(*r.map), std::vector<int>{20});
      EXPECT_EQ(r.map->cursorCell, 20);
    } else {
      EXPECT_EQ(CurrentCurveRecord, r.curve);
      EXPECT_EQ(MarkedPoints(*r.curve), std::vector<int>{1});
      EXPECT_EQ(r.curve->cursorCell, 1);
      EXPECT_EQ(r.curve->markAllMode, 0);
    }
    EXPECT_EQ(plat::GetGadgetText(r.field), "");
  }
}

TEST_F(MapPageHandlersTest, ClicksThatOnlyFocusTheirGrid) {
  // "Following Cursor" on: a click only changes the focused grid.
  Click(kFollowingCursorBox);
  ASSERT_EQ(FollowingCursor, 1);
  Press(kCanvasInjection, MapCellCentre(injectionMap, 30));
  Release(kCanvasInjection, MapCellCentre(injectionMap, 30));
  FocusedMapId = 2;
  Dispatch();
  EXPECT_EQ(FocusedMapId, 1);
  EXPECT_TRUE(MarkedCells(injectionMap).empty());
  Click(kFollowingCursorBox);
  ASSERT_EQ(FollowingCursor, 0);

  // The injection canvas showing the VE correction map: the view's record becomes current,
  // nothing is selected, and "Inj +" still acts on the injection map's marks.
  injectionMap.markLayer[10] = kRed;
  const int32_t before = injectionMap.values[10];
  InjectionMapView = 1;
  Press(kCanvasInjection, MapCellCentre(injVeCorrMap, 30));
  Release(kCanvasInjection, MapCellCentre(injVeCorrMap, 30));
  Dispatch();
  EXPECT_EQ(CurrentMapRecord, &injVeCorrMap);
  EXPECT_TRUE(MarkedCells(injVeCorrMap).empty());
  Click(1210);
  EXPECT_EQ(injectionMap.values[10], before + 1);

  // The lambda canvas selects only in its target view.
  ShowTab(4);
  LambdaMapView = 1;
  Press(kCanvasLambda, MapCellCentre(lambdaMeasMap, 3));
  Release(kCanvasLambda, MapCellCentre(lambdaMeasMap, 3));
  Dispatch();
  EXPECT_EQ(CurrentMapRecord, &lambdaMeasMap);
  EXPECT_EQ(FocusedMapId, 12);
  EXPECT_TRUE(MarkedCells(lambdaMeasMap).empty());
  LambdaMapView = 0;

  // A right click focuses the grid and selects nothing.
  ShowTab(1);
  Click(kCanvasBoostIgn, plat::RightClick);
  EXPECT_EQ(FocusedMapId, 6);
  EXPECT_TRUE(MarkedPoints(boostIgnCorrCurve).empty());
}

TEST_F(MapPageHandlersTest, FollowingCursorClearsEveryMapPageButWarmUp) {
  injectionMap.markLayer[3] = kRed;
  accMinCurve.markLayer[1] = kRed;
  idleInjectionCurve.markLayer[2] = kRed;
  warmupCurve.markLayer[4] = kRed;
  SwitchFlagsRefresh = 0;
  Click(kFollowingCursorBox);
  EXPECT_EQ(FollowingCursor, 1);
  EXPECT_EQ(SwitchFlagsRefresh, 1);
  EXPECT_EQ(injectionMap.markLayer[3], kColourWhite);
  EXPECT_EQ(accMinCurve.markLayer[1], kColourWhite);
  EXPECT_EQ(idleInjectionCurve.markLayer[2], kColourWhite);
  EXPECT_EQ(warmupCurve.markLayer[4], kRed);
  // Off again leaves the marks as they are.
  injectionMap.markLayer[3] = kRed;
  Click(kFollowingCursorBox);
  EXPECT_EQ(FollowingCursor, 0);
  EXPECT_EQ(injectionMap.markLayer[3], kRed);
}

TEST_F(MapPageHandlersTest, StoreClearAndKnockBoxesFollowTheirGadgets) {
  SwitchFlagsRefresh = 0;
  Click(kStoreValuesBox);
  EXPECT_EQ(StoreValuesOn, 1);
  EXPECT_EQ(SwitchFlagsRefresh, 1);
  Click(kStoreValuesBox);
  EXPECT_EQ(StoreValuesOn, 0);

  injectionMap.traceLayer.fill(123);
  ignitionMap.traceLayer.fill(123);
  Click(kClearValuesButton);
  EXPECT_EQ(injectionMap.traceLayer[0], kColourWhite);
  EXPECT_EQ(ignitionMap.traceLayer[215], kColourWhite);

  // "Knock Marker": the pending knock event is dropped, the flag and its copy follow.
  SwitchFlagsRefresh = 0;
  Live.knockEvent = 1;
  Click(kKnockMarkerBox);
  EXPECT_EQ(KnockMarkerOn, 1);
  EXPECT_EQ(ignitionMap.knockMarkerOn, 1);
  EXPECT_EQ(Live.knockEvent, 0);
  EXPECT_EQ(SwitchFlagsRefresh, 1);
  Click(kKnockMarkerBox);
  EXPECT_EQ(KnockMarkerOn, 0);
  EXPECT_EQ(ignitionMap.knockMarkerOn, 0);

  // "Reset" of the ignition page whitens its knock marks and nothing else.
  ignitionMap.knockLayer.fill(255);
  injectionMap.knockLayer.fill(255);
  ignitionMap.markLayer[5] = 255;
  Click(kKnockResetButton);
  EXPECT_EQ(ignitionMap.knockLayer[0], kColourWhite);
  EXPECT_EQ(ignitionMap.knockLayer[ignitionMap.cellCount - 1], kColourWhite);
  EXPECT_EQ(injectionMap.knockLayer[0], 255u);
  EXPECT_EQ(ignitionMap.markLayer[5], 255u);

  // The boost pages' markers only keep their state.
  Click(kBoostPwmMarkerBox);
  EXPECT_EQ(BoostPwmMarkerOn, 1);
  EXPECT_EQ(BoostTpsMarkerOn, 0);
  Click(kBoostTpsMarkerBox);
  EXPECT_EQ(BoostTpsMarkerOn, 1);
  Click(kBoostPwmMarkerBox);
  EXPECT_EQ(BoostPwmMarkerOn, 0);
  BoostTpsMarkerOn = 0;

  // The same functions, called directly as another loop does, read the boxes too.
  plat::SetGadgetState(kStoreValuesBox, 1);
  OnStoreValuesBox();
  EXPECT_EQ(StoreValuesOn, 1);
}

// ---- A session against the simulated ECU -----------------------------------------------------------
class MapPagesOverLink : public testing::ProgramOnSimulatedEcuTest {
 protected:
  void SetUp() override {
    ProgramOnSimulatedEcuTest::SetUp();
    gSim = &sim_;
    FollowingCursor = 0;
    InjectionMapView = IdleInjectionCurveView = LambdaMapView = IdleLambdaCurveView = 0;
  }
  void TearDown() override {
    gScript.clear();
    gSim = nullptr;
    FollowingCursor = 0;
    ProgramOnSimulatedEcuTest::TearDown();
  }
  static std::vector<std::string> Lines() { return gSim->ReceivedLines(); }
  static bool LastLineStarts(const std::string& prefix) {
    const auto lines = Lines();
    return !lines.empty() && lines.back().rfind(prefix, 0) == 0;
  }
  static ecusim::EcuSim* gSim;
};
ecusim::EcuSim* MapPagesOverLink::gSim = nullptr;

// A signed three-digit value as the ECU line carries it.
std::string Signed3(int32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%c%03d", v < 0 ? '-' : '+', v < 0 ? -v : v);
  return buf;
}

TEST_F(MapPagesOverLink, SelectChangeAndResetAsATunerDoes) {
  ASSERT_TRUE(StartUp());
  ASSERT_EQ(EcuConnected, 1);
  int32_t oldInj = 0, oldIdr = 0;
  int waits = 0;
  const std::filesystem::path shots = std::filesystem::temp_directory_path() / "k29-shots";
  std::filesystem::create_directories(shots);
  const MapTable& inj = injectionMap;
  StartScript({
      // Cell 37 of the injection canvas, then "Inj +".
      {[] { return TuningWindowOpen == 1 && CurrentWindow == TuningWindowNo; },
       [&] {
         oldInj = inj.values[37];
         MapChanged = 0;
         gSim->ClearReceived();
         Press(kCanvasInjection, MapCellCentre(inj, 37));
         Release(kCanvasInjection, MapCellCentre(inj, 37));
       }},
      {[&] { return FocusedMapId == 1 && inj.markLayer[37] == kRed; }, [] { plat::test::ClickGadget(1210); }},
      {[] { return LastLineStarts("inj037"); },
       [&] {
         EXPECT_EQ(Lines().back(), "inj037" + Signed3(oldInj + 1));
         EXPECT_EQ(gSim->Cell("inj", 37), oldInj + 1);
         EXPECT_EQ(inj.values[37], oldInj + 1);
         EXPECT_EQ(inj.changeColour[37], kColourChanged);
         EXPECT_EQ(MapChanged, 1);
       }},
      // The window after the next redraw, for looking at.
      {[&] { return ++waits > 3; },
       [&] { EXPECT_TRUE(plat::SaveWindowPng(TuningWindowNo, (shots / "injection_drag_edit.png").string())); }},
      // "36%": the fourth load line, then "Inj +".
      {{}, [] {
         gSim->ClearReceived();
         plat::test::ClickGadget(95);
       }},
      {[&] { return inj.rowMode == 1; }, [] { plat::test::ClickGadget(1210); }},
      {[] { return Lines().size() >= 19; },
       [&] {
         std::vector<std::string> expected{"delay Data"};
         for (int cell = 54; cell < 72; ++cell) {
           expected.push_back("inj0" + std::to_string(cell) + Signed3(inj.values[cell]));
           EXPECT_EQ(gSim->Cell("inj", cell), inj.values[cell]) << cell;
         }
         EXPECT_EQ(Lines(), expected);
         plat::test::ChangeGadgetState(kTuningPanel, 6);
       }},
      // WU page: idle-rpm point 3, "+": ten rpm more, sent in tens.
      {[] { return CurrentTab == 6; },
       [&] {
         oldIdr = idleRpmCurve.values[3];
         gSim->ClearReceived();
         Press(kCanvasIdleRpm, HorizontalPointCentre(idleRpmCurve, 3));
         Release(kCanvasIdleRpm, HorizontalPointCentre(idleRpmCurve, 3));
       }},
      {[] { return FocusedMapId == 20 && idleRpmCurve.markLayer[3] == kRed; },
       [] { plat::test::ClickGadget(1180); }},
      {[] { return LastLineStarts("idr003"); },
       [&] {
         EXPECT_EQ(Lines(), std::vector<std::string>{"idr003" + Signed3((oldIdr + 10) / 10)});
         EXPECT_EQ(idleRpmCurve.values[3], oldIdr + 10);
         EXPECT_EQ(gSim->Cell("idr", 3), (oldIdr + 10) / 10);
         plat::test::ChangeGadgetState(kTuningPanel, 0);
         gSim->SetLive("c22", {40, 40});
         plat::test::ClickGadget(kFollowingCursorBox);
       }},
      // "Following Cursor": "Inj +" acts on the live cell the ECU reports.
      {[] { return CurrentTab == 0 && FollowingCursor == 1 && Live.liveCellMain == 40; },
       [&] {
         ComputeLiveMapCell();   // as the window's tick does
         ASSERT_EQ(inj.liveCell, 40);
         oldInj = inj.values[40];
         gSim->ClearReceived();
         plat::test::ClickGadget(1210);
       }},
      {[] { return LastLineStarts("inj"); },
       [&] {
         EXPECT_EQ(Lines().back(), "inj040" + Signed3(oldInj + 1));
         gSim->SetLive("c22", {999, 999});
       }},
      {[] { return Live.liveCellMain == 999; },
       [&] {
         ComputeLiveMapCell();
         ASSERT_EQ(inj.liveCell, 999);
         gSim->ClearReceived();
         waits = 0;
         plat::test::ClickGadget(1210);
       }},
      {[&] { return ++waits > 5; },
       [] {
         for (const std::string& line : Lines()) EXPECT_NE(line.rfind("inj", 0), 0u) << line;
         plat::test::ClickGadget(kFollowingCursorBox);
         // The VE corrections can be reset while the closed loop does not learn them.
         lambdaClosedLoopOn = 0;
         plat::test::ChangeGadgetState(kTuningPanel, 4);
       }},
      {[] { return CurrentTab == 4 && !plat::IsGadgetDisabled(kResetVeCorrButton); },
       [] { plat::test::ClickGadget(kResetVeCorrButton); }},
      // "Reset VE corr MAP": both records zeroed here and in the ECU, one bare line sent.
      {[] { return LastLineStarts("Reset ve"); },
       [&] {
         for (int cell = 0; cell < injVeCorrMap.cellCount; ++cell) {
           EXPECT_EQ(injVeCorrMap.values[cell], 0) << cell;
           EXPECT_EQ(gSim->Cell("ivc", cell), 0) << cell;
         }
         for (int point = 0; point < 10; ++point) {
           EXPECT_EQ(idleInjVeCorrCurve.values[point], 0) << point;
           EXPECT_EQ(gSim->Cell("iic", point), 0) << point;
         }
         const std::string bytes = gSim->ReceivedBytes();
         EXPECT_EQ(bytes.substr(bytes.size() - 10), "Reset ve\n\r");
         plat::test::QueueMenuEvent(kKeyQuitF10);
       }},
  });
  CurrentWindow = LauncherWindowNo;
  RunTuningWindow(LauncherWindowNo);
  EXPECT_TRUE(ScriptDone());
}

}  // namespace
}  // namespace k29
