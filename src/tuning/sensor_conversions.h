// The live-value conversions: raw sensor millivolts into physical values, the map cell
// at the engine's operating point (the LiveCell), the ECU's curve indexes into the curve
// records, and the copy of the live values into the TuningWindow's display records.
//
// Every live window's timer runs them on each tick (the tuning, real-time tuning, gauge
// and data-logging windows), so this file includes no window. The operations read and
// write the program-wide LiveValues, Calibration and catalogue records, never fail and
// keep no state of their own.
#pragma once

#include <cstdint>
#include <optional>

namespace k29 {

struct MapTable;

// ---- Sensor lines -----------------------------------------------------------------------
// A sensor's straight line, millivolts = offset + slope x value, both held as 32-bit
// floats as the ECU's own arithmetic does.
struct SensorLine {
  float slope = 0.0f;   // millivolts per unit
  float offset = 0.0f;  // millivolts at the value 0
};

// The line through the two points of a SensorCalibration, or nothing when the two values
// or the two millivolt points are equal (no usable slope).
std::optional<SensorLine> SensorLineOf(const MapTable& calibration);
// The boost sensor's line: the ECU's internal MAP sensor (436 mV, 14 mV per kPa) when
// `internalSensor`, else the two points of boostSensorCal.
std::optional<SensorLine> BoostSensorLine(bool internalSensor);
// The value at `mv` on the line, nearest integer (halves to even), saturated; nothing
// when the result is not finite.
std::optional<int32_t> SensorValueAt(const SensorLine& line, double mv);
// The millivolts at `value` on the line, nearest integer (halves to even), saturated.
std::optional<int32_t> SensorMvAt(const SensorLine& line, double value);

// While a playback is paused and no single step is pending, the conversions keep the
// values of the paused record.
bool ConversionsPaused();

// ---- The conversions --------------------------------------------------------------------
// Each writes one computed member of the LiveValues from its millivolt member; a
// calibration without a usable slope leaves the member as it was. Callers run the
// intercooler conversion after the air one: it falls back on the air temperature.
void ConvertWaterTempSensor();
void ConvertAirTempSensor();
void ConvertExhaustTempSensor();
void ConvertThrottleSensor();
void ConvertBoostSensor();
void ConvertAltitudeSensor();
void ConvertIntercoolerTempSensor();
// afr from lambdaMv: the wide-band formula or the narrow-band LambdaProbeTable. Runs
// even while a playback is paused.
void ConvertLambdaSensor();
// The eight conversions in the order every live window runs them.
void ConvertAllSensors();

// ---- LiveCell ---------------------------------------------------------------------------
// The rpm column (0..17) of the operating point; any non-zero rpmRangeHigh is the
// 10000-rpm axis.
int32_t LiveRpmColumn(int32_t engineRpm, int32_t rpmRangeHigh);
// The nearest load row (0..loadCount - 1) of `loadMv` between the load limits.
int32_t LiveLoadRow(int32_t loadMv, int32_t minLoadMv, int32_t maxLoadMv, int32_t loadCount);
// Rows of boostTpsMap (0..3) and of measuredBoostTpsMap (0..9) from the throttle.
int32_t LiveTpsRow(int32_t tpsPercent);
int32_t LiveMeasuredTpsRow(int32_t tpsPercent);

// While neither the ECU nor a playback supplies it, computes liveCellMain from rpm and
// load (lowering loadMv to 5000 first); always copies the LiveCells into the maps and,
// while "store Values" is on, marks the trace layers.
void ComputeLiveMapCell();
// The same for boostTpsMap (liveCellBoostTps), and always liveCellMeasuredTps.
void ComputeLiveTpsCells();
// The ECU's curve point indexes into CurveTable.livePoint of 25 curves.
void CopyLiveCurveIndexes();

// ---- Tuning window displays -------------------------------------------------------------
// Where the operating point lies on a map graph, in percent of the graph: up the rpm axis
// (250 rpm 0 %, 1000 rpm 18 %, the top of the axis 100 %, not clamped) and across the load
// axis (minLoadMv 0 %, 100 kPa 37 %, maxLoadMv 100 %, not clamped). The load position is
// nothing while the load limits leave no span to divide by.
int32_t RpmCursorPercent(int32_t engineRpm, int32_t rpmRangeHigh);
std::optional<int32_t> LoadCursorPercent(int32_t loadMv, int32_t minLoadMv,
                                         int32_t mvAt100Kpa, int32_t maxLoadMv);
// Fills the TuningWindow's gauge and bar records, the maps' analog cursors and the curves'
// live axis values from the LiveValues; draws nothing.
void CopyLiveValuesToTuningDisplays();

}  // namespace k29
