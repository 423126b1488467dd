/*
 * Turns the ECU's live text lines into numbers in Live. Tables pair each tag with field widths and
 * member pointers, and BuildHandlers makes one handler entry per row, carrying a pointer to that
 * row. A called handler checks the line length where its format is fixed, cuts the text after the
 * tag and stores the fields. Some lines do more: "k01" raises the knock event, "r01" recomputes
 * the gear speed, "aux" and "ser" are split into flags, and "lf1" may be dropped while a clock
 * restart is pending. A new line of an existing shape needs only a table row.
 */
#include "ecu_link/live_lines.h"

#include <cmath>
#include <vector>

#include "core/calibration.h"
#include "core/number_reader.h"
#include "ecu_link/ecu_clock_restart.h"
#include "ecu_link/live_values.h"
#include "tuning/tuning_state.h"

namespace k29 {

namespace {

using Member = int32_t LiveValues::*;

// What follows the storing of a two-field line.
enum class After : uint8_t { Nothing, KnockEvent, VehicleSpeed };

// Field 1 is the first `width1` characters after the tag, field 2 the last `width2`; a
// null member discards its field.
struct TwoFieldRow {
  std::string_view tag;
  // Equals 3 + width1 + width2 in every row, so the two fields meet without gap or overlap. For
  // "r01" that is 3 + 5 + 4 = 12: "r01105001200" gives 10500 and 1200. Change a width and the
  // length must change with it.
  std::size_t length;  // the whole line, tag included
  std::size_t width1;
  std::size_t width2;
  Member first;
  Member second;
  After after = After::Nothing;
};

using L = LiveValues;

// A row with two null members, as "e02" has, still gets its length checked but stores nothing.
constexpr TwoFieldRow kTwoFieldLines[] = {
    {"i01", 11, 4, 4, &L::injMapValue, &L::injCalcTime},
    {"i02", 9, 3, 3, &L::i02Field1, &L::i02Field2},
    {"i03", 11, 4, 4, &L::injWarmUpEffPercent, &L::injWarmUpPercent},
    {"i04", 9, 3, 3, &L::injWaterCorrPercent, &L::injExhaustCorrPercent},
    {"i05", 11, 4, 4, &L::injLambdaCorr, &L::injAccelCorr},
    {"i06", 11, 4, 4, &L::injTime, &L::injPostStartPercent},
    {"i07", 9, 3, 3, &L::injColdAccelPercent, &L::ecuTemp},
    {"i08", 11, 4, 4, &L::reqFuel, &L::injMapTime},
    {"i09", 13, 5, 5, &L::airDensity, nullptr},
    {"u01", 11, 4, 4, &L::probePumpCurrent, &L::probeResistance},
    {"u02", 11, 4, 4, &L::probeHeaterCurrent, &L::probeHeaterPwm},
    {"g01", 9, 3, 3, &L::ignMapValue, &L::ignTime},
    {"g02", 9, 3, 3, &L::g02Field1, &L::g02Field2},
    {"g04", 9, 3, 3, &L::ignWaterCorr, &L::ignBoostCorr},
    {"g05", 11, 4, 4, &L::ignDecel, &L::ignRev},
    {"g06", 9, 3, 3, &L::ignAirCorr, nullptr},
    {"g07", 9, 3, 3, &L::ignLaunch, &L::ignSpin},
    {"g08", 10, 3, 4, &L::cylinderIgnTime1, &L::cylinderKnock1},
    {"g09", 10, 3, 4, &L::cylinderIgnTime2, &L::cylinderKnock2},
    {"g10", 10, 3, 4, &L::cylinderIgnTime3, &L::cylinderKnock3},
    {"g11", 10, 3, 4, &L::cylinderIgnTime4, &L::cylinderKnock4},
    {"g12", 10, 3, 4, &L::cylinderIgnTime5, &L::cylinderKnock5},
    {"b01", 9, 3, 3, &L::boostPwmMapValue, &L::targetBoost},
    {"b02", 11, 4, 4, &L::boostMapValue, &L::tpsAccel},
    {"b04", 9, 3, 3, &L::boostWaterCorr, &L::boostAirCorr},
    {"b05", 11, 4, 4, &L::boostErrorFlag, &L::rpmAccel},
    {"c20", 7, 2, 2, &L::liveIndexWaterCurves, &L::liveIndexAirCurves},
    {"c21", 7, 2, 2, &L::liveIndexExhaustCurve, &L::liveIndexCurve12},
    {"c22", 9, 3, 3, &L::liveCellMain, &L::liveCellBoostTps},
    {"c23", 7, 2, 2, &L::liveIndexCurve16, &L::liveIndexCurve10},
    {"c24", 7, 2, 2, &L::liveIndexBoostCurve, &L::liveIndexAccelCurves},
    {"c25", 9, 3, 3, &L::liveCellAux1, &L::liveCellAux2},
    {"ad0", 11, 4, 4, &L::waterTempMv, &L::airTempMv},
    {"ad1", 11, 4, 4, &L::loadMv, &L::tpsMv},
    {"ad3", 11, 4, 4, &L::boostMv, &L::knockMv},
    {"ad4", 11, 4, 4, &L::batteryMv, &L::itcTempMv},
    {"ad6", 11, 4, 4, &L::lambdaMv, &L::exhaustTempMv},
    {"ad7", 11, 4, 4, &L::altitudeMv, &L::mafMv},
    {"e01", 13, 5, 5, &L::rpmErrorCount, &L::ignErrorCount},
    {"e02", 11, 4, 4, nullptr, nullptr},
    {"l01", 9, 3, 3, &L::afr, &L::targetAfr},
    {"l02", 11, 4, 4, &L::lambdaDiff, &L::boostDiff},
    {"k01", 9, 3, 3, &L::knockCount, &L::knockCellIndex, After::KnockEvent},
    {"k02", 11, 4, 4, &L::knockAverage, &L::knockPeak},
    {"p01", 9, 3, 3, &L::idlePwm, &L::boostPwm},
    {"r01", 12, 5, 4, &L::engineRpm, &L::targetRpm, After::VehicleSpeed},
    {"r02", 11, 4, 4, &L::rpmCount, &L::gear},
    {"a02", 9, 3, 3, &L::aux1Pwm, &L::aux2Pwm},
    {"a03", 12, 4, 5, &L::airPressure, &L::syncGlitchCount},
    {"v01", 13, 5, 5, &L::v0Value, &L::v1Value},
    {"v02", 13, 5, 5, &L::v2Value, &L::v3Value},
    {"v03", 13, 5, 5, &L::v4Value, &L::v5Value},
    {"f01", 11, 4, 4, &L::fuelPerHour, &L::vehicleSpeed},
    {"f02", 11, 4, 4, &L::fuelPump, &L::fuelLevel},
    {"f04", 11, 4, 4, &L::fuelPer100Km, &L::gearIndex},
    {"rt0", 7, 2, 2, &L::ecuClockSecond, &L::ecuClockMinute},
    {"rt1", 7, 2, 2, &L::ecuClockHour, &L::ecuClockDay},
    {"rt2", 7, 2, 2, &L::ecuClockMonth, &L::ecuClockYear},
};

// Two fields that form one number: field 1 x `scale` + field 2.
struct CombinedRow {
  std::string_view tag;
  std::size_t length;
  std::size_t width1;
  std::size_t width2;
  Member member;
  int32_t scale;
};

// With "lf1", fields of 12 and 345 give 12 x 1000 + 345 = 12345; with "f03", fields of 12 and 3456
// give 123456.
constexpr CombinedRow kCombinedLines[] = {
    {"f03", 11, 4, 4, &L::odometer, 10000},
    {"f05", 11, 4, 4, &L::tripDistance, 10000},
    {"lf1", 13, 5, 5, &L::ecuTimeMs, 1000},
};

// "zyd": five fields of three characters, one per cylinder.
constexpr std::string_view kCylinderAccelTag = "zyd";
// The tag's 3 characters plus 5 x 3 for the fields; a change in the number of cylinders or the
// width must be carried over here.
constexpr std::size_t kCylinderAccelLength = 18;
constexpr std::size_t kCylinderAccelWidth = 3;
constexpr Member kCylinderAccel[] = {&L::cylinderAccel1, &L::cylinderAccel2, &L::cylinderAccel3,
                                     &L::cylinderAccel4, &L::cylinderAccel5};

// The whole rest of the line is one number; any length.
struct SingleValueRow {
  std::string_view tag;
  Member member;
};

// "fue", "knc" and "ipw" write members that "f02", "k01" and "p01" also write, so the line that
// came last wins. "knc" stores the count without raising the knock event.
constexpr SingleValueRow kSingleValueLines[] = {
    {"int", &L::injIntValue}, {"mpf", &L::activeMapSet}, {"fue", &L::fuelLevel},
    {"knc", &L::knockCount},  {"ipw", &L::idlePwm},
};

// "aux": the input word (first three characters) and the output word (last three).
constexpr std::string_view kAuxTag = "aux";
constexpr std::size_t kAuxWordWidth = 3;
struct AuxBitRow {
  bool outputWord;
  int bit;
  Member flag;
};
// An output word of 160 (128 + 32) sets fan1 and waterInjection and clears the other six output
// flags.
constexpr AuxBitRow kAuxBits[] = {
    {false, 0, &L::mapSetA},       {false, 1, &L::aux1In},     {false, 2, &L::aux2In},
    {false, 3, &L::aux3In},        {true, 7, &L::fan1},        {true, 6, &L::fan2},
    {true, 5, &L::waterInjection}, {true, 4, &L::shiftLight},  {true, 3, &L::auxOutBit3},
    {true, 2, &L::auxOutBit2},     {true, 1, &L::auxOutBit1},  {true, 0, &L::auxOutBit0},
};

// "ser": the sensor error word; flag n is bit n.
constexpr std::string_view kSensorErrorTag = "ser";
// The position in this list is the bit number, so an entry inserted in the middle would shift all
// flags after it. A word of 5 sets waterSensorError (bit 0) and tpsSensorError (bit 2).
constexpr Member kSensorErrorBits[] = {
    &L::waterSensorError, &L::airSensorError,  &L::tpsSensorError,  &L::sensorErrorBit3,
    &L::sensorErrorBit4,  &L::sensorErrorBit5, &L::sensorErrorBit6, &L::sensorErrorBit7,
    &L::syncSensorError,  &L::rpmSensorError,  &L::itcSensorError,
};

// The unsigned shift and the mask give 0 or 1 even for a negative word. The bit number must lie
// between 0 and 31.
int32_t Bit(int32_t word, int bit) { return (static_cast<uint32_t>(word) >> bit) & 1u; }

// ---- Handlers ---------------------------------------------------------------------------------

void HandleTwoFields(const LineHandler& handler, std::string_view line) {
  // The cast is unchecked: it holds because BuildHandlers pairs this function with TwoFieldRow
  // entries alone.
  const auto& row = *static_cast<const TwoFieldRow*>(handler.row);
  // A refused line leaves Live untouched and skips the follow-up step as well.
  if (!AcceptLineLength(line, row.length)) return;
  const std::string_view rest = ValueText(handler, line);
  if (row.first != nullptr) Live.*row.first = FirstField(rest, row.width1);
  if (row.second != nullptr) Live.*row.second = LastField(rest, row.width2);
  // Runs after both fields are stored, because ComputeVehicleSpeed reads the engineRpm this line
  // has just brought. The gear comes from "r02", so a gear change shows in the speed with the next
  // "r01".
  switch (row.after) {
    case After::KnockEvent:
      // Raised by each accepted "k01" line, whatever count it carries.
      Live.knockEvent = 1;
      break;
    case After::VehicleSpeed:
      ComputeVehicleSpeed();
      break;
    case After::Nothing:
      break;
  }
}

// The restart hold is asked for ecuTimeMs alone, since asking can end it: a small odometer value
// would otherwise pass for the restarted clock. With a hold begun at 50000, a clock of 50120 is
// dropped, while 40 is stored and ends the hold.
void HandleCombined(const LineHandler& handler, std::string_view line) {
  const auto& row = *static_cast<const CombinedRow*>(handler.row);
  if (!AcceptLineLength(line, row.length)) return;
  const std::string_view rest = ValueText(handler, line);
  // The product is formed in 64 bits and then limited. With plain digits the present rows reach at
  // most 99999 x 1000 + 99999 = 100098999, so the limit matters once a row gets wider fields or a
  // larger scale.
  const int32_t value = SaturateInt32(int64_t{FirstField(rest, row.width1)} * row.scale +
                                      LastField(rest, row.width2));
  // A clock line still on its way from before "Reset Timer" leaves the restarted clock.
  if (row.member == &L::ecuTimeMs && !LiveClockRestart.TakeLineClock(value)) return;
  Live.*row.member = value;
}

void HandleCylinderAccel(const LineHandler& handler, std::string_view line) {
  if (!AcceptLineLength(line, kCylinderAccelLength)) return;
  const std::string_view rest = ValueText(handler, line);
  std::size_t pos = 0;
  // Reads at offsets 0, 3, 6, 9 and 12 of the text after the tag, so the list order decides which
  // cylinder gets which field.
  for (const Member member : kCylinderAccel) {
    Live.*member = FieldAt(rest, pos, kCylinderAccelWidth);
    pos += kCylinderAccelWidth;
  }
}

void HandleSingleValue(const LineHandler& handler, std::string_view line) {
  const auto& row = *static_cast<const SingleValueRow*>(handler.row);
  Live.*row.member = ReadInt32(ValueText(handler, line));
}

void HandleAux(const LineHandler& handler, std::string_view line) {
  const std::string_view rest = ValueText(handler, line);
  // The words are taken from the two ends of the text and no length is checked, so characters
  // between them are passed over. Both must be stored before the loop, which reads them back from
  // Live.
  Live.auxInWord = FirstField(rest, kAuxWordWidth);
  Live.auxOutWord = LastField(rest, kAuxWordWidth);
  for (const AuxBitRow& row : kAuxBits) {
    Live.*row.flag = Bit(row.outputWord ? Live.auxOutWord : Live.auxInWord, row.bit);
  }
  // Asked for on each "aux" line, even when no flag has changed.
  SwitchFlagsRefresh = 1;
}

void HandleSensorErrors(const LineHandler& handler, std::string_view line) {
  // The whole word is kept too, as bits from 11 up have no flag of their own.
  Live.sensorErrorWord = ReadInt32(ValueText(handler, line));
  int bit = 0;
  for (const Member flag : kSensorErrorBits) Live.*flag = Bit(Live.sensorErrorWord, bit++);
}

std::vector<LineHandler> BuildHandlers() {
  std::vector<LineHandler> list;
  list.push_back({kCylinderAccelTag, HandleCylinderAccel});
  // The loop variable must stay a reference: the handler keeps its address, which then points into
  // the constexpr table. A copy would be gone after the loop step and leave the pointer dangling.
  for (const TwoFieldRow& row : kTwoFieldLines) list.push_back({row.tag, HandleTwoFields, &row});
  for (const CombinedRow& row : kCombinedLines) list.push_back({row.tag, HandleCombined, &row});
  for (const SingleValueRow& row : kSingleValueLines) {
    list.push_back({row.tag, HandleSingleValue, &row});
  }
  list.push_back({kAuxTag, HandleAux});
  list.push_back({kSensorErrorTag, HandleSensorErrors});
  return list;
}

}  // namespace

std::span<const LineHandler> LiveLineHandlers() {
  // Built once, on the first call, and not changed afterwards, so the returned span stays valid
  // for the rest of the run.
  static const std::vector<LineHandler> handlers = BuildHandlers();
  return handlers;
}

// With the circumference in metres the result is in tenths of km/h. At 3000 rpm, a gear ratio of
// 1, a final drive of 4 and 2 m: 3000 / 1 / 4 = 750 turns a minute, x 2 = 1500 m, / 60 = 25 m/s, x
// 36 = 900, which is 90.0 km/h.
void ComputeVehicleSpeed() {
  const float* const ratios[] = {&gearRatio1, &gearRatio2, &gearRatio3, &gearRatio4,
                                 &gearRatio5};
  float v = 0.0f;
  // Also guards the array index: any gear outside 1 to 5 leaves v at 0 and so stores a speed of 0.
  if (Live.gear >= 1 && Live.gear <= 5) {
    // Step by step in 32-bit floats, left to right, as the speed has always been computed.
    v = static_cast<float>(Live.engineRpm);
    // A ratio of 0 gives infinity, or NaN when the engine speed is 0 too; the isfinite test below
    // catches both.
    v = v / *ratios[Live.gear - 1];
    v = v / finalDriveRatio;
    v = v * tyreCircumferenceM;
    // Folding this step and the next into one factor of 0.6, which has no exact float form, could
    // change the rounded result.
    v = v / 60.0f;
    v = v * 36.0f;
  }
  // Unset constants (a ratio of 0) give no speed rather than an infinite one.
  Live.gearSpeed = std::isfinite(v) ? SaturatingRound(v) : 0;
}

}  // namespace k29
