/*
 * Turns the sensor voltages in Live into physical values, finds the map cell the engine is running
 * in, and hands both on to the maps, curves, gauges and bars. Most sensors follow a straight line
 * through two calibration points; the lambda probe uses a formula or a table. The cells are
 * computed here only while neither the ECU nor a log playback supplies them, but they are copied
 * to the maps in either case. The display copies read whatever Live holds, so the conversions have
 * to run before them for the values to match.
 */
#include "tuning/sensor_conversions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "core/calibration.h"
#include "core/map_catalogue.h"
#include "core/number_reader.h"
#include "ecu_link/link_state.h"
#include "ecu_link/live_values.h"
#include "live/gauge_catalogue.h"
#include "live/live_state.h"
#include "logging/logging_state.h"
#include "tuning/axis_scales.h"
#include "tuning/tuning_state.h"

namespace k29 {

namespace {

using Member = int32_t LiveValues::*;

// The ECU's internal MAP sensor.
constexpr float kInternalMapOffsetMv = 436.0f;
// With these two constants 100 kPa corresponds to 100 x 14 + 436 = 1836 mV.
constexpr float kInternalMapSlopeMvPerKpa = 14.0f;

// Intercooler temperature when both the intercooler and the air sensor are flagged.
constexpr int32_t kItcFallbackTemp = 35;

// Wide-band probe: afr x 10 = (mV x 2 + 10000) / 100. Narrow band: above this the probe
// reads rich whatever the table says.
constexpr int64_t kNarrowBandRichMv = 900;
constexpr int32_t kNarrowBandRichAfr = 110;

// The load sensor's top: received values above are lowered to it while the program finds
// the LiveCell itself.
constexpr int32_t kLoadMvTop = 5000;

constexpr int32_t kLiveRpmPoints = 18;
constexpr int32_t kLastRpmColumn = kLiveRpmPoints - 1;

// The maps that show the main LiveCell: their liveCell copies, analog cursors (all of
// them) and trace layers (the first seven).
constexpr std::size_t kMainTracedMaps = 7;
// The order matters: ComputeLiveMapCell writes traces into the first kMainTracedMaps entries only.
// A map added among them gains a trace and pushes another one out unless the constant grows too.
const std::array<MapTable*, 15>& MainCellMaps() {
  static const std::array<MapTable*, 15> maps = {
      &injectionMap,       &ignitionMap,         &boostPwmMap,
      &lambdaTargetMap,    &injLambdaStartMap,   &lambdaMeasMap,
      &injVeCorrMap,       &measuredInjectionMap, &measuredInjExtMap,
      &measuredIgnitionMap, &measuredIgnExtMap,  &measuredBoostPwmMap,
      &measuredLambdaMap,  &measuredLambdaPercentMap, &measuredKnockMap};
  return maps;
}

// A paused playback counts as well, so the cell of the log record on display is not overwritten by
// a computed one.
bool LiveCellSuppliedElsewhere() {
  return EcuConnected != 0 || PlaybackRunning != 0 || PlaybackPaused != 0;
}

// A trace mark only where the cell lies inside the map; a LiveCell from the ECU may be
// anything from 0 to 999.
void MarkTrace(MapTable& map, int32_t cell) {
  // Bounded by both the map's cell count and the layer's capacity, so a wrong cellCount cannot
  // lead to a write past the array.
  const int32_t cells = std::min(map.cellCount, kMapCellCapacity);
  if (cell >= 0 && cell < cells) map.traceLayer[static_cast<std::size_t>(cell)] = kColourTrace;
}

// Cells lie row by row: row 2, column 5 with 18 columns is cell 41. The product is formed in 64
// bits and saturated, so large inputs do not overflow.
int32_t CellOf(int32_t row, int32_t column, int32_t rpmCount) {
  return SaturateInt32(int64_t{row} * rpmCount + column);
}

// The member pointers select the voltage to read and the field to write. While conversions are
// paused, or when the calibration gives no usable line or the result is not finite, the field
// keeps its last value.
void ConvertTwoPoint(Member mv, const MapTable& calibration, Member result) {
  if (ConversionsPaused()) return;
  const auto line = SensorLineOf(calibration);
  if (!line) return;
  if (const auto value = SensorValueAt(*line, Live.*mv)) Live.*result = *value;
}

// (a x mul + add) / div in 64 bits, truncating, saturated.
int32_t Scaled(int64_t a, int64_t mul, int64_t add, int64_t div) {
  // Division truncates toward zero, so callers that want rounding pass half the divisor as `add`.
  // A water temperature of 60 with 100, 60 and 120 gives 6060 / 120 = 50.
  return SaturateInt32((a * mul + add) / div);
}

}  // namespace

// ---- Sensor lines -----------------------------------------------------------------------

std::optional<SensorLine> SensorLineOf(const MapTable& calibration) {
  // The differences are taken in 64 bits because two extreme 32-bit values can be further apart
  // than int32_t can hold.
  const int64_t valueSpan = int64_t{SensorHighValue(calibration)} - SensorLowValue(calibration);
  const int64_t mvSpan = int64_t{SensorHighMv(calibration)} - SensorLowMv(calibration);
  // Two equal values or two equal voltages define no usable line, and equal values would also
  // divide by zero below.
  if (valueSpan == 0 || mvSpan == 0) return std::nullopt;
  SensorLine line;
  // The slope is in mV per unit: the points 0 at 500 mV and 100 at 4500 mV give slope 40 and
  // offset 500. A sensor whose voltage falls as the value rises simply gets a negative slope.
  line.slope = static_cast<float>(mvSpan) / static_cast<float>(valueSpan);
  line.offset = ToFloat32(static_cast<double>(SensorLowMv(calibration)) -
                          static_cast<double>(line.slope) * SensorLowValue(calibration));
  // SensorValueAt divides by the slope, so a line that is handed out must have a finite slope
  // other than zero.
  if (!std::isfinite(line.slope) || line.slope == 0.0f || !std::isfinite(line.offset)) {
    return std::nullopt;
  }
  return line;
}

// The internal sensor has a fixed line that cannot fail; only the external one depends on its
// calibration table and may give nothing.
std::optional<SensorLine> BoostSensorLine(bool internalSensor) {
  if (internalSensor) return SensorLine{kInternalMapSlopeMvPerKpa, kInternalMapOffsetMv};
  return SensorLineOf(boostSensorCal);
}

std::optional<int32_t> SensorValueAt(const SensorLine& line, double mv) {
  const double value =
      (mv - static_cast<double>(line.offset)) / static_cast<double>(line.slope);
  if (!std::isfinite(value)) return std::nullopt;
  return SaturatingRound(value);
}

std::optional<int32_t> SensorMvAt(const SensorLine& line, double value) {
  const double mv = static_cast<double>(line.slope) * value + static_cast<double>(line.offset);
  if (!std::isfinite(mv)) return std::nullopt;
  return SaturatingRound(mv);
}

// A paused playback with steps still pending does not count as paused, so the values of a
// single-stepped record are converted.
bool ConversionsPaused() { return PlaybackPaused != 0 && PlaybackStepCount <= 0; }

// ---- The conversions --------------------------------------------------------------------

void ConvertWaterTempSensor() {
  ConvertTwoPoint(&LiveValues::waterTempMv, waterSensorCal, &LiveValues::waterTemp);
}

void ConvertAirTempSensor() {
  ConvertTwoPoint(&LiveValues::airTempMv, airSensorCal, &LiveValues::airTemp);
}

void ConvertExhaustTempSensor() {
  ConvertTwoPoint(&LiveValues::exhaustTempMv, exhaustSensorCal, &LiveValues::exhaustTemp);
}

void ConvertThrottleSensor() {
  ConvertTwoPoint(&LiveValues::tpsMv, tpsSensorCal, &LiveValues::tpsPercent);
}

void ConvertAltitudeSensor() {
  ConvertTwoPoint(&LiveValues::altitudeMv, altitudeSensorCal, &LiveValues::altitudeM);
}

// Does not go through ConvertTwoPoint, because its line may come from the internal sensor and the
// simulation has to get past the pause check.
void ConvertBoostSensor() {
  // The input simulation sets the boost while a playback may stand paused.
  if (ConversionsPaused() && SimulationActive != 1) return;
  const auto line = BoostSensorLine(internalMapSensor != 0);
  if (!line) return;
  if (const auto kpa = SensorValueAt(*line, Live.boostMv)) Live.boostKpa = *kpa;
}

void ConvertIntercoolerTempSensor() {
  // Needed although ConvertTwoPoint checks the pause itself, because the fallback branch below
  // writes itcTemp directly.
  if (ConversionsPaused()) return;
  if (Live.itcSensorError == 0) {
    ConvertTwoPoint(&LiveValues::itcTempMv, intercoolerSensorCal, &LiveValues::itcTemp);
  } else {
    // Takes the air temperature already converted in this round, so the air sensor has to be
    // converted before this one.
    Live.itcTemp = Live.airSensorError == 0 ? Live.airTemp : kItcFallbackTemp;
  }
}

void ConvertLambdaSensor() {
  const int64_t mv = Live.lambdaMv;
  if (uegoLambdaSensor == 1) {
    // 2350 mV gives (4700 + 10000) / 100 = 147, an air/fuel ratio of 14.7.
    Live.afr = Scaled(mv, 2, 10000, 100);
    return;
  }
  // The nearest row at or above the measured voltage; of two at the same distance the
  // first stays.
  int64_t best = 10000;
  // Row 0 is the result when no later row lies at or above the voltage within the starting
  // distance; the search itself begins at row 1.
  int row = 0;
  for (int r = 1; r < kLambdaProbeRows; ++r) {
    const int64_t rowMv = LambdaProbeTable[static_cast<std::size_t>(r)][2];
    // Column 2 of the table holds the probe voltage and column 1 the air/fuel ratio x 10. Rows
    // below the measured voltage are skipped even when they are closer.
    if (mv <= rowMv && rowMv - mv < best) {
      best = rowMv - mv;
      row = r;
    }
  }
  Live.afr = mv > kNarrowBandRichMv ? kNarrowBandRichAfr
                                    : LambdaProbeTable[static_cast<std::size_t>(row)][1];
}

// The intercooler conversion comes last because it may fall back on the air temperature converted
// further up.
void ConvertAllSensors() {
  ConvertWaterTempSensor();
  ConvertAirTempSensor();
  ConvertThrottleSensor();
  ConvertBoostSensor();
  ConvertLambdaSensor();
  ConvertExhaustTempSensor();
  ConvertAltitudeSensor();
  ConvertIntercoolerTempSensor();
}

// ---- LiveCell ---------------------------------------------------------------------------

int32_t LiveRpmColumn(int32_t engineRpm, int32_t rpmRangeHigh) {
  // Finds the nearest rpm column, with the limits half way between neighbouring points. Negative
  // speeds end in column 0, so only the upper end needs a clamp.
  const int64_t rpm = engineRpm;
  int64_t column;
  if (rpm < 375) {
    column = 0;
  } else if (rpm < 625) {
    column = 1;
  } else if (rpm < 875) {
    column = 2;
  } else if (rpmRangeHigh == 0 || rpm <= 4000) {
    // 1000 rpm gives 1250 / 500 + 1 = column 3, and 4000 rpm gives 8 + 1 = column 9.
    column = (rpm + 250) / 500 + 1;   // every 500 rpm
  } else {
    // Joins the 500 rpm steps at column 9: 4750 rpm gives 1125 / 750 + 9 = 10 and 10000 rpm gives
    // 8 + 9 = 17, the last column.
    column = (rpm - 4000 + 375) / 750 + 9;  // every 750 rpm above 4000 on the 10000 axis
  }
  return static_cast<int32_t>(std::min<int64_t>(column, kLastRpmColumn));
}

int32_t LiveLoadRow(int32_t loadMv, int32_t minLoadMv, int32_t maxLoadMv, int32_t loadCount) {
  // This test and the next also catch limits that are equal or reversed, so the division below
  // never sees a span of zero or less.
  if (loadMv <= minLoadMv) return 0;
  if (loadMv >= maxLoadMv) return std::max(loadCount - 1, 0);
  // minLoadMv < loadMv < maxLoadMv: the span is positive; the nearest row.
  const int64_t span = int64_t{maxLoadMv} - minLoadMv;
  const int64_t rows = std::max(loadCount - 1, 0);
  // Adding half the span rounds to the nearest row. With limits of 500 and 4500 mV and 12 rows,
  // 2500 mV gives (2000 x 11 + 2000) / 4000 = row 6.
  return static_cast<int32_t>(((int64_t{loadMv} - minLoadMv) * rows + span / 2) / span);
}

// The limits lie half way between throttle points of 60, 70, 80 and 90 percent, the same range
// that the map's analog cursor covers.
int32_t LiveTpsRow(int32_t tpsPercent) {
  if (tpsPercent < 65) return 0;
  if (tpsPercent < 75) return 1;
  if (tpsPercent < 85) return 2;
  return 3;
}

// Ten rows at 10 to 100 percent: 14 stays in row 0, 15 gives 20 / 10 - 1 = row 1 and 100 gives row
// 9. Larger values stay in row 9.
int32_t LiveMeasuredTpsRow(int32_t tpsPercent) {
  if (tpsPercent < 15) return 0;
  return static_cast<int32_t>(std::min<int64_t>((int64_t{tpsPercent} + 5) / 10 - 1, 9));
}

void ComputeLiveMapCell() {
  if (!LiveCellSuppliedElsewhere()) {
    const int32_t column = LiveRpmColumn(Live.engineRpm, rpmRangeHigh);
    // Changes Live itself, so later readers such as the load cursor and the load bar also get the
    // lowered value.
    if (Live.loadMv > kLoadMvTop) Live.loadMv = kLoadMvTop;
    const int32_t row = LiveLoadRow(Live.loadMv, minLoadMv, maxLoadMv, injectionMap.loadCount);
    Live.liveCellMain = CellOf(row, column, injectionMap.rpmCount);
  }

  const auto& maps = MainCellMaps();
  // The cell is passed on without a range check, even when it lies outside a map. Only MarkTrace
  // checks it, because only there is it used as an index.
  for (MapTable* map : maps) map->liveCell = Live.liveCellMain;
  aux1PwmMap.liveCell = Live.liveCellAux1;
  aux2PwmMap.liveCell = Live.liveCellAux2;

  if (StoreValuesOn == 1) {
    for (std::size_t i = 0; i < kMainTracedMaps; ++i) MarkTrace(*maps[i], Live.liveCellMain);
    MarkTrace(aux1PwmMap, Live.liveCellAux1);  // aux2PwmMap keeps no trace
  }
}

void ComputeLiveTpsCells() {
  if (!LiveCellSuppliedElsewhere()) {
    // A throttle of 70 percent at 1000 rpm is row 1, column 3, which gives cell 1 x 18 + 3 = 21.
    Live.liveCellBoostTps = CellOf(LiveTpsRow(Live.tpsPercent),
                                   LiveRpmColumn(Live.engineRpm, rpmRangeHigh), kLiveRpmPoints);
  }
  boostTpsMap.liveCell = Live.liveCellBoostTps;
  if (StoreValuesOn == 1) MarkTrace(boostTpsMap, Live.liveCellBoostTps);

  // Unlike the cell above, this one is computed even while the ECU or a playback supplies the
  // others.
  Live.liveCellMeasuredTps = CellOf(LiveMeasuredTpsRow(Live.tpsPercent),
                                    LiveRpmColumn(Live.engineRpm, rpmRangeHigh), kLiveRpmPoints);
  measuredBoostTpsMap.liveCell = Live.liveCellMeasuredTps;
}

// Each live index serves a whole group of curves that share an axis. The table can be static
// because it holds member pointers and not values, so each call reads Live afresh. The indexes are
// copied without a range check.
void CopyLiveCurveIndexes() {
  struct Row {
    Member index;
    std::span<CurveTable* const> curves;
  };
  static CurveTable* const kCurve16[] = {&wotInjectionCurve, &wotIgnitionCurve, &injectionEndCurve};
  static CurveTable* const kCurve10[] = {&idleInjectionCurve,  &idleIgnitionCurve,
                                         &idleLambdaCurve,     &idleLambdaStartCurve,
                                         &idleLambdaMeasCurve, &idleInjVeCorrCurve};
  static CurveTable* const kCurve12[] = {&warmupCurve, &postStartCurve, &idleRpmCurve,
                                         &idlePwmCurve, &coldAccCurve};
  static CurveTable* const kAccel[] = {&accMinCurve, &accMaxCurve, &accTimeCurve, &accSpeedCurve};
  static CurveTable* const kWater[] = {&waterTempInjCorrCurve, &waterTempIgnCorrCurve,
                                       &waterTempBoostCorrCurve};
  static CurveTable* const kExhaust[] = {&exhaustTempInjCorrCurve};
  static CurveTable* const kAir[] = {&airTempIgnCorrCurve, &airTempBoostCorrCurve};
  static CurveTable* const kBoost[] = {&boostIgnCorrCurve};
  static const Row kRows[] = {
      {&LiveValues::liveIndexCurve16, kCurve16},
      {&LiveValues::liveIndexCurve10, kCurve10},
      {&LiveValues::liveIndexCurve12, kCurve12},
      {&LiveValues::liveIndexAccelCurves, kAccel},
      {&LiveValues::liveIndexWaterCurves, kWater},
      {&LiveValues::liveIndexExhaustCurve, kExhaust},
      {&LiveValues::liveIndexAirCurves, kAir},
      {&LiveValues::liveIndexBoostCurve, kBoost},
  };
  for (const Row& row : kRows) {
    for (CurveTable* curve : row.curves) curve->livePoint = Live.*row.index;
  }
}

// ---- Tuning window displays -------------------------------------------------------------

int32_t RpmCursorPercent(int32_t engineRpm, int32_t rpmRangeHigh) {
  // Follows the uneven rpm axis in straight pieces: 250 rpm is 0, 1000 rpm is 18 and 4000 rpm is
  // 53 percent. The end is 100 percent at 8000 rpm, or at 10000 rpm on the high range. Speeds well
  // below 250 rpm give a small negative position.
  const int64_t rpm = engineRpm;
  if (rpm <= 1000) return SaturateInt32((rpm - 250 + 21) / 42);
  if (rpmRangeHigh == 0 || rpm <= 4000) return SaturateInt32((rpm - 1000 + 42) / 85 + 18);
  return SaturateInt32((rpm - 4000 + 64) / 127 + 53);
}

std::optional<int32_t> LoadCursorPercent(int32_t loadMv, int32_t minLoadMv, int32_t mvAt100Kpa,
                                         int32_t maxLoadMv) {
  // The part up to 100 kPa takes 37 percent of the width and the part above it the other 63. With
  // limits of 500, 2000 and 5000 mV, 1250 mV gives 185 tenths, cut to 18 percent, and 3500 mV
  // gives 315 + 370 = 685 tenths, cut to 68.
  const int64_t mv = loadMv;
  if (mv <= mvAt100Kpa) {
    const int64_t span = int64_t{mvAt100Kpa} - minLoadMv;
    // Limits that are equal or reversed give no position, and the caller then leaves the cursor
    // where it was.
    if (span <= 0) return std::nullopt;
    return SaturateInt32(((mv - minLoadMv) * 370 + span / 2) / span / 10);
  }
  const int64_t span = int64_t{maxLoadMv} - mvAt100Kpa;
  if (span <= 0) return std::nullopt;
  return SaturateInt32((((mv - mvAt100Kpa) * 630 + span / 2) / span + 370) / 10);
}

namespace {

// The x position of the shown AUX map by its load selector; nothing leaves the cursor.
std::optional<int32_t> AuxCursorX(int32_t loadSelector, std::optional<int32_t> loadPercent) {
  const LiveValues& v = Live;
  switch (loadSelector) {
    case 0:
    case 2: return loadPercent;
    case 1: return Scaled(v.tpsPercent, 100, 50, 100);
    case 3: return Scaled(v.waterTemp, 100, 60, 120);
    case 4: return Scaled(v.airTemp, 100, 40, 80);
    case 5: return Scaled(v.itcTemp, 100, 40, 80);
    // Maps 230 to 1000 onto 0 to 100 percent; adding 385, half the divisor, rounds the result.
    case 6: return Scaled(int64_t{v.exhaustTemp} - 230, 100, 385, 770);
    case 7: return Scaled(int64_t{v.vehicleSpeed} - 250, 100, 137, 275);
    default: return std::nullopt;
  }
}

void CopyAnalogCursors() {
  const int32_t y = RpmCursorPercent(Live.engineRpm, rpmRangeHigh);
  const auto x = LoadCursorPercent(Live.loadMv, minLoadMv, loadMvAt100Kpa, maxLoadMv);
  for (MapTable* map : MainCellMaps()) {
    // Without a usable load range only x is held back; y depends on the engine speed alone and is
    // still updated.
    if (x) map->analogCursorX = *x;
    map->analogCursorY = y;
  }
  // 60 percent throttle gives 0 and 90 percent gives 30 x 33 / 10 = 99. Lower throttle gives
  // negative positions, which are stored as they are.
  boostTpsMap.analogCursorX = Scaled(int64_t{Live.tpsPercent} - 60, 33, 0, 10);
  boostTpsMap.analogCursorY = y;
  measuredBoostTpsMap.analogCursorX = Scaled(int64_t{Live.tpsPercent} - 10, 100, 0, 90);
  measuredBoostTpsMap.analogCursorY = y;

  // Only the AUX map chosen for display follows the engine, and only with a load selector
  // it knows.
  if (auxPageMap != 0 && auxPageMap != 1) return;
  MapTable& aux = auxPageMap == 0 ? aux1PwmMap : aux2PwmMap;
  const int32_t selector = auxPageMap == 0 ? aux1PwmLoad : aux2PwmLoad;
  // Checked before y is written, so a map with an unknown selector keeps both coordinates and does
  // not follow on one axis only.
  if (selector < 0 || selector > 7) return;
  aux.analogCursorY = y;
  if (const auto auxX = AuxCursorX(selector, x)) aux.analogCursorX = *auxX;
}

// Lambda x 100 from an air/fuel ratio x 10 (14.7 is lambda 1).
int32_t LambdaX100(int32_t afr) { return Scaled(afr, 100, 73, 147); }

// Builds the table of gauges and values anew on each call, because it holds copies of the live
// values. Gauges that also show a target or a comparison get their secondValue afterwards.
void CopyGaugeValues() {
  const LiveValues& v = Live;
  struct Row {
    GaugeRecord* gauge;
    int32_t value;
  };
  const Row rows[] = {
      {&smallAfrGauge, v.afr},
      {&smallLambdaGauge, LambdaX100(v.afr)},
      {&smallBoostGauge, v.boostKpa},
      {&smallTpsGauge, v.tpsPercent},
      {&smallAirGauge, v.airTemp},
      {&smallItcGauge, v.itcTemp},
      {&smallWaterGauge, v.waterTemp},
      {&smallRpmGauge, v.engineRpm},
      {&smallDutyGauge, v.injDutyPercent},
      {&smallKnockGauge, v.knockPeak},
      {&smallKnock1Gauge, v.cylinderKnock1},
      {&smallKnock2Gauge, v.cylinderKnock2},
      {&smallKnock3Gauge, v.cylinderKnock3},
      {&smallKnock4Gauge, v.cylinderKnock4},
      {&smallKnock5Gauge, v.cylinderKnock5},
      {&smallExhaustGauge, v.exhaustTemp},
      {&smallInjGauge, v.injTime},
      {&smallIgnGauge, v.ignTime},
      {&smallTpsAccGauge, v.tpsAccel},
      {&smallMapAccGauge, v.mapAccel},
      {&smallInjIntGauge, v.injIntValue},
      {&smallIgnMeasGauge, v.ignMeasured},
      {&smallEcuTempGauge, v.ecuTemp},
      {&smallRpmDiffGauge, v.rpmAccel},
      {&smallBoostDiffGauge, v.boostDiff},
      {&smallSpeedGauge, v.vehicleSpeed},
      {&smallGearSpeedGauge, v.gearSpeed},
      {&smallFuelGauge, v.fuelLevel},
      {&smallFuelPerHourGauge, v.fuelPerHour},
      {&smallFuelPer100KmGauge, v.fuelPer100Km},
      {&smallAccelGauge, SaturatingRound(static_cast<double>(v.acceleration))},
      {&smallInjAfGauge, v.injLambdaPercent},
      {&smallBatteryGauge, Scaled(v.batteryMv, 3060, 0, 100000)},  // tenths of a volt
      {&smallAirPressureGauge, v.airPressure},
      {&smallOilPressureGauge, 0},  // no live value feeds the oil gauges
      {&smallOilTempGauge, 0},
      {&smallMafGauge, v.mafMv},
  };
  // Breaks the build when a row is added or lost; a gauge without a row would keep its old value
  // unnoticed.
  static_assert(std::size(rows) == 37, "every small gauge");
  for (const Row& row : rows) row.gauge->value = row.value;

  smallAfrGauge.secondValue = v.targetAfr;
  smallLambdaGauge.secondValue = LambdaX100(v.targetAfr);
  smallBoostGauge.secondValue = v.targetBoost;
  smallRpmGauge.secondValue = v.targetRpm;
  smallSpeedGauge.secondValue = v.gearSpeed;

  logRpmBar.value = v.engineRpm;
  logLoadBar1.value = v.loadMv;
}

void CopyTuningBarValues() {
  const LiveValues& v = Live;
  afrBar.value = v.afr;
  targetAfrBar.value = v.targetAfr;
  boostBar.value = v.boostKpa;
  targetBoostBar.value = v.targetBoost;
  injAccBar.value = v.injAccelCorr;
  tpsAccBar.value = v.tpsAccel;
  tpsBar.value = v.tpsPercent;
  mapAccBar.value = v.mapAccel;
  afrBar2.value = v.afr;
}

// The axis value places the curve's live position in its own units, whereas CopyLiveCurveIndexes
// supplies a point index. The curves warmupCurve to coldAccCurve follow the water temperature,
// just as the water corrections do.
void CopyCurveAxisValues() {
  struct Row {
    int32_t value;
    std::span<CurveTable* const> curves;
  };
  static CurveTable* const kWater[] = {&waterTempInjCorrCurve, &waterTempIgnCorrCurve,
                                       &waterTempBoostCorrCurve, &warmupCurve,
                                       &postStartCurve,        &idleRpmCurve,
                                       &idlePwmCurve,          &coldAccCurve};
  static CurveTable* const kExhaust[] = {&exhaustTempInjCorrCurve};
  static CurveTable* const kAir[] = {&airTempIgnCorrCurve, &airTempBoostCorrCurve};
  static CurveTable* const kBoost[] = {&boostIgnCorrCurve};
  static CurveTable* const kRpm16[] = {&wotInjectionCurve, &wotIgnitionCurve, &injectionEndCurve};
  static CurveTable* const kRpm10[] = {&idleInjectionCurve,  &idleIgnitionCurve,
                                       &idleLambdaCurve,     &idleLambdaStartCurve,
                                       &idleLambdaMeasCurve, &idleInjVeCorrCurve};
  // Not static, unlike the curve lists above, because the values must be read from Live on each
  // call. The two rpm rows shift and stretch the speed: 2500 rpm gives 2000 x 106 / 100 = 2120 for
  // the 16-point curves.
  const Row rows[] = {
      {Live.waterTemp, kWater},
      {Live.exhaustTemp, kExhaust},
      {Live.itcTemp, kAir},  // the air curves follow the charge air behind the intercooler
      {Live.boostKpa, kBoost},
      {Scaled(int64_t{Live.engineRpm} - 500, 106, 0, 100), kRpm16},
      {Scaled(int64_t{Live.engineRpm} - 350, 126, 0, 100), kRpm10},
  };
  for (const Row& row : rows) {
    for (CurveTable* curve : row.curves) curve->liveAxisValue = row.value;
  }
}

}  // namespace

// The four copies only read Live and write to separate records, so their order is free. None of
// them converts a sensor or finds a cell.
void CopyLiveValuesToTuningDisplays() {
  CopyGaugeValues();
  CopyAnalogCursors();
  CopyCurveAxisValues();
  CopyTuningBarValues();
}

}  // namespace k29
