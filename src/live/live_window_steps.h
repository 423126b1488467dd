// Steps that the ticks of the live windows (the gauge window, the real-time tuning window)
// share: the sample of the live values, the value texts, the needles of a slot set, and the
// warning and signal fields with their rules. The texts and looks are worked out by plain
// functions over the live values and the calibration; the Show functions put them on the
// window and write only what changed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/gadget_rows.h"
#include "live/display_slots.h"
#include "tuning/dial_gauges.h"

namespace k29 {

// ---- The gadget tables -----------------------------------------------------------------------
// One gadget of a live window's table: text gadgets get centred text; orange fields the
// orange back colour at creation; image gadgets show their placeholder until the first tick.
enum class FieldFace : uint8_t { Plain, Orange };
struct LiveWindowGadget {
  plat::GadgetKind kind;
  int number;
  int x, y, w, h;
  const char* text;
  int fontSize;   // Arial points; 0 for the default font and the image gadgets
  FieldFace face;
  int image;      // image gadgets: the placeholder
  bool bold = false;
};
GadgetRows LiveWindowRows(std::span<const LiveWindowGadget> gadgets);

// ---- The sample -------------------------------------------------------------------------------
// The opening steps of every live window's tick: the eight sensor conversions in their order,
// the injector duty into `injDutyPercent` and the LiveCell.
void ConvertLiveSample();

// ---- Values and texts ------------------------------------------------------------------------
// The battery voltage in 0.1 V from its millivolt reading: batteryMv x 3060 / 100000 with a
// 64-bit product, truncated.
int32_t BatteryVolts(int32_t batteryMv);
// "on" for a flag of 1, "off" for any other value.
const char* OnOffText(int32_t flag);
// "A" for mapSetA 1, else "B".
const char* MapSetText(int32_t mapSetA);
// The day distance (0.01 km) in km with two decimals, the sign kept: 12345 "123.45",
// -5 "-0.05".
std::string DayDistanceText(int32_t tripDistance);

// ---- The copy into the gauges ------------------------------------------------------------------
// The live value a medium or large gauge shows, the same in every live window: the battery
// in 0.1 V, 0 for the oil gauges (no live source) and for the small gauges.
int32_t LiveGaugeValue(const GaugeRecord& record);
// Writes each record's live value into it.
void CopyLiveGaugeValues(std::span<GaugeRecord* const> records);

// ---- Needles ---------------------------------------------------------------------------------
// Draws positions 1..count of `slots` into gadgets gadgetBefore + n of `window`: straight
// over the gadget while CpuClockMhz is below 1500, else through the scratch image. A gauge
// whose picture would not change keeps it (`drawn` remembers the window's drawings); every
// held peak advances as in a drawing.
void DrawGaugeSlots(const GaugeSlotSet& slots, int gadgetBefore, int window, DrawnGauges& drawn);
// "Reset max." and Ctrl+R: the peak of the record at each position of `slots` becomes that
// record's scale start.
void ResetSlotPeaks(const GaugeSlotSet& slots);

// ---- Warning and signal fields -----------------------------------------------------------------
// What a warning or signal field shows: a red field with black text, or the window's colour
// and its text (empty in every rest state).
struct FieldLook {
  std::string text;
  bool red = false;
  bool operator==(const FieldLook&) const = default;
};
inline constexpr int32_t kFieldRed = 0x0000FF;
inline constexpr int32_t kKnockWarningHoldTicks = 20;

// "! Shift !" in red while the ECU's shift light is 1, else the rest look.
FieldLook ShiftLightLook(int32_t shiftLight);

// One case of a warning field: when `raised` holds, the field turns red with `text` and a
// held field is held for `holdTicks` further ticks.
struct WarningRule {
  bool (*raised)();
  const char* text;
  int32_t holdTicks;
};

// The conditions the live windows warn of; every comparison is strict.
bool KnockWarningRaised();     // knockMv > 2500 and engineRpm > 2500
bool WaterWarningRaised();     // waterTemp > 100
bool AirWarningRaised();       // airTemp > 60
bool BoostWarningRaised();     // boostKpa > emergencyMaxBoostKpa
bool ExhaustWarningRaised();   // exhaustTemp > 800

// A field evaluated on every tick: the first raised rule, else the rest look.
FieldLook FirstRaisedWarning(std::span<const WarningRule> rules);
// A field with a hold: while `hold` is 0 the first raised rule wins and sets the hold to its
// holdTicks; while it is not 0 nothing is evaluated, the field keeps its look (nothing is
// returned) and a positive hold counts down by one.
std::optional<FieldLook> StepHeldWarning(std::span<const WarningRule> rules, int32_t& hold);

// Shows a look in a text gadget: red back colour with black text, or WindowBackColour. The
// text and the colour are written only when they change.
void ShowFieldLook(int gadget, const FieldLook& look);
// Writes a gadget's text only when it differs from what the gadget shows.
void ShowText(int gadget, const std::string& text);
// A window was built anew: its fields get the rest colour, remembered as shown.
void ResetFieldLooks(std::span<const int> gadgets);

}  // namespace k29
