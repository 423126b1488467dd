/*
 * Simulates a running engine and writes its live data lines. Model derives the whole engine state
 * from the run time alone; LiveModel::Fields combines that state with cells, values and sensor
 * pairs of the calibration into the numbers of one tag, and FormatLiveLine lays them out by the
 * widths in the kinds table. Cycle runs this chain for a list of tags at one moment.
 * LiveModel::Start sets the time origins from which the run, the timer, the fuel level and the
 * trip are counted.
 */
#include "ecu-sim/ecu_live.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <numbers>

#include "ecu-sim/ecu_calibration.h"
#include "ecu-sim/ecu_lines.h"

namespace ecusim {

namespace {

using Shape = LiveKind::Shape;

// The common kind: two fixed-width fields after the tag.
LiveKind F(const char* tag, int w1, int w2) { return {tag, Shape::Fields, {w1, w2}}; }

// The order here is also the order of DefaultLiveKinds. The widths limit what a line can show,
// since FixedField clamps: a width of 3 carries -99 to 999. A kind added here also needs a branch
// in LiveModel::Fields, or its line carries only zeros.
std::vector<LiveKind> BuildKinds() {
  return {
      F("i01", 4, 4), F("i02", 3, 3), F("i03", 4, 4), F("i04", 3, 3), F("i05", 4, 4),
      F("i06", 4, 4), F("i07", 3, 3), F("i08", 4, 4), F("i09", 5, 5), F("u01", 4, 4),
      F("u02", 4, 4), F("g01", 3, 3), F("g02", 3, 3), F("g04", 3, 3), F("g05", 4, 4),
      F("g06", 3, 3), F("g07", 3, 3), F("g08", 3, 4), F("g09", 3, 4), F("g10", 3, 4),
      F("g11", 3, 4), F("g12", 3, 4), F("b01", 3, 3), F("b02", 4, 4), F("b04", 3, 3),
      F("b05", 4, 4), F("c20", 2, 2), F("c21", 2, 2), F("c22", 3, 3), F("c23", 2, 2),
      F("c24", 2, 2), F("c25", 3, 3), F("ad0", 4, 4), F("ad1", 4, 4), F("ad3", 4, 4),
      F("ad4", 4, 4), F("ad6", 4, 4), F("ad7", 4, 4), F("e01", 5, 5), F("e02", 4, 4),
      F("l01", 3, 3), F("l02", 4, 4), F("k01", 3, 3), F("k02", 4, 4), F("p01", 3, 3),
      F("r01", 5, 4), F("r02", 4, 4), F("a02", 3, 3), F("a03", 4, 5), F("v01", 5, 5),
      F("v02", 5, 5), F("v03", 5, 5), F("f01", 4, 4), F("f02", 4, 4), F("f03", 4, 4),
      F("f04", 4, 4), F("f05", 4, 4), F("rt0", 2, 2), F("rt1", 2, 2), F("rt2", 2, 2),
      F("lf1", 5, 5),
      {"zyd", Shape::Fields, {3, 3, 3, 3, 3}},
      {"int", Shape::Single, {}},
      {"mpf", Shape::Single, {}},
      {"fue", Shape::Single, {}},
      {"knc", Shape::Single, {}},
      {"ipw", Shape::Single, {}},
      {"aux", Shape::Aux, {3, 3}},
      {"ser", Shape::Plain, {}},
  };
}

// A pull through the gears of the run.
constexpr double kPullStartS = 5.0;
// The 8 s between start and end hold four gears of 2 s each; Model takes the gear from that
// division, so changing either limit changes the highest gear reached.
constexpr double kPullEndS = 13.0;

// Depends on nothing but t, so a caller can also ask for an earlier moment, as Fields does for its
// rates of change. The phases follow s, which restarts with each run, while the water temperature
// and the oscillations follow t and carry on across runs.
EngineState Model(double t) {
  EngineState e;
  e.runS = t;
  const double s = std::fmod(t, kEngineRunS);
  if (s < kPullStartS) {
    e.rpm = 880 + 15 * std::sin(7 * t);
    e.tpsPct = 0;
    e.loadPct = 18;
  } else if (s < kPullEndS) {
    const double inRun = s - kPullStartS;
    // At s = 8, inRun is 3: second gear with u = 0.5, so 3200 + 3100 * 0.5 = 4750 rpm and 77.5 %
    // load. Each gear ends just below 6300 rpm.
    e.gear = 1 + static_cast<int>(inRun / 2.0);
    const double u = std::fmod(inRun, 2.0) / 2.0;
    e.rpm = (e.gear == 1 ? 1500 : 3200) + (e.gear == 1 ? 4800 : 3100) * u;
    e.tpsPct = 95;
    e.loadPct = 60 + 35 * u;
    e.pulling = true;
  } else if (s < 17.0) {
    e.gear = 5;
    e.rpm = 2600 + 100 * std::sin(2 * t);
    e.tpsPct = 25;
    e.loadPct = 35;
  } else {
    const double u = (s - 17.0) / 3.0;
    // Fifth gear stays engaged for the first 80 % of the coast-down; after that gear 0 makes
    // GearSpeed return 0.
    e.gear = u < 0.8 ? 5 : 0;
    e.rpm = 2600 - 1700 * u;
    e.tpsPct = 0;
    e.loadPct = 12;
  }
  // Both branches give 100 kPa at 50 % load, so the pressure has no step where boost sets in. 77.5
  // % load gives 182.5 kPa.
  e.boostKpa = e.loadPct > 50 ? 100 + (e.loadPct - 50) * 3 : 30 + e.loadPct * 1.4;
  // Warms from 15 degrees and reaches the 90 degree cap after about 68 s.
  e.waterC = std::min(90.0, 15 + t * 1.1);
  // Intake air behind the intercooler warms with boost.
  e.airC = 25 + e.loadPct * 0.25;
  e.exhaustC = std::min(950.0, 350 + e.rpm * 0.06 + e.loadPct * 3);
  e.itcC = 32 + e.loadPct * 0.1;
  // From 60 % load the voltage is held at a constant high level; below that it swings between 50
  // and 850 mV, 1.3 times a second.
  e.lambdaMv = e.loadPct >= 60 ? 870 : 450 + 400 * std::sin(2 * std::numbers::pi * 1.3 * t);
  e.knockMv = 150 + e.rpm * 0.05 + 20 * std::sin(13 * t);
  e.speed = GearSpeed(e.rpm, e.gear);
  return e;
}

int32_t Round(double v) { return static_cast<int32_t>(std::lround(v)); }

// Index of `value` on an axis of `points` points from `first` to `last`.
int AxisIndex(double value, double first, double last, int points) {
  // Needs at least two points, or the step divides by zero. Values off the axis land on its end
  // points. 77.5 % load on 10 to 100 with 12 points has a step of 8.18 and gives index 8.
  const double step = (last - first) / (points - 1);
  return std::clamp(static_cast<int>(std::lround((value - first) / step)), 0, points - 1);
}

// Millivolts of a sensor from the ECU's own two-point calibration ("wc1"/"wc2" ...).
int32_t SensorMv(const SimCalibration& cal, const char* code, double value) {
  const auto [lowValue, lowMv] = cal.Pair(std::string(code) + "1");
  const auto [highValue, highMv] = cal.Pair(std::string(code) + "2");
  // Two points with the same value define no slope and would divide by zero, so the low point's
  // millivolts stand for the whole range.
  if (highValue == lowValue) return lowMv;
  const double mv = lowMv + (value - lowValue) * (highMv - lowMv) / double(highValue - lowValue);
  // Values outside the two points are extrapolated along the same line, so the result is held
  // within 0 to 5000 mV.
  return std::clamp(Round(mv), 0, 5000);
}

}  // namespace

// Speed in tenths of km/h, 0 for gear 0 and for a gear outside 1 to 5, which also keeps the table
// index in range.
double GearSpeed(double rpm, int gear) {
  if (gear < 1 || gear > 5) return 0;
  // Engine rpm over both ratios is wheel rpm; times the circumference over 60 is metres per
  // second, and 36 is 3.6 for km/h times 10 for tenths.
  return rpm / kGearRatios[gear - 1] / kFinalDrive * kTyreCircumferenceM / 60 * 36;
}

// A negative time would make fmod return a negative phase, so it counts as the start of the run.
EngineState EngineAt(double runSeconds) { return Model(std::max(0.0, runSeconds)); }

const std::vector<LiveKind>& LiveKinds() {
  // Built once and never changed afterwards, so the pointers FindLiveKind returns stay valid.
  static const std::vector<LiveKind> kinds = BuildKinds();
  return kinds;
}

const LiveKind* FindLiveKind(std::string_view tag) {
  for (const auto& k : LiveKinds())
    if (tag == k.tag) return &k;
  return nullptr;
}

// Three tag characters plus the field widths, so "r01" gives 3 + 5 + 4 = 12. Kinds of another
// shape and unknown tags give 0, "aux" included although its fields have fixed widths too.
int LiveLineLength(std::string_view tag) {
  const LiveKind* k = FindLiveKind(tag);
  if (!k || k->shape != Shape::Fields) return 0;
  int n = 3;
  for (int w : k->widths) n += w;
  return n;
}

// An unknown tag gives an empty string. "r01" with 4750 and 800 becomes "r01047500800".
std::string FormatLiveLine(std::string_view tag, const std::vector<int32_t>& fields) {
  const LiveKind* k = FindLiveKind(tag);
  if (!k) return {};
  // Fields missing from the vector are written as 0, so a pinned list that is too short still
  // gives a line of full length; surplus ones are ignored.
  auto field = [&](size_t i) { return i < fields.size() ? fields[i] : 0; };
  std::string line(tag);
  switch (k->shape) {
    case Shape::Fields:
    case Shape::Aux:
      for (size_t i = 0; i < k->widths.size(); ++i) line += FixedField(field(i), k->widths[i]);
      break;
    case Shape::Single:
    case Shape::Plain:
      line += std::to_string(field(0));
      break;
  }
  return line;
}

std::vector<std::string> DefaultLiveKinds() {
  std::vector<std::string> kinds = {"r01"};
  // "r01" already leads the list, so it is passed over here and not sent twice in a cycle.
  for (const auto& k : LiveKinds())
    if (kinds.front() != k.tag) kinds.emplace_back(k.tag);
  return kinds;
}

// Gives all counters the same origin. Setting both timer starts to nowMs makes TimerMs return 0
// for times before the start.
void LiveModel::Start(int64_t nowMs) {
  runStartMs_ = nowMs;
  timerStartMs_ = nowMs;
  timerBeforeStartMs_ = nowMs;
  fuelStartMs_ = nowMs;
  tripStartMs_ = nowMs;
}

double LiveModel::RunSeconds(int64_t nowMs) const {
  return static_cast<double>(std::max<int64_t>(0, nowMs - runStartMs_)) / 1000.0;
}

// A moment before the latest timer start is measured from the start before it, so a late query for
// an earlier time still gets the reading that applied then.
int64_t LiveModel::TimerMs(int64_t atMs) const {
  const int64_t start = atMs < timerStartMs_ ? timerBeforeStartMs_ : timerStartMs_;
  return std::max<int64_t>(0, atMs - start);
}

namespace {

// Counts of events that happen every `periodS` seconds of the run, the first at `firstS`.
int32_t EventsSoFar(double t, double firstS, double periodS) {
  // The event at firstS itself counts: with 37 and 47 the result is 0 at 36 s, 1 at 37 s and 2 at
  // 84 s.
  return t < firstS ? 0 : 1 + static_cast<int32_t>((t - firstS) / periodS);
}

// Knocks of one pull: the ECU hears a few near the top of gears 3 and 4.
int32_t KnockCount(double t) {
  // Each finished run adds three knocks, the same total the two steps below reach within a run, so
  // the count does not jump when a run ends.
  const int32_t runs = static_cast<int32_t>(t / kEngineRunS);
  int32_t inThisRun = 0;
  const double s = std::fmod(t, kEngineRunS);
  if (s >= 10.6) inThisRun += 2;  // top of third gear
  if (s >= 12.7) inThisRun += 1;  // top of fourth gear
  return runs * 3 + inThisRun;
}

}  // namespace

// Gives the numbers for one tag in the order of its widths in the kinds table. All intermediate
// values are worked out first, whichever tag is asked for, so that lines requested for the same
// nowMs agree with each other.
std::vector<int32_t> LiveModel::Fields(std::string_view tag, int64_t nowMs,
                                       const SimCalibration& cal) const {
  // Pinned fields replace the model completely, and they are still clamped to the field widths
  // when the line is written.
  if (auto it = pinned_.find(tag); it != pinned_.end()) return it->second;

  const double t = RunSeconds(nowMs);
  // In the first tenth of a second the earlier moment is clamped towards 0; at t = 0 both states
  // are equal and the rates are 0.
  const EngineState e = Model(t);
  // A tenth of a second earlier, for the rates of change.
  const EngineState before = Model(std::max(0.0, t - 0.1));
  // rpm per 0.1 s; a gear change drops the rpm at once, which the ECU's four-character field
  // shows as its lowest value.
  const int32_t rpmAccel = std::clamp(Round(e.rpm - before.rpm), -999, 9999);
  const int32_t tpsAccel = Round(e.tpsPct - before.tpsPct);  // % per 0.1 s

  // Operating point in the maps: 12 load points over 10..100 %, 18 rpm points over 500..8000.
  const int loadIndex = AxisIndex(e.loadPct, 10, 100, 12);
  const int rpmIndex = AxisIndex(e.rpm, 500, 8000, 18);
  // Cells are stored row by row, 18 rpm points per load point, which gives indexes 0 to 215. Load
  // index 8 with rpm index 10 is cell 8 * 18 + 10 = 154.
  const int liveCell = loadIndex * 18 + rpmIndex;
  const int tpsIndex = AxisIndex(e.tpsPct, 60, 90, 4);
  // The same layout with four throttle rows, so 0 to 71. Throttle openings below 60 % fall on row
  // 0.
  const int liveCellBoostTps = tpsIndex * 18 + rpmIndex;
  // Curve indexes.
  const int water18 = AxisIndex(e.waterC, -24, 112, 18);
  const int air18 = AxisIndex(e.airC, -15, 70, 18);
  const int exhaust18 = AxisIndex(e.exhaustC, 575, 1000, 18);
  const int boost18 = AxisIndex(e.boostKpa, 100, 270, 18);
  const int water12 = AxisIndex(e.waterC, -20, 90, 12);
  const int rpm16 = AxisIndex(e.rpm, 500, 8000, 16);
  const int rpm10 = AxisIndex(e.rpm, 350, 1700, 10);
  // Steps of 5 % per 0.1 s; a closing throttle stays at index 0 and a jump from 0 to 95 % ends at
  // 4.
  const int accel5 = std::clamp(tpsAccel / 5, 0, 4);

  // The exact comparison with 0 holds because Model assigns a literal 0 to the closed throttle.
  // Idle and coasting exclude each other: below 1200 rpm the idle curves apply, above that the
  // fuel is cut.
  const bool idle = e.tpsPct == 0 && e.rpm < 1200;
  const bool coasting = e.tpsPct == 0 && !idle;
  const int32_t injMapValue = idle ? cal.Cell("ini", rpm10) : cal.Cell("inj", liveCell);
  // This correction and the lambda one are reported in "i05" only; injTime does not include them.
  const int32_t injAccelCorr = tpsAccel > 0 ? std::min(60, tpsAccel * 2) : 0;
  const int32_t injLambdaCorr = e.loadPct >= 60 ? 0 : Round(5 * std::sin(0.7 * t));
  // A map value of 105 at 77.5 % load gives 105 * 97.5 / 10, rounded to 1024. It is still computed
  // while coasting, when injTime drops to 0.
  const int32_t injCalcTime = Round(injMapValue * (e.loadPct + 20) / 10.0);
  const int32_t injTime = coasting ? 0 : injCalcTime + cal.Value("iot") * 10;
  const int32_t ignMapValue = idle ? cal.Cell("igi", rpm10) : cal.Cell("ign", liveCell);
  const int32_t ignDecel = coasting ? -3 : 0;
  // Takes back one unit per 50 rpm above 6200, so 2 at 6300 rpm.
  const int32_t ignRev = e.rpm > 6200 ? -Round((e.rpm - 6200) / 50) : 0;
  const int32_t ignTime =
      ignMapValue + cal.Cell("wcg", water18) + cal.Cell("bcg", boost18) + ignDecel + ignRev;
  const int32_t targetAfr = idle ? cal.Cell("ilm", rpm10) : cal.Cell("lab", liveCell);
  const int32_t afr = e.loadPct >= 60 ? 121 : 147 + Round(4 * std::sin(8 * t));
  const int32_t targetBoost = cal.Cell("btp", liveCellBoostTps);
  const int32_t idlePwm = idle ? cal.Cell("idp", water12) + Round(3 * std::sin(3 * t)) : 0;
  const int32_t boostPwm = e.loadPct > 50 ? cal.Cell("pwm", liveCell) : 0;
  const int32_t fuelPerHour = Round(injTime * e.rpm / 20000.0);
  const int64_t timerMs = TimerMs(nowMs);
  // Odometer in 0.1 km at the run's average of about 60 km/h.
  const int32_t odometer = 1234567 + static_cast<int32_t>(t / 6);
  // The day distance and the tank count from their last reset ("rek", "ref").
  const double tripS = static_cast<double>(std::max<int64_t>(0, nowMs - tripStartMs_)) / 1000.0;
  const double fuelS = static_cast<double>(std::max<int64_t>(0, nowMs - fuelStartMs_)) / 1000.0;
  const int32_t trip = Round(tripS * 3);
  // Starts at 45, loses one every two minutes and stops at 5 after 80 minutes.
  const int32_t fuelLevel = std::max(5, 45 - Round(fuelS / 120));
  // Only gears 1 to 6 have a "ga" digit; in neutral the tag would be "ga0", so the lookup is
  // skipped.
  const int32_t gearIndex =
      e.gear >= 1 && e.gear <= 6 ? cal.Value(std::string("ga") + char('0' + e.gear)) : 0;
  // Wraps to fit the three characters of "k01"; without this the field would stick at 999.
  const int32_t knockCount = KnockCount(t) % 1000;
  // The rpm and ignition error counters of the ECU's life, and its sync glitches (one
  // 45 s into every minute, flagged for a second in the sensor error word).
  int32_t rpmErrors = 3 + EventsSoFar(t, 37, 47);
  int32_t ignErrors = 1 + EventsSoFar(t, 61, 83);
  // After a reset only events since then count, without the starting 3 and 1. At 100 s the rpm
  // errors are 5, but 1 if the reset came at 50 s. A reset before the run started is clamped to
  // run time 0 and subtracts nothing.
  if (errorsResetMs_) {
    const double tReset = RunSeconds(*errorsResetMs_);
    rpmErrors = std::max(0, EventsSoFar(t, 37, 47) - EventsSoFar(tReset, 37, 47));
    ignErrors = std::max(0, EventsSoFar(t, 61, 83) - EventsSoFar(tReset, 61, 83));
  }
  const int32_t syncGlitches = 2 + EventsSoFar(t, 45, 60);
  const bool syncGlitchNow = t >= 45 && std::fmod(t - 45, 60.0) < 1.0;

  // Boost sensor reads relative pressure.
  const int32_t boostMv = SensorMv(cal, "bc", e.boostKpa - 100);
  const int32_t tpsMv = SensorMv(cal, "tc", e.tpsPct);

  // The "idr" cells hold tens of rpm, while this line carries plain rpm.
  if (tag == "r01") return {Round(e.rpm), cal.Cell("idr", water12) * 10};
  // Time of one revolution in units of 10 microseconds: 3000 rpm gives 2000. The lower limit of 1
  // rpm guards the division.
  if (tag == "r02") return {Round(6000000.0 / std::max(e.rpm, 1.0)), e.gear};
  if (tag == "i01") return {injMapValue, injCalcTime};
  if (tag == "i02") return {Round(e.loadPct * 2), Round(injTime / 20.0) % 1000};
  if (tag == "i03") {
    const int32_t warmup = cal.Cell("inw", water12);
    return {e.pulling ? warmup / 2 : warmup, warmup};
  }
  if (tag == "i04") return {cal.Cell("wci", water18), cal.Cell("exi", exhaust18)};
  if (tag == "i05") return {injLambdaCorr, injAccelCorr};
  if (tag == "i06") {
    // The post-start extra fades in a straight line from the full cell value at 0 s to nothing at
    // 30 s.
    const int32_t postStart = t < 30 ? Round(cal.Cell("ips", water12) * (30 - t) / 30) : 0;
    return {injTime, postStart};
  }
  if (tag == "i07") {
    const int32_t coldAccel = e.waterC < 60 && tpsAccel > 0 ? cal.Cell("aco", water12) / 4 : 0;
    return {coldAccel, Round(std::min(55.0, 35 + t * 0.1))};
  }
  if (tag == "i08") return {850, Round(injMapValue * 8.5)};
  if (tag == "i09") {
    // Air density falls with absolute temperature: 11800 at 28 degrees, less when the intake air
    // is hotter.
    const int32_t density = Round(11800 * (273.0 + 28) / (273.0 + e.airC));
    return {density, density};
  }
  if (tag == "u01") {
    return {Round(150 + 40 * std::sin(2 * std::numbers::pi * 1.3 * t)),
            Round(80 + 2 * std::sin(0.2 * t))};
  }
  if (tag == "u02") return {Round(std::max(40.0, 120 - t)), Round(std::max(30.0, 90 - t / 2))};
  if (tag == "g01") return {ignMapValue, ignTime};
  if (tag == "g02") return {Round(e.rpm / 100), Round(std::clamp(40 - e.rpm / 250, 15.0, 40.0))};
  if (tag == "g04") return {cal.Cell("wcg", water18), cal.Cell("bcg", boost18)};
  if (tag == "g05") return {ignDecel, ignRev};
  if (tag == "g06") return {cal.Cell("acg", air18), 0};
  if (tag == "g07") {
    const double s = std::fmod(t, kEngineRunS);
    // Six units of retard for the first half second of a pull, then up to four more or less in
    // first gear as spin.
    const int32_t launch = s >= kPullStartS && s < kPullStartS + 0.5 ? -6 : 0;
    const int32_t spin = e.gear == 1 && e.pulling ? -Round(2 + 2 * std::sin(9 * t)) : 0;
    return {launch, spin};
  }
  if (tag == "g08" || tag == "g09" || tag == "g10" || tag == "g11" || tag == "g12") {
    const int cylinder = tag[2] - '0';
    return {ignTime, Round(e.knockMv * (0.9 + 0.05 * cylinder) + 10 * std::sin(3 * t + cylinder))};
  }
  // The raw map cell, whatever the load; "p01" carries the duty that is 0 up to 50 % load.
  if (tag == "b01") return {cal.Cell("pwm", liveCell), targetBoost};
  if (tag == "b02") return {targetBoost, tpsAccel};
  if (tag == "b04") return {cal.Cell("wcb", water18), cal.Cell("abt", air18)};
  if (tag == "b05") return {e.boostKpa > 230 ? 1 : 0, rpmAccel};
  if (tag == "c20") return {water18, air18};
  if (tag == "c21") return {exhaust18, water12};
  if (tag == "c22") return {liveCell, liveCellBoostTps};
  if (tag == "c23") return {rpm16, rpm10};
  if (tag == "c24") return {boost18, accel5};
  if (tag == "c25") return {liveCell, liveCell};
  if (tag == "ad0") return {SensorMv(cal, "wc", e.waterC), SensorMv(cal, "ac", e.airC)};
  if (tag == "ad1") return {Round(500 + e.loadPct * 40), tpsMv};
  if (tag == "ad3") return {boostMv, Round(e.knockMv)};
  // The battery of a running engine, 13.8 V charging, through the input divider of the
  // ECU (about 327 mV per volt at the input): 4515 mV, rippling by 5 mV.
  if (tag == "ad4") return {Round(4515 + 5 * std::sin(t)), SensorMv(cal, "it", e.itcC)};
  if (tag == "ad6") return {Round(e.lambdaMv), SensorMv(cal, "ec", e.exhaustC)};
  if (tag == "ad7") return {SensorMv(cal, "at", 100), Round(1000 + e.loadPct * 35)};
  if (tag == "e01") return {rpmErrors, ignErrors};
  // The timer seconds wrap at 10000 to stay within four characters.
  if (tag == "e02") return {static_cast<int32_t>(timerMs / 1000 % 10000), rpmErrors + ignErrors};
  if (tag == "l01") return {afr, targetAfr};
  if (tag == "l02") return {afr - targetAfr, Round(e.boostKpa) - targetBoost};
  if (tag == "k01") return {knockCount, liveCell};
  if (tag == "k02") return {Round(e.knockMv / 10), Round(e.knockMv / 5)};
  if (tag == "p01") return {idlePwm, boostPwm};
  if (tag == "a02") return {cal.Cell("apw", liveCell), cal.Cell("ap2", liveCell)};
  if (tag == "a03") return {Round(1013 + 2 * std::sin(0.05 * t)), syncGlitches};
  // Six spare analog inputs; the ECU reports what its wiring puts there.
  if (tag == "v01") return {Round(e.rpm), Round(e.loadPct * 10)};
  if (tag == "v02") return {Round(e.boostKpa * 10), Round(e.waterC * 10)};
  if (tag == "v03") return {Round(e.airC * 10), Round(e.exhaustC)};
  if (tag == "f01") return {fuelPerHour, Round(e.speed)};
  if (tag == "f02") return {e.rpm > 0 ? 1 : 0, fuelLevel};
  // Eight digits split over two fields of four: 1234567 becomes 123 and 4567, sent as
  // "f0301234567". "f05" splits the trip the same way.
  if (tag == "f03") return {odometer / 10000, odometer % 10000};
  // Consumption per distance has no value at standstill or in neutral, so 0 is sent instead of
  // dividing by zero.
  if (tag == "f04") return {e.speed > 0 ? Round(fuelPerHour * 1000.0 / e.speed) : 0, gearIndex};
  if (tag == "f05") return {trip / 10000, trip % 10000};
  if (tag == "rt0" || tag == "rt1" || tag == "rt2") {
    // The clock lines use the computer's local time, not nowMs, so they do not follow the
    // simulated run.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    if (tag == "rt0") return {local.tm_sec, local.tm_min};
    if (tag == "rt1") return {local.tm_hour, local.tm_mday};
    // tm_mon counts from 0 and tm_year from 1900, so the month gets 1 added and the year is cut to
    // its last two digits.
    return {local.tm_mon + 1, local.tm_year % 100};
  }
  // Whole seconds and the remaining milliseconds: 75250 ms gives 75 and 250. The seconds wrap at
  // 100000 to fit five characters.
  if (tag == "lf1")
    return {static_cast<int32_t>(timerMs / 1000 % 100000), static_cast<int32_t>(timerMs % 1000)};
  if (tag == "zyd") {
    std::vector<int32_t> accel;
    // The phase shift of one radian per field keeps the five values from moving in step.
    for (int c = 0; c < 5; ++c) accel.push_back(Round(10 + 5 * std::sin(5 * t + c)));
    return accel;
  }
  if (tag == "int") return {Round(100 + 8 * std::sin(2 * std::numbers::pi * 1.3 * t))};
  if (tag == "mpf") return {1};
  if (tag == "fue") return {fuelLevel};
  if (tag == "knc") return {knockCount};
  if (tag == "ipw") return {idlePwm};
  if (tag == "aux") {
    // In: map set A, the driver's boost switch (input 2) during pulls. Out: fan 1 (bit 7)
    // when hot, water injection (bit 5) at high boost, shift light (bit 4) near the limit,
    // fuel pump relay (bit 0) while the engine turns.
    int32_t in = 1;
    if (e.pulling) in |= 1 << 2;
    int32_t out = 0;
    if (e.waterC >= 88) out |= 1 << 7;
    if (e.boostKpa > 200) out |= 1 << 5;
    if (e.rpm > 6000) out |= 1 << 4;
    if (e.rpm > 0) out |= 1 << 0;
    // Warm engine, high boost and more than 6000 rpm together give 128 + 32 + 16 + 1 = 177, which
    // fits the three characters.
    return {in, out};
  }
  if (tag == "ser") {
    // Bit 8: the sync sensor, while the engine starts and during a glitch.
    return {t < 1.5 || syncGlitchNow ? 1 << 8 : 0};
  }
  // Reached only for tags outside the kinds table, whose lines FormatLiveLine leaves empty.
  return {0, 0};
}

// Keeps the order of the given tags, repeats included. Unknown tags are left out, so there can be
// fewer lines than tags.
std::vector<std::string> LiveModel::Cycle(const std::vector<std::string>& kinds, int64_t nowMs,
                                          const SimCalibration& cal) const {
  std::vector<std::string> lines;
  lines.reserve(kinds.size());
  for (const auto& tag : kinds) {
    std::string line = FormatLiveLine(tag, Fields(tag, nowMs, cal));
    if (!line.empty()) lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace ecusim
