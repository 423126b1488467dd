/*
 * Turns engine settings, load limits and sensor calibration into axis points, gauge scales and
 * label texts. The work has two layers: functions that compute a result from their arguments and
 * constant tables alone, and operations that read the program's global settings, call those
 * functions and write the results to shared records and gadgets. The load axis is the longest
 * path: calibration line, then load range globals, then breakpoints, labels and map fields. When
 * an input yields no load result or knock value, the operation returns without storing one, so
 * what was set before stays.
 */
#include "tuning/axis_scales.h"

#include <string>

#include "core/calibration.h"
#include "core/map_catalogue.h"
#include "core/number_reader.h"
#include "core/program_state.h"
#include "live/gauge_catalogue.h"
#include "live/gauge_faces.h"
#include "logging/logging_state.h"
#include "platform/ui.h"
#include "tuning/tuning_state.h"
#include "tuning/tuning_window.h"

namespace k29 {

// These three stay 0 until a calibration first yields a range;
// ComputeLoadRangeFromBoostCalibration then writes them together.
int32_t maxLoadKpa = 0;
int32_t minLoadKpa = 0;
int32_t loadMvAt100Kpa = 0;

// Each is 0 until its first valid code, a value none of the tables contains.
int32_t decodedKnockTimeUs = 0;
int32_t decodedKnockFrequency = 0;
int32_t decodedKnockGain = 0;

namespace {

// Both sets share the first ten points; above 4000 rpm the 8000-rpm axis steps 500 rpm,
// the 10000-rpm axis 750 rpm.
constexpr std::array<int32_t, kRpmAxisPoints> kRpm8000 = {
    250, 500, 750, 1000, 1500, 2000, 2500, 3000, 3500, 4000, 4500, 5000, 5500, 6000, 6500,
    7000, 7500, 8000};
// The last point equals maxValue in kGauge10000, as 8000 does in kGauge8000; a changed rev range
// has to be changed in both places.
constexpr std::array<int32_t, kRpmAxisPoints> kRpm10000 = {
    250, 500, 750, 1000, 1500, 2000, 2500, 3000, 3500, 4000, 4750, 5500, 6250, 7000, 7750,
    8500, 9250, 10000};

// The values are positional: warnFrom, alarmFrom, maxValue, majorDivisions, minorTicks. With 8
// divisions up to 8000, one major division covers 1000 rpm, and the same holds for 10 divisions up
// to 10000.
constexpr RpmGaugeScale kGauge8000 = {7000, 7500, 8000, 8, 30};
constexpr RpmGaugeScale kGauge10000 = {9000, 9500, 10000, 10, 30};

// The rpm labels page by page in the order they are written.
constexpr const int (*kRpmLabelPages[])[kRpmAxisPoints] = {
    &kRpmLabelsInjection, &kRpmLabelsIgnition, &kRpmLabelsBoostPwm, &kRpmLabelsBoostTps,
    &kRpmLabelsLambda};
// LoadPointButtons per main map page: 12 consecutive numbers from the first.
constexpr int kLoadLabelCount = 12;

// The three rpm gauges, in the order they are rescaled.
const std::array<GaugeRecord*, 3>& RpmGauges() {
  static const std::array<GaugeRecord*, 3> gauges = {&smallRpmGauge, &mediumRpmGauge,
                                                     &largeRpmGauge};
  return gauges;
}

// The main maps whose load-axis fields follow the load axis.
const std::array<MapTable*, 4>& LoadAxisMaps() {
  static const std::array<MapTable*, 4> maps = {&injectionMap, &ignitionMap, &boostPwmMap,
                                                &lambdaTargetMap};
  return maps;
}

constexpr int32_t kPercentOf5000Mv = 5000;

// Knock code tables.
constexpr int32_t kKnockTimeUs[32] = {40,  45,  50,  55,  60,  65,  70,  75,  80,  90,  100,
                                      110, 120, 130, 140, 150, 160, 180, 200, 220, 240, 260,
                                      280, 300, 320, 360, 400, 440, 480, 520, 560, 600};
// The index is the code, so the order of entries matters. An entry left out would still compile:
// the later ones would move down a code and the last would become 0.
constexpr int32_t kKnockFrequency[64] = {
    122,  126,  131,  135,  140,  145,  151,  157,  163,  171,  178,  187,  196,
    207,  218,  231,  246,  254,  262,  271,  281,  292,  303,  315,  328,  343,
    359,  376,  395,  416,  439,  466,  495,  512,  529,  548,  568,  590,  612,
    637,  664,  694,  727,  763,  802,  846,  895,  950,  1012, 1046, 1083, 1122,
    1165, 1210, 1260, 1314, 1372, 1436, 1507, 1584, 1671, 1767, 1876, 1998};
// Gain falls as the code rises, and some neighbours are equal (codes 53 and 54 both give 16), so a
// gain can't always be turned back into one code.
constexpr int32_t kKnockGain[64] = {
    200, 188, 178, 168, 160, 152, 146, 139, 133, 128, 123, 119, 114, 106, 100, 94,
    90,  85,  81,  77,  74,  71,  68,  66,  63,  61,  59,  57,  55,  50,  47,  44,
    42,  40,  38,  36,  35,  33,  32,  31,  30,  29,  28,  27,  26,  25,  24,  22,
    21,  20,  19,  18,  17,  16,  16,  15,  15,  14,  14,  13,  13,  13,  12,  11};

// N is deduced from the array, so the range check follows the table's length: code 31 in
// kKnockTimeUs gives 600, code 32 gives nothing.
template <std::size_t N>
std::optional<int32_t> Lookup(const int32_t (&table)[N], int32_t code) {
  if (code < 0 || static_cast<std::size_t>(code) >= N) return std::nullopt;
  return table[code];
}

int32_t Div64(int64_t a, int64_t b) { return SaturateInt32(a / b); }

}  // namespace

// ---- Pure tables --------------------------------------------------------------------------

const std::array<int32_t, kRpmAxisPoints>& RpmBreakpointsFor(int32_t rpmRangeHigh) {
  // The reference is to a constant that lives as long as the program, so callers may keep it.
  return rpmRangeHigh != 0 ? kRpm10000 : kRpm8000;
}

const RpmGaugeScale& RpmGaugeScaleFor(int32_t rpmRangeHigh) {
  return rpmRangeHigh != 0 ? kGauge10000 : kGauge8000;
}

std::array<int32_t, kExhaustAxisPoints> ExhaustAxisFor(int32_t firmwareVersion) {
  const bool oldFirmware = firmwareVersion < 20;
  // Both variants end at 1000 over 18 points: 150 + 17 * 50 and 575 + 17 * 25. A new first value
  // needs a matching step to keep that end.
  const int32_t first = oldFirmware ? 150 : 575;
  const int32_t step = oldFirmware ? 50 : 25;
  std::array<int32_t, kExhaustAxisPoints> axis{};
  for (int i = 0; i < kExhaustAxisPoints; ++i) axis[static_cast<std::size_t>(i)] = first + step * i;
  return axis;
}

std::optional<LoadRange> LoadRangeFor(const SensorLine& line, int32_t minLoadMv,
                                      int32_t maxLoadMv) {
  const auto maxKpa = SensorValueAt(line, maxLoadMv);
  const auto minKpa = SensorValueAt(line, minLoadMv);
  const auto mv100 = SensorMvAt(line, 100.0);
  // All three or nothing, so a caller never gets a range with only some values derived.
  if (!maxKpa || !minKpa || !mv100) return std::nullopt;
  return LoadRange{*maxKpa, *minKpa, *mv100};
}

// The kPa axis uses only the two pressures of the range; the percent axis uses only its
// mvAt100Kpa, together with the two millivolt limits.
std::optional<LoadAxis> LoadAxisFor(bool percent, const LoadRange& range, int32_t minLoadMv,
                                    int32_t maxLoadMv, int32_t loadCount) {
  const int64_t L = loadCount;
  // The upper limit is the size of LoadAxis::points; a larger count would write past the array.
  if (L < 9 || L > 21) return std::nullopt;  // L - 8 and L - 5 must stay positive
  LoadAxis axis;
  axis.count = loadCount;
  axis.percent = percent;
  if (percent) {
    // Whole percent and tenths of a percent of the sensor's 5000 mV.
    const int64_t minPct = (int64_t{minLoadMv} * 100 + 2500) / kPercentOf5000Mv;
    const int64_t pct100 = (int64_t{range.mvAt100Kpa} * 100 + 2500) / kPercentOf5000Mv;
    // Tenths keep precision while interpolating, and + 5 then / 10 rounds to whole percent only at
    // the end. With 12 points, 400 mV at the minimum and 1875 mV at 100 kPa, these are 80 and 375;
    // point 1 is 8 + ((295 + 2) / 4 + 5) / 10 = 15, and point 4 is 38.
    const int64_t minPm = (int64_t{minLoadMv} * 100 + 250) / 500;
    const int64_t maxPm = (int64_t{maxLoadMv} * 100 + 250) / 500;
    const int64_t pm100 = (int64_t{range.mvAt100Kpa} * 100 + 250) / 500;
    for (int64_t i = 0; i < L; ++i) {
      const int64_t v =
          i < 5 ? minPct + (((pm100 - minPm) * i + (L - 7) / 2) / (L - 8) + 5) / 10
                : pct100 + (((maxPm - pm100) * (i - 4) + (L - 4) / 2) / (L - 5) + 5) / 10;
      axis.points[static_cast<std::size_t>(i)] = SaturateInt32(v);
    }
    axis.axisMin = SaturateInt32(minPct);
    axis.axisMax = Div64(maxPm + 5, 10);
  } else {
    const int64_t minKpa = range.minLoadKpa;
    const int64_t maxKpa = range.maxLoadKpa;
    for (int64_t i = 0; i < L; ++i) {
      // The added term is half the divisor, rounding to the nearest step. With 12 points from 20
      // to 250 kPa, the divisors are 4 and 7: points 0 to 4 are 20, 40, 60, 80, 100, point 5 is
      // (150 + 4) / 7 + 100 = 122, and point 11 is 250.
      const int64_t v = i < 5 ? minKpa + ((100 - minKpa) * i + (L - 7) / 2) / (L - 8)
                              : ((maxKpa - 100) * (i - 4) + (L - 4) / 2) / (L - 5) + 100;
      axis.points[static_cast<std::size_t>(i)] = SaturateInt32(v);
    }
    axis.axisMin = axis.points[0];
    axis.axisMax = axis.points[static_cast<std::size_t>(L - 1)];
  }
  return axis;
}

std::optional<int32_t> KnockTimeUsOf(int32_t code) { return Lookup(kKnockTimeUs, code); }
std::optional<int32_t> KnockFrequencyOf(int32_t code) { return Lookup(kKnockFrequency, code); }
std::optional<int32_t> KnockGainOf(int32_t code) { return Lookup(kKnockGain, code); }

// ---- Operations ---------------------------------------------------------------------------

void ApplyRpmScale() {
  const auto& points = RpmBreakpointsFor(rpmRangeHigh);
  for (int i = 0; i < kRpmAxisPoints; ++i) {
    RpmAxisBreakpoints[static_cast<std::size_t>(i)] = points[static_cast<std::size_t>(i)];
  }
  const RpmGaugeScale& scale = RpmGaugeScaleFor(rpmRangeHigh);
  for (GaugeRecord* gauge : RpmGauges()) {
    gauge->warnFrom = scale.warnFrom;
    gauge->alarmFrom = scale.alarmFrom;
    gauge->maxValue = scale.maxValue;
    gauge->majorDivisions = scale.majorDivisions;
    gauge->minorTicks = scale.minorTicks;
    // Only the large gauge has its minimum reset; the other two keep the minValue they hold.
    if (gauge == &largeRpmGauge) gauge->minValue = 0;
    // Drawn last, because the face has to show the scale just stored in the record.
    DrawGaugeFace(*gauge);
  }
  for (const auto* page : kRpmLabelPages) {
    // The page pointer's type includes the length, so a label table with another number of entries
    // would not compile.
    for (int i = 0; i < kRpmAxisPoints; ++i) {
      plat::SetGadgetText((*page)[i], std::to_string(points[static_cast<std::size_t>(i)]));
    }
  }
}

void ApplyExhaustAxisLabels() {
  const auto axis = ExhaustAxisFor(firmwareVersion);
  for (int i = 0; i < kExhaustAxisPoints; ++i) {
    plat::SetGadgetText(kExhaustLabels[i],
                        std::to_string(axis[static_cast<std::size_t>(i)]));
  }
  // The curve's limits come from the same array as the labels, so the two can't drift apart when
  // the firmware variant changes.
  exhaustTempInjCorrCurve.axisLabelMin = axis.front();
  exhaustTempInjCorrCurve.axisMin = axis.front();
  exhaustTempInjCorrCurve.axisLabelMax = axis.back();
  exhaustTempInjCorrCurve.axisMax = axis.back();
}

void ComputeLoadRangeFromBoostCalibration() {
  if (PlaybackPaused != 0) return;
  const auto line = BoostSensorLine(internalMapSensor == 1);
  if (!line) return;
  const auto range = LoadRangeFor(*line, minLoadMv, maxLoadMv);
  if (!range) return;
  // Stored only after every check has passed, so the three globals always belong to the same
  // calibration and limits.
  maxLoadKpa = range->maxLoadKpa;
  minLoadKpa = range->minLoadKpa;
  loadMvAt100Kpa = range->mvAt100Kpa;
}

void ComputeLoadAxisBreakpoints() {
  if (engineLoadType != 0) return;  // a MAF load axis keeps what it shows
  // Must run before the axis is built, which reads the globals it refreshes. If it returns early,
  // the axis is built from the range stored earlier.
  ComputeLoadRangeFromBoostCalibration();
  const auto axis = LoadAxisFor(LoadAxisInPercent == 1,
                                LoadRange{maxLoadKpa, minLoadKpa, loadMvAt100Kpa}, minLoadMv,
                                maxLoadMv, injectionMap.loadCount);
  // Leaves breakpoints, labels and map fields untouched together, though the range globals may
  // already be new.
  if (!axis) return;
  const char* unit = axis->percent ? "%" : "";
  for (int i = 0; i < axis->count; ++i) {
    const int32_t v = axis->points[static_cast<std::size_t>(i)];
    LoadAxisBreakpoints[static_cast<std::size_t>(i)] = v;
    // Breakpoints beyond the twelfth are stored but have no label; without this check, first + i
    // would run past the page's own gadget numbers.
    if (i >= kLoadLabelCount) continue;
    for (int first : kLoadButtonsFirst) plat::SetGadgetText(first + i, std::to_string(v) + unit);
  }
  // The point count comes from injectionMap alone, yet all four maps get the same limits and unit.
  for (MapTable* map : LoadAxisMaps()) {
    map->loadAxisMin = axis->axisMin;
    map->loadAxisMax = axis->axisMax;
    map->loadAxisUnit = axis->percent ? "%" : "kpa";
  }
}

// Code 0 sets 40, while code 32 is outside the table and leaves the last decoded time in place.
void DecodeKnockTime(int32_t code) {
  if (const auto v = KnockTimeUsOf(code)) decodedKnockTimeUs = *v;
}

void DecodeKnockFrequency(int32_t code) {
  if (const auto v = KnockFrequencyOf(code)) decodedKnockFrequency = *v;
}

void DecodeKnockGain(int32_t code) {
  if (const auto v = KnockGainOf(code)) decodedKnockGain = *v;
}

}  // namespace k29
