// The tuning window's popups: the seven menus, the right clicks with their preparation
// and help topics, the items (gauges, views, "Mark all", "Map On" at the simulated ECU).
#include "tuning/tuning_popups.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/calibration.h"
#include "core/map_catalogue.h"
#include "core/program_state.h"
#include "core/startup.h"
#include "core/window_loop.h"
#include "ecu-sim/ecu_sim.h"
#include "live/display_slots.h"
#include "live/gauge_catalogue.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"
#include "support/program_fixture.h"
#include "support/started_program.h"
#include "support/sim_link.h"
#include "tuning/cursor_steps.h"
#include "tuning/map_page_handlers.h"
#include "tuning/tuning_loop.h"
#include "tuning/tuning_state.h"
#include "tuning/tuning_window.h"
#include "tuning/tuning_window_timer.h"
#include "loop_polling.h"
#include "tuning_test_support.h"

namespace k29 {
namespace {

// Opens the tuning window without running its loop, so right clicks and items are called as
// functions and the globals they set can be checked directly after.
class TuningPopupsTest : public testing::TuningStateTest {
 protected:
  void SetUp() override {
    TuningStateTest::SetUp();
    ASSERT_NE(OpenTuningWindow(), 0);
    BuildTuningPopupMenus();
    FollowingCursor = 0;
    InjectionMapView = IdleInjectionCurveView = LambdaMapView = IdleLambdaCurveView = 0;
    // A marker no canvas sets. Canvases without a help page of their own must leave it standing,
    // which the curve test checks.
    HelpTopic = "before";
    MapChanged = 0;
  }
  void TearDown() override {
    // The chosen views are globals and would otherwise decide which record a shared canvas opens
    // in the next test.
    InjectionMapView = IdleInjectionCurveView = LambdaMapView = IdleLambdaCurveView = 0;
    FollowingCursor = 0;
    plat::CloseWindow(TuningWindowNo);
    TuningStateTest::TearDown();
  }
  // A right click on `gadget` whose popup the user dismisses.
  static void RightClickDismissed(int gadget) {
    // The answer is queued before the click because the popup opens and closes inside
    // OnTuningCanvasRightClick. What stays behind is its preparation: the current record, the
    // check marks, the disabled items and the help topic. The count makes sure that exactly one
    // popup came up.
    plat::test::ScriptPopupMenu(0);
    const size_t shown = plat::test::ShownPopups().size();
    OnTuningCanvasRightClick(gadget);
    EXPECT_EQ(plat::test::ShownPopups().size(), shown + 1) << gadget;
  }
};

TEST_F(TuningPopupsTest, SevenMenusWithTheirItemsInOrder) {
  InitGaugeRecords();   // the gauge items carry the records' ids
  // Set-up has built the menus once already. They are built again because the gauge items take
  // their ids from the records, which are filled only now.
  BuildTuningPopupMenus();
  // A 0 in these lists stands for a separator line.
  const std::vector<int> kMapView = {2693, 2694, 0, 2707, 2708, 0, 2698};
  // Puts the common map items first, then the items of one canvas, then a separator and help. For
  // the injection canvas, with({0, 2701, 2700}) gives 2693, 2694, 0, 2707, 2708, 0, 2698, 0, 2701,
  // 2700, 0, 2696.
  auto with = [&](std::vector<int> tail) {
    std::vector<int> items = kMapView;
    items.insert(items.end(), tail.begin(), tail.end());
    items.insert(items.end(), {0, 2696});
    return items;
  };
  EXPECT_EQ(plat::PopupMenuItems(2563), with({}));
  EXPECT_EQ(plat::PopupMenuItems(2566), with({0, 2701, 2700}));
  EXPECT_EQ(plat::PopupMenuItems(2567), with({0, 2702, 2703, 2704}));
  EXPECT_EQ(plat::PopupMenuItems(2568), with({0, 2705, 2706}));
  EXPECT_EQ(plat::PopupMenuItems(2562), (std::vector<int>{2695, 0, 2691, 2692, 0, 2699, 0, 2697, 0, 2696}));
  EXPECT_EQ(plat::PopupMenuItems(2555),
            (std::vector<int>{2682, 2683, 2684, 2685, 2686, 2687, 2688, 2689, 2690, 0, 2696}));
  EXPECT_EQ(plat::GetMenuItemText(2555, 2689), "Lambda % MAP");
  EXPECT_EQ(plat::GetMenuItemText(2566, 2700), "Inj VE corr Map");
  EXPECT_EQ(plat::GetMenuItemText(2562, 2697), "2D-Grafik");
  EXPECT_EQ(plat::GetMenuItemText(2563, 2707), "Load %");
  // The gauge popup: 31 gauges in menu order, then the peak, default and help items.
  const std::vector<int> gauges = plat::PopupMenuItems(2554);
  // The eight entries after the gauges are five items and three separators.
  ASSERT_EQ(gauges.size(), 31u + 8u);
  // Menu order is not id order: 2593 stands between 2577 and 2578, so the list cannot be checked
  // by counting up.
  EXPECT_EQ(std::vector<int>(gauges.begin(), gauges.begin() + 12),
            (std::vector<int>{2569, 2570, 2571, 2572, 2573, 2574, 2575, 2576, 2577, 2593, 2578, 2579}));
  EXPECT_EQ(gauges[30], 2600);
  EXPECT_EQ(std::vector<int>(gauges.begin() + 31, gauges.end()),
            (std::vector<int>{0, 2608, 2606, 2607, 0, 2609, 0, 2696}));
}

TEST_F(TuningPopupsTest, MapPopupsPrepareTheirRecordAndChecks) {
  ignitionMap.analogCursorOn = 1;
  ignitionMap.digitalCursorOn = 0;
  LoadAxisInPercent = 1;
  // The boost map over throttle comes first because it has no load axis to switch and disables
  // both load items. The ignition map after it must enable them again, which shows that each click
  // sets the state anew and does not inherit it from the popup before.
  RightClickDismissed(309);
  EXPECT_EQ(CurrentMapRecord, &boostTpsMap);
  EXPECT_TRUE(plat::IsMenuItemDisabled(2563, 2707));
  EXPECT_TRUE(plat::IsMenuItemDisabled(2563, 2708));
  EXPECT_EQ(HelpTopic, "BoostTPS_Map.htm");
  EXPECT_EQ(helpFilePath, BaseFolder + "k29_Manual.chm");
  RightClickDismissed(159);
  EXPECT_EQ(CurrentMapRecord, &ignitionMap);
  EXPECT_FALSE(plat::IsMenuItemDisabled(2563, 2707));
  EXPECT_FALSE(plat::IsMenuItemDisabled(2563, 2708));
  // The marks come from the record just clicked and from the load setting: analog cursor 1 and
  // digital 0 give a mark on 2693 only, percent on gives one on 2707 only.
  EXPECT_TRUE(plat::IsMenuItemChecked(2563, 2693));
  EXPECT_FALSE(plat::IsMenuItemChecked(2563, 2694));
  EXPECT_TRUE(plat::IsMenuItemChecked(2563, 2707));
  EXPECT_FALSE(plat::IsMenuItemChecked(2563, 2708));
  EXPECT_EQ(HelpTopic, "Ignition_Map.htm");
  ASSERT_FALSE(plat::test::ShownPopups().empty());
  EXPECT_EQ(plat::test::ShownPopups().back().menu, 2563);
  EXPECT_EQ(plat::test::ShownPopups().back().window, TuningWindowNo);

  // The shared canvases: the record and the one check mark follow the view.
  InjectionMapView = 1;
  // Gadget 91 is shared by the injection map and its VE correction map. The view, not the gadget,
  // decides which record the popup works on.
  RightClickDismissed(91);
  EXPECT_EQ(CurrentMapRecord, &injVeCorrMap);
  EXPECT_TRUE(plat::IsMenuItemChecked(2566, 2700));
  EXPECT_FALSE(plat::IsMenuItemChecked(2566, 2701));
  for (int view = 0; view < 3; ++view) {
    LambdaMapView = view;
    RightClickDismissed(280);
    // The three view items have consecutive ids, so view 0, 1 or 2 must mark 2702, 2703 or 2704
    // and clear the other two.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(plat::IsMenuItemChecked(2567, 2702 + i), i == view) << view;
  }
  // The loop ends with view 2, so the record left behind is the start map.
  EXPECT_EQ(CurrentMapRecord, &injLambdaStartMap);
  LoadAxisInPercent = 0;
}

TEST_F(TuningPopupsTest, CurvePopupsAndWhatTheyDisable) {
  // One curve canvas with the view it is clicked in, and what its popup must prepare. The index is
  // the one "Map On" later uses to find its flag.
  struct Case {
    int gadget;
    int injView, lambdaView, following;
    CurveTable* curve;
    int index;
    std::vector<int> disabled;   // among 2695, 2691, 2699, 2697
    const char* topic;           // nullptr: unchanged
  };
  // Gadget 549 appears twice: the idle injection curve allows everything, while its VE correction
  // view loses 2695 and 2699. Gadget 633 is clicked in views 1 and 2, each with its own record.
  const Case kCases[] = {
      {173, 0, 0, 0, &boostIgnCorrCurve, 4, {}, "Boost_Correction_Map.htm"},
      {522, 0, 0, 0, &wotInjectionCurve, 5, {}, nullptr},
      {549, 0, 0, 0, &idleInjectionCurve, 6, {}, "Idle_Map.htm"},
      {549, 1, 0, 0, &idleInjVeCorrCurve, 6, {2695, 2699}, "Idle_Map.htm"},
      {633, 0, 1, 0, &idleLambdaMeasCurve, 6, {2695}, "Lambda_Map.htm"},
      {633, 0, 2, 0, &idleLambdaStartCurve, 6, {2695}, "Lambda_Map.htm"},
      {1331, 0, 0, 0, &injectionEndCurve, 12, {2699}, nullptr},
      {1060, 0, 0, 0, &accMaxCurve, 10, {2691, 2697}, "Acc.htm"},
      {1152, 0, 0, 1, &idleRpmCurve, 9, {2695}, "Idle_RPM_Map.htm"},
      {1027, 0, 0, 0, &coldAccCurve, 11, {}, "Acc.htm"},
  };
  for (const Case& c : kCases) {
    // Makes one number per row out of gadget and view: gadget 633 in lambda view 2 traces as 6332,
    // gadget 549 in injection view 1 as 5491.
    SCOPED_TRACE(c.gadget * 10 + c.lambdaView + c.injView);
    InjectionMapView = IdleInjectionCurveView = c.injView;
    LambdaMapView = IdleLambdaCurveView = c.lambdaView;
    FollowingCursor = c.following;
    HelpTopic = "before";
    // Known switch states, so the check marks tested below must come from this curve's record and
    // not from the curve of the row before.
    c.curve->analogCursorOn = 1;
    c.curve->digitalCursorOn = 0;
    c.curve->mapOn = 1;
    RightClickDismissed(c.gadget);
    EXPECT_EQ(CurrentCurveRecord, c.curve);
    EXPECT_EQ(CurveSwitchIndex, c.index);
    // 2692, the digital cursor, is in the list although no row disables it: it has to stay
    // available on each of these curves.
    for (int item : {2695, 2691, 2699, 2697, 2692}) {
      const bool expected = std::find(c.disabled.begin(), c.disabled.end(), item) != c.disabled.end();
      EXPECT_EQ(plat::IsMenuItemDisabled(2562, item), expected) << item;
    }
    // Marks follow the record even where the item itself is disabled, as 2691 is for gadget 1060.
    EXPECT_TRUE(plat::IsMenuItemChecked(2562, 2691));
    EXPECT_FALSE(plat::IsMenuItemChecked(2562, 2692));
    EXPECT_TRUE(plat::IsMenuItemChecked(2562, 2699));
    EXPECT_EQ(HelpTopic, c.topic ? c.topic : "before");
  }
  // No canvas, no popup; a left or double click on a gauge opens none either.
  const size_t shown = plat::test::ShownPopups().size();
  // 1225 belongs to neither a canvas nor a gauge, so both entry points have to refuse it. 381 is a
  // gauge, but a single left click is not meant to open its popup.
  OnTuningCanvasRightClick(1225);
  EXPECT_FALSE(OpenTuningGaugePopup(381, plat::LeftClick));
  EXPECT_FALSE(OpenTuningGaugePopup(1225, plat::RightClick));
  EXPECT_EQ(plat::test::ShownPopups().size(), shown);
}

TEST_F(TuningPopupsTest, ViewItemsSetTheRecordTheTextsAndTheLambdaMarks) {
  // One mark in the injection map and one in each lambda record. Changing the injection view must
  // leave its mark, while changing the lambda view wipes both lambda marks.
  injectionMap.markLayer[3] = kMarkRed;
  lambdaTargetMap.markLayer[4] = kMarkRed;
  idleLambdaCurve.markLayer[1] = kMarkRed;
  RunTuningHandler(std::array{TuningPopupItems()}, kItemInjVeCorrMap);
  EXPECT_EQ(InjectionMapView, 1);
  // One item switches the map and the idle curve together, so the two canvases show the same kind
  // of data.
  EXPECT_EQ(IdleInjectionCurveView, 1);
  EXPECT_EQ(CurrentMapRecord, &injVeCorrMap);
  EXPECT_EQ(plat::GetGadgetText(396), "Inj VE corr MAP ");
  // The measured and corrected maps cannot be edited, so the range text gives way to "Read only";
  // back on an editable map the range returns.
  EXPECT_EQ(plat::GetGadgetText(398), "Read only");
  EXPECT_EQ(injectionMap.markLayer[3], kMarkRed);
  SelectCanvasView(kItemInjVeMap);
  EXPECT_EQ(CurrentMapRecord, &injectionMap);
  EXPECT_EQ(plat::GetGadgetText(396), "Injection VE MAP ");
  EXPECT_EQ(plat::GetGadgetText(398), "Input Range 15-200");
  SelectCanvasView(kItemLambdaMeasMap);
  EXPECT_EQ(LambdaMapView, 1);
  EXPECT_EQ(IdleLambdaCurveView, 1);
  EXPECT_EQ(CurrentMapRecord, &lambdaMeasMap);
  EXPECT_EQ(lambdaTargetMap.markLayer[4], kColourWhite);
  EXPECT_EQ(idleLambdaCurve.markLayer[1], kColourWhite);
  EXPECT_EQ(plat::GetGadgetText(509), "Lambda meas MAP ");
  EXPECT_EQ(plat::GetGadgetText(510), "Read only");
  SelectCanvasView(kItemLambdaStartMap);
  EXPECT_EQ(CurrentMapRecord, &injLambdaStartMap);
  EXPECT_EQ(plat::GetGadgetText(509), "Inj Lambda Start MAP ");
  SelectCanvasView(kItemLambdaTargetMap);
  EXPECT_EQ(CurrentMapRecord, &lambdaTargetMap);
  // The expected range is built from the record's own limits, so the check holds for whatever
  // limits the map is set up with.
  EXPECT_EQ(plat::GetGadgetText(510), "Input Range " + std::to_string(lambdaTargetMap.valueMin) + "-" +
                                          std::to_string(lambdaTargetMap.valueMax));
  // Load units and cursors.
  RunTuningHandler(std::array{TuningPopupItems()}, kItemLoadPercent);
  EXPECT_EQ(LoadAxisInPercent, 1);
  RunTuningHandler(std::array{TuningPopupItems()}, kItemLoadKpa);
  EXPECT_EQ(LoadAxisInPercent, 0);
  // The cursor items carry no map of their own; they switch the record the last popup or view made
  // current.
  CurrentMapRecord = &boostPwmMap;
  boostPwmMap.digitalCursorOn = 0;
  RunTuningHandler(std::array{TuningPopupItems()}, kItemMapDigitalCursor);
  EXPECT_EQ(boostPwmMap.digitalCursorOn, 1);
  // Items of the removed tabs do nothing.
  CurrentMapRecord = &boostPwmMap;
  RunTuningHandler(std::array{TuningPopupItems()}, kItemAux2PwmMap);
  RunTuningHandler(std::array{TuningPopupItems()}, 2684);
  // The record was set just before, so an item that still did something would show as a change
  // here.
  EXPECT_EQ(CurrentMapRecord, &boostPwmMap);
}

TEST_F(TuningPopupsTest, MarkAllMarksTheWholeCurveAfterTheTabsClear) {
  // Lambda tab: nothing else is cleared.
  CurrentTab = 4;
  // On the lambda tab the map keeps its marks beside the curve's, so this one must survive. On the
  // injection tab, below, the map's mark is cleared before the curve is marked.
  lambdaTargetMap.markLayer[4] = kMarkRed;
  CurrentCurveRecord = &idleLambdaCurve;
  MarkWholeCurve();
  EXPECT_EQ(lambdaTargetMap.markLayer[4], kMarkRed);
  for (int i = 0; i < idleLambdaCurve.pointCount; ++i) EXPECT_EQ(idleLambdaCurve.markLayer[i], kMarkRed) << i;
  EXPECT_EQ(idleLambdaCurve.markAllMode, 1);
  EXPECT_EQ(idleLambdaCurve.marksPresent, 1);
  // Injection tab: the map's marks go.
  CurrentTab = 0;
  injectionMap.markLayer[9] = kMarkRed;
  CurrentCurveRecord = &exhaustTempInjCorrCurve;
  MarkWholeCurve();
  EXPECT_EQ(injectionMap.markLayer[9], kColourWhite);
  EXPECT_EQ(exhaustTempInjCorrCurve.markLayer[0], kMarkRed);
  // Following the live cell: nothing.
  FollowingCursor = 1;
  // While the cursor follows the live cell, the call has to stop before the tab's clearing as
  // well, not only before the marking. The map's mark shows the first, the curve's mode the
  // second.
  injectionMap.markLayer[9] = kMarkRed;
  CurrentCurveRecord = &waterTempInjCorrCurve;
  waterTempInjCorrCurve.markAllMode = 0;
  MarkWholeCurve();
  EXPECT_EQ(injectionMap.markLayer[9], kMarkRed);
  EXPECT_EQ(waterTempInjCorrCurve.markAllMode, 0);
  // A damaged point count stays within the curve.
  FollowingCursor = 0;
  // 1 << 20 is 1048576 points, far more than a curve holds. Marking has to end at
  // kCurvePointCapacity; the last valid cell is marked and nothing is written behind it.
  warmupCurve.pointCount = 1 << 20;
  CurrentCurveRecord = &warmupCurve;
  MarkWholeCurve();
  EXPECT_EQ(warmupCurve.markLayer[kCurvePointCapacity - 1], kMarkRed);
}

TEST(TuningPopupTables, MapOnFlagsByIndex) {
  // The positions are the indexes from the curve popups: 4 is boost, 5 full load, 6 idle, 10 and
  // 11 the acceleration curves. 0, 12 and 13 have no flag, and 12 is the injection end curve,
  // whose popup disables "Map On".
  int32_t* const kFlags[] = {nullptr,     &waterCorrMapOn, &exhaustCorrMapOn, &airCorrMapOn,   &boostCorrMapOn,
                             &wotMapOn,   &idleMapOn,      &warmupMapOn,      &postStartMapOn, &idleValveOn,
                             &accMapOn,   &coldAccMapOn,   nullptr,           nullptr};
  for (int i = 0; i < 14; ++i) EXPECT_EQ(CurveSwitchFlag(i), kFlags[i]) << i;
  // An index below the table must give no flag rather than read in front of it.
  EXPECT_EQ(CurveSwitchFlag(-1), nullptr);
}

// "Map On" at the simulated ECU: the flag, its curves and exactly the two words.
class MapOnOverLink : public testing::TuningStateTest {
 protected:
  void SetUp() override {
    TuningStateTest::SetUp();
    ecusim::EcuSimOptions options;
    options.paced = false;
    options.streamLive = false;
    ASSERT_TRUE(link_.Open(options));
  }
  void TearDown() override {
    link_.Close();
    TuningStateTest::TearDown();
  }
  // Returns the lines one toggle sends. The first wait allows up to two seconds for the two
  // expected lines. The second waits a short while for a third that should not come; without it, a
  // surplus line could arrive just after the check and go unseen.
  std::vector<std::string> LinesAfterToggle(int32_t index) {
    link_.sim().ClearReceived();
    CurveSwitchIndex = index;
    ToggleCurveSwitch();
    link_.sim().WaitForLineCount(2, 2000);
    link_.sim().WaitForLineCount(3, 150);
    return link_.sim().ReceivedLines();
  }
  test::SimulatedEcuLink link_;
};

// A line is a three-letter word followed directly by its number, so the first three characters
// name the word whatever value it carries.
std::string Prefix(const std::string& s) { return s.substr(0, 3); }

TEST_F(MapOnOverLink, EveryIndexSendsBothWordsAndTogglesItsFlag) {
  waterCorrMapOn = 0;
  std::vector<std::string> lines = LinesAfterToggle(1);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(Prefix(lines[0]), "sws");
  EXPECT_EQ(Prefix(lines[1]), "sw2");
  EXPECT_EQ(waterCorrMapOn, 1);
  // The three water curves show it.
  EXPECT_EQ(waterTempInjCorrCurve.mapOn, 1);
  EXPECT_EQ(waterTempIgnCorrCurve.mapOn, 1);
  EXPECT_EQ(waterTempBoostCorrCurve.mapOn, 1);
  // Switching a correction on or off goes straight to the ECU and does not count as an unsaved
  // change of the MAP file.
  EXPECT_EQ(MapChanged, 0);
  // Taken after the water toggle, so a difference below can come only from the air flag.
  const int32_t sw2Before = link_.sim().Value("sw2");
  airCorrMapOn = 0;
  lines = LinesAfterToggle(3);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(airCorrMapOn, 1);
  EXPECT_NE(link_.sim().Value("sw2"), sw2Before);
  EXPECT_EQ(lines[1], "sw2" + std::to_string(link_.sim().Value("sw2")));
  // Index 12 toggles nothing and still sends both.
  const int32_t swsBefore = link_.sim().Value("sws");
  lines = LinesAfterToggle(12);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(Prefix(lines[0]), "sws");
  // With no flag behind index 12 the word is sent again unchanged, and the ECU ends up with the
  // value it had.
  EXPECT_EQ(link_.sim().Value("sws"), swsBefore);
  EXPECT_EQ(lines[0], "sws" + std::to_string(swsBefore));
}

// ---- Gauges in the running window ------------------------------------------------------------------
class GaugePopupInWindow : public testing::StartedProgramTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartedProgramTest::SetUp());
    ScreenWidth = 1280;
  }
  void TearDown() override {
    TuningWindowOpen = 0;
    StopConnectionTimer();
    // The gauge positions are global and this test moves them, so the defaults are put back for
    // whatever runs next.
    SetGaugeSlotDefaults();
    ProgramTest::TearDown();
  }
};

// Filled by the callbacks inside the window loop, which capture nothing, and checked after the
// loop has ended.
GaugeRecord* gSlots[8] = {};
bool gHoldShortEnabled = false;
std::string gTopic;
int gSlotNumber = 0;

void SeeSlots() {
  // Positions count from 1, the array from 0.
  for (int p = 1; p <= 8; ++p) gSlots[p - 1] = TuningGaugeSlots.At(p);
}

TEST_F(GaugePopupInWindow, GaugeItemsPeaksAndDefaultsByPosition) {
  SetGaugeSlotDefaults();
  smallBoostGauge.peakEnabled = 0;
  // The peak starts at the far end of the scale. Switching "Hold Peak" on must bring it back to
  // the minimum, or the old peak would stay on show.
  smallBoostGauge.peakValue = smallBoostGauge.maxValue;
  plat::test::AtWait(0, [] {
    HelpTopic = "";
    // The answer is queued before the click that opens the popup. The gauge's own menu id is used,
    // so the item chosen and the record expected cannot drift apart.
    plat::test::ScriptPopupMenu(smallFuelGauge.menuId);
    plat::test::ClickGadget(619, plat::RightClick);
    testing::WhenInLoop([] { return TuningGaugeSlots.At(6) == &smallFuelGauge; }, [] {
      SeeSlots();
      gTopic = HelpTopic;
      gSlotNumber = PopupSlotNumber;
      // "Hold Peak" on the double-clicked position 2 (boost), then its next popup.
      plat::test::ScriptPopupMenu(2606);
      plat::test::ClickGadget(382, plat::LeftDoubleClick);
      testing::WhenInLoop([] { return smallBoostGauge.peakEnabled == 1; }, [] {
        const size_t shown = plat::test::ShownPopups().size();
        plat::test::ScriptPopupMenu(0);
        plat::test::ClickGadget(382, plat::RightClick);
        // The condition below captures nothing and so cannot see the local count. A static can be
        // read there; it is assigned in a separate statement because a static's initialiser runs
        // only once.
        static size_t sShown;
        sShown = shown;
        testing::WhenInLoop([] { return plat::test::ShownPopups().size() > sShown; }, [] {
          // Read only after the next popup has opened, since opening it is what prepares the state
          // of the "short" item for the gauge under the click.
          gHoldShortEnabled = !plat::IsMenuItemDisabled(2554, 2607);
          plat::test::QueueMenuEvent(2533);
        });
      });
    });
  });
  RunTuningWindow(LauncherWindowNo);
  // Only position 6 was given a new gauge. Position 8 shows the same one, so a record may stand at
  // two positions at once.
  GaugeRecord* const kExpected[8] = {&smallRpmGauge, &smallBoostGauge, &smallAfrGauge,         &smallKnockGauge,
                                     &smallInjGauge, &smallFuelGauge,  &smallFuelPerHourGauge, &smallFuelGauge};
  for (int p = 0; p < 8; ++p) EXPECT_EQ(gSlots[p], kExpected[p]) << p + 1;
  EXPECT_EQ(gTopic, "Select_Gauge.htm");
  EXPECT_EQ(gSlotNumber, 6);
  EXPECT_EQ(smallBoostGauge.peakEnabled, 1);
  EXPECT_EQ(smallBoostGauge.peakValue, smallBoostGauge.minValue);
  EXPECT_TRUE(gHoldShortEnabled);
  // "default Gauge" through the loop's dispatch.
  TuningGaugeSlots.Set(3, smallMafGauge);
  // Position 3 was changed by hand and position 6 through the popup; the default item must put
  // both back.
  RunTuningHandler(std::array{TuningPopupItems()}, 2609);
  EXPECT_EQ(TuningGaugeSlots.At(3), &smallAfrGauge);
  EXPECT_EQ(TuningGaugeSlots.At(6), &smallIgnGauge);
}

int32_t gFocusedAfterRightClick = 0;

TEST_F(GaugePopupInWindow, ARightClickOnACanvasFocusesItsGridAndTheItemFollows) {
  // Must be 0 before the loop starts: the script waits for it to become 1, and a leftover 1 would
  // let it go on before the item has run.
  LoadAxisInPercent = 0;
  gFocusedAfterRightClick = 0;
  plat::test::AtWait(0, [] {
    HelpTopic = "";
    // Starts on another grid, so the 4 found later proves that the right click moved the focus.
    FocusedMapId = 1;
    plat::test::ChangeGadgetState(kTuningPanel, 1);
    plat::test::ScriptPopupMenu(kItemLoadPercent);
    plat::test::ClickGadget(159, plat::RightClick);
    testing::WhenInLoop([] { return LoadAxisInPercent == 1; }, [] {
      // Read inside the loop, while the window is still open, and checked after it has closed.
      gFocusedAfterRightClick = FocusedMapId;
      gTopic = HelpTopic;
      plat::test::QueueMenuEvent(2533);
    });
  });
  RunTuningWindow(LauncherWindowNo);
  EXPECT_EQ(LoadAxisInPercent, 1);
  EXPECT_EQ(gFocusedAfterRightClick, 4);
  EXPECT_EQ(gTopic, "Ignition_Map.htm");
  EXPECT_EQ(CurrentMapRecord, &ignitionMap);
  LoadAxisInPercent = 0;
}

}  // namespace
}  // namespace k29
