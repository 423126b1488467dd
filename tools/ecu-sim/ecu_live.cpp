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

LiveKind F(const char* tag, int w1, int w2) { return {tag, Shape::Fields, {w1, w2}}; }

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

// Gear ratios, final drive and tyre circumference of the car the ECU sits in.
constexpr double kGearRatios[] = {3.5, 2.059, 1.4, 1.034, 0.828};
constexpr double kFinalDrive = 3.375;
constexpr double kTyreCircumferenceM = 1.915;

// The engine at one moment of the model's 20-second run: idle, a pull through gears 1 to 4,
// cruising in fifth, coasting back to idle. The coolant warms up over the first minute.
struct Engine {
  double rpm = 0;
  int gear = 0;
  double loadPct = 0;
  double tpsPct = 0;
  double boostKpa = 0;  // absolute
  double waterC = 0;
  double airC = 0;
  double exhaustC = 0;
  double itcC = 0;
  double lambdaMv = 0;
  double knockMv = 0;
  double speed = 0;  // 0.1 km/h
  double runS = 0;
};

Engine Model(double t) {
  Engine e;
  e.runS = t;
  const double s = std::fmod(t, 20.0);
  if (s < 5.0) {
    e.rpm = 880 + 15 * std::sin(7 * t);
    e.tpsPct = 0;
    e.loadPct = 18;
  } else if (s < 13.0) {
    const double inRun = s - 5.0;
    e.gear = 1 + static_cast<int>(inRun / 2.0);
    const double u = std::fmod(inRun, 2.0) / 2.0;
    e.rpm = (e.gear == 1 ? 1500 : 3200) + (e.gear == 1 ? 4800 : 3100) * u;
    e.tpsPct = 95;
    e.loadPct = 60 + 35 * u;
  } else if (s < 17.0) {
    e.gear = 5;
    e.rpm = 2600 + 100 * std::sin(2 * t);
    e.tpsPct = 25;
    e.loadPct = 35;
  } else {
    const double u = (s - 17.0) / 3.0;
    e.gear = u < 0.8 ? 5 : 0;
    e.rpm = 2600 - 1700 * u;
    e.tpsPct = 0;
    e.loadPct = 12;
  }
  e.boostKpa = e.loadPct > 50 ? 100 + (e.loadPct - 50) * 3 : 30 + e.loadPct * 1.4;
  e.waterC = std::min(90.0, 25 + t * 1.1);
  e.airC = 28 + e.loadPct * 0.08;
  e.exhaustC = std::min(950.0, 350 + e.rpm * 0.06 + e.loadPct * 3);
  e.itcC = 32 + e.loadPct * 0.1;
  e.lambdaMv = e.loadPct >= 60 ? 870 : 450 + 400 * std::sin(2 * std::numbers::pi * 1.3 * t);
  e.knockMv = 150 + e.rpm * 0.05 + 20 * std::sin(13 * t);
  if (e.gear >= 1 && e.gear <= 5)
    e.speed = e.rpm / kGearRatios[e.gear - 1] / kFinalDrive * kTyreCircumferenceM / 60 * 36;
  return e;
}

int32_t Round(double v) { return static_cast<int32_t>(std::lround(v)); }

// Index of `value` on an axis of `points` points from `first` to `last`.
int AxisIndex(double value, double first, double last, int points) {
  const double step = (last - first) / (points - 1);
  return std::clamp(static_cast<int>(std::lround((value - first) / step)), 0, points - 1);
}

// Millivolts of a sensor from the ECU's own two-point calibration ("wc1"/"wc2" ...).
int32_t SensorMv(const SimCalibration& cal, const char* code, double value) {
  const auto [lowValue, lowMv] = cal.Pair(std::string(code) + "1");
  const auto [highValue, highMv] = cal.Pair(std::string(code) + "2");
  if (highValue == lowValue) return lowMv;
  const double mv = lowMv + (value - lowValue) * (highMv - lowMv) / double(highValue - lowValue);
  return std::clamp(Round(mv), 0, 5000);
}

}  // namespace

const std::vector<LiveKind>& LiveKinds() {
  static const std::vector<LiveKind> kinds = BuildKinds();
  return kinds;
}

const LiveKind* FindLiveKind(std::string_view tag) {
  for (const auto& k : LiveKinds())
    if (tag == k.tag) return &k;
  return nullptr;
}

int LiveLineLength(std::string_view tag) {
  const LiveKind* k = FindLiveKind(tag);
  if (!k || k->shape != Shape::Fields) return 0;
  int n = 3;
  for (int w : k->widths) n += w;
  return n;
}

std::string FormatLiveLine(std::string_view tag, const std::vector<int32_t>& fields) {
  const LiveKind* k = FindLiveKind(tag);
  if (!k) return {};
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
  return {"r01", "r02", "ad0", "ad1", "ad3", "ad4", "ad6", "ad7", "i01",
          "i06", "g01", "b01", "l01", "c22", "p01", "f01", "lf1", "aux"};
}

void LiveModel::Start(int64_t nowMs) {
  runStartMs_ = nowMs;
  timerStartMs_ = nowMs;
}

std::vector<int32_t> LiveModel::Fields(std::string_view tag, int64_t nowMs,
                                       const SimCalibration& cal) const {
  if (auto it = pinned_.find(tag); it != pinned_.end()) return it->second;

  const double t = std::max<int64_t>(0, nowMs - runStartMs_) / 1000.0;
  const Engine e = Model(t);

  // Operating point in the maps: 12 load points over 10..100 %, 18 rpm points over 500..8000.
  const int loadIndex = AxisIndex(e.loadPct, 10, 100, 12);
  const int rpmIndex = AxisIndex(e.rpm, 500, 8000, 18);
  const int liveCell = loadIndex * 18 + rpmIndex;
  const int tpsIndex = AxisIndex(e.tpsPct, 60, 90, 4);
  const int liveCellBoostTps = tpsIndex * 18 + rpmIndex;
  // Curve indexes.
  const int water18 = AxisIndex(e.waterC, -24, 112, 18);
  const int air18 = AxisIndex(e.airC, -15, 70, 18);
  const int exhaust18 = AxisIndex(e.exhaustC, 575, 1000, 18);
  const int boost18 = AxisIndex(e.boostKpa, 100, 270, 18);
  const int water12 = AxisIndex(e.waterC, -20, 90, 12);
  const int rpm16 = AxisIndex(e.rpm, 500, 8000, 16);
  const int rpm10 = AxisIndex(e.rpm, 350, 1700, 10);

  const bool idle = e.tpsPct == 0 && e.rpm < 1200;
  const int32_t injMapValue = idle ? cal.Cell("ini", rpm10) : cal.Cell("inj", liveCell);
  const int32_t injCalcTime = Round(injMapValue * (e.loadPct + 20) / 10.0);
  const int32_t injTime = injCalcTime + cal.Value("iot") * 10;
  const int32_t ignMapValue = idle ? cal.Cell("igi", rpm10) : cal.Cell("ign", liveCell);
  const int32_t ignTime = ignMapValue + cal.Cell("wcg", water18) + cal.Cell("bcg", boost18);
  const int32_t targetAfr = idle ? cal.Cell("ilm", rpm10) : cal.Cell("lab", liveCell);
  const int32_t afr = e.loadPct >= 60 ? 121 : 147 + Round(4 * std::sin(8 * t));
  const int32_t targetBoost = cal.Cell("btp", liveCellBoostTps);
  const int32_t idlePwm = idle ? cal.Cell("idp", water12) : 0;
  const int32_t boostPwm = e.loadPct > 50 ? cal.Cell("pwm", liveCell) : 0;
  const int32_t fuelPerHour = Round(injTime * e.rpm / 20000.0);
  const int64_t timerMs = std::max<int64_t>(0, nowMs - timerStartMs_);
  const int32_t odometer = 1234567 + Round(t * e.speed / 36000.0);
  const int32_t trip = Round(t * 3);
  const int32_t gearIndex =
      e.gear >= 1 && e.gear <= 6 ? cal.Value(std::string("ga") + char('0' + e.gear)) : 0;

  // Boost sensor reads relative pressure.
  const int32_t boostMv = SensorMv(cal, "bc", e.boostKpa - 100);
  const int32_t tpsMv = SensorMv(cal, "tc", e.tpsPct);

  if (tag == "r01") return {Round(e.rpm), cal.Cell("idr", water12) * 10};
  if (tag == "r02") return {Round(6000000.0 / std::max(e.rpm, 1.0)), e.gear};
  if (tag == "i01") return {injMapValue, injCalcTime};
  if (tag == "i03") {
    const int32_t warmup = cal.Cell("inw", water12);
    return {warmup, warmup};
  }
  if (tag == "i04") return {cal.Cell("wci", water18), cal.Cell("exi", exhaust18)};
  if (tag == "i05") return {Round(5 * std::sin(0.7 * t)), 0};
  if (tag == "i06") {
    const int32_t postStart = t < 30 ? Round(cal.Cell("ips", water12) * (30 - t) / 30) : 0;
    return {injTime, postStart};
  }
  if (tag == "i07") return {0, Round(std::min(55.0, 35 + t * 0.1))};
  if (tag == "i08") return {850, Round(injMapValue * 8.5)};
  if (tag == "i09") return {11800, 0};
  if (tag == "u01") return {150, 80};
  if (tag == "u02") return {120, 60};
  if (tag == "g01") return {ignMapValue, ignTime};
  if (tag == "g04") return {cal.Cell("wcg", water18), cal.Cell("bcg", boost18)};
  if (tag == "g06") return {cal.Cell("acg", air18), 0};
  if (tag == "g08" || tag == "g09" || tag == "g10" || tag == "g11" || tag == "g12")
    return {ignTime, Round(1.5 + 1.5 * std::sin(3 * t + (tag[2] - '0')))};
  if (tag == "b01") return {cal.Cell("pwm", liveCell), targetBoost};
  if (tag == "b02") return {targetBoost, 0};
  if (tag == "b04") return {cal.Cell("wcb", water18), cal.Cell("abt", air18)};
  if (tag == "c20") return {water18, air18};
  if (tag == "c21") return {exhaust18, water12};
  if (tag == "c22") return {liveCell, liveCellBoostTps};
  if (tag == "c23") return {rpm16, rpm10};
  if (tag == "c24") return {boost18, 0};
  if (tag == "c25") return {liveCell, liveCell};
  if (tag == "ad0") return {SensorMv(cal, "wc", e.waterC), SensorMv(cal, "ac", e.airC)};
  if (tag == "ad1") return {Round(500 + e.loadPct * 40), tpsMv};
  if (tag == "ad3") return {boostMv, Round(e.knockMv)};
  if (tag == "ad4") return {Round(1390 + 5 * std::sin(t)), SensorMv(cal, "it", e.itcC)};
  if (tag == "ad6") return {Round(e.lambdaMv), SensorMv(cal, "ec", e.exhaustC)};
  if (tag == "ad7") return {SensorMv(cal, "at", 100), Round(1000 + e.loadPct * 35)};
  if (tag == "l01") return {afr, targetAfr};
  if (tag == "l02") return {afr - targetAfr, Round(e.boostKpa) - targetBoost};
  if (tag == "k01") return {0, liveCell};
  if (tag == "k02") return {Round(e.knockMv / 10), Round(e.knockMv / 5)};
  if (tag == "p01") return {idlePwm, boostPwm};
  if (tag == "a02") return {cal.Cell("apw", liveCell), cal.Cell("ap2", liveCell)};
  if (tag == "a03") return {1013, 0};
  if (tag == "f01") return {fuelPerHour, Round(e.speed)};
  if (tag == "f02") return {1, 45};
  if (tag == "f03") return {odometer / 10000, odometer % 10000};
  if (tag == "f04") return {e.speed > 0 ? Round(fuelPerHour * 1000.0 / e.speed) : 0, gearIndex};
  if (tag == "f05") return {trip / 10000, trip % 10000};
  if (tag == "rt0" || tag == "rt1" || tag == "rt2") {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    if (tag == "rt0") return {local.tm_sec, local.tm_min};
    if (tag == "rt1") return {local.tm_hour, local.tm_mday};
    return {local.tm_mon + 1, local.tm_year % 100};
  }
  if (tag == "lf1")
    return {static_cast<int32_t>(timerMs / 1000 % 100000), static_cast<int32_t>(timerMs % 1000)};
  if (tag == "zyd") {
    std::vector<int32_t> accel;
    for (int c = 0; c < 5; ++c) accel.push_back(Round(10 + 5 * std::sin(5 * t + c)));
    return accel;
  }
  if (tag == "mpf") return {1};
  if (tag == "fue") return {45};
  if (tag == "ipw") return {idlePwm};
  if (tag == "aux") {
    // In: map set A. Out: fan 1 (bit 7) when hot, shift light (bit 4) near the limit.
    int32_t out = 0;
    if (e.waterC >= 88) out |= 1 << 7;
    if (e.rpm > 6000) out |= 1 << 4;
    return {1, out};
  }
  // Kinds the model does not move ("i02", "g02", "e01", "v01", "int", "knc", "ser" ...).
  return {0, 0};
}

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
