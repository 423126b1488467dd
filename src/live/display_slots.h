// The display positions of the live windows (GaugeSlots) and their popup menus. A slot
// refers to a catalogue record itself, never a copy: a record shown at two positions
// shares its value, peak and peak options. Slots are never empty and survive a refill
// of the catalogues; every run starts with the start-up defaults.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "live/gauge_catalogue.h"

namespace k29 {

// Positions 1..count() of one window's gauges or bars.
template <typename Record>
class SlotSet {
 public:
  static constexpr int kCapacity = 11;
  template <std::size_t N>
  constexpr explicit SlotSet(const std::array<Record*, N>& records) : count_(static_cast<int>(N)) {
    static_assert(N >= 1 && N <= kCapacity);
    std::copy(records.begin(), records.end(), slots_.begin());
  }
  constexpr int count() const { return count_; }
  // The record at `position`, nullptr outside 1..count().
  constexpr Record* At(int position) const {
    const bool inSet = position >= 1 && position <= count_ && position <= kCapacity;
    return inSet ? slots_[static_cast<std::size_t>(position - 1)] : nullptr;
  }
  // The record at a fixed position of the caller; numbers outside 1..count() are
  // brought into the range. Use At() for numbers that come from events.
  constexpr Record& operator[](int position) const {
    return *slots_[static_cast<std::size_t>(std::clamp(position, 1, count_) - 1)];
  }
  // Stores the record at `position`; any other number changes nothing.
  constexpr void Set(int position, Record& record) {
    if (position >= 1 && position <= count_) slots_[static_cast<std::size_t>(position - 1)] = &record;
  }

 private:
  int count_;
  std::array<Record*, kCapacity> slots_{};
};

using GaugeSlotSet = SlotSet<GaugeRecord>;
using BarSlotSet = SlotSet<BarRecord>;

extern GaugeSlotSet TuningGaugeSlots;     // window 2, small gauges 1-8
extern GaugeSlotSet RealTimeGaugeSlots;   // window 3, large 1-2, medium 3-8
extern BarSlotSet RealTimeBarSlots;       // window 3, bars 1-8
extern GaugeSlotSet GaugeWindowSlots;     // window 4, large 1-3, medium 4-11

// The gauge position whose popup was opened last (one number for every window), and the
// same for the real-time window's bar positions. Read only when an item arrives.
extern int32_t PopupSlotNumber;
extern int32_t BarPopupSlotNumber;

// 0 when value is 1, otherwise 1.
int32_t ToggleFlag(int32_t value);
// Stores the record at tuning position 1..8; any other number changes nothing.
int SetTuningGaugeSlot(int32_t position, GaugeRecord& record);
// The start-up choice of every slot set.
void SetGaugeSlotDefaults();

// Popup menus of the positions, built from the current records' names and ids.
int CreateTuningGaugePopupMenu();                // 2554
int CreateRealTimeInjectionBarPopupMenu();       // 2556
int CreateRealTimeIgnitionBarPopupMenu();        // 2557
int CreateRealTimeMediumGaugePopupMenu();        // 2558
int CreateRealTimeLargeGaugePopupMenu();         // 2559
int CreateGaugeWindowMediumGaugePopupMenu();     // 2560
int CreateGaugeWindowLargeGaugePopupMenu();      // 2561

// Check marks of the record items: cleared over the menu's whole range, then set for
// the records its positions hold.
int RefreshTuningGaugeMenuChecks();
int RefreshRealTimeMediumGaugeMenuChecks();
int RefreshRealTimeLargeGaugeMenuChecks();
int RefreshRealTimeInjectionBarMenuChecks();
int RefreshRealTimeIgnitionBarMenuChecks();
int RefreshGaugeWindowMediumGaugeMenuChecks();
int RefreshGaugeWindowLargeGaugeMenuChecks();

// A gadget event on a position of `window` (2 tuning, 3 real-time, 4 gauge window):
// a right click or double click prepares the position's popup (peak items, check
// marks), shows it and then records the position in PopupSlotNumber or
// BarPopupSlotNumber; the chosen item arrives as a MenuEvent. A left click does
// nothing. False when the gadget is no position of that window.
bool OpenSlotPopup(int window, int gadget, int eventType);

// Acts on a popup item that arrived in the loop of `window` (2, 3 or 4; the
// LogPlayWindow passes 2 for the tuning positions): record items, peak items and the
// "default" items. False for numbers this window's position popups do not carry
// (and for "Help", which each window handles itself).
bool HandleSlotMenuItem(int window, int item);

}  // namespace k29
