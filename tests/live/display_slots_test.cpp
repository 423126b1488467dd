// Display positions and their popup menus: defaults, the items' texts and numbers,
// check marks, the opening sequence and what each item does in which window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/program_state.h"
#include "core/window_loop.h"
#include "live/display_slots.h"
#include "live/gauge_catalogue.h"
#include "platform/test_hooks.h"
#include "platform/ui.h"

namespace k29 {
namespace {

// The slot sets, the gauge records and the two popup numbers are globals shared by the tests, so
// the fixture rebuilds them before a test body runs. A new global that a test changes needs its
// reset here too, or the result starts to depend on test order.
class DisplaySlots : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::test::ResetHooks();
    WindowBackColour = 0xD8E9EC;
    // Blanking the records comes before InitGaugeRecords, so peak values and flags changed by an
    // earlier test cannot survive in a field the initialiser leaves alone.
    for (GaugeRecord* g : AllGaugeRecords()) *g = GaugeRecord{};
    InitGaugeRecords();
    InitBarRecords();
    SetGaugeSlotDefaults();
    // Zero stands for no opened position, since positions count from 1.
    PopupSlotNumber = 0;
    BarPopupSlotNumber = 0;
  }
  void TearDown() override {
    plat::ShutdownToolkit();
    SetGaugeSlotDefaults();
  }
};

// Reads a set in position order, so index 0 of the result is position 1. At() is dereferenced
// without a check, which holds because p stays within 1 to count() and the defaults fill those
// positions.
std::vector<std::string> Names(const GaugeSlotSet& set) {
  std::vector<std::string> names;
  for (int p = 1; p <= set.count(); ++p) names.emplace_back(GaugeRecordName(*set.At(p)));
  return names;
}

std::vector<std::string> Names(const BarSlotSet& set) {
  std::vector<std::string> names;
  for (int p = 1; p <= set.count(); ++p) names.emplace_back(BarRecordName(*set.At(p)));
  return names;
}

using Strings = std::vector<std::string>;

// The expected lists also fix the sizes of the sets: eight tuning gauges, eight real-time gauges,
// eight bars and eleven gauges in the gauge window.
TEST_F(DisplaySlots, StartUpDefaultsFillEverySet) {
  EXPECT_EQ(Names(TuningGaugeSlots), (Strings{"smallRpmGauge", "smallBoostGauge", "smallAfrGauge", "smallKnockGauge",
                                              "smallInjGauge", "smallIgnGauge", "smallFuelPerHourGauge",
                                              "smallFuelGauge"}));
  EXPECT_EQ(Names(RealTimeGaugeSlots),
            (Strings{"largeAfrGauge", "largeRpmGauge", "mediumBoostGauge", "mediumWaterGauge", "mediumTpsGauge",
                     "mediumAirGauge", "mediumExhaustGauge", "mediumKnockGauge"}));
  EXPECT_EQ(Names(RealTimeBarSlots), (Strings{"rtLoadBar", "rtInjTimeBar", "rtDutyBar", "rtBatteryBar",
                                              "rtIgnTimeBar", "rtKnockBar", "rtIgnKnockBar", "rtBoostPwmBar"}));
  EXPECT_EQ(Names(GaugeWindowSlots),
            (Strings{"largeRpmGauge", "largeSpeedGauge", "largeBoostGauge", "mediumBatteryGauge",
                     "mediumFuelPerHourGauge", "mediumExhaustGauge", "mediumFuelGauge", "mediumItcGauge",
                     "mediumAirGauge", "mediumWaterGauge", "mediumOilTempGauge"}));
  // Out-of-range numbers reach no slot.
  EXPECT_EQ(GaugeWindowSlots.At(0), nullptr);
  // 12 is one past the last gauge window position, just as 9 is for the tuning set below.
  EXPECT_EQ(GaugeWindowSlots.At(12), nullptr);
  EXPECT_EQ(TuningGaugeSlots.At(9), nullptr);
  // Numbers outside 1 to 8 are passed to the setter before a valid one; they must be dropped
  // without touching memory beside the set. Position 8 then shows that the upper bound itself is
  // still accepted.
  SetTuningGaugeSlot(9, smallMafGauge);
  SetTuningGaugeSlot(-1, smallMafGauge);
  SetTuningGaugeSlot(8, smallMafGauge);
  EXPECT_EQ(TuningGaugeSlots.At(8), &smallMafGauge);
  EXPECT_EQ(ToggleFlag(1), 0);
  EXPECT_EQ(ToggleFlag(0), 1);
  // A flag goes to 0 only from 1. Another non-zero value such as 7 becomes 1, so ToggleFlag is not
  // the same as a logical not.
  EXPECT_EQ(ToggleFlag(7), 1);
}

// What an item does depends on the window whose loop receives it and on the position
// whose popup was opened last.
TEST_F(DisplaySlots, ItemsActOnlyWithinTheirWindowsPositions) {
  struct Case {
    const char* what;
    int window;
    int gaugePosition, barPosition;
    int item;
    // The set to compare before and after; it must belong to the window in the same row, or the
    // row would watch slots the item cannot reach.
    const GaugeSlotSet* gauges;
    int position;           // 0: nothing may change
    const char* expected;   // the record then at `position`
  };
  // The rows rest on how positions split by size: 1-3 large and 4-11 medium in the gauge window,
  // 1-2 large and 3-8 medium in the real-time window, 1-8 small in the tuning window. Item 2627
  // therefore changes nothing at gauge window position 2 but puts mediumBatteryGauge at 5. The
  // stale row uses 11, a valid gauge window position that exceeds the tuning set, because the
  // windows share PopupSlotNumber.
  const Case cases[] = {
      {"GaugeWindow medium item on a large position", GaugeWindowNo, 2, 0, 2627, &GaugeWindowSlots, 0, ""},
      {"GaugeWindow medium item", GaugeWindowNo, 5, 0, 2627, &GaugeWindowSlots, 5, "mediumBatteryGauge"},
      {"GaugeWindow large item", GaugeWindowNo, 3, 0, 2638, &GaugeWindowSlots, 3, "largeKnockGauge"},
      {"GaugeWindow large item beyond the range", GaugeWindowNo, 12, 0, 2638, &GaugeWindowSlots, 0, ""},
      {"RealTime medium item", RealTimeTuningWindowNo, 8, 0, 2630, &RealTimeGaugeSlots, 8, "mediumItcGauge"},
      {"RealTime medium item on a large position", RealTimeTuningWindowNo, 1, 0, 2630, &RealTimeGaugeSlots, 0,
       ""},
      {"RealTime large item", RealTimeTuningWindowNo, 2, 0, 2637, &RealTimeGaugeSlots, 2, "largeBoostGauge"},
      {"GaugeWindow-only record in the RealTime window", RealTimeTuningWindowNo, 4, 0, 2627,
       &RealTimeGaugeSlots, 0, ""},
      {"Tuning item", TuningWindowNo, 6, 0, 2591, &TuningGaugeSlots, 6, "smallFuelGauge"},
      {"Tuning item not offered", TuningWindowNo, 6, 0, 2601, &TuningGaugeSlots, 0, ""},
      {"Tuning item, stale number", TuningWindowNo, 11, 0, 2591, &TuningGaugeSlots, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row starts from the defaults, so a replacement made by one row cannot hide or cause a
    // difference in the next.
    SetGaugeSlotDefaults();
    // Writing the numbers directly stands in for opening a popup, which lets a row use positions
    // no click could produce.
    PopupSlotNumber = c.gaugePosition;
    BarPopupSlotNumber = c.barPosition;
    const std::vector<std::string> before = Names(*c.gauges);
    HandleSlotMenuItem(c.window, c.item);
    std::vector<std::string> after = Names(*c.gauges);
    // The changed slot is checked first and then put back to its old name, so the single
    // comparison below proves that no other slot moved. For position 5 this is index 4. With
    // position 0 the lists are compared untouched.
    if (c.position != 0) {
      EXPECT_EQ(after[static_cast<std::size_t>(c.position - 1)], c.expected);
      after[static_cast<std::size_t>(c.position - 1)] = before[static_cast<std::size_t>(c.position - 1)];
    }
    EXPECT_EQ(after, before);
  }
}

// Bar positions 1-4 form the injection side and 5-8 the ignition side, and a bar item may replace
// a record only on its own side.
TEST_F(DisplaySlots, BarItemsServeTheirOwnFourPositionsAndDefaultRestoresAllEight) {
  BarPopupSlotNumber = 6;   // an ignition-side position
  // The result says that the number belongs to this window, not that a slot changed: it is true
  // here although position 6 keeps rtKnockBar.
  EXPECT_TRUE(HandleSlotMenuItem(RealTimeTuningWindowNo, 2667));   // injection-side item
  EXPECT_EQ(RealTimeBarSlots.At(6), &rtKnockBar);
  EXPECT_TRUE(HandleSlotMenuItem(RealTimeTuningWindowNo, 2670));
  EXPECT_EQ(RealTimeBarSlots.At(6), &rtIgnAirBar);
  BarPopupSlotNumber = 2;
  HandleSlotMenuItem(RealTimeTuningWindowNo, 2669);
  EXPECT_EQ(RealTimeBarSlots.At(2), &rtExhaustTempBar);
  // 9 is past the eighth bar, so the item has no slot to write to.
  BarPopupSlotNumber = 9;
  HandleSlotMenuItem(RealTimeTuningWindowNo, 2669);
  // "default Bar" from the ignition side restores the injection side too.
  BarPopupSlotNumber = 7;
  // Before this call positions 2 and 6 hold rtExhaustTempBar and rtIgnAirBar. Both must be back
  // afterwards although position 7 was the one opened.
  EXPECT_TRUE(HandleSlotMenuItem(RealTimeTuningWindowNo, 2681));
  EXPECT_EQ(Names(RealTimeBarSlots), (Strings{"rtLoadBar", "rtInjTimeBar", "rtDutyBar", "rtBatteryBar",
                                              "rtIgnTimeBar", "rtKnockBar", "rtIgnKnockBar", "rtBoostPwmBar"}));
  // Bar numbers mean nothing in the gauge window; Help is each window's own.
  EXPECT_FALSE(HandleSlotMenuItem(GaugeWindowNo, 2681));
  EXPECT_FALSE(HandleSlotMenuItem(RealTimeTuningWindowNo, 2696));
  EXPECT_FALSE(HandleSlotMenuItem(GaugeWindowNo, 2696));
}

TEST_F(DisplaySlots, DefaultGaugeItemsRestoreTheirKindOnly) {
  // Set() takes a medium record at the large positions 1-3 as well; the match of size and position
  // is enforced by the menu handler, not by the set.
  for (int p = 1; p <= 11; ++p) GaugeWindowSlots.Set(p, mediumTpsGauge);
  // The default items work on fixed position ranges and ignore the opened position, so an
  // impossible number must not stop them.
  PopupSlotNumber = 99;
  HandleSlotMenuItem(GaugeWindowNo, 2634);
  // Positions 1-3 keep the filler because 2634 restores the medium range only. The restored order
  // is not the start-up order: the menu puts mediumOilTempGauge at 9 and mediumAirGauge at 11,
  // while SetGaugeSlotDefaults has them the other way round. Making the two share one list would
  // break one of the tests.
  EXPECT_EQ(Names(GaugeWindowSlots),
            (Strings{"mediumTpsGauge", "mediumTpsGauge", "mediumTpsGauge", "mediumBatteryGauge",
                     "mediumFuelPerHourGauge", "mediumExhaustGauge", "mediumFuelGauge", "mediumItcGauge",
                     "mediumOilTempGauge", "mediumWaterGauge", "mediumAirGauge"}));
  HandleSlotMenuItem(GaugeWindowNo, 2653);
  EXPECT_EQ(Names(GaugeWindowSlots)[0], "largeRpmGauge");
  EXPECT_EQ(Names(GaugeWindowSlots)[2], "largeBoostGauge");

  for (int p = 1; p <= 8; ++p) RealTimeGaugeSlots.Set(p, mediumIgnGauge);
  // The same item number serves both windows, but here the large range ends at position 2, so the
  // filler stays from 3 onwards.
  HandleSlotMenuItem(RealTimeTuningWindowNo, 2653);
  EXPECT_EQ(Names(RealTimeGaugeSlots), (Strings{"largeAfrGauge", "largeRpmGauge", "mediumIgnGauge",
                                                "mediumIgnGauge", "mediumIgnGauge", "mediumIgnGauge",
                                                "mediumIgnGauge", "mediumIgnGauge"}));
  HandleSlotMenuItem(RealTimeTuningWindowNo, 2634);
  EXPECT_EQ(Names(RealTimeGaugeSlots)[2], "mediumBoostGauge");
  EXPECT_EQ(Names(RealTimeGaugeSlots)[7], "mediumKnockGauge");

  for (int p = 1; p <= 8; ++p) TuningGaugeSlots.Set(p, smallMafGauge);
  HandleSlotMenuItem(TuningWindowNo, 2609);
  EXPECT_EQ(Names(TuningGaugeSlots)[0], "smallRpmGauge");
  EXPECT_EQ(Names(TuningGaugeSlots)[7], "smallFuelGauge");
  EXPECT_TRUE(plat::test::PlayedSounds().empty());   // "default" plays nothing
}

// A slot refers to a record rather than holding a copy, so a record shown at two positions has one
// peak and one pair of flags.
TEST_F(DisplaySlots, PeakItemsActOnTheRecordAtTheOpenedPosition) {
  GaugeWindowSlots.Set(4, mediumWaterGauge);   // shown at 4 and 10: one record
  // A start value of 5 tells a reset to minValue apart from a reset to plain zero.
  mediumWaterGauge.minValue = 5;
  mediumWaterGauge.peakValue = 99;
  mediumWaterGauge.peakEnabled = 1;
  PopupSlotNumber = 4;
  HandleSlotMenuItem(GaugeWindowNo, 2633);   // Reset Peak
  // Read through position 10 although position 4 was opened, which proves that both slots lead to
  // the same record.
  EXPECT_EQ(GaugeWindowSlots.At(10)->peakValue, 5);

  mediumWaterGauge.peakValue = 99;
  HandleSlotMenuItem(GaugeWindowNo, 2631);   // Hold Peak: off, peak back to the start
  EXPECT_EQ(mediumWaterGauge.peakEnabled, 0);
  EXPECT_EQ(mediumWaterGauge.peakValue, 5);
  HandleSlotMenuItem(GaugeWindowNo, 2631);
  EXPECT_EQ(mediumWaterGauge.peakEnabled, 1);
  EXPECT_TRUE(plat::test::PlayedSounds().empty());

  HandleSlotMenuItem(GaugeWindowNo, 2632);   // Hold Peak short: a sound, then toggled
  EXPECT_EQ(mediumWaterGauge.peakShortHold, 1);
  EXPECT_EQ(plat::test::PlayedSounds(), std::vector<int>{1});

  // Large peak items do not reach a medium position.
  mediumWaterGauge.peakValue = 99;
  // Position 4 is still the opened one. The peak items come in a medium and a large set of
  // numbers, and the handler checks the set against the position before touching the record.
  HandleSlotMenuItem(GaugeWindowNo, 2652);
  HandleSlotMenuItem(GaugeWindowNo, 2650);
  EXPECT_EQ(mediumWaterGauge.peakValue, 99);
  EXPECT_EQ(mediumWaterGauge.peakEnabled, 1);
  // Nor medium items a large one.
  PopupSlotNumber = 1;
  largeRpmGauge.peakValue = 50;
  HandleSlotMenuItem(GaugeWindowNo, 2633);
  EXPECT_EQ(largeRpmGauge.peakValue, 50);
  HandleSlotMenuItem(GaugeWindowNo, 2652);
  EXPECT_EQ(largeRpmGauge.peakValue, 0);
}

// Unlike in the gauge window, the reset and hold items make a sound here. The calls build on each
// other: position 3 becomes boost, then knock, so the three peak items that follow act on
// smallKnockGauge.
TEST_F(DisplaySlots, TuningItemsPlayTheirSounds) {
  PopupSlotNumber = 3;
  HandleSlotMenuItem(TuningWindowNo, 2572);   // boost: the second sound
  HandleSlotMenuItem(TuningWindowNo, 2573);
  HandleSlotMenuItem(TuningWindowNo, 2608);
  HandleSlotMenuItem(TuningWindowNo, 2606);
  HandleSlotMenuItem(TuningWindowNo, 2607);
  EXPECT_EQ(plat::test::PlayedSounds(), (std::vector<int>{2, 1, 1, 1, 1}));
  EXPECT_EQ(TuningGaugeSlots.At(3), &smallKnockGauge);
  EXPECT_EQ(smallKnockGauge.peakEnabled, 0);   // was on, toggled off
  // The short-hold flag flips even though the item before it turned the peak off. The handler does
  // not look at peakEnabled; it is the popup that disables this entry while the peak is off.
  EXPECT_EQ(smallKnockGauge.peakShortHold, 1);
}

// Returns the texts in the order the numbers are asked for, not in menu order; a number the menu
// does not contain gives an empty text.
std::vector<std::string> MenuTexts(int menu, const std::vector<int>& items) {
  std::vector<std::string> texts;
  for (int item : items) texts.push_back(plat::GetMenuItemText(menu, item));
  return texts;
}

// The seven slot popups, built as their windows build them.
void CreateSlotPopups() {
  CreateRealTimeInjectionBarPopupMenu();
  CreateRealTimeIgnitionBarPopupMenu();
  CreateRealTimeMediumGaugePopupMenu();
  CreateRealTimeLargeGaugePopupMenu();
  CreateGaugeWindowMediumGaugePopupMenu();
  CreateGaugeWindowLargeGaugePopupMenu();
  CreateTuningGaugePopupMenu();
}

// Menus share item numbers, such as 2681 in both bar popups and 2696 for Help, so a text is looked
// up by menu and item together.
TEST_F(DisplaySlots, PopupsCarryTheRecordsTextsAndNumbers) {
  CreateSlotPopups();
  EXPECT_EQ(MenuTexts(2556, {2655, 2659, 2665, 2669, 2660, 2681, 2696}),
            (Strings{"Inj-Time Bar", "Duty Bar", "Inj-WU Bar", "Exh-Temp Bar", "Load Bar", "default Bar", "Help"}));
  EXPECT_EQ(MenuTexts(2557, {2656, 2670, 2674, 2681}),
            (Strings{"Ign-Time Bar", "Ign-Air Bar", "Idle PWM Bar", "default Bar"}));
  EXPECT_EQ(MenuTexts(2558, {2611, 2630, 2628, 2633, 2631, 2632, 2634, 2696}),
            (Strings{"RPM Gauge", "ITC Temp Gauge", "ECU Temp Gauge", "Reset Peak", "Hold Peak", "Hold Peak short",
                     "default Gauge", "Help"}));
  EXPECT_EQ(MenuTexts(2560, {2627, 2629, 2622}), (Strings{"Ubat Gauge", "Fuel/100km Gauge", "Oil-Temp Gauge"}));
  EXPECT_EQ(MenuTexts(2561, {2639, 2652, 2650, 2651, 2653}),
            (Strings{"km/h Gauge", "Reset Peak", "Hold Peak", "Hold Peak short", "default Gauge"}));
  EXPECT_EQ(MenuTexts(2559, {2635, 2638}), (Strings{"RPM Gauge", "Knock Gauge"}));
  EXPECT_EQ(MenuTexts(2554, {2577, 2593, 2589, 2600, 2608, 2609}),
            (Strings{"Intake Temp Gauge", "ITC Temp Gauge", "km/h corr Gauge", "MAF Gauge", "Reset Peak",
                     "default Gauge"}));
  // Records a menu does not offer are not in it.
  EXPECT_EQ(plat::GetMenuItemText(2559, 2639), "");
  EXPECT_EQ(plat::GetMenuItemText(2558, 2627), "");
  EXPECT_EQ(plat::GetMenuItemText(2554, 2583), "");
  // This is the number that the item table above sends to the tuning window to show that an item
  // not offered there has no effect.
  EXPECT_EQ(plat::GetMenuItemText(2554, 2601), "");
}

// Every item of the seven slot popups from top to bottom (0: a separator line), as the menus
// list their records, then the peak, default and help items.
TEST_F(DisplaySlots, SevenSlotPopupsListTheirItemsInMenuOrder) {
  CreateSlotPopups();
  using Items = std::vector<int>;
  // Rows do not follow the numbers: 2593 stands between 2577 and 2578 in menu 2554, and menu 2560
  // opens with 2627. An item's number can therefore not be worked out from its row.
  const struct {
    int menu;
    Items items;
  } kMenus[] = {
      {2554, {2569, 2570, 2571, 2572, 2573, 2574, 2575, 2576, 2577, 2593, 2578, 2579, 2580, 2584, 2581, 2582,
              2585, 2588, 2589, 2586, 2587, 2590, 2591, 2592, 2594, 2595, 2596, 2597, 2598, 2599, 2600,
              0, 2608, 2606, 2607, 0, 2609, 0, 2696}},
      {2556, {2655, 2659, 2665, 2666, 2667, 2668, 2658, 2657, 2664, 2669, 2660, 0, 2681, 0, 2696}},
      {2557, {2656, 2671, 2672, 2670, 2661, 2662, 2663, 2673, 2674, 0, 2681, 0, 2696}},
      {2558, {2611, 2612, 2613, 2614, 2615, 2616, 2617, 2618, 2630, 2619, 2620, 2621, 2626, 2628,
              0, 2633, 2631, 2632, 0, 2634, 0, 2696}},
      {2559, {2635, 2636, 2637, 2638, 0, 2652, 2650, 2651, 0, 2653, 0, 2696}},
      {2560, {2627, 2625, 2620, 2624, 2617, 2622, 2623, 2618, 2630, 2612, 2614, 2611, 2613, 2629,
              0, 2633, 2631, 2632, 0, 2634, 0, 2696}},
      {2561, {2635, 2639, 2637, 2638, 2636, 0, 2652, 2650, 2651, 0, 2653, 0, 2696}},
  };
  for (const auto& m : kMenus) EXPECT_EQ(plat::PopupMenuItems(m.menu), m.items) << m.menu;
  // A few texts where the two medium menus order the same records differently.
  EXPECT_EQ(plat::GetMenuItemText(2560, 2627), "Ubat Gauge");
  EXPECT_EQ(plat::GetMenuItemText(2560, 2622), "Oil-Temp Gauge");
  EXPECT_EQ(plat::GetMenuItemText(2554, 2594), "acceleration Gauge");
  EXPECT_EQ(plat::GetMenuItemText(2557, 2674), "Idle PWM Bar");
}

// Follows one opening from the click to the handled choice: the gadget gives the position, the
// marks are brought up to date, the popup is shown, and the choice comes back later as a menu
// event.
TEST_F(DisplaySlots, OpeningAPositionPreparesChecksShowsAndThenNamesThePosition) {
  plat::OpenWindow(GaugeWindowNo, 0, 0, 400, 300, "gauges");
  CreateGaugeWindowMediumGaugePopupMenu();
  CreateGaugeWindowLargeGaugePopupMenu();
  GaugeWindowSlots.Set(4, mediumWaterGauge);   // the water gauge at 4 and 10
  mediumWaterGauge.peakEnabled = 0;
  mediumWaterGauge.peakShortHold = 1;
  plat::SetMenuItemChecked(2560, 2624, true);  // a stale mark

  // A left click does nothing.
  EXPECT_TRUE(OpenSlotPopup(GaugeWindowNo, 1476, plat::LeftClick));
  EXPECT_TRUE(plat::test::ShownPopups().empty());
  EXPECT_EQ(PopupSlotNumber, 0);
  EXPECT_FALSE(OpenSlotPopup(GaugeWindowNo, 1430, plat::RightClick));
  EXPECT_FALSE(OpenSlotPopup(RealTimeTuningWindowNo, 1476, plat::RightClick));

  // Queues the answer the next popup will give, so the test needs no user.
  plat::test::ScriptPopupMenu(2620);
  EXPECT_TRUE(OpenSlotPopup(GaugeWindowNo, 1476, plat::RightClick));
  ASSERT_EQ(plat::test::ShownPopups().size(), 1u);
  EXPECT_EQ(plat::test::ShownPopups()[0].menu, 2560);
  EXPECT_EQ(PopupSlotNumber, 4);
  EXPECT_FALSE(plat::IsMenuItemChecked(2560, 2631));
  // The short-hold entry is disabled because the peak is off, even though the record's own
  // short-hold flag is 1.
  EXPECT_TRUE(plat::IsMenuItemDisabled(2560, 2632));
  int checked = 0;
  // Counts the marks over the whole range of medium item numbers. Numbers this menu does not list,
  // such as 2615, must count as unchecked. Flipping a mark once per position instead of setting it
  // would clear the water gauge again, as it appears twice, and give 6.
  for (int item = 2611; item <= 2630; ++item) checked += plat::IsMenuItemChecked(2560, item) ? 1 : 0;
  // Positions 4-11 hold seven different records: the water gauge is marked once.
  EXPECT_EQ(checked, 7);
  EXPECT_TRUE(plat::IsMenuItemChecked(2560, 2617));
  // 2627 is mediumBatteryGauge, the default at position 4 that the water gauge replaced above.
  EXPECT_FALSE(plat::IsMenuItemChecked(2560, 2627));
  EXPECT_TRUE(plat::IsMenuItemChecked(2560, 2624));   // mediumFuelGauge is at 7
  // The choice arrives at the next wait and is acted on there.
  ASSERT_EQ(plat::PollEvent(), plat::MenuEvent);
  EXPECT_TRUE(HandleSlotMenuItem(GaugeWindowNo, plat::EventMenu()));
  EXPECT_EQ(GaugeWindowSlots.At(4), &mediumExhaustGauge);

  // With the peak on, "Hold Peak short" is enabled and shows its flag.
  largeSpeedGauge.peakEnabled = 1;
  largeSpeedGauge.peakShortHold = 1;
  // A double click opens the popup just as a right click does; gadget 1474 is position 2, where
  // largeSpeedGauge sits by default.
  EXPECT_TRUE(OpenSlotPopup(GaugeWindowNo, 1474, plat::LeftDoubleClick));
  EXPECT_EQ(PopupSlotNumber, 2);
  EXPECT_TRUE(plat::IsMenuItemChecked(2561, 2650));
  EXPECT_FALSE(plat::IsMenuItemDisabled(2561, 2651));
  EXPECT_TRUE(plat::IsMenuItemChecked(2561, 2651));
  EXPECT_TRUE(plat::IsMenuItemChecked(2561, 2639));
}

// Gauges and bars keep separate position numbers, so opening a bar popup must not redirect a later
// gauge item.
TEST_F(DisplaySlots, OpeningABarPositionMarksItsSideAndNamesTheBarPosition) {
  plat::OpenWindow(RealTimeTuningWindowNo, 0, 0, 400, 300, "real time");
  CreateRealTimeInjectionBarPopupMenu();
  CreateRealTimeIgnitionBarPopupMenu();
  // A value other than 0 and 6 makes an accidental write to the gauge number visible.
  PopupSlotNumber = 3;
  EXPECT_TRUE(OpenSlotPopup(RealTimeTuningWindowNo, 1435, plat::RightClick));
  EXPECT_EQ(BarPopupSlotNumber, 6);
  EXPECT_EQ(PopupSlotNumber, 3);
  EXPECT_EQ(plat::test::ShownPopups().back().menu, 2557);
  EXPECT_TRUE(plat::IsMenuItemChecked(2557, 2662));   // rtKnockBar at 6
  // rtIgnTimeBar is at position 5, so the marks cover the whole ignition side and not just the
  // position that was clicked.
  EXPECT_TRUE(plat::IsMenuItemChecked(2557, 2656));
  EXPECT_FALSE(plat::IsMenuItemChecked(2557, 2660));  // rtLoadBar is on the other side
}

}  // namespace
}  // namespace k29
