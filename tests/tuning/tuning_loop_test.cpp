// The TuningWindow's run operation: the opening steps, the quit paths, the dispatch by
// number, the tab change and the window-wide tables; end to end over the simulated ECU.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/about_window.h"
#include "core/calibration.h"
#include "core/launcher_window.h"
#include "core/map_catalogue.h"
#include "core/program_state.h"
#include "core/startup.h"
#include "core/window_loop.h"
#include "ecu-sim/ecu_sim.h"
#include "ecu_link/link_state.h"
#include "ecu_link/live_values.h"
#include "live/adc_window.h"
#include "live/simulation_window.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "support/program_fixture.h"
#include "support/sim_program_fixture.h"
#include "support/started_program.h"
#include "tuning/tuning_loop.h"
#include "tuning/tuning_state.h"
#include "tuning/tuning_window.h"
#include "tuning/tuning_window_timer.h"

namespace k29 {
namespace {

using testing::ProgramTest;

// Every test here starts with the program up, the window not extended and all four view selectors
// at 0, so a test that needs another view sets it itself. The selectors are globals and would
// otherwise carry over from the test before.
class TuningLoopTest : public testing::StartedProgramTest {
 protected:
  void SetUp() override {
    // A fatal assertion in the base SetUp only returns from that function. The wrapper makes this
    // SetUp stop too, instead of going on with a program that did not start.
    ASSERT_NO_FATAL_FAILURE(StartedProgramTest::SetUp());
    TuningWindowExtended = 0;
    InjectionMapView = IdleInjectionCurveView = LambdaMapView = IdleLambdaCurveView = 0;
  }
  void TearDown() override {
    // The open flag and the timer are cleared before the base teardown, so a test that stopped
    // half way with the window open leaves neither behind.
    TuningWindowOpen = 0;
    StopConnectionTimer();
    ProgramTest::TearDown();
  }
};

// What one opening looked like, seen from inside the loop.
struct Seen {
  bool menu73to75Disabled[3];
  bool checked73to75[3];
  bool recPlayDisabled;
  int clientWidth;
  int windowX;
  int tabs;
  bool menu57to60Disabled;
  std::string title;
  int currentWindow;
  int tuningOpen;
  bool timer;
  int currentTab;
  MapTable* map;
  CurveTable* curve;
};
// The callbacks handed to AtWait capture nothing, so what they observe inside the loop travels
// back to the test body through globals such as this one.
Seen gSeen;

// Runs from within the tuning loop and copies everything the test wants to know, because the
// window, its gadgets and its timer are gone once RunTuningWindow has returned. Pressing the close
// box comes last, as it is what ends the loop.
void LookAndClose() {
  for (int i = 0; i < 3; ++i) {
    gSeen.menu73to75Disabled[i] = plat::IsMenuItemDisabled(kTuningMenu, 73 + i);
    gSeen.checked73to75[i] = plat::IsMenuItemChecked(kTuningMenu, 73 + i);
  }
  gSeen.recPlayDisabled = plat::IsGadgetDisabled(kRecPlayButton);
  gSeen.clientWidth = plat::WindowWidth(TuningWindowNo);
  gSeen.windowX = plat::WindowX(TuningWindowNo);
  gSeen.tabs = plat::CountGadgetItems(kTuningPanel);
  // Starts true and is and-ed over the items 57 to 60, so a single enabled item turns it false.
  gSeen.menu57to60Disabled = true;
  for (int item = 57; item <= 60; ++item) {
    gSeen.menu57to60Disabled = gSeen.menu57to60Disabled && plat::IsMenuItemDisabled(kTuningMenu, item);
  }
  gSeen.title = plat::GetWindowTitle(TuningWindowNo);
  gSeen.currentWindow = CurrentWindow;
  gSeen.tuningOpen = TuningWindowOpen;
  gSeen.timer = plat::IsWindowTimer(TuningWindowNo, 2);
  gSeen.currentTab = CurrentTab;
  gSeen.map = CurrentMapRecord;
  gSeen.curve = CurrentCurveRecord;
  plat::test::PressCloseBox(TuningWindowNo);
}

struct OpeningCase {
  int screenWidth;
  int extended;
  bool narrow;      // size items and "Rec/Play Data" disabled
  // The test compares this with 73 + i, so 0 matches none of the three items and all of them are
  // expected unchecked.
  int checkedItem;  // 0: none
  int clientWidth;
};

// Each case opens the window once, lets LookAndClose take its snapshot at the first wait, then
// compares. At width 1000 the extended flag makes no difference: both cases expect 940 and no
// checked item. At 1280 with the flag set, item 74 is checked and the width is 930.
TEST_F(TuningLoopTest, OpeningByScreenWidthAndWindowSize) {
  const OpeningCase kCases[] = {
      {1000, 0, true, 0, 940}, {1000, 1, true, 0, 940}, {1024, 0, false, 73, 940}, {1280, 1, false, 74, 930}};
  for (const OpeningCase& c : kCases) {
    // Width and flag are joined into one number to name the case: 1000 with the flag set shows as
    // 10001.
    SCOPED_TRACE(c.screenWidth * 10 + c.extended);
    ScreenWidth = c.screenWidth;
    TuningWindowExtended = c.extended;
    // Set to 1 beforehand so that the check for 0 after the run proves that the run cleared it.
    TuningWindowExtended2 = 1;
    // Borrows the extended flag to cover both titles: the cases with 1 expect "MAP A active",
    // those with 0 "MAP B active".
    Live.mapSetA = c.extended;
    // Tab 5 and the ignition map are deliberately stale. The snapshot must show tab 0 and the
    // injection map, which it can only do if the opening sets them.
    CurrentTab = 5;
    CurrentMapRecord = &ignitionMap;
    // Emptied for each case, so a callback that never ran shows up as 0 tabs instead of passing on
    // the previous case's values.
    gSeen = {};
    plat::test::AtWait(0, LookAndClose);
    EXPECT_EQ(RunTuningWindow(LauncherWindowNo), 0);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(gSeen.menu73to75Disabled[i], c.narrow);
      EXPECT_EQ(gSeen.checked73to75[i], c.checkedItem == 73 + i);
    }
    EXPECT_EQ(gSeen.recPlayDisabled, c.narrow);
    EXPECT_EQ(gSeen.clientWidth, c.clientWidth);
    // Only the 930 wide window is checked for being centred: on a 1280 screen its left edge is
    // (1280 - 930) / 2 = 175.
    if (c.clientWidth == 930) {
      EXPECT_EQ(gSeen.windowX, (c.screenWidth - 930) / 2);
    }
    EXPECT_EQ(TuningWindowExtended2, 0);
    EXPECT_EQ(gSeen.tabs, 12);
    EXPECT_TRUE(gSeen.menu57to60Disabled);
    EXPECT_EQ(gSeen.title, c.extended ? "  ZARN Vuruvo ECU Control  / MAP A active"
                                      : "  ZARN Vuruvo ECU Control  / MAP B active");
    EXPECT_EQ(gSeen.currentWindow, TuningWindowNo);
    EXPECT_EQ(gSeen.tuningOpen, 1);
    EXPECT_TRUE(gSeen.timer);
    EXPECT_EQ(gSeen.currentTab, 0);
    EXPECT_EQ(gSeen.map, &injectionMap);
    EXPECT_EQ(gSeen.curve, &waterTempInjCorrCurve);
  }
}

// The vectors are compared whole, so the order of the gadget numbers counts too. "3B" gets 866
// where the others get 864, and the unknown code "XYZ" gets the same list as "ABY". Firmware 29
// and 0 append four more fields that 30 does not, which puts the limit between 29 and 30.
TEST(TuningOpeningTable, CoilOptionsAndFirmwareFields) {
  const struct {
    const char* code;
    int firmware;
    std::vector<int> disabled;
  } kCases[] = {
      {"ABY", 30, {864, 865, 856, 854, 858}},
      {"3B", 30, {865, 866, 856, 854, 858}},
      {"XYZ", 30, {864, 865, 856, 854, 858}},
      {"ABY", 29, {864, 865, 856, 854, 858, 1397, 1400, 1393, 1395}},
      {"3B", 0, {865, 866, 856, 854, 858, 1397, 1400, 1393, 1395}},
  };
  for (const auto& c : kCases) EXPECT_EQ(OpeningDisabledGadgets(c.code, c.firmware), c.disabled) << c.code;
}

// ---- Quit paths ------------------------------------------------------------------------------
using Action = void (*)();

Action gQuit = nullptr;
// Holds a copy of the TuningWindowOpen flag, not a number of waits: 1 means the window was still
// open one wait after the other window's close event.
int gAfterQuitWaits = 0;

// Looks gQuit up when it runs, so one callback serves every case of the table.
void QuitNow() { gQuit(); }

void OtherCloseThenQuit() {
  // Another window's close box is ignored: the loop is still running a wait later.
  plat::test::QueueCloseEvent(LauncherWindowNo);
  // The delay of one wait gives the loop the chance to take the close event first. Quitting at
  // once would end the loop whether or not that event was ignored.
  plat::test::AtWait(1, [] {
    gAfterQuitWaits = TuningWindowOpen;
    gQuit();
  });
}

struct QuitCase {
  const char* name;
  Action quit;
};

// All six ways out must leave the same state: window and timer gone, open flag 0, and the launcher
// both current and active. The window is opened afresh for each case, so this also covers opening
// it again after each kind of exit.
TEST_F(TuningLoopTest, EveryQuitPathEndsTheLoopAndRestoresTheCaller) {
  ScreenWidth = 1280;
  const QuitCase kCases[] = {
      {"own close box", [] { plat::test::PressCloseBox(TuningWindowNo); }},
      {"F10 event", [] { plat::test::QueueMenuEvent(2532); }},
      {"Esc event", [] { plat::test::QueueMenuEvent(2533); }},
      {"menu Exit", [] { plat::test::ChooseMenuItem(kTuningMenu, kMenuExit); }},
      {"Exit button", [] { plat::test::ClickGadget(kExitButton); }},
      {"launcher F10", [] { plat::test::PressKey(LauncherWindowNo, plat::KeyF1 + 9); }},
  };
  for (const QuitCase& c : kCases) {
    SCOPED_TRACE(c.name);
    gQuit = c.quit;
    CurrentWindow = LauncherWindowNo;
    plat::test::AtWait(0, QuitNow);
    RunTuningWindow(LauncherWindowNo);
    EXPECT_FALSE(plat::IsWindow(TuningWindowNo));
    EXPECT_FALSE(plat::IsWindowTimer(TuningWindowNo, 2));
    EXPECT_EQ(TuningWindowOpen, 0);
    EXPECT_EQ(CurrentWindow, LauncherWindowNo);
    EXPECT_EQ(plat::ActiveWindow(), LauncherWindowNo);
  }
  // A close box of another window leaves the loop running.
  gQuit = [] { plat::test::PressCloseBox(TuningWindowNo); };
  plat::test::AtWait(0, OtherCloseThenQuit);
  RunTuningWindow(LauncherWindowNo);
  EXPECT_EQ(gAfterQuitWaits, 1);
  EXPECT_TRUE(plat::IsWindow(LauncherWindowNo));
  EXPECT_EQ(TuningWindowOpen, 0);
}

TEST_F(TuningLoopTest, NestedWindowReturnsToTheCallerAfterwards) {
  CurrentWindow = LauncherWindowNo;
  plat::test::AtWait(0, [] {
    // Has to be queued before RunAboutWindow, which does not return until its own loop has ended.
    // The callback then runs inside that nested loop, and its event 2533 closes the About window
    // while the tuning window stays open.
    plat::test::AtWait(1, [] {
      EXPECT_EQ(CurrentWindow, AboutWindowNo);
      plat::test::QueueMenuEvent(2533);
    });
    RunAboutWindow(TuningWindowNo);
    EXPECT_EQ(ReturnWindow, TuningWindowNo);
    // Reached only after the About window has closed. The second quit event is for the tuning
    // loop, which is running again by then.
    plat::test::QueueMenuEvent(2532);
  });
  RunTuningWindow(LauncherWindowNo);
  EXPECT_EQ(CurrentWindow, LauncherWindowNo);
  EXPECT_FALSE(plat::IsWindow(AboutWindowNo));
}

TEST_F(TuningLoopTest, FailedOpeningChangesNothing) {
  // 9 and 7 are planted so that the checks below can tell an untouched variable from one the
  // failed opening wrote.
  CurrentWindow = 9;
  ReturnWindow = 7;
  plat::test::FailNextWindowOpen(TuningWindowNo);
  // The return value is 0 after a normal run as well, so it does not reveal the failure. The zero
  // handle and the unchanged variables do.
  EXPECT_EQ(RunTuningWindow(LauncherWindowNo), 0);
  EXPECT_EQ(TuningWindowHandle, 0);
  EXPECT_EQ(CurrentWindow, 9);
  EXPECT_EQ(ReturnWindow, 7);
  EXPECT_EQ(TuningWindowOpen, 0);
  EXPECT_FALSE(plat::IsWindow(TuningWindowNo));
  EXPECT_FALSE(plat::IsWindowTimer(TuningWindowNo, 2));
  EXPECT_EQ(plat::ActiveWindow(), LauncherWindowNo);
}

// ---- Dispatch ----------------------------------------------------------------------------------
std::vector<int> gRan;

// Each handler leaves a different mark: the number itself, its negative, or 1000 plus it. For 400,
// which both tables name, -400 shows that table a won, where b would have left 1400. 92 and 103
// show that both ends of a range belong to it, and 104, just past the end, finds no handler and
// adds nothing.
TEST(TuningDispatch, HandlerTablesByNumberAndRange) {
  gRan.clear();
  const TuningHandler a[] = {{92, 103, [](int n) { gRan.push_back(n); }}, {400, 400, [](int n) { gRan.push_back(-n); }}};
  const TuningHandler b[] = {{400, 401, [](int n) { gRan.push_back(1000 + n); }}};
  const std::span<const TuningHandler> tables[] = {a, b};
  EXPECT_TRUE(RunTuningHandler(tables, 92));
  EXPECT_TRUE(RunTuningHandler(tables, 103));
  EXPECT_TRUE(RunTuningHandler(tables, 400));   // the first table that names it
  EXPECT_TRUE(RunTuningHandler(tables, 401));
  EXPECT_FALSE(RunTuningHandler(tables, 104));
  EXPECT_EQ(gRan, (std::vector<int>{92, 103, -400, 1401}));
}

TEST_F(TuningLoopTest, GadgetEventsSetTheEventStateAndChangeTabs) {
  plat::test::AtWait(0, [] {
    plat::test::ChangeGadgetState(kTuningPanel, 3);
    // One wait later the loop has taken the panel's event, so the event variables and the tab's
    // map can be checked.
    plat::test::AtWait(1, [] {
      EXPECT_EQ(LastEventGadget, kTuningPanel);
      EXPECT_EQ(LastEvent, plat::LeftClick);
      EXPECT_EQ(CurrentTab, 3);
      EXPECT_EQ(PreviousTab, 3);
      EXPECT_EQ(CurrentMapRecord, &boostTpsMap);
      plat::test::QueueMenuEvent(9999);   // names nothing
      // Queued behind the unknown number, so the window closes by this event only if the loop
      // carried on past 9999.
      plat::test::QueueMenuEvent(2533);
    });
  });
  RunTuningWindow(LauncherWindowNo);
  EXPECT_FALSE(plat::IsWindow(TuningWindowNo));
}

// The ADC and simulation windows run inside the tuning window's loop and still serve its
// tab panel: a tab change there keeps CurrentTab, the panel and the tab's map in step.
int (*gNestedRun)(int) = nullptr;
int gNestedWindow = 0;

// Two loops are stacked here. The outer callback runs in the tuning loop and starts the nested
// window; the inner ones, queued before that call, run in the nested window's loop, change the tab
// there and close only that window with Escape.
TEST_F(TuningLoopTest, TabChangeWhileANestedWindowRunsKeepsTheTabInStep) {
  const struct {
    int (*run)(int);
    int window;
  } kNested[] = {{RunAdcSwitchWindow, AdcSwitchWindowNo}, {RunSimulateInputWindow, SimulateInputWindowNo}};
  for (const auto& n : kNested) {
    SCOPED_TRACE(n.window);
    gNestedRun = n.run;
    gNestedWindow = n.window;
    plat::test::AtWait(0, [] {
      plat::test::AtWait(0, [] {
        EXPECT_EQ(CurrentWindow, gNestedWindow);
        plat::test::ChangeGadgetState(kTuningPanel, 3);
        plat::test::AtWait(1, [] {
          EXPECT_EQ(CurrentTab, 3);
          EXPECT_EQ(plat::GetGadgetState(kTuningPanel), 3);
          EXPECT_EQ(CurrentMapRecord, &boostTpsMap);
          plat::test::PressKey(gNestedWindow, plat::KeyEscape);
        });
      });
      // Blocks until Escape ends the nested loop. The checks after it show that the tab chosen
      // meanwhile survives the return to the tuning window.
      gNestedRun(TuningWindowNo);
      EXPECT_EQ(CurrentWindow, TuningWindowNo);
      EXPECT_EQ(CurrentTab, 3);
      plat::test::QueueMenuEvent(2533);
    });
    CurrentTab = 0;
    RunTuningWindow(LauncherWindowNo);
    EXPECT_FALSE(plat::IsWindow(n.window));
  }
}

// ---- Tab activation --------------------------------------------------------------------------------
TEST(TuningTabs, RefreshCallsAndMapByTab) {
  using enum TabRefresh;
  // Indexed by tab, with the calls in the order they must come, since the vectors are compared
  // element by element.
  const std::vector<TabRefresh> kCalls[12] = {
      {},
      {Checkboxes},
      {OptionGroups, Checkboxes},
      {Checkboxes},
      {OptionGroups, Checkboxes},
      {OptionGroups, Checkboxes},
      {OptionGroups, Checkboxes},
      {OptionGroups, Checkboxes},
      {OptionGroups, Checkboxes, SpinGadgets},
      {Checkboxes, SpinGadgets, LimitSliders},
      {OptionGroups, Checkboxes, SpinGadgets},
      {Checkboxes},
  };
  for (int tab = 0; tab < 12; ++tab) {
    const auto calls = TabRefreshCalls(tab);
    EXPECT_EQ(std::vector<TabRefresh>(calls.begin(), calls.end()), kCalls[tab]) << tab;
  }
  // The tabs run from 0 to 11, so 12 is the first number past the end and must give an empty list,
  // not a read beyond the table.
  EXPECT_TRUE(TabRefreshCalls(12).empty());

  struct MapCase {
    int tab;
    int injView, lambdaView;
    MapTable* expected;   // nullptr: unchanged
  };
  // Tab 1 is tried with both views set to show that they do not affect the ignition map. Lambda
  // view 7 names no record and falls back to the target map. Tabs 5 to 11 have no map of their own
  // and leave the current one alone.
  const MapCase kMaps[] = {
      {0, 0, 0, &injectionMap},    {0, 1, 0, &injVeCorrMap},      {1, 1, 1, &ignitionMap},
      {2, 0, 0, &boostPwmMap},     {3, 0, 0, &boostTpsMap},       {4, 0, 0, &lambdaTargetMap},
      {4, 0, 1, &lambdaMeasMap},   {4, 0, 2, &injLambdaStartMap}, {4, 0, 7, &lambdaTargetMap},
      {5, 0, 0, nullptr},          {6, 0, 0, nullptr},            {7, 0, 0, nullptr},
      {8, 0, 0, nullptr},          {9, 0, 0, nullptr},            {10, 0, 0, nullptr},
      {11, 0, 0, nullptr},
  };
  for (const MapCase& c : kMaps) {
    SCOPED_TRACE(c.tab * 100 + c.lambdaView);
    // No case expects this map by name, so finding it afterwards means that ActivateTuningTab did
    // not touch the pointer.
    CurrentMapRecord = &aux2PwmMap;
    InjectionMapView = c.injView;
    LambdaMapView = c.lambdaView;
    CurrentTab = c.tab;
    ActivateTuningTab();
    EXPECT_EQ(CurrentMapRecord, c.expected ? c.expected : &aux2PwmMap);
  }
  // This test has no fixture to reset the views, so it puts the globals back itself for the tests
  // that follow.
  InjectionMapView = LambdaMapView = 0;
}

// Calls the tab functions directly on an opened window, without running its loop. The window is
// still needed because the panel gadget holds the selected tab.
TEST_F(TuningLoopTest, TabAboveLastTabGoesBackAndCtrlStepsStopAtTheEnds) {
  ASSERT_NE(OpenTuningWindow(), 0);
  RemoveUnusedTuningTabs();
  LastTab = 5;
  PreviousTab = 2;
  // Tab 7 lies above LastTab 5, so the change is refused and both CurrentTab and the panel return
  // to PreviousTab 2. Tab 4 further down is allowed and becomes the new PreviousTab, the one a
  // later refusal would return to.
  plat::SetGadgetState(kTuningPanel, 7);
  OnTuningTabChanged();
  EXPECT_EQ(CurrentTab, 2);
  EXPECT_EQ(plat::GetGadgetState(kTuningPanel), 2);
  plat::SetGadgetState(kTuningPanel, 4);
  OnTuningTabChanged();
  EXPECT_EQ(CurrentTab, 4);
  EXPECT_EQ(PreviousTab, 4);
  LastTab = 11;
  CurrentTab = 11;
  // At LastTab a step up stays at 11. A step down goes to 10 and moves the panel and PreviousTab
  // along, and at tab 0 a step down stays at 0.
  StepTuningTab(+1);
  EXPECT_EQ(CurrentTab, 11);
  StepTuningTab(-1);
  EXPECT_EQ(CurrentTab, 10);
  EXPECT_EQ(PreviousTab, 10);
  EXPECT_EQ(plat::GetGadgetState(kTuningPanel), 10);
  CurrentTab = 0;
  StepTuningTab(-1);
  EXPECT_EQ(CurrentTab, 0);
}

TEST(TuningTables, FocusedGridsInputFieldsAndViews) {
  EXPECT_EQ(FocusedGrids().size(), 34u);
  EXPECT_EQ(FocusedMapRecord(4), &ignitionMap);
  // Id 4 is a map grid, so the curve lookup gives nullptr: an id is found by the lookup of its own
  // kind.
  EXPECT_EQ(FocusedCurveRecord(4), nullptr);
  EXPECT_EQ(FocusedMapRecord(99), nullptr);
  // Grid 43 has no fixed curve: the view selects which record it stands for, so the same id gives
  // a different curve after each change.
  IdleLambdaCurveView = 2;
  EXPECT_EQ(FocusedCurveRecord(43), &idleLambdaStartCurve);
  IdleLambdaCurveView = 1;
  EXPECT_EQ(FocusedCurveRecord(43), &idleLambdaMeasCurve);
  IdleInjectionCurveView = 2;   // no third record there: the first
  EXPECT_EQ(FocusedCurveRecord(16), &idleInjectionCurve);
  IdleLambdaCurveView = IdleInjectionCurveView = 0;
  EXPECT_EQ(FocusedMapRecord(36), &altitudeSensorCal);
  EXPECT_EQ(FocusedMapRecord(9), &boostTpsMap);
  const struct {
    int id;
    CurveTable* curve;
  } kCurves[] = {{2, &waterTempInjCorrCurve}, {10, &waterTempBoostCorrCurve}, {21, &accMinCurve},
                 {41, &accMaxCurve},          {39, &accTimeCurve},            {40, &accSpeedCurve},
                 {38, &idlePwmCurve},         {44, &injectionEndCurve},       {22, &coldAccCurve}};
  for (const auto& c : kCurves) EXPECT_EQ(FocusedCurveRecord(c.id), c.curve) << c.id;
  // Each grid lies on its own tab's page.
  for (const FocusedGrid& g : FocusedGrids()) {
    // Grids whose gadget has no entry among the canvases are passed over; the tab is compared only
    // where both tables know the gadget.
    if (const TuningCanvasInfo* c = FindTuningCanvas(g.gadget)) {
      EXPECT_EQ(c->tab, g.tab) << g.id;
    }
  }
  // Several grids share one input field: 30 and 33 both use 798, 34 and 36 both use 832. The
  // unknown id 99 gives 0, meaning no field.
  const struct {
    int id, field;
  } kFields[] = {{1, 1223}, {7, 1213}, {8, 479}, {11, 1240}, {43, 519}, {44, 593},
                 {38, 1178}, {22, 1082}, {30, 798}, {33, 798}, {34, 832}, {36, 832}, {99, 0}};
  for (const auto& f : kFields) EXPECT_EQ(InputFieldOfGrid(f.id), f.field) << f.id;
}

TEST_F(TuningLoopTest, ReopeningWritesTheTextsOfTheKeptViews) {
  InitMapCatalogue();
  // Views set before the opening stand for those kept from an earlier one. The texts must follow
  // them, while the current map still starts as the injection map.
  InjectionMapView = 1;
  LambdaMapView = 2;
  plat::test::AtWait(0, [] {
    EXPECT_EQ(plat::GetGadgetText(396), "Inj VE corr MAP ");
    EXPECT_EQ(plat::GetGadgetText(398), "Read only");
    EXPECT_EQ(plat::GetGadgetText(509), "Inj Lambda Start MAP ");
    EXPECT_EQ(plat::GetGadgetText(510), "Read only");
    EXPECT_EQ(CurrentMapRecord, &injectionMap);   // whatever the view
    InjectionMapView = 0;
    LambdaMapView = 0;
    // The views are plain variables, so after changing them the test calls this to have the texts
    // written again. The range text is then built from the record's own limits.
    WriteCanvasViewTexts();
    EXPECT_EQ(plat::GetGadgetText(396), "Injection VE MAP ");
    EXPECT_EQ(plat::GetGadgetText(398), "Input Range " + std::to_string(injectionMap.valueMin) + "-" +
                                            std::to_string(injectionMap.valueMax));
    EXPECT_EQ(plat::GetGadgetText(509), "Lambda Target MAP ");
    plat::test::QueueMenuEvent(2533);
  });
  RunTuningWindow(LauncherWindowNo);
}

// ---- End to end ---------------------------------------------------------------------------------------
class TuningOverLiveLink : public testing::ProgramOnSimulatedEcuTest {};

int gTuningSeenOpen = 0;
// Three states: 0 if the launcher was never reached again, 1 if it came back as the current window
// with the tuning timer stopped, and -1 if it came back without one of these.
int gBackAtLauncher = 0;

// Polls by queueing itself again for the next wait until the tuning window is gone, because
// closing takes the loop an unknown number of waits.
void WhenBackAtLauncher() {
  if (TuningWindowOpen != 0 || plat::IsWindow(TuningWindowNo)) {
    plat::test::AtWait(0, WhenBackAtLauncher);
    return;
  }
  gBackAtLauncher = CurrentWindow == LauncherWindowNo && !plat::IsWindowTimer(TuningWindowNo, 2) ? 1 : -1;
  plat::test::PressKey(LauncherWindowNo, plat::KeyF1 + 9);   // ends the launcher's loop
}

void WhenTuningOpen() {
  if (CurrentWindow != TuningWindowNo) {
    plat::test::AtWait(0, WhenTuningOpen);
    return;
  }
  // Recorded before the key is sent, while the window, the link and the timer are all still up.
  gTuningSeenOpen = TuningWindowOpen == 1 && EcuConnected == 1 && plat::IsWindowTimer(TuningWindowNo, 2);
  plat::test::PressKey(LauncherWindowNo, plat::KeyF1 + 9);   // F10 on the launcher closes the tuning window
  // The same launcher key first closes the tuning window and later ends the launcher's loop, so
  // the second press must wait until the first has taken effect.
  plat::test::AtWait(0, WhenBackAtLauncher);
}

TEST_F(TuningOverLiveLink, LauncherOpensTheTuningWindowAndF10ComesBack) {
  ASSERT_TRUE(StartUp());
  ASSERT_EQ(EcuConnected, 1);
  gTuningSeenOpen = gBackAtLauncher = 0;
  // The click and the first callback are queued before the loop starts. RunMainLoop then blocks
  // until the chain of callbacks presses F10 for the second time, and only after that can the
  // results be checked.
  plat::test::ClickGadget(5);   // "2D MAP"
  plat::test::AtWait(0, WhenTuningOpen);
  RunMainLoop();
  EXPECT_EQ(gTuningSeenOpen, 1);
  EXPECT_EQ(gBackAtLauncher, 1);
  EXPECT_EQ(TuningWindowOpen, 0);
}

}  // namespace
}  // namespace k29
