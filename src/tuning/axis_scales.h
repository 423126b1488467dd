// The axes of the maps and curves that depend on the engine variant and the calibration
// (the 18-point rpm axis, the exhaust-temperature axis, the 12-point load axis of the main
// maps), their labels in the TuningWindow, the rpm gauges' scales, and the three code
// tables of the knock sensor interface.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "tuning/sensor_conversions.h"

namespace k29 {

// ---- Derived load values (from the load limits and the boost sensor's line) ---------------
extern int32_t maxLoadKpa;       // the pressure at maxLoadMv
extern int32_t minLoadKpa;       // the pressure at minLoadMv
extern int32_t loadMvAt100Kpa;   // the load sensor's millivolts at 100 kPa

// ---- Decoded knock codes, for the texts beside their spin fields ---------------------------
extern int32_t decodedKnockTimeUs;     // microseconds
extern int32_t decodedKnockFrequency;  // hundredths of a kHz (122 = 1.22 kHz)
extern int32_t decodedKnockGain;       // hundredths (200 = 2.00)

inline constexpr int kRpmAxisPoints = 18;
inline constexpr int kExhaustAxisPoints = 18;

// ---- Pure tables --------------------------------------------------------------------------
// The rpm breakpoints of the maps: the 10000-rpm set for any non-zero rpmRangeHigh, else
// the 8000-rpm set.
const std::array<int32_t, kRpmAxisPoints>& RpmBreakpointsFor(int32_t rpmRangeHigh);

// The scale of the three rpm gauges for the rev range.
struct RpmGaugeScale {
  int32_t warnFrom;
  int32_t alarmFrom;
  int32_t maxValue;
  int32_t majorDivisions;
  int32_t minorTicks;
};
const RpmGaugeScale& RpmGaugeScaleFor(int32_t rpmRangeHigh);

// The exhaust-temperature axis of exhaustTempInjCorrCurve: 150..1000 in steps of 50 below
// firmware 20, else 575..1000 in steps of 25.
std::array<int32_t, kExhaustAxisPoints> ExhaustAxisFor(int32_t firmwareVersion);

// The derived load values for the load limits on a sensor line; nothing when a result is
// not finite.
struct LoadRange {
  int32_t maxLoadKpa;
  int32_t minLoadKpa;
  int32_t mvAt100Kpa;
};
std::optional<LoadRange> LoadRangeFor(const SensorLine& line, int32_t minLoadMv,
                                      int32_t maxLoadMv);

// The load breakpoints 0..loadCount - 1 of the main maps, with the map fields that go with
// them. On the kPa axis the first five points divide minLoadKpa..100 kPa into four steps,
// the rest 100 kPa..maxLoadKpa; the percent axis does the same in percent of 5000 mV.
struct LoadAxis {
  std::array<int32_t, 21> points{};
  int32_t count = 0;
  int32_t axisMin = 0;
  int32_t axisMax = 0;
  bool percent = false;
};
// Nothing when loadCount leaves no steps for the axis (it needs 9 .. 21 points).
std::optional<LoadAxis> LoadAxisFor(bool percent, const LoadRange& range, int32_t minLoadMv,
                                    int32_t maxLoadMv, int32_t loadCount);

// The knock code tables; nothing for a code outside the table.
std::optional<int32_t> KnockTimeUsOf(int32_t code);
std::optional<int32_t> KnockFrequencyOf(int32_t code);
std::optional<int32_t> KnockGainOf(int32_t code);

// ---- Operations ---------------------------------------------------------------------------
// RpmAxisBreakpoints, the three rpm gauges' scales (each face redrawn) and the 90 rpm
// labels for rpmRangeHigh.
void ApplyRpmScale();
// The 18 exhaust labels and the axis fields of exhaustTempInjCorrCurve for firmwareVersion.
void ApplyExhaustAxisLabels();
// maxLoadKpa, minLoadKpa, loadMvAt100Kpa from the load limits and the boost sensor; does
// nothing while a playback is paused or the sensor line has no usable slope.
void ComputeLoadRangeFromBoostCalibration();
// LoadAxisBreakpoints, the 48 load labels and the load-axis fields of the four main maps;
// does nothing with MAF load.
void ComputeLoadAxisBreakpoints();
// A knock code into its decoded value; a code outside its table keeps the value.
void DecodeKnockTime(int32_t code);
void DecodeKnockFrequency(int32_t code);
void DecodeKnockGain(int32_t code);

}  // namespace k29
