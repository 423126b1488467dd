// The simulated ECU's answers beside the calibration and the live stream: its operating
// statistics ("Send Statistic" / "Reset Statistic"), its stored error list ("send ERROR" /
// "clear ERROR") and the lines of power-meter mode ("PM on" / "PM off").
//
// Not thread-safe; EcuSim guards them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ecusim {

// --- Statistics ----------------------------------------------------------------------------

// The ECU counts its statistics in ticks of this rate; the program divides by it.
inline constexpr double kStatisticTicksPerSecond = 4.63;

// How long the engine ran in each of nine rpm, boost and speed bands and six gears, and the
// highest rpm, boost and speed. Band ends (rpm; absolute kPa; km/h):
//   rpm   500-1000, 1001-2000, ... 8001-9000 (above 9000 counts in the last band)
//   boost 25-50, 51-75, ... 226-250
//   speed 0-25, 26-50, ... 176-200, 201-250
// Time below the first band (an engine below 500 rpm, boost below 25 kPa) and out of gear is
// not counted.
class SimStatistics {
 public:
  SimStatistics() { LoadHistory(); }

  // A history of a few hundred hours, so that the counts need their high parts.
  void LoadHistory();
  // "Reset Statistic": every count and maximum back to 0.
  void Reset();

  // Counts one tick at the engine's operating point.
  void CountTick(double rpm, double boostKpa, double speedTenthKmh, int gear);
  // Counts the ticks of the engine model's run at fromS, fromS + 1 / 4.63, ... before `toS`
  // (seconds of the run); returns the time of the first tick not counted.
  double CountRun(double fromS, double toS);

  // Band of a value, or -1 when it is not counted.
  static int RpmBand(double rpm);
  static int BoostBand(double kpa);
  static int SpeedBand(double tenthKmh);

  // The answer to "Send Statistic": "rr1", "rr2", "br1", "br2", "kr1", "kr2", "gr1", "gr2".
  // The "1" lines carry the low parts (ticks mod 10000) and, except for gears, the maximum;
  // the "2" lines the high parts (ticks / 10000); every field five digits.
  std::vector<std::string> Lines() const;

  std::array<int64_t, 9> rpmTicks{};
  std::array<int64_t, 9> boostTicks{};
  std::array<int64_t, 9> speedTicks{};
  std::array<int64_t, 6> gearTicks{};
  int32_t maxRpm = 0;
  int32_t maxBoostKpa = 0;
  int32_t maxSpeed = 0;  // 0.1 km/h
};

// --- Error list ----------------------------------------------------------------------------

// One stored error. Codes: 1 rpm sensor, 2 sync sensor, 3 ignition, 4-6 COM1-3, 7 IRQ,
// 8 UEGO.
struct SimError {
  int32_t code = 0;
  int32_t rpm = 0;
  int32_t rpm132 = 0;  // the rpm from the 132-tooth ring at the same moment
  int32_t hour = 0, minute = 0, second = 0;
  int32_t day = 1, month = 1, year = 0;  // two-digit year
};

// An error line: "err", then the error's number, code, rpm, rpm132, time ("hh:mm:ss") and
// date ("dd.mm.yy"), right-aligned in widths 3, 6, 5, 5, 9 and 9 (37 characters).
//
// The program shows the line without "err" in a "Courier" 12 editor (9.6 px a character
// from about x = 5) under the column titles in "Arial" 10 (" ErrNr.    ErrCode      rpm
// rpm132            time               date"), whose titles end at about 35, 99, 142, 197,
// 265 and 345 px. The fields end after 3, 9, 14, 19, 28 and 37 characters (about 34, 91,
// 140, 188, 274 and 361 px): each as near the end of its title as a blank between it and
// the field before allows, each under its title, and the date well within the 600-px
// editor.
std::string FormatErrorLine(int number, const SimError& error);

// A few errors of a car's life, stamped before `now` (seconds since the epoch).
std::vector<SimError> DefaultErrors(int64_t now);

// --- Power-meter mode ------------------------------------------------------------------------

// One sample of the power run in the units of the power-mode lines.
struct PowerSample {
  int32_t seconds = 0;       // ECU clock
  int32_t milliseconds = 0;
  int32_t rpm = 0;
  int32_t speed = 0;         // 0.1 km/h
  int32_t tpsPercent = 0;
  int32_t boostKpa = 0;      // absolute
  int32_t gear = 0;
  int32_t afr = 0;           // 0.1
  int32_t airTemp = 0;       // 0.1 deg C
  int32_t itcTemp = 0;       // 0.1 deg C
  int32_t injTime = 0;       // 0.01 ms
  int32_t ignTime = 0;       // degrees
  int32_t rpmErrors = 0;
  int32_t ignErrors = 0;
  int32_t exhaustTemp = 0;   // deg C
  int32_t knockPeak = 0;     // mV
  int32_t boostPwm = 0;      // 0..255
};

// Length of a power-mode line, tag included.
inline constexpr int kPowerLine1Length = 48;
inline constexpr int kPowerLine2Length = 52;
// One period of the acceleration run, seconds.
inline constexpr double kPowerRunPeriodS = 36.0;

// An acceleration run from standstill, repeated every kPowerRunPeriodS: a second at idle,
// the foot down against the launch limiter at 3000 rpm, the clutch biting at 1.8 s, then
// full throttle through gears 1 to 4, each up to 6500 rpm with a 0.3 s shift between
// (throttle closed, clutch in: gear 0), past 200 km/h in fourth; then braking in neutral
// to a standstill. The car's speed follows from the engine's torque, the gearing, the
// tyres' grip and the road load of the calibration's car. `runS`: seconds since "PM on";
// `timerMs`: the ECU clock.
PowerSample PowerRunAt(double runS, int64_t timerMs);

// One sample of a scripted power run, and what the ECU does wrong at it on request.
struct ScriptedPowerSample {
  PowerSample sample;        // its clock fields are set from its place in the run
  bool repeat = false;       // sent again with the clock stamp of the sample before
  bool wrongLength = false;  // its "pm1" line one character too long
  int silenceMs = 0;         // nothing is sent for this long before it
};

// The standard scripted run, one sample per clock step: standing, pulling away in first,
// full throttle through gears 1 to 4 up to 6500 rpm each (past 200 km/h in fourth), then
// braking back to a standstill. Speed steps stay within what the program's glitch filters
// pass, so the run times follow the script's speeds.
std::vector<ScriptedPowerSample> StandardPowerScript();

// The clock stamp of sample `index` of `script` at `stepMs` per sample (repeats keep the
// stamp before them).
int64_t ScriptedPowerStampMs(const std::vector<ScriptedPowerSample>& script, size_t index,
                             int stepMs);

// "pm1": clock seconds (5), milliseconds (5), rpm (5), speed (4), throttle (4), boost (4),
// gear (4), air/fuel (4), air temperature (5), intercooler temperature (5).
std::string FormatPowerLine1(const PowerSample& sample);
// "pm2": clock seconds (5), milliseconds (5), rpm (5), speed (4), injection time (4),
// ignition (4), rpm errors (4), ignition errors (4), exhaust temperature (5), knock peak (5),
// boost valve duty (4).
std::string FormatPowerLine2(const PowerSample& sample);

}  // namespace ecusim
