// The loggable channels of the data logging window: a fixed catalogue of 45 records
// (name, unit, chart range, decimals, popup item, current value), the sixteen log
// slots that each show one of them, the channel popup menu, the copy of the live
// values into the channels and the text of a slot's value field.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace k29 {

// One loggable channel. `value` is in stored units: the shown value times 10 to the
// power `decimals`.
struct LogChannelRecord {
  int32_t minValue = 0;   // bottom of the chart range
  int32_t maxValue = 0;   // top of the chart range
  int32_t menuId = 0;     // item of the channel popup menu, 2729-2773
  std::string name;       // slot button caption; + " Value" the popup item's text
  std::string unit;
  int32_t decimals = 0;   // 0-3
  int32_t value = 0;
};

inline constexpr int kLogChannelCount = 45;
inline constexpr int32_t kFirstLogChannelMenuId = 2729;
inline constexpr int32_t kLastLogChannelMenuId = 2773;

inline constexpr int kLogChannelPopupMenu = 2565;
inline constexpr int32_t kDefaultLogValueItem = 2774;   // "default Log Value"
inline constexpr int32_t kLogChannelHelpItem = 2696;    // "Help"

// The catalogue in menu-id order (record i has menu id 2729 + i); filled at start-up.
extern std::array<LogChannelRecord, kLogChannelCount> LogChannelRecords;

// Fills every field but `value` of the 45 records from the catalogue; `value` is set
// to 0. Result 0.
int InitLogChannelRecords();

// The record with this menu id, or nullptr.
LogChannelRecord* FindLogChannel(int32_t menuId);

// ---- Log slots ------------------------------------------------------------------------

inline constexpr int kLogSlotCount = 16;

// Slots 1..16 (index 0 unused); every slot refers to a record of the catalogue.
extern std::array<LogChannelRecord*, kLogSlotCount + 1> logSlots;
// The slot whose channel button was clicked last (1..16).
extern int32_t selectedLogSlot;

// The gadgets of window 9 that belong to one slot, and the settings key of its trace
// flag (the flag itself is DataLoggingSlotOn[k]).
struct LogSlotGadgets {
  int checkBox;       // trace on/off; its background shows the legend colour
  int channelButton;  // caption: the channel's name
  int valueText;      // the value in the channel's decimals
  int swatch;         // the legend colour
  const char* traceKey;
};
// Index 1..16; row 0 is empty.
extern const std::array<LogSlotGadgets, kLogSlotCount + 1> kLogSlotGadgets;

// Colours of a slot (0x00BBGGRR) by its position 1-4 inside its graph field.
uint32_t LogSlotLegendColour(int slot);
uint32_t LogSlotTraceColour(int slot);

// The slot whose gadget this is (any of its four), or 0.
int LogSlotOfGadget(int gadget);

// The channels start-up puts into the slots, and the set of the popup item
// "default Log Value".
void SetStartupLogSlots();
void SetDefaultLogValueSlots();

// ---- Popup menu -----------------------------------------------------------------------

// The channel items of the popup from top to bottom (menu ids).
std::vector<int32_t> LogChannelPopupOrder();
// Builds popup 2565: the channel items ("<name> Value"), a separator, "default Log
// Value", a separator and "Help". Nothing when the popup cannot be created.
void CreateLogChannelPopupMenu();
// Check marks of popup 2565: exactly the channels that sit in a slot.
void RefreshLogChannelMenuChecks();

// ---- Values ---------------------------------------------------------------------------

// "inj lam%": 0 while the injection time is 0 or negative; the correction itself
// above firmware 20 (already in percent); else the correction (0.01 ms) in percent of
// the calculated injection time, truncated, 0 when that time is 0.
int32_t InjLambdaPercentChannel(int32_t injTime, int32_t injCalcTime, int32_t injLambdaCorr,
                                int32_t firmwareLevel);
// Copies the live values into every channel's `value` ("HP" and "Nm" are not written).
void CopyLiveValuesToLogChannels();
// The text of a value in `decimals`: 0 the integer; 1-3 the value / 10^decimals in
// single precision with exactly that many decimals. Empty for any other count.
std::string LogChannelValueText(int32_t value, int32_t decimals);
// Writes the record's value text into the text gadget (leaves it for a decimals count
// outside 0-3).
void RefreshLogSlotValue(int gadget, const LogChannelRecord& record);

}  // namespace k29
