#include "ecu-sim/ecu_services.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "ecu-sim/ecu_lines.h"
#include "ecu-sim/ecu_live.h"

namespace ecusim {

namespace {

int32_t Round(double v) { return static_cast<int32_t>(std::lround(v)); }

// Right-aligned in `width` characters (longer text is kept whole).
std::string RightAligned(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string TwoDigits(int32_t v) { return FixedField(v, 2); }

// A "1" or "2" statistics line: tag, then each field in five digits.
template <size_t N>
std::string StatisticLine(const char* tag, const std::array<int64_t, N>& ticks, bool high,
                          const int32_t* maximum) {
  std::string line(tag);
  for (int64_t t : ticks)
    line += FixedField(static_cast<int32_t>(high ? t / 10000 : t % 10000), 5);
  if (maximum) line += FixedField(*maximum, 5);
  return line;
}

}  // namespace

// --- Statistics ----------------------------------------------------------------------------

void SimStatistics::LoadHistory() {
  rpmTicks = {1200000, 1500000, 1100000, 700000, 350000, 120000, 30000, 4000, 0};
  boostTicks = {2500000, 900000, 600000, 350000, 250000, 150000, 90000, 40000, 4631};
  speedTicks = {600000, 450000, 800000, 1100000, 700000, 300000, 60000, 9000, 463};
  gearTicks = {300000, 500000, 800000, 900000, 1400000, 0};
  maxRpm = 7450;
  maxBoostKpa = 241;
  maxSpeed = 2345;
}

void SimStatistics::Reset() {
  rpmTicks.fill(0);
  boostTicks.fill(0);
  speedTicks.fill(0);
  gearTicks.fill(0);
  maxRpm = 0;
  maxBoostKpa = 0;
  maxSpeed = 0;
}

int SimStatistics::RpmBand(double rpm) {
  const int32_t r = Round(rpm);
  if (r < 500) return -1;
  if (r <= 1000) return 0;
  return std::min(8, (r - 1) / 1000);
}

int SimStatistics::BoostBand(double kpa) {
  const int32_t k = Round(kpa);
  if (k < 25) return -1;
  if (k <= 50) return 0;
  return std::min(8, (k - 1) / 25 - 1);
}

int SimStatistics::SpeedBand(double tenthKmh) {
  const int32_t kmh = Round(tenthKmh / 10);
  if (kmh < 0) return -1;
  if (kmh <= 25) return 0;
  return std::min(8, (kmh - 1) / 25);
}

void SimStatistics::CountTick(double rpm, double boostKpa, double speedTenthKmh, int gear) {
  if (const int b = RpmBand(rpm); b >= 0) ++rpmTicks[b];
  if (const int b = BoostBand(boostKpa); b >= 0) ++boostTicks[b];
  if (const int b = SpeedBand(speedTenthKmh); b >= 0) ++speedTicks[b];
  if (gear >= 1 && gear <= 6) ++gearTicks[gear - 1];
  maxRpm = std::max(maxRpm, Round(rpm));
  maxBoostKpa = std::max(maxBoostKpa, Round(boostKpa));
  maxSpeed = std::max(maxSpeed, Round(speedTenthKmh));
}

double SimStatistics::CountRun(double fromS, double toS) {
  constexpr double kTickS = 1.0 / kStatisticTicksPerSecond;
  int64_t k = 0;
  for (double t = fromS; t < toS; t = fromS + static_cast<double>(++k) * kTickS) {
    const EngineState e = EngineAt(t);
    CountTick(e.rpm, e.boostKpa, e.speed, e.gear);
  }
  return fromS + static_cast<double>(k) * kTickS;
}

std::vector<std::string> SimStatistics::Lines() const {
  return {
      StatisticLine("rr1", rpmTicks, false, &maxRpm),
      StatisticLine("rr2", rpmTicks, true, nullptr),
      StatisticLine("br1", boostTicks, false, &maxBoostKpa),
      StatisticLine("br2", boostTicks, true, nullptr),
      StatisticLine("kr1", speedTicks, false, &maxSpeed),
      StatisticLine("kr2", speedTicks, true, nullptr),
      StatisticLine("gr1", gearTicks, false, nullptr),
      StatisticLine("gr2", gearTicks, true, nullptr),
  };
}

// --- Error list ----------------------------------------------------------------------------

std::string FormatErrorLine(int number, const SimError& e) {
  const std::string time = TwoDigits(e.hour) + ":" + TwoDigits(e.minute) + ":" + TwoDigits(e.second);
  const std::string date = TwoDigits(e.day) + "." + TwoDigits(e.month) + "." + TwoDigits(e.year);
  return "err" + RightAligned(std::to_string(number), 3) + RightAligned(std::to_string(e.code), 6) +
         RightAligned(std::to_string(e.rpm), 5) + RightAligned(std::to_string(e.rpm132), 5) +
         RightAligned(time, 9) + RightAligned(date, 9);
}

std::vector<SimError> DefaultErrors(int64_t now) {
  struct Seed {
    int32_t code;
    int32_t rpm;
    int32_t rpm132;
    int64_t secondsAgo;
  };
  // A sync glitch at a cold start, an ignition error near the limit, a lost rpm signal.
  const Seed seeds[] = {
      {2, 240, 0, 21 * 86400 + 3 * 3600 + 17 * 60 + 5},
      {3, 6870, 6852, 4 * 86400 + 7 * 3600 + 2 * 60 + 41},
      {1, 3120, 3134, 26 * 3600 + 45 * 60 + 12},
  };
  std::vector<SimError> errors;
  for (const auto& s : seeds) {
    const std::time_t at = static_cast<std::time_t>(now - s.secondsAgo);
    std::tm local{};
    localtime_r(&at, &local);
    SimError e;
    e.code = s.code;
    e.rpm = s.rpm;
    e.rpm132 = s.rpm132;
    e.hour = local.tm_hour;
    e.minute = local.tm_min;
    e.second = local.tm_sec;
    e.day = local.tm_mday;
    e.month = local.tm_mon + 1;
    e.year = local.tm_year % 100;
    errors.push_back(e);
  }
  return errors;
}

// --- Power-meter mode ------------------------------------------------------------------------

PowerSample PowerRunAt(double runS, int64_t timerMs) {
  constexpr double kCruiseEndS = 1.5;
  constexpr double kPullEndS = 9.5;
  constexpr int kGear = 3;
  const double s = std::fmod(std::max(0.0, runS), kPowerRunPeriodS);

  double rpm = 0, tps = 0, boost = 0, afr = 0, inj = 0, ign = 0, duty = 0, pull = 0;
  if (s < kCruiseEndS) {
    rpm = 2000 + 20 * std::sin(5 * s);
    tps = 10;
    boost = 95;
    afr = 147;
    inj = 350;
    ign = 30;
  } else if (s < kPullEndS) {
    // The turbo spools up: slow at first, then the rpm climbs faster.
    pull = (s - kCruiseEndS) / (kPullEndS - kCruiseEndS);
    rpm = 2000 + 4800 * (0.5 * pull + 0.5 * pull * pull * (3 - 2 * pull));
    tps = 100;
    boost = 100 + 135 * std::min(1.0, (rpm - 2000) / 1500);
    afr = 118 + Round(2 * std::sin(11 * s));
    inj = 400 + (rpm - 2000) / 4800 * 1000;
    ign = 12 + (rpm - 2000) / 600;
    duty = std::max(0.0, 180 - (boost - 200));
  } else {
    const double u = (s - kPullEndS) / (kPowerRunPeriodS - kPullEndS);
    rpm = 6800 - 5300 * (1 - (1 - u) * (1 - u));
    tps = 0;
    boost = 35;
    afr = 170;
    inj = 0;
    ign = 20;
  }

  PowerSample p;
  p.seconds = static_cast<int32_t>(timerMs / 1000 % 100000);
  p.milliseconds = static_cast<int32_t>(timerMs % 1000);
  p.rpm = Round(rpm);
  p.speed = Round(GearSpeed(rpm, kGear));
  p.tpsPercent = Round(tps);
  p.boostKpa = Round(boost);
  p.gear = kGear;
  p.afr = Round(afr);
  p.airTemp = Round(254 + (boost - 100) * 0.3);
  p.itcTemp = Round(312 + pull * 180);
  p.injTime = Round(inj);
  p.ignTime = Round(ign);
  p.rpmErrors = 3;
  p.ignErrors = 1;
  p.exhaustTemp = Round(520 + pull * 390);
  p.knockPeak = Round(150 + rpm * 0.05 + 20 * std::sin(13 * s));
  p.boostPwm = Round(duty);
  return p;
}

std::vector<ScriptedPowerSample> StandardPowerScript() {
  std::vector<ScriptedPowerSample> script;
  auto add = [&](double rpm, int gear, double speed, int tps) {
    ScriptedPowerSample s;
    PowerSample& p = s.sample;
    p.rpm = Round(rpm);
    p.gear = gear;
    p.speed = Round(speed);
    p.tpsPercent = tps;
    p.boostKpa = tps > 50 ? Round(100 + std::min(130.0, (rpm - 2000) / 20)) : 40;
    p.afr = tps > 50 ? 118 : 160;
    p.airTemp = 254;
    p.itcTemp = 312;
    p.injTime = tps > 50 ? Round(400 + rpm / 10) : 0;
    p.ignTime = 20;
    p.exhaustTemp = Round(400 + rpm / 20);
    p.knockPeak = 90;
    p.boostPwm = tps > 50 ? 150 : 0;
    script.push_back(s);
  };
  for (int k = 0; k < 8; ++k) add(2000, 1, 0, 100);                 // standing, foot down
  const double launch = GearSpeed(2000, 1);
  for (double v = 0; v < launch; v += 10) add(2000, 1, v, 100);      // the clutch bites
  // Rpm steps per gear keep the speed steps near 0.7 km/h a sample.
  const double rpmStep[] = {0, 70, 40, 28, 20};
  double rpm = 2000;
  for (int gear = 1; gear <= 4; ++gear) {
    if (gear > 1) rpm = 6500 * kGearRatios[gear - 1] / kGearRatios[gear - 2];
    for (; rpm <= 6500; rpm += rpmStep[gear]) add(rpm, gear, GearSpeed(rpm, gear), 100);
  }
  // Braking in fourth to a standstill.
  double v = script.back().sample.speed;
  while (v > 0) {
    v = std::max(0.0, v - 60);
    add(std::max(900.0, 6500 * v / std::max(1.0, GearSpeed(6500, 4))), v > 0 ? 4 : 0, v, 0);
  }
  return script;
}

int64_t ScriptedPowerStampMs(const std::vector<ScriptedPowerSample>& script, size_t index,
                             int stepMs) {
  size_t k = index;
  while (k > 0 && k < script.size() && script[k].repeat) --k;
  return static_cast<int64_t>(k) * stepMs;
}

std::string FormatPowerLine1(const PowerSample& p) {
  return "pm1" + FixedField(p.seconds, 5) + FixedField(p.milliseconds, 5) + FixedField(p.rpm, 5) +
         FixedField(p.speed, 4) + FixedField(p.tpsPercent, 4) + FixedField(p.boostKpa, 4) +
         FixedField(p.gear, 4) + FixedField(p.afr, 4) + FixedField(p.airTemp, 5) +
         FixedField(p.itcTemp, 5);
}

std::string FormatPowerLine2(const PowerSample& p) {
  return "pm2" + FixedField(p.seconds, 5) + FixedField(p.milliseconds, 5) + FixedField(p.rpm, 5) +
         FixedField(p.speed, 4) + FixedField(p.injTime, 4) + FixedField(p.ignTime, 4) +
         FixedField(p.rpmErrors, 4) + FixedField(p.ignErrors, 4) + FixedField(p.exhaustTemp, 5) +
         FixedField(p.knockPeak, 5) + FixedField(p.boostPwm, 4);
}

}  // namespace ecusim
