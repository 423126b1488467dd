/*
 * Turns live values into what a window shows: numbers for the gauge records, short texts, and the
 * red or resting look of a field. The text and rule functions touch no gadget, while the Show
 * functions write to one and skip a write that would change nothing. For colours this relies on
 * one remembered value per gadget, which ResetFieldLooks must clear when a window is built anew.
 * Within a tick ConvertLiveSample has to run before values are copied or judged.
 */
#include "live/live_window_steps.h"

#include <map>

#include "core/about_window.h"
#include "core/calibration.h"
#include "core/program_state.h"
#include "ecu_link/live_values.h"
#include "live/gauge_catalogue.h"
#include "live/gauge_faces.h"
#include "platform/ui.h"
#include "tuning/dial_gauges.h"
#include "tuning/injector_duty.h"
#include "tuning/sensor_conversions.h"

namespace k29 {

namespace {

constexpr uint32_t kFieldTextColour = 0x000000;
// Below this clock the needles are drawn straight over the window.
constexpr int32_t kFastMachineMhz = 1500;

// The back colour each field was given last, by gadget.
std::map<int, int32_t>& ShownBackColours() {
  // Created on first use and kept for the whole run, so the entries outlast the windows whose
  // gadgets they describe.
  static std::map<int, int32_t> colours;
  return colours;
}

int32_t RestColour() { return static_cast<int32_t>(WindowBackColour); }

void ShowBackColour(int gadget, int32_t colour) {
  auto& shown = ShownBackColours();
  const auto it = shown.find(gadget);
  // A gadget without an entry is always written, which is what ResetFieldLooks relies on.
  if (it != shown.end() && it->second == colour) return;
  plat::SetControlColour(gadget, kFieldTextColour, colour);
  shown[gadget] = colour;
}

struct GaugeSource {
  const GaugeRecord* record;
  int32_t (*value)();
};

// The oil gauges have no live source and are not listed.
const GaugeSource kGaugeSources[] = {
    {&mediumAfrGauge, [] { return Live.afr; }},
    {&mediumBoostGauge, [] { return Live.boostKpa; }},
    {&mediumTpsGauge, [] { return Live.tpsPercent; }},
    {&mediumAirGauge, [] { return Live.airTemp; }},
    {&mediumItcGauge, [] { return Live.itcTemp; }},
    {&mediumWaterGauge, [] { return Live.waterTemp; }},
    {&mediumRpmGauge, [] { return Live.engineRpm; }},
    {&mediumDutyGauge, [] { return Live.injDutyPercent; }},
    {&mediumKnockGauge, [] { return Live.knockPeak; }},
    {&mediumExhaustGauge, [] { return Live.exhaustTemp; }},
    {&mediumInjGauge, [] { return Live.injTime; }},
    {&mediumIgnGauge, [] { return Live.ignTime; }},
    {&mediumSpeedGauge, [] { return Live.vehicleSpeed; }},
    {&mediumFuelGauge, [] { return Live.fuelLevel; }},
    {&mediumFuelPerHourGauge, [] { return Live.fuelPerHour; }},
    {&mediumBatteryGauge, [] { return BatteryVolts(Live.batteryMv); }},
    {&mediumFuelPer100KmGauge, [] { return Live.fuelPer100Km; }},
    {&mediumEcuTempGauge, [] { return Live.ecuTemp; }},
    {&largeRpmGauge, [] { return Live.engineRpm; }},
    {&largeAfrGauge, [] { return Live.afr; }},
    {&largeKnockGauge, [] { return Live.knockPeak; }},
    {&largeBoostGauge, [] { return Live.boostKpa; }},
    {&largeSpeedGauge, [] { return Live.vehicleSpeed; }},
};

}  // namespace

GadgetRows LiveWindowRows(std::span<const LiveWindowGadget> gadgets) {
  GadgetRows rows;
  rows.reserve(gadgets.size());
  for (const LiveWindowGadget& g : gadgets) {
    const int flags = g.kind == plat::GadgetKind::Text ? plat::AlignCenter : 0;
    const int32_t back = g.face == FieldFace::Orange ? kBackOrange : kNoBackColour;
    rows.push_back(MakeGadgetRow(g.kind, g.number, g.x, g.y, g.w, g.h, g.text, flags, g.fontSize, g.bold, back,
                                 g.image));
  }
  return rows;
}

int32_t LiveGaugeValue(const GaugeRecord& record) {
  // Compares addresses, not contents: a copy of a listed record would find no source and read 0.
  for (const GaugeSource& source : kGaugeSources) {
    if (source.record == &record) return source.value();
  }
  return 0;
}

void CopyLiveGaugeValues(std::span<GaugeRecord* const> records) {
  for (GaugeRecord* record : records) record->value = LiveGaugeValue(*record);
}

void ConvertLiveSample() {
  ConvertAllSensors();
  RefreshInjectorDuty();
  ComputeLiveMapCell();
}

// Dividing last keeps the precision: 4600 mV gives 14076000 / 100000 = 140, shown as 14.0 V.
int32_t BatteryVolts(int32_t batteryMv) { return static_cast<int32_t>(int64_t{batteryMv} * 3060 / 100000); }

const char* OnOffText(int32_t flag) { return flag == 1 ? "on" : "off"; }

const char* MapSetText(int32_t mapSetA) { return mapSetA == 1 ? "A" : "B"; }

std::string DayDistanceText(int32_t tripDistance) { return FormatScaledValue(tripDistance, 2); }

void DrawGaugeSlots(const GaugeSlotSet& slots, int gadgetBefore, int window, DrawnGauges& drawn) {
  // Read once per call, so the gauges of one tick are all drawn the same way.
  const bool onWindow = CpuClock() < kFastMachineMhz;
  for (int n = 1; n <= slots.count(); ++n) {
    // Positions count from 1, hence the gadget number before the first: 1472 + 1 is gadget 1473.
    if (onWindow) drawn.DrawOnWindow(gadgetBefore + n, window, slots[n]);
    else drawn.DrawOnImage(gadgetBefore + n, slots[n]);
  }
}

void ResetSlotPeaks(const GaugeSlotSet& slots) {
  for (int position = 1; position <= slots.count(); ++position) {
    // A reference, because the reset must reach the record itself; a record placed in two
    // positions is simply reset twice.
    GaugeRecord& record = slots[position];
    record.peakValue = record.minValue;
  }
}

FieldLook ShiftLightLook(int32_t shiftLight) {
  if (shiftLight == 1) return {"! Shift !", true};
  return {};
}

bool KnockWarningRaised() { return Live.knockMv > 2500 && Live.engineRpm > 2500; }
bool WaterWarningRaised() { return Live.waterTemp > 100; }
bool AirWarningRaised() { return Live.airTemp > 60; }
bool BoostWarningRaised() { return Live.boostKpa > emergencyMaxBoostKpa; }
bool ExhaustWarningRaised() { return Live.exhaustTemp > 800; }

// The order of the rules is their priority. `holdTicks` is ignored, so this suits fields that are
// judged on every tick.
FieldLook FirstRaisedWarning(std::span<const WarningRule> rules) {
  for (const WarningRule& rule : rules) {
    if (rule.raised()) return {rule.text, true};
  }
  return {};
}

// With a rule of 20 hold ticks, the raising tick returns the red look and sets `hold` to 20. The
// next 20 ticks return nothing while it counts down to 0, and the tick after that judges the rules
// afresh. A higher rule raised meanwhile has to wait.
std::optional<FieldLook> StepHeldWarning(std::span<const WarningRule> rules, int32_t& hold) {
  if (hold != 0) {
    // A negative hold is not counted, so it freezes the field until `hold` is set from outside.
    if (hold > 0) --hold;
    return std::nullopt;
  }
  for (const WarningRule& rule : rules) {
    if (!rule.raised()) continue;
    hold = rule.holdTicks;
    return FieldLook{rule.text, true};
  }
  // An empty look rather than nullopt, so that the caller clears the field.
  return FieldLook{};
}

void ShowText(int gadget, const std::string& text) {
  // Compares with the gadget's own text, so no memory of earlier windows can go stale here, unlike
  // with the colours.
  if (plat::GetGadgetText(gadget) != text) plat::SetGadgetText(gadget, text);
}

void ShowFieldLook(int gadget, const FieldLook& look) {
  ShowBackColour(gadget, look.red ? kFieldRed : RestColour());
  ShowText(gadget, look.text);
}

void ResetFieldLooks(std::span<const int> gadgets) {
  for (const int gadget : gadgets) {
    // Forget first: the new window reuses the gadget numbers, and a remembered rest colour would
    // make ShowBackColour skip the new gadget.
    ShownBackColours().erase(gadget);
    ShowBackColour(gadget, RestColour());
  }
}

}  // namespace k29
