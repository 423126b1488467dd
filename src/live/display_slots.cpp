/*
 * Lets the user choose, through popup menus, which gauge or bar each display position shows. The
 * kPopups table drives all of it: building the menus, setting check marks, opening a popup on a
 * click and acting on the chosen item. The work is split in time: OpenSlotPopup stores the clicked
 * position in PopupSlotNumber or BarPopupSlotNumber, and HandleSlotMenuItem uses it when the item
 * arrives later. Choosing a record only changes a pointer in a slot set, while the peak items
 * change the catalogue record itself.
 */
#include "live/display_slots.h"

#include <span>
#include <string>

#include "core/window_loop.h"
#include "platform/host.h"
#include "platform/ui.h"

namespace k29 {

namespace {

// The start-up choice of each slot set, position 1 first.
constexpr std::array<GaugeRecord*, 8> kTuningDefaults = {
    &smallRpmGauge, &smallBoostGauge, &smallAfrGauge,         &smallKnockGauge,
    &smallInjGauge, &smallIgnGauge,   &smallFuelPerHourGauge, &smallFuelGauge};
// The order carries meaning: entries 1 and 2 belong to the large gadgets and 3 to 8 to the medium
// ones, and the popups restore their part by position.
constexpr std::array<GaugeRecord*, 8> kRealTimeGaugeDefaults = {
    &largeAfrGauge,  &largeRpmGauge,  &mediumBoostGauge,   &mediumWaterGauge,
    &mediumTpsGauge, &mediumAirGauge, &mediumExhaustGauge, &mediumKnockGauge};
constexpr std::array<BarRecord*, 8> kRealTimeBarDefaults = {
    &rtLoadBar,    &rtInjTimeBar, &rtDutyBar,     &rtBatteryBar,
    &rtIgnTimeBar, &rtKnockBar,   &rtIgnKnockBar, &rtBoostPwmBar};
constexpr std::array<GaugeRecord*, 11> kGaugeWindowDefaults = {
    &largeRpmGauge,      &largeSpeedGauge,        &largeBoostGauge,    &mediumBatteryGauge,
    &mediumFuelPerHourGauge, &mediumExhaustGauge, &mediumFuelGauge,    &mediumItcGauge,
    &mediumAirGauge,     &mediumWaterGauge,       &mediumOilTempGauge};
// The gauge window's "default Gauge" item puts the oil temperature at 9 and the intake
// temperature at 11, the other way round from start-up.
constexpr std::array<GaugeRecord*, 11> kGaugeWindowItemDefaults = {
    &largeRpmGauge,      &largeSpeedGauge,        &largeBoostGauge,    &mediumBatteryGauge,
    &mediumFuelPerHourGauge, &mediumExhaustGauge, &mediumFuelGauge,    &mediumItcGauge,
    &mediumOilTempGauge, &mediumWaterGauge,       &mediumAirGauge};

// Item numbers of the fixed items.
constexpr int kDefaultBarItem = 2681;
constexpr int kHelpItem = 2696;

// Record items of each popup, in menu order.
constexpr GaugeRecord* kTuningItems[] = {
    &smallRpmGauge,       &smallAfrGauge,        &smallLambdaGauge,      &smallBoostGauge,
    &smallKnockGauge,     &smallInjGauge,        &smallDutyGauge,        &smallWaterGauge,
    &smallAirGauge,       &smallItcGauge,        &smallTpsGauge,         &smallExhaustGauge,
    &smallIgnGauge,       &smallIgnMeasGauge,    &smallTpsAccGauge,      &smallMapAccGauge,
    &smallEcuTempGauge,   &smallSpeedGauge,      &smallGearSpeedGauge,   &smallRpmDiffGauge,
    &smallBoostDiffGauge, &smallFuelPer100KmGauge, &smallFuelGauge,      &smallFuelPerHourGauge,
    &smallAccelGauge,     &smallInjAfGauge,      &smallBatteryGauge,     &smallAirPressureGauge,
    &smallOilPressureGauge, &smallOilTempGauge,  &smallMafGauge};
constexpr BarRecord* kInjectionBarItems[] = {
    &rtInjTimeBar, &rtDutyBar, &rtInjWarmUpBar, &rtInjPostStartBar, &rtInjWaterBar, &rtInjExhaustBar,
    &rtBatteryBar, &rtTpsBar,  &rtTpsAccBar,    &rtExhaustTempBar,  &rtLoadBar};
// Must share no bar with kInjectionBarItems. Items are looked up by number within the window, not
// by menu, so a shared bar would always be taken by the injection popup, which ignores positions 5
// to 8.
constexpr BarRecord* kIgnitionBarItems[] = {
    &rtIgnTimeBar, &rtIgnWaterBar, &rtIgnBoostBar, &rtIgnAirBar, &rtIgnKnockBar,
    &rtKnockBar,   &rtBoostPwmBar, &rtIgnMeasBar,  &rtIdlePwmBar};
constexpr GaugeRecord* kRealTimeMediumItems[] = {
    &mediumRpmGauge,  &mediumAfrGauge, &mediumBoostGauge, &mediumKnockGauge, &mediumInjGauge,
    &mediumDutyGauge, &mediumWaterGauge, &mediumAirGauge, &mediumItcGauge,   &mediumTpsGauge,
    &mediumExhaustGauge, &mediumIgnGauge, &mediumSpeedGauge, &mediumEcuTempGauge};
constexpr GaugeRecord* kLargeItemsRealTime[] = {&largeRpmGauge, &largeAfrGauge, &largeBoostGauge,
                                                &largeKnockGauge};
constexpr GaugeRecord* kGaugeWindowMediumItems[] = {
    &mediumBatteryGauge, &mediumFuelPerHourGauge, &mediumExhaustGauge, &mediumFuelGauge,
    &mediumWaterGauge,   &mediumOilTempGauge,     &mediumOilPressureGauge, &mediumAirGauge,
    &mediumItcGauge,     &mediumAfrGauge,         &mediumKnockGauge,   &mediumRpmGauge,
    &mediumBoostGauge,   &mediumFuelPer100KmGauge};
constexpr GaugeRecord* kGaugeWindowLargeItems[] = {&largeRpmGauge, &largeSpeedGauge, &largeBoostGauge,
                                                   &largeKnockGauge, &largeAfrGauge};

// The place in the list gives the position, as the gadget numbers have a gap: 618 comes fifth and
// is position 5.
constexpr int kTuningGadgets[] = {381, 382, 383, 384, 618, 619, 620, 621};
constexpr int kInjectionBarGadgets[] = {1430, 1431, 1432, 1433};
// These continue the injection bars in the same slot set; 1434 is position 5 because the popup's
// firstPosition is 5.
constexpr int kIgnitionBarGadgets[] = {1434, 1435, 1436, 1437};
constexpr int kRealTimeLargeGadgets[] = {1422, 1423};
constexpr int kRealTimeMediumGadgets[] = {1424, 1425, 1426, 1427, 1428, 1429};
constexpr int kGaugeWindowLargeGadgets[] = {1473, 1474, 1475};
constexpr int kGaugeWindowMediumGadgets[] = {1476, 1477, 1478, 1479, 1480, 1481, 1482, 1483};

// The peak items of a gauge popup; all 0 on a bar popup.
struct PeakItems {
  int reset, hold, holdShort;
};

// One position popup: where it is opened, what it offers and what its items do. A
// gauge popup has gauge items and acts on a gauge slot set; a bar popup on bars.
struct SlotPopup {
  int menu;
  int window;
  int firstPosition;  // the positions the popup serves; gadgets[i] is firstPosition + i
  std::span<const int> gadgets;
  // Each row of kPopups sets exactly one of gaugeSlots and barSlots, and IsGauge decides by that
  // which half of the fields counts.
  GaugeSlotSet* gaugeSlots;
  std::span<GaugeRecord* const> gaugeItems;
  BarSlotSet* barSlots;
  std::span<BarRecord* const> barItems;
  // Both ends are included. The peak and default items lie outside this range, so clearing the
  // record marks leaves the "Hold Peak" marks alone.
  int checkFirst, checkLast;  // item numbers whose check marks are cleared
  PeakItems peak;
  int defaultItem;
  // "default": positions defaultFirst .. defaultFirst + n - 1 from the table's entries
  // at the same positions.
  int defaultFirst, defaultLast;
  // Holds the table of the whole slot set, even when the popup serves only some positions, because
  // RestoreDefaults indexes it with position - 1.
  std::span<GaugeRecord* const> gaugeDefaults;
  std::span<BarRecord* const> barDefaults;
  // The tuning window's popup plays a sound for every item but "default".
  bool tuningSounds;

  // With firstPosition 3 and six gadgets the last position is 3 + 6 - 1 = 8. It must not exceed
  // the count of the slot set, since the results of At() are used without a null test.
  int lastPosition() const { return firstPosition + static_cast<int>(gadgets.size()) - 1; }
  bool Serves(int position) const { return position >= firstPosition && position <= lastPosition(); }
  bool IsGauge() const { return gaugeSlots != nullptr; }
};

// The rows of one window are tried in this order, and the first that knows an item handles it.
// Both bar rows carry the same default item and the range 1 to 8, so "default Bar" in either menu
// resets all eight bars. The slot sets are defined further down, which is fine because only their
// addresses are taken here.
const SlotPopup kPopups[] = {
    {2554, TuningWindowNo, 1, kTuningGadgets, &TuningGaugeSlots, kTuningItems, nullptr, {}, 2569, 2605,
     {2608, 2606, 2607}, 2609, 1, 8, kTuningDefaults, {}, true},
    {2556, RealTimeTuningWindowNo, 1, kInjectionBarGadgets, nullptr, {}, &RealTimeBarSlots, kInjectionBarItems,
     2654, 2678, {0, 0, 0}, kDefaultBarItem, 1, 8, {}, kRealTimeBarDefaults, false},
    {2557, RealTimeTuningWindowNo, 5, kIgnitionBarGadgets, nullptr, {}, &RealTimeBarSlots, kIgnitionBarItems,
     2654, 2678, {0, 0, 0}, kDefaultBarItem, 1, 8, {}, kRealTimeBarDefaults, false},
    {2558, RealTimeTuningWindowNo, 3, kRealTimeMediumGadgets, &RealTimeGaugeSlots, kRealTimeMediumItems,
     nullptr, {}, 2611, 2630, {2633, 2631, 2632}, 2634, 3, 8, kRealTimeGaugeDefaults, {}, false},
    {2559, RealTimeTuningWindowNo, 1, kRealTimeLargeGadgets, &RealTimeGaugeSlots, kLargeItemsRealTime, nullptr,
     {}, 2635, 2649, {2652, 2650, 2651}, 2653, 1, 2, kRealTimeGaugeDefaults, {}, false},
    {2560, GaugeWindowNo, 4, kGaugeWindowMediumGadgets, &GaugeWindowSlots, kGaugeWindowMediumItems, nullptr,
     {}, 2611, 2630, {2633, 2631, 2632}, 2634, 4, 11, kGaugeWindowItemDefaults, {}, false},
    {2561, GaugeWindowNo, 1, kGaugeWindowLargeGadgets, &GaugeWindowSlots, kGaugeWindowLargeItems, nullptr,
     {}, 2635, 2649, {2652, 2650, 2651}, 2653, 1, 3, kGaugeWindowItemDefaults, {}, false},
};

const SlotPopup* PopupOfMenu(int menu) {
  for (const SlotPopup& popup : kPopups)
    if (popup.menu == menu) return &popup;
  return nullptr;
}

int CreateSlotPopupMenu(int menu) {
  // The number must be that of a row in kPopups, as the result is used without a null test; the
  // callers pass fixed numbers from that table.
  const SlotPopup& popup = *PopupOfMenu(menu);
  // Returns 0 whether or not the menu could be created, so the result tells a caller nothing.
  if (!plat::CreatePopupMenu(popup.menu)) return 0;
  // One of the two item lists is empty in each row, so only one of these loops adds anything.
  for (const GaugeRecord* record : popup.gaugeItems) plat::AddMenuItem(record->menuId, record->menuName + " Gauge");
  for (const BarRecord* record : popup.barItems) plat::AddMenuItem(record->menuId, record->label + " Bar");
  plat::AddMenuSeparator();
  if (popup.IsGauge()) {
    plat::AddMenuItem(popup.peak.reset, "Reset Peak");
    plat::AddMenuItem(popup.peak.hold, "Hold Peak");
    plat::AddMenuItem(popup.peak.holdShort, "Hold Peak short");
    plat::AddMenuSeparator();
    plat::AddMenuItem(popup.defaultItem, "default Gauge");
  } else {
    plat::AddMenuItem(popup.defaultItem, "default Bar");
  }
  plat::AddMenuSeparator();
  plat::AddMenuItem(kHelpItem, "Help");
  return 0;
}

int RefreshSlotMenuChecks(int menu) {
  const SlotPopup& popup = *PopupOfMenu(menu);
  // Clears the whole range first, because the record that was marked before may no longer be in
  // any slot.
  for (int item = popup.checkFirst; item <= popup.checkLast; ++item) plat::SetMenuItemChecked(menu, item, false);
  // Marks only what the popup's own positions hold; popup 2558 covers 3 to 8 and ignores the large
  // gauges at 1 and 2. A record held twice is simply marked twice.
  for (int position = popup.firstPosition; position <= popup.lastPosition(); ++position) {
    const int id = popup.IsGauge() ? popup.gaugeSlots->At(position)->menuId : popup.barSlots->At(position)->menuId;
    plat::SetMenuItemChecked(menu, id, true);
  }
  return 0;
}

// Puts pointers back and nothing else: the records keep their peak values and peak options. It
// also needs no opened position, unlike the other items.
void RestoreDefaults(const SlotPopup& popup) {
  for (int position = popup.defaultFirst; position <= popup.defaultLast; ++position) {
    const auto i = static_cast<std::size_t>(position - 1);
    if (popup.IsGauge())
      popup.gaugeSlots->Set(position, *popup.gaugeDefaults[i]);
    else
      popup.barSlots->Set(position, *popup.barDefaults[i]);
  }
}

// Peak items act on the gauge at PopupSlotNumber, only within the popup's own range.
bool HandlePeakItem(const SlotPopup& popup, int item) {
  // Bar popups are turned away before the numbers are compared, so their peak numbers of 0 cannot
  // match an item.
  if (!popup.IsGauge() || (item != popup.peak.reset && item != popup.peak.hold && item != popup.peak.holdShort))
    return false;
  if (popup.tuningSounds || item == popup.peak.holdShort) plat::PlaySound(1);
  // PopupSlotNumber is shared by all windows and may hold a position from another popup, such as 9
  // from the gauge window while this one serves 1 to 8. The item then counts as handled but
  // changes nothing, though its sound has already been played.
  if (!popup.Serves(PopupSlotNumber)) return true;
  GaugeRecord& record = *popup.gaugeSlots->At(PopupSlotNumber);
  if (item == popup.peak.reset) {
    // The peak restarts at the lower end of the gauge's scale, which need not be 0.
    record.peakValue = record.minValue;
  } else if (item == popup.peak.hold) {
    record.peakEnabled = ToggleFlag(record.peakEnabled);
    // Restarts the peak when holding is switched off as well as on, so no old peak returns later.
    // The short hold option below leaves the peak value as it is.
    record.peakValue = record.minValue;
  } else {
    record.peakShortHold = ToggleFlag(record.peakShortHold);
  }
  return true;
}

bool HandleRecordItem(const SlotPopup& popup, int item) {
  for (GaugeRecord* record : popup.gaugeItems) {
    if (record->menuId != item) continue;
    // The small boost gauge has a sound of its own; the other tuning records share sound 1.
    if (popup.tuningSounds) plat::PlaySound(record == &smallBoostGauge ? 2 : 1);
    // As with the peak items, a position outside this popup's range leaves the slots unchanged,
    // yet the item is reported as handled.
    if (popup.Serves(PopupSlotNumber)) popup.gaugeSlots->Set(PopupSlotNumber, *record);
    return true;
  }
  for (BarRecord* record : popup.barItems) {
    if (record->menuId != item) continue;
    // Bars have their own position number, so opening a gauge popup in the same window does not
    // disturb it.
    if (popup.Serves(BarPopupSlotNumber)) popup.barSlots->Set(BarPopupSlotNumber, *record);
    return true;
  }
  return false;
}

}  // namespace

// The sets store only addresses of catalogue records, so it does not matter whether those records
// are filled before or after them.
GaugeSlotSet TuningGaugeSlots{kTuningDefaults};
GaugeSlotSet RealTimeGaugeSlots{kRealTimeGaugeDefaults};
BarSlotSet RealTimeBarSlots{kRealTimeBarDefaults};
GaugeSlotSet GaugeWindowSlots{kGaugeWindowDefaults};
// 0 is no position, so record and peak items change nothing until a popup has been opened.
int32_t PopupSlotNumber = 0;
int32_t BarPopupSlotNumber = 0;

int32_t ToggleFlag(int32_t value) { return value == 1 ? 0 : 1; }

int SetTuningGaugeSlot(int32_t position, GaugeRecord& record) {
  TuningGaugeSlots.Set(position, record);
  return 0;
}

// Uses the start-up table for the gauge window, so mediumAirGauge returns to 9 and
// mediumOilTempGauge to 11, unlike after that window's "default Gauge" item.
void SetGaugeSlotDefaults() {
  TuningGaugeSlots = GaugeSlotSet(kTuningDefaults);
  RealTimeGaugeSlots = GaugeSlotSet(kRealTimeGaugeDefaults);
  RealTimeBarSlots = BarSlotSet(kRealTimeBarDefaults);
  GaugeWindowSlots = GaugeSlotSet(kGaugeWindowDefaults);
}

// The numbers here and in the refresh functions must each match a menu number in kPopups.
int CreateTuningGaugePopupMenu() { return CreateSlotPopupMenu(2554); }
int CreateRealTimeInjectionBarPopupMenu() { return CreateSlotPopupMenu(2556); }
int CreateRealTimeIgnitionBarPopupMenu() { return CreateSlotPopupMenu(2557); }
int CreateRealTimeMediumGaugePopupMenu() { return CreateSlotPopupMenu(2558); }
int CreateRealTimeLargeGaugePopupMenu() { return CreateSlotPopupMenu(2559); }
int CreateGaugeWindowMediumGaugePopupMenu() { return CreateSlotPopupMenu(2560); }
int CreateGaugeWindowLargeGaugePopupMenu() { return CreateSlotPopupMenu(2561); }

int RefreshTuningGaugeMenuChecks() { return RefreshSlotMenuChecks(2554); }
int RefreshRealTimeInjectionBarMenuChecks() { return RefreshSlotMenuChecks(2556); }
int RefreshRealTimeIgnitionBarMenuChecks() { return RefreshSlotMenuChecks(2557); }
int RefreshRealTimeMediumGaugeMenuChecks() { return RefreshSlotMenuChecks(2558); }
int RefreshRealTimeLargeGaugeMenuChecks() { return RefreshSlotMenuChecks(2559); }
int RefreshGaugeWindowMediumGaugeMenuChecks() { return RefreshSlotMenuChecks(2560); }
int RefreshGaugeWindowLargeGaugeMenuChecks() { return RefreshSlotMenuChecks(2561); }

bool OpenSlotPopup(int window, int gadget, int eventType) {
  for (const SlotPopup& popup : kPopups) {
    if (popup.window != window) continue;
    for (std::size_t i = 0; i < popup.gadgets.size(); ++i) {
      if (popup.gadgets[i] != gadget) continue;
      // Other events on a known position still return true, so the caller sees them as dealt with.
      if (eventType != plat::RightClick && eventType != plat::LeftDoubleClick) return true;
      // For example, gadget 1426 has index 2 in a popup that starts at 3, so it is position 5.
      const int position = popup.firstPosition + static_cast<int>(i);
      if (popup.IsGauge()) {
        const GaugeRecord& record = *popup.gaugeSlots->At(position);
        plat::SetMenuItemChecked(popup.menu, popup.peak.hold, record.peakEnabled != 0);
        // Short hold has a meaning only while the peak is held, so the item is disabled otherwise
        // and its mark is left as it was.
        plat::DisableMenuItem(popup.menu, popup.peak.holdShort, record.peakEnabled == 0);
        if (record.peakEnabled != 0)
          plat::SetMenuItemChecked(popup.menu, popup.peak.holdShort, record.peakShortHold != 0);
      }
      // Can follow the peak marks without undoing them, since it clears only checkFirst to
      // checkLast.
      RefreshSlotMenuChecks(popup.menu);
      plat::DisplayPopupMenu(popup.menu, popup.window);
      // The chosen item is handled at the next wait, after the position is known.
      (popup.IsGauge() ? PopupSlotNumber : BarPopupSlotNumber) = position;
      return true;
    }
  }
  return false;
}

bool HandleSlotMenuItem(int window, int item) {
  for (const SlotPopup& popup : kPopups) {
    if (popup.window != window) continue;
    if (item == popup.defaultItem) {
      RestoreDefaults(popup);
      return true;
    }
    // The peak items are tried first, and a match there skips the record items. An item that
    // neither knows goes on to the window's next popup, so numbers must be distinct among the
    // popups of a window, apart from the shared bar default.
    if (HandlePeakItem(popup, item) || HandleRecordItem(popup, item)) return true;
  }
  return false;
}

}  // namespace k29
