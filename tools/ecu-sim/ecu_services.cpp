#include "ecu-sim/ecu_services.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>
#include <numbers>
#include <span>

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

namespace {

// The car of the built-in run: the calibration's car (1450 kg, CdA 0.624 m^2) on a level
// road, a drivetrain that passes 85 % of the engine's torque, and tyres whose grip holds
// the launch to 0.72 g.
constexpr double kCarMassKg = 1450;
constexpr double kRollingResistance = 0.02;
constexpr double kCdA = 0.624;
constexpr double kHalfAirDensity = 0.645;  // kg/m^3
constexpr double kDrivetrainEfficiency = 0.85;
constexpr double kGravity = 9.81;
constexpr double kGripG = 0.72;
constexpr double kWheelRadiusM = kTyreCircumferenceM / (2 * std::numbers::pi);

// How the driver runs it (seconds from the start of the run, rpm).
constexpr double kFootDownS = 1.0;      // standing at idle until then
constexpr double kLaunchS = 1.8;        // the clutch starts to bite
constexpr double kIdleRpm = 900;
constexpr double kLaunchRpm = 3000;     // held on the launch limiter while standing
constexpr double kLaunchSagRpmPerKmh = 24;  // how far the slipping clutch pulls it down
constexpr double kRevUpRpmPerS = 2800;
constexpr double kShiftRpm = 6500;
constexpr double kShiftPauseS = 0.3;    // throttle closed, clutch in, revs matched
constexpr int kTopGear = 4;
constexpr double kBrakingMps2 = 6.5;

// Linear interpolation in a table of (x, y) points, held at its ends.
double Interpolate(std::span<const std::array<double, 2>> table, double x) {
  if (x <= table.front()[0]) return table.front()[1];
  for (std::size_t k = 1; k < table.size(); ++k) {
    if (x <= table[k][0]) {
      const auto& a = table[k - 1];
      const auto& b = table[k];
      return a[1] + (b[1] - a[1]) * (x - a[0]) / (b[0] - a[0]);
    }
  }
  return table.back()[1];
}

// The engine: torque in proportion to the absolute boost and to how well it breathes at
// its rpm (about 450 Nm and 325 HP at the crank on full boost); the turbo's full-load boost
// by rpm, reached with a lag, and the launch limiter's boost while standing.
constexpr std::array<double, 2> kBreathing[] = {{800, 0.78},  {2000, 0.88}, {3000, 0.95}, {4000, 1.0},
                                                {5000, 0.98}, {6000, 0.90}, {6500, 0.84}, {7000, 0.76}};
constexpr std::array<double, 2> kFullLoadBoost[] = {{1500, 110}, {2000, 150}, {2500, 195},
                                                    {3000, 228}, {5000, 230}, {6500, 212}};
constexpr double kTorquePerKpa = 1.957;   // Nm per kPa of boost where the engine breathes best
constexpr double kLaunchBoostKpa = 165;
constexpr double kClosedThrottleKpa = 35;
constexpr double kShiftKpa = 100;         // the blow-off valve vents the boost in a shift

double EngineTorqueNm(double rpm, double boostKpa) {
  return kTorquePerKpa * boostKpa * Interpolate(kBreathing, rpm);
}

// Vehicle speed in m/s per engine rpm in `gear`.
double MpsPerRpm(int gear) { return GearSpeed(1, gear) / 36.0; }

enum class RunPhase { Standing, RevUp, Launch, Pull, Shift, Braking };

// One moment of the run.
struct RunPoint {
  double rpm = 0, speed = 0, boostKpa = 0;  // speed in 0.1 km/h
  int gear = 0;
  RunPhase phase = RunPhase::Standing;
};

constexpr double kRunStepS = 0.005;

// The run worked out once, from standstill to standstill, a point every kRunStepS: the
// forces on the car are integrated every millisecond.
const std::vector<RunPoint>& IntegratedRun() {
  static const std::vector<RunPoint> run = [] {
    std::vector<RunPoint> points;
    constexpr double dt = 0.001;
    const int perPoint = static_cast<int>(std::lround(kRunStepS / dt));
    RunPoint p;
    p.rpm = kIdleRpm;
    p.boostKpa = kClosedThrottleKpa;
    double v = 0;          // m/s
    double shiftS = 0;     // time in the shift pause
    double shiftFromRpm = 0;
    int nextGear = 0;
    const auto roadLoad = [&] {
      return kCarMassKg * kRollingResistance * kGravity + kHalfAirDensity * kCdA * v * v;
    };
    // Pushes the car with the engine's torque in p.gear; the rotating parts add to the mass.
    const auto drive = [&] {
      const double overall = kGearRatios[p.gear - 1] * kFinalDrive;
      const double wheelForce = std::min(EngineTorqueNm(p.rpm, p.boostKpa) * overall * kDrivetrainEfficiency /
                                             kWheelRadiusM,
                                         kGripG * kCarMassKg * kGravity);
      const double massFactor = 1.04 + 0.0025 * overall * overall;
      v += (wheelForce - roadLoad()) / (kCarMassKg * massFactor) * dt;
    };
    for (int k = 0;; ++k) {
      const double t = k * dt;
      if (k % perPoint == 0) {
        p.speed = v * 36;
        points.push_back(p);
        if (t >= kPowerRunPeriodS - kRunStepS / 2) break;
      }
      double boostTarget = kClosedThrottleKpa;
      switch (p.phase) {
        case RunPhase::Standing:
          p.rpm = kIdleRpm;
          p.gear = 0;
          if (t >= kFootDownS && t < kLaunchS) p.phase = RunPhase::RevUp;
          break;
        case RunPhase::RevUp:
          p.rpm = std::min(kLaunchRpm, p.rpm + kRevUpRpmPerS * dt);
          boostTarget = kLaunchBoostKpa;
          if (t >= kLaunchS) {
            p.phase = RunPhase::Launch;
            p.gear = 1;
          }
          break;
        case RunPhase::Launch:
        case RunPhase::Pull: {
          // The slipping clutch lets the engine sag from the limiter as the car gathers
          // speed, until the car's speed carries the engine along.
          const double geared = v / MpsPerRpm(p.gear);
          p.rpm = geared;
          if (p.phase == RunPhase::Launch) {
            p.rpm = std::max(geared, kLaunchRpm - kLaunchSagRpmPerKmh * v * 3.6);
            if (geared >= p.rpm) p.phase = RunPhase::Pull;
          }
          boostTarget = Interpolate(kFullLoadBoost, p.rpm);
          drive();
          if (p.phase == RunPhase::Pull && p.rpm >= kShiftRpm) {
            if (p.gear == kTopGear) {
              p.phase = RunPhase::Braking;
            } else {
              p.phase = RunPhase::Shift;
              shiftS = 0;
              shiftFromRpm = p.rpm;
              nextGear = p.gear + 1;
            }
            p.gear = 0;
          }
          break;
        }
        case RunPhase::Shift:
          // Clutch in, throttle closed: the revs fall to where the next gear carries them
          // and the car rolls on against the road load.
          shiftS += dt;
          boostTarget = kShiftKpa;
          p.rpm = shiftFromRpm + (v / MpsPerRpm(nextGear) - shiftFromRpm) * std::min(1.0, shiftS / kShiftPauseS);
          v -= roadLoad() / (kCarMassKg * 1.04) * dt;
          if (shiftS >= kShiftPauseS) {
            p.phase = RunPhase::Pull;
            p.gear = nextGear;
          }
          break;
        case RunPhase::Braking:
          // Clutch in at the top of fourth: the revs fall to idle while the car brakes.
          p.rpm = std::max(kIdleRpm, p.rpm - 6000 * dt);
          v = std::max(0.0, v - (kBrakingMps2 + roadLoad() / kCarMassKg) * dt);
          if (v == 0) p.phase = RunPhase::Standing;
          break;
      }
      // The turbo builds boost more slowly than the valves let it go.
      const double tau = boostTarget > p.boostKpa ? 0.3 : 0.2;
      p.boostKpa += (boostTarget - p.boostKpa) * dt / tau;
    }
    return points;
  }();
  return run;
}

}  // namespace

PowerSample PowerRunAt(double runS, int64_t timerMs) {
  const std::vector<RunPoint>& run = IntegratedRun();
  const double s = std::fmod(std::max(0.0, runS), kPowerRunPeriodS);
  const std::size_t k = std::min(static_cast<std::size_t>(s / kRunStepS), run.size() - 2);
  const double f = std::clamp(s / kRunStepS - static_cast<double>(k), 0.0, 1.0);
  const RunPoint& a = run[k];
  const RunPoint& b = run[k + 1];
  const double rpm = a.rpm + (b.rpm - a.rpm) * f;
  const double speed = a.speed + (b.speed - a.speed) * f;
  const double boost = a.boostKpa + (b.boostKpa - a.boostKpa) * f;
  const bool fullLoad = a.phase == RunPhase::RevUp || a.phase == RunPhase::Launch || a.phase == RunPhase::Pull;
  // Fuel is cut while the throttle is closed above idle.
  const bool overrun = !fullLoad && rpm > kIdleRpm + 300;
  const double charge = std::max(0.0, boost - 100);

  PowerSample p;
  p.seconds = static_cast<int32_t>(timerMs / 1000 % 100000);
  p.milliseconds = static_cast<int32_t>(timerMs % 1000);
  p.rpm = Round(rpm);
  p.speed = Round(speed);
  p.tpsPercent = fullLoad ? 100 : 0;
  p.boostKpa = Round(boost);
  p.gear = a.gear;
  p.afr = fullLoad ? 118 + Round(2 * std::sin(11 * s)) : overrun ? 170 : 147;
  p.airTemp = Round(254 + (boost - 100) * 0.3);
  p.itcTemp = Round(312 + charge * 1.2);
  p.injTime = fullLoad ? Round(120 + boost * 5.5) : overrun ? 0 : 250;
  p.ignTime = fullLoad ? Round(12 + (rpm - 2000) / 600) : overrun ? 20 : 15;
  p.rpmErrors = 3;
  p.ignErrors = 1;
  p.exhaustTemp = Round(350 + rpm * 0.06 + charge);
  p.knockPeak = Round(150 + rpm * 0.05 + 20 * std::sin(13 * s));
  p.boostPwm = fullLoad ? std::max(0, Round(180 - (boost - 200))) : 0;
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
