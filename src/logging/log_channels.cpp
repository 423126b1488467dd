/*
 * Keeps a constant catalogue and turns it into the mutable records that slots, popup menu and
 * value fields share. InitLogChannelRecords has to run before the popup is built or a slot's menu
 * id is used, because until then the records hold zeros and empty names.
 * CopyLiveValuesToLogChannels pulls the numbers out of the live values through each row's source
 * function, and RefreshLogSlotValue turns one into gadget text. Slots are pointers into the record
 * array, so a new value reaches them without copying. Row i, record i and menu id 2729 + i stand
 * for the same channel throughout.
 */
#include "logging/log_channels.h"

#include <algorithm>
#include <cmath>

#include "core/calibration.h"
#include "core/number_reader.h"
#include "ecu_link/live_values.h"
#include "platform/ui.h"
#include "core/number_text.h"

namespace k29 {

namespace {

using ValueSource = int32_t (*)();

// A channel's value taken unchanged from a LiveValues member.
template <int32_t LiveValues::*Member>
int32_t FromLive() {
  // The member is fixed at compile time, so each instance is a plain function whose address fits
  // ValueSource. Live is read when the source is called, not when the table is built.
  return Live.*Member;
}

// "ACC": the float acceleration rounded to the nearest integer, halves to even.
int32_t AccelerationChannel() { return SaturatingRound(static_cast<double>(Live.acceleration)); }

// Binds the four inputs to globals so that the calculation fits the argument-free ValueSource.
// ReadLogFileHeader replaces firmwareVersion with the log's level, so a playback follows the rule
// of the firmware that recorded it.
int32_t InjLambdaPercentFromLive() {
  return InjLambdaPercentChannel(Live.injTime, Live.injCalcTime, Live.injLambdaCorr, firmwareVersion);
}

// One catalogue row. `popup` is the item's place among the channel items of the popup
// (0: no item); `source` is nullptr for the channels nothing writes.
struct ChannelRow {
  // Must equal 2729 plus the row's index: RecordOf computes the index from the id, and nothing
  // searches for it.
  int32_t menuId;
  const char* name;
  const char* unit;
  // The range is in stored units like the value: 100 to 200 with one decimal, as for A/F, spans
  // 10.0 to 20.0.
  int32_t minValue;
  int32_t maxValue;
  int32_t decimals;
  ValueSource source;
  // The places are unique but do not follow the row order: ITC Temp, id 2759, has place 13 and so
  // lands between Air Temp and Ign Time.
  int popup;
};

// clang-format off
const ChannelRow kChannels[kLogChannelCount] = {
    {2729, "RPM",        "",    0,     8000, 0, FromLive<&LiveValues::engineRpm>,           1},
    {2730, "A/F",        "",    100,   200,  1, FromLive<&LiveValues::afr>,                 2},
    {2731, "Load",       "mV",  0,     5000, 0, FromLive<&LiveValues::loadMv>,              3},
    {2732, "TPS",        "%",   -5,    105,  0, FromLive<&LiveValues::tpsPercent>,          4},
    {2733, "Boost",      "kPa", 0,     320,  0, FromLive<&LiveValues::boostKpa>,            5},
    {2734, "Target Bst", "kPa", 0,     320,  0, FromLive<&LiveValues::targetBoost>,         6},
    {2735, "Bst PWM",    "",    0,     255,  0, FromLive<&LiveValues::boostPwm>,            7},
    {2736, "Bst MAP",    "kPa", 0,     255,  0, FromLive<&LiveValues::boostPwmMapValue>,    8},
    {2737, "Inj Time",   "ms",  0,     2500, 2, FromLive<&LiveValues::injTime>,             9},
    {2738, "Inj Duty",   "%",   0,     100,  0, FromLive<&LiveValues::injDutyPercent>,      10},
    {2739, "Inj ACC",    "%",   -50,   50,   1, FromLive<&LiveValues::injAccelCorr>,        11},
    {2740, "Air Temp",   "deg", 0,     60,   0, FromLive<&LiveValues::airTemp>,             12},
    {2741, "Ign Time",   "deg", 0,     50,   0, FromLive<&LiveValues::ignTime>,             14},
    {2742, "Ign Meas",   "deg", 0,     50,   0, FromLive<&LiveValues::ignMeasured>,         15},
    {2743, "Knock",      "mV",  0,     5000, 0, FromLive<&LiveValues::knockMv>,             16},
    {2744, "Ign Knock",  "deg", -10,   10,   0, FromLive<&LiveValues::ignKnockRetard>,      17},
    {2745, "Wat Temp",   "deg", 0,     120,  0, FromLive<&LiveValues::waterTemp>,           18},
    {2746, "km/h",       "",    0,     2500, 1, FromLive<&LiveValues::vehicleSpeed>,        19},
    {2747, "km/h corr",  "",    0,     2500, 1, FromLive<&LiveValues::gearSpeed>,           20},
    {2748, "ECU Temp",   "deg", 0,     70,   0, FromLive<&LiveValues::ecuTemp>,             21},
    {2749, "A/F MAP",    "",    100,   200,  1, FromLive<&LiveValues::targetAfr>,           22},
    {2750, "Exh Temp",   "",    0,     1000, 0, FromLive<&LiveValues::exhaustTemp>,         23},
    {2751, "Gear",       "",    0,     6,    0, FromLive<&LiveValues::gear>,                24},
    {2752, "Gear Index", "",    0,     50,   0, FromLive<&LiveValues::gearIndex>,           25},
    {2753, "rpm acc",    "",    -100,  100,  0, FromLive<&LiveValues::rpmAccel>,            26},
    {2754, "TPS acc",    "",    -100,  100,  0, FromLive<&LiveValues::tpsAccel>,            27},
    {2755, "MAP acc",    "",    -50,   50,   0, FromLive<&LiveValues::mapAccel>,            28},
    {2756, "Knock avr",  "mV",  0,     5000, 0, FromLive<&LiveValues::knockAverage>,        29},
    {2757, "Knock peak", "mV",  0,     5000, 0, FromLive<&LiveValues::knockPeak>,           30},
    {2758, "rpm count",  "",    127,   137,  0, FromLive<&LiveValues::rpmCount>,            31},
    {2759, "ITC Temp",   "deg", 0,     60,   0, FromLive<&LiveValues::itcTemp>,             13},
    {2760, "inj lam",    "ms",  -300,  300,  2, FromLive<&LiveValues::injLambdaCorr>,       0},
    {2761, "inj lam%",   "%",   -30,   30,   0, InjLambdaPercentFromLive,                   32},
    {2762, "lam dif",    "",    -15,   15,   0, FromLive<&LiveValues::lambdaDiff>,          33},
    {2763, "Idle PWM",   "",    0,     255,  0, FromLive<&LiveValues::idlePwm>,             34},
    {2764, "ACC",        "",    -1000, 1000, 2, AccelerationChannel,                        35},
    {2765, "inj wu",     "",    0,     100,  0, FromLive<&LiveValues::injWarmUpEffPercent>, 36},
    {2766, "ign launch", "",    -10,   10,   0, FromLive<&LiveValues::ignLaunch>,           37},
    {2767, "ign spin",   "",    -15,   15,   0, FromLive<&LiveValues::ignSpin>,             38},
    {2768, "HP",         "",    0,     500,  0, nullptr,                                    0},
    {2769, "Nm",         "",    0,     600,  0, nullptr,                                    0},
    {2770, "ip",         "mA",  -200,  400,  2, FromLive<&LiveValues::probePumpCurrent>,    39},
    {2771, "ri",         "Ohm", 0,     200,  0, FromLive<&LiveValues::probeResistance>,     41},
    {2772, "ih",         "A",   0,     2000, 3, FromLive<&LiveValues::probeHeaterCurrent>,  40},
    {2773, "pwm_heat",   "",    0,     255,  0, FromLive<&LiveValues::probeHeaterPwm>,      42},
};
// clang-format on

// The slot sets by menu id.
constexpr int32_t kStartupSlotChannels[kLogSlotCount] = {
    2729,  // RPM
    2730,  // A/F
    2746,  // km/h
    2732,  // TPS
    2733,  // Boost
    2734,  // Target Bst
    2735,  // Bst PWM
    2736,  // Bst MAP
    2737,  // Inj Time
    2738,  // Inj Duty
    2739,  // Inj ACC
    2740,  // Air Temp
    2741,  // Ign Time
    2757,  // Knock peak
    2744,  // Ign Knock
    2745,  // Wat Temp
};
// Differs from the start-up set in two slots: slot 3 holds Load instead of km/h, and slot 14 holds
// Knock instead of Knock peak.
constexpr int32_t kDefaultLogValueChannels[kLogSlotCount] = {
    2729, 2730,
    2731,  // Load
    2732, 2733, 2734, 2735, 2736, 2737, 2738, 2739, 2740, 2741,
    2743,  // Knock
    2744, 2745,
};

// Legend and trace colour by the slot's position 1-4 in its graph field.
struct SlotColours {
  uint32_t legend;
  uint32_t trace;
};
// With the byte order 0x00BBGGRR, 0xFF0000 is blue and 0x0000FF red. Legend and trace differ at
// positions 1 and 2 only.
constexpr SlotColours kSlotColours[4] = {
    {0x400040, 0x000000},
    {0xFF0000, 0xFF0009},
    {0x0000FF, 0x0000FF},
    {0x008000, 0x008000},
};

// Precondition: menuId lies in 2729-2773, for example 2746 - 2729 = index 17. Ids from outside go
// through FindLogChannel, which checks the range first.
LogChannelRecord& RecordOf(int32_t menuId) { return LogChannelRecords[static_cast<size_t>(menuId - kFirstLogChannelMenuId)]; }

// Takes only addresses, so it works before the records are filled. The array reference in the
// parameter admits sets of exactly sixteen ids.
std::array<LogChannelRecord*, kLogSlotCount + 1> SlotsOf(const int32_t (&channels)[kLogSlotCount]) {
  std::array<LogChannelRecord*, kLogSlotCount + 1> slots{};
  // Index 0 stays empty so that slot numbers 1 to 16 index the array directly; the channel list
  // itself counts from 0.
  slots[0] = nullptr;
  for (int k = 1; k <= kLogSlotCount; ++k) slots[static_cast<size_t>(k)] = &RecordOf(channels[k - 1]);
  return slots;
}

// Zero-based position in the graph field: slots 1 to 4 give 0 to 3 and slot 5 gives 0 again.
// Clamping keeps the colour lookup inside its four rows, so slot 0 counts as 1 and slot 20 as 16.
int SlotPosition(int slot) { return ((std::clamp(slot, 1, kLogSlotCount) - 1) % 4); }

}  // namespace

std::array<LogChannelRecord, kLogChannelCount> LogChannelRecords{};
// Defined after LogChannelRecords because it points into that array. The array never moves, so the
// pointers stay valid for the whole run.
std::array<LogChannelRecord*, kLogSlotCount + 1> logSlots = SlotsOf(kStartupSlotChannels);
int32_t selectedLogSlot = 1;

// clang-format off
const std::array<LogSlotGadgets, kLogSlotCount + 1> kLogSlotGadgets = {{
    {0, 0, 0, 0, ""},
    {1608, 1632, 1592, 1649, "log_1_on"},
    {1609, 1633, 1593, 1650, "log_2_on"},
    {1610, 1634, 1594, 1651, "log_3_on"},
    {1611, 1635, 1595, 1652, "log_4_on"},
    {1612, 1636, 1596, 1653, "log_5_on"},
    {1613, 1637, 1597, 1654, "log_6_on"},
    {1614, 1638, 1598, 1655, "log_7_on"},
    {1615, 1639, 1599, 1656, "log_8_on"},
    {1617, 1640, 1600, 1657, "log_9_on"},
    {1618, 1641, 1601, 1658, "log_10_on"},
    {1619, 1642, 1602, 1659, "log_11_on"},
    {1620, 1643, 1603, 1660, "log_12_on"},
    {1621, 1644, 1604, 1661, "log_13_on"},
    {1622, 1645, 1605, 1662, "log_14_on"},
    {1623, 1647, 1606, 1663, "log_15_on"},
    {1624, 1648, 1607, 1664, "log_16_on"},
}};
// clang-format on

int InitLogChannelRecords() {
  // Records are overwritten in place, so slots that already point at them stay valid when this
  // runs again; the current values go back to 0.
  for (size_t i = 0; i < LogChannelRecords.size(); ++i) {
    const ChannelRow& row = kChannels[i];
    LogChannelRecord& r = LogChannelRecords[i];
    r.minValue = row.minValue;
    r.maxValue = row.maxValue;
    r.menuId = row.menuId;
    r.name = row.name;
    r.unit = row.unit;
    r.decimals = row.decimals;
    r.value = 0;
  }
  return 0;
}

LogChannelRecord* FindLogChannel(int32_t menuId) {
  // The popup's other two items, 2774 and 2696, lie outside this range and give nullptr, which
  // tells them from channels.
  if (menuId < kFirstLogChannelMenuId || menuId > kLastLogChannelMenuId) return nullptr;
  return &RecordOf(menuId);
}

uint32_t LogSlotLegendColour(int slot) { return kSlotColours[SlotPosition(slot)].legend; }
uint32_t LogSlotTraceColour(int slot) { return kSlotColours[SlotPosition(slot)].trace; }

int LogSlotOfGadget(int gadget) {
  // Searches the table because the gadget numbers have gaps, such as 1616 and 1646, so a slot
  // cannot be had by subtraction.
  for (int k = 1; k <= kLogSlotCount; ++k) {
    const LogSlotGadgets& g = kLogSlotGadgets[static_cast<size_t>(k)];
    if (gadget == g.checkBox || gadget == g.channelButton || gadget == g.valueText || gadget == g.swatch) return k;
  }
  return 0;
}

// Both setters exchange only the pointers. The popup's check marks and the gadget texts stay as
// they were until their refresh functions run.
void SetStartupLogSlots() { logSlots = SlotsOf(kStartupSlotChannels); }
void SetDefaultLogValueSlots() { logSlots = SlotsOf(kDefaultLogValueChannels); }

std::vector<int32_t> LogChannelPopupOrder() {
  std::vector<const ChannelRow*> rows;
  for (const ChannelRow& row : kChannels) {
    // Drops the rows with place 0, which are inj lam, HP and Nm, leaving 42 of the 45 channels.
    if (row.popup > 0) rows.push_back(&row);
  }
  // Since no two rows share a place, the unstable sort still gives one definite order.
  std::sort(rows.begin(), rows.end(), [](const ChannelRow* a, const ChannelRow* b) { return a->popup < b->popup; });
  std::vector<int32_t> order;
  for (const ChannelRow* row : rows) order.push_back(row->menuId);
  return order;
}

void CreateLogChannelPopupMenu() {
  if (!plat::CreatePopupMenu(kLogChannelPopupMenu)) return;
  // The caption comes from the record, not the catalogue row, so InitLogChannelRecords must have
  // run or the items would lack their names.
  for (int32_t id : LogChannelPopupOrder()) plat::AddMenuItem(id, RecordOf(id).name + " Value");
  plat::AddMenuSeparator();
  plat::AddMenuItem(kDefaultLogValueItem, "default Log Value");
  plat::AddMenuSeparator();
  plat::AddMenuItem(kLogChannelHelpItem, "Help");
}

void RefreshLogChannelMenuChecks() {
  // Clearing every channel first removes the marks of those that have left their slots. A channel
  // sitting in two slots is simply marked twice.
  for (int32_t id = kFirstLogChannelMenuId; id <= kLastLogChannelMenuId; ++id)
    plat::SetMenuItemChecked(kLogChannelPopupMenu, id, false);
  for (int k = 1; k <= kLogSlotCount; ++k) {
    if (const LogChannelRecord* r = logSlots[static_cast<size_t>(k)])
      plat::SetMenuItemChecked(kLogChannelPopupMenu, r->menuId, true);
  }
}

int32_t InjLambdaPercentChannel(int32_t injTime, int32_t injCalcTime, int32_t injLambdaCorr,
                                int32_t firmwareLevel) {
  // Tested before the firmware level, so newer firmware also shows 0 while nothing is injected.
  if (injTime <= 0) return 0;
  if (firmwareLevel > 20) return injLambdaCorr;
  // Guards the division below. A correction of -35 against a calculated time of 600 gives -3500 /
  // 600 = -5, truncated toward zero.
  if (injCalcTime == 0) return 0;
  // In 64 bits: received values times 100 must not overflow.
  return SaturateInt32(static_cast<int64_t>(injLambdaCorr) * 100 / injCalcTime);
}

void CopyLiveValuesToLogChannels() {
  for (size_t i = 0; i < LogChannelRecords.size(); ++i) {
    // Channels without a source keep the 0 from InitLogChannelRecords. Recording and playback
    // share this path, because ReadLogRecord puts a played record into Live as well.
    if (kChannels[i].source) LogChannelRecords[i].value = kChannels[i].source();
  }
}

std::string LogChannelValueText(int32_t value, int32_t decimals) {
  // Whole numbers bypass the float conversion and so keep every digit.
  if (decimals == 0) return std::to_string(value);
  // Also keeps the index into kScale within its four entries. A value of 1450 with 2 decimals
  // becomes 1450 / 100 = 14.50.
  if (decimals < 1 || decimals > 3) return {};
  static constexpr float kScale[] = {1.0f, 10.0f, 100.0f, 1000.0f};
  return FixedText(static_cast<float>(value) / kScale[decimals], decimals);
}

void RefreshLogSlotValue(int gadget, const LogChannelRecord& record) {
  // Without this test the empty string from LogChannelValueText would wipe the gadget's present
  // text.
  if (record.decimals < 0 || record.decimals > 3) return;
  plat::SetGadgetText(gadget, LogChannelValueText(record.value, record.decimals));
}

}  // namespace k29
