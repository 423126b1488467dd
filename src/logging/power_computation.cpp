#include "logging/power_computation.h"

#include <algorithm>
#include <cmath>

#include "core/calibration.h"
#include "core/number_reader.h"
#include "core/program_state.h"

namespace k29 {

namespace {

// ---- Glitch limits by gear -----------------------------------------------------------------
// A limit, and for some gears a rule that takes the mean step of the last samples instead:
// above `rpmAbove` rpm, from sample 5 on, under its load condition: step + `add`, or
// `ifNegative` when that is negative.
struct GlitchRule {
  int32_t limit;
  int32_t conditionLimit;  // the limit while the load condition holds; -1: none
  int32_t rpmAbove;        // -1: no step rule
  int32_t add;
  int32_t ifNegative;
};

// Speed (0.1 km/h per sample), gears 0..6; any other gear 15. Load condition: full load.
constexpr GlitchRule kSpeedRules[] = {
    {17, -1, -1, 0, 0}, {12, -1, -1, 0, 0},  {4, -1, 2200, 2, 25}, {4, -1, 2200, 2, 20},
    {4, -1, 2200, 2, 15}, {4, -1, -1, 0, 0}, {3, -1, -1, 0, 0},
};
constexpr GlitchRule kSpeedOther{15, -1, -1, 0, 0};

// Rpm per sample, gears 0..6; any other gear 175. Load condition: pulling.
constexpr GlitchRule kRpmRules[] = {
    {175, -1, -1, 0, 0},    {175, 75, -1, 0, 0},     {175, -1, 1800, 3, 100},
    {175, -1, 2200, 2, 75}, {175, -1, 2200, 2, 50},  {175, 12, -1, 0, 0},
    {175, 10, -1, 0, 0},
};
constexpr GlitchRule kRpmOther{175, -1, -1, 0, 0};

int32_t Limit(const GlitchRule& r, int32_t rpm, int32_t i, bool condition, int32_t step) {
  if (r.conditionLimit >= 0) return condition ? r.conditionLimit : r.limit;
  if (r.rpmAbove >= 0 && rpm > r.rpmAbove && i > 4 && condition) {
    const int64_t v = int64_t{step} + r.add;
    return v < 0 ? r.ifNegative : SaturateInt32(v);
  }
  return r.limit;
}

// Speed and rpm smoothing windows, gears 0..6; any other gear 4.
constexpr int32_t kSmoothing[] = {8, 4, 4, 8, 10, 12, 15};
constexpr int32_t kSmoothingOther = 4;

// Windows that grow with the speed s (whole km/h) between two bounds, by gear class
// (below 3, 3, above 3): `base` up to `lower`, `base` + (s - lower) / `divisor` between,
// `top` from `upper` on.
struct SpeedWindow {
  int32_t lower, upper, base, divisor, top;
};
constexpr SpeedWindow kDerivativeWindows[] = {
    {80, 120, 8, 5, 16}, {90, 160, 8, 4, 25}, {120, 200, 10, 3, 36}};
constexpr SpeedWindow kPeakWindows[] = {
    {80, 120, 3, 7, 9}, {90, 160, 4, 6, 16}, {120, 200, 5, 5, 25}};

int32_t GrowingWindow(const SpeedWindow (&table)[3], int32_t gear, int32_t s) {
  const SpeedWindow& w = table[gear < 3 ? 0 : (gear == 3 ? 1 : 2)];
  if (s <= w.lower) return w.base;
  if (s >= w.upper) return w.top;
  return w.base + (s - w.lower) / w.divisor;
}

constexpr float kGravity = 9.81f;
constexpr float kAirFactor = 0.645f;
constexpr float kHpPerKw = 1.36f;
constexpr float kTorqueFactor = 7220.0f;
constexpr int32_t kFullLoadTps = 95;        // full load: strictly above
constexpr int32_t kPeakMinSpeed = 900;      // peaks only strictly above 90.0 km/h
constexpr int32_t kRunStartMaxSpeed = 30;   // standstill: speeds up to 3.0 km/h
constexpr int32_t kLowestMarkIndex = 0;     // 60 km/h: passing it launches the timed run
constexpr int32_t k80MarkIndex = 1;
constexpr int32_t k80MinTimeMs = 3500;
constexpr int32_t kBoostWindow = 4;
constexpr int32_t kHpTextEvery = 4;

int32_t Round(float v) { return SaturatingRound(v); }

PowerHistoryRow& HistoryAt(PowerRun& run, int32_t j) {
  return run.history[static_cast<std::size_t>(j) % kPowerHistorySize];
}

// The sum of member m over the segment's samples first..last (inclusive), in order, as a
// float.
float Sum(PowerRun& run, int32_t PowerHistoryRow::*m, int32_t first, int32_t last) {
  float sum = 0.0f;
  for (int32_t k = first; k <= last; ++k) sum += static_cast<float>(HistoryAt(run, k).*m);
  return sum;
}

// Moves the marks on by a point of the run at time t and speed v; `inGap`: the point lies on
// the straight line across a gap, so a moment set or a speed passed there is an estimate.
//
// The times count from the last standstill (a speed at or below 3.0 km/h) before the launch:
// the start follows the speed from the first standstill, and every later standstill before
// the launch, i.e. before the speed first passes 60 km/h from one, begins it afresh with the
// marks (a roll, a stop, a creep forward and a stop again are no part of the timed run).
// Within a standstill the start follows the speed up to the first sample above 0 since the
// standstill began or the car last stood at 0 (a car that stood at 0 and crept forward starts
// at its first sample above 0, one that slowed to a creep and went on where it slowed). Once
// launched, the run is timed: a later standstill (the car braked to a stop) ends it, and a mark
// it had not passed by then gets no time, so that no time spans the stop and a second launch;
// its passed marks keep theirs.
void UpdateMarks(PowerRun& run, int32_t t, int32_t v, bool inGap) {
  const bool still = v <= kRunStartMaxSpeed;
  const bool enteringStandstill = still && !run.atStandstill;
  run.atStandstill = still;
  if (run.runEnded) return;
  if (still && run.standstillSeen && run.marks[kLowestMarkIndex].passed == 1) {
    run.runEnded = true;
    for (AccelerationMark& mark : run.marks) {
      if (mark.passed == 0) mark = AccelerationMark{};
    }
    return;
  }
  if (enteringStandstill || v == 0) {
    run.start = AccelerationMark{};
    run.marks = {};
  }

  const auto moment = [&](AccelerationMark& mark) {
    mark.timeMs = t;
    mark.acrossGap = inGap;
  };
  const auto pass = [&](AccelerationMark& mark) {
    if (mark.passed == 0 && inGap) mark.acrossGap = true;
    mark.passed = 1;
  };
  if (still && run.start.passed == 0) {
    moment(run.start);
    run.standstillSeen = true;
  }
  for (std::size_t k = 0; k < run.marks.size(); ++k) {
    if (v <= kAccelerationMarkSpeeds[k] && run.marks[k].passed == 0) moment(run.marks[k]);
  }
  if (v > 0) pass(run.start);
  for (std::size_t k = 0; k < run.marks.size(); ++k) {
    if (v > kAccelerationMarkSpeeds[k]) pass(run.marks[k]);
  }
  // A 0-80 time below 3.5 s is not believed: the mark goes on following the speed.
  if (int64_t{run.marks[k80MarkIndex].timeMs} - run.start.timeMs < k80MinTimeMs) {
    run.marks[k80MarkIndex].passed = 0;
  }
}

}  // namespace

int32_t SpeedGlitchLimit(int32_t gear, int32_t rpm, int32_t i, bool fullLoad, int32_t step) {
  const GlitchRule& r = gear >= 0 && gear <= 6 ? kSpeedRules[gear] : kSpeedOther;
  return Limit(r, rpm, i, fullLoad, step);
}

int32_t RpmGlitchLimit(int32_t gear, int32_t rpm, int32_t i, bool pulling, int32_t step) {
  const GlitchRule& r = gear >= 0 && gear <= 6 ? kRpmRules[gear] : kRpmOther;
  return Limit(r, rpm, i, pulling, step);
}

int32_t SmoothingWindow(int32_t gear) {
  return gear >= 0 && gear <= 6 ? kSmoothing[gear] : kSmoothingOther;
}

int32_t DerivativeWindow(int32_t gear, int32_t s) { return GrowingWindow(kDerivativeWindows, gear, s); }
int32_t PeakWindow(int32_t gear, int32_t s) { return GrowingWindow(kPeakWindows, gear, s); }

RoadLoad ComputeRoadLoad(const PowerCarData& car, float vB, float a, float rpmMean) {
  RoadLoad r;
  const float weight = static_cast<float>(car.weightKg);
  r.rolling = weight * car.rollingResistance * kGravity;
  r.air = vB * kAirFactor * vB * car.cdA;
  r.inertia = weight * a;
  r.horsepower = (r.rolling + r.air + r.inertia) * vB / 1000.0f * kHpPerKw;
  r.torqueNm = rpmMean > 0.0f ? r.horsepower * kTorqueFactor / rpmMean : 0.0f;
  return r;
}

PowerCarData CurrentPowerCarData() {
  return PowerCarData{carWeightKg, rollingResistance, carCdA, revLimitRpm};
}

void PowerRunReset(PowerRun& run) {
  for (int32_t* b : run.buffers) {
    if (b != nullptr) std::fill(b, b + kPowerSampleCapacity + 1, 0);
  }
  run.sampleCount = 0;
  run.avgSpeedStep = 0;
  run.avgRpmStep = 0;
  run.start = {};
  run.standstillSeen = false;
  run.atStandstill = false;
  run.runEnded = false;
  run.marks = {};
  run.peakHp = run.peakNm = 0.0f;
  run.peakHpRpm = run.peakHpBoost = run.peakNmRpm = run.peakNmBoost = 0;
  run.firstRecordPending = 1;
  run.firstRecordTimeMs = 0;
  run.hpTextTick = 0;
  run.periodMs = 0;
  run.segmentCount = 0;
  run.segmentAfterGap = false;
  run.history = {};
  run.lastRead = LiveValues{};
  run.gaps = PowerGaps{};
}

namespace {

// Computes the segment's next sample (index run.segmentCount, which it counts up) from
// `live` at time t, into the computation's history; leaves the smoothed power and torque in
// `live`. `bridged`: a sample that did not come, on the line across a gap.
void ComputeSegmentSample(PowerRun& run, LiveValues& live, int32_t t, const PowerCarData& car, bool bridged,
                          PowerSampleResult& result) {
  using H = PowerHistoryRow;
  const int32_t i = run.segmentCount;
  const int32_t gear = live.gear;
  const bool fullLoad = live.tpsPercent > kFullLoadTps;
  PowerHistoryRow& row = HistoryAt(run, i);
  row = PowerHistoryRow{};

  // 1-2. Time, speed and the speed glitch filter (rises only).
  row.timeMs = t;
  if (i > 1) {
    const int32_t limit = SpeedGlitchLimit(gear, live.engineRpm, i, fullLoad, run.avgSpeedStep);
    const int32_t previous = HistoryAt(run, i - 1).speed;
    if (int64_t{live.vehicleSpeed} - previous > limit) {
      live.vehicleSpeed = SaturateInt32(int64_t{previous} + limit);
    }
  }
  row.speed = live.vehicleSpeed;

  // 3. Rpm and its glitch filter.
  if (i > 1) {
    const bool pulling = int64_t{live.engineRpm} < int64_t{car.revLimitRpm} - 200 && fullLoad;
    const int32_t limit = RpmGlitchLimit(gear, live.engineRpm, i, pulling, run.avgRpmStep);
    const int32_t previous = HistoryAt(run, i - 1).rpm;
    if (int64_t{live.engineRpm} - previous > limit) {
      live.engineRpm = SaturateInt32(int64_t{previous} + limit);
    }
  }
  row.rpm = live.engineRpm;

  // 4. The boost as read (the other values are stored as read by the caller).
  row.boost = live.boostKpa;

  // 5. Boost smoothed over 4 samples (the buffer keeps the unsmoothed value).
  {
    const int32_t first = i < kBoostWindow ? 0 : i - kBoostWindow + 1;
    live.boostKpa = Round(Sum(run, &H::boost, first, i) / static_cast<float>(i - first + 1));
  }

  // 6. Speed and rpm smoothed over w samples.
  float rpmMean = 0.0f;
  {
    const int32_t w = SmoothingWindow(gear);
    const int32_t first = i < w ? 0 : i - w + 1;
    const float count = static_cast<float>(i - first + 1);
    row.smoothedSpeed = Round(Sum(run, &H::speed, first, i) / count);
    rpmMean = Sum(run, &H::rpm, first, i) / count;
    row.smoothedRpm = Round(rpmMean);
  }

  // 7. Run-time marks.
  UpdateMarks(run, t, live.vehicleSpeed, bridged);

  // 8-9. Acceleration from two windows, then power and torque.
  const int32_t s = live.vehicleSpeed / 10;
  float horsepower = 0.0f;
  float torque = 0.0f;
  // After a gap too long to bridge, a sample whose windows are not yet whole (its derivative
  // taken from unsmoothed speeds over a few samples, or none yet) has no figure and holds no
  // peak: at speed such a window makes a peak of the speed's rounding, and the 0 of the first
  // samples is no power the car had.
  bool hasFigure = !run.segmentAfterGap || i > 4;
  if (i > 4) {
    const int32_t n = DerivativeWindow(gear, s);
    int32_t m = 0;
    int32_t d = 0;
    float earlierSpeed = 0, laterSpeed = 0, earlierTime = 0, laterTime = 0, earlierRpm = 0,
          laterRpm = 0;
    if (i < n + 2) {
      m = i;
      d = m;
      earlierSpeed = Sum(run, &H::speed, 0, i - 1);
      laterSpeed = Sum(run, &H::speed, 1, i);
      earlierTime = Sum(run, &H::timeMs, 0, i - 1);
      laterTime = Sum(run, &H::timeMs, 1, i);
      earlierRpm = Sum(run, &H::rpm, 0, i - 1);
      laterRpm = Sum(run, &H::rpm, 1, i);
    } else {
      m = n;
      d = 2 * n;
      laterSpeed = Sum(run, &H::smoothedSpeed, i - n + 1, i);
      earlierSpeed = Sum(run, &H::smoothedSpeed, i - n - 1, i - 2);
      laterTime = Sum(run, &H::timeMs, i - n + 1, i);
      earlierTime = Sum(run, &H::timeMs, i - n - 1, i - 2);
      laterRpm = Sum(run, &H::smoothedRpm, i - n + 1, i);
      earlierRpm = Sum(run, &H::smoothedRpm, i - n - 1, i - 2);
    }
    const float fm = static_cast<float>(m);
    run.avgSpeedStep = Round((laterSpeed - earlierSpeed) / static_cast<float>(d));
    run.avgRpmStep = SaturatingTrunc(laterRpm - earlierRpm) / d;
    const float vA = earlierSpeed / 36.0f / fm;
    const float vB = laterSpeed / 36.0f / fm;
    const float tA = earlierTime / 1000.0f / fm;
    const float tB = laterTime / 1000.0f / fm;
    const float a = tB > tA ? (vB - vA) / (tB - tA) : 0.0f;

    const RoadLoad load = ComputeRoadLoad(car, vB, a, rpmMean);
    horsepower = load.horsepower;
    torque = load.torqueNm;
    row.rawPower = Round(horsepower);
    if (torque < 0.0f) torque = 0.0f;
    row.rawTorque = Round(torque);
    live.horsepower = horsepower;
    live.torqueNm = torque;
    if (++run.hpTextTick >= kHpTextEvery) {
      result.hpTextDue = true;
      run.hpTextTick = 0;
    }

    // 10. Peak smoothing.
    const int32_t p = PeakWindow(gear, s);
    if (run.segmentAfterGap && (i < n + 2 || i < p + 4)) hasFigure = false;
    const int32_t first = i < p + 4 ? 5 : i - p + 1;
    const float count = static_cast<float>(i - first + 1);
    horsepower = Sum(run, &H::rawPower, first, i) / count;
    torque = Sum(run, &H::rawTorque, first, i) / count;
  }

  // 11. The peaks.
  live.horsepower = horsepower;
  live.torqueNm = torque;
  result.hasFigure = hasFigure;
  if (live.vehicleSpeed > kPeakMinSpeed && hasFigure) {
    if (horsepower > run.peakHp) {
      run.peakHp = horsepower;
      run.peakHpRpm = Round(rpmMean);
      run.peakHpBoost = live.boostKpa;
      result.peakHpChanged = true;
    }
    if (torque > run.peakNm) {
      run.peakNm = torque;
      run.peakNmRpm = Round(rpmMean);
      run.peakNmBoost = live.boostKpa;
      result.peakNmChanged = true;
    }
  }
  run.segmentCount = i < INT32_MAX ? i + 1 : i;
}

// A computed figure as the buffers hold it: never kNoPowerFigure (a figure that low stays one
// above it).
int32_t StoredFigure(int32_t v) { return std::max(v, kNoPowerFigure + 1); }

// Stores the played sample `read` (as read) at index `i` of the sample buffers, with what the
// computation made of it: its history row and the smoothed power and torque in `computed`,
// or no figure for power and torque when it has none.
void StoreSample(PowerRun& run, int32_t i, const LiveValues& read, const PowerHistoryRow& row,
                 const LiveValues& computed, bool hasFigure) {
  run.At(kTimeSamples, i) = row.timeMs;
  run.At(kSpeedSamples, i) = row.speed;
  run.At(kRpmSamples, i) = row.rpm;
  run.At(kAfrSamples, i) = read.afr;
  run.At(kTpsSamples, i) = read.tpsPercent;
  run.At(kBoostSamples, i) = read.boostKpa;
  run.At(kGearSamples, i) = read.gear;
  run.At(kAirTempSamples, i) = read.airTemp;
  run.At(kItcTempSamples, i) = read.itcTemp;
  run.At(kExhaustTempSamples, i) = read.exhaustTemp;
  run.At(kInjTimeSamples, i) = read.injTime;
  run.At(kIgnTimeSamples, i) = read.ignTime;
  run.At(kKnockSamples, i) = read.knockPeak;
  run.At(kBoostPwmSamples, i) = read.boostPwm;
  run.At(kSmoothedSpeedSamples, i) = row.smoothedSpeed;
  run.At(kSmoothedRpmSamples, i) = row.smoothedRpm;
  run.At(kRawPowerSamples, i) = hasFigure ? StoredFigure(row.rawPower) : kNoPowerFigure;
  run.At(kRawTorqueSamples, i) = hasFigure ? StoredFigure(row.rawTorque) : kNoPowerFigure;
  run.At(kPowerSamples, i) = hasFigure ? StoredFigure(Round(computed.horsepower)) : kNoPowerFigure;
  run.At(kTorqueSamples, i) = hasFigure ? StoredFigure(Round(computed.torqueNm)) : kNoPowerFigure;
}

// The value a share `part` / `whole` of the way from `from` to `to`, to the nearest.
int32_t OnTheLine(int32_t from, int32_t to, int64_t part, int64_t whole) {
  const double v = static_cast<double>(from) +
                   (static_cast<double>(to) - from) * static_cast<double>(part) / static_cast<double>(whole);
  return SaturateInt32(std::llround(v));
}

// Across a gap too long to bridge, the run-time marks still follow the speed on the straight
// line to the next sample, at one point per period (fewer over a very long gap): a speed
// passed within the gap is given a moment within it, never the moment before it.
void FollowMarksAcross(PowerRun& run, const PowerHistoryRow& before, const LiveValues& next, int64_t step) {
  constexpr int64_t kMostPoints = 4096;
  const int64_t points = std::clamp<int64_t>(step / run.periodMs, 1, kMostPoints);
  for (int64_t j = 1; j < points; ++j) {
    UpdateMarks(run, SaturateInt32(int64_t{before.timeMs} + step * j / points),
                OnTheLine(before.speed, next.vehicleSpeed, j, points), true);
  }
}

// A gap before the sample `next` at time t: counted; bridged when short, else the
// computation starts afresh.
void MeetGap(PowerRun& run, const LiveValues& next, int64_t step, const PowerCarData& car,
             PowerSampleResult& result) {
  const int32_t lastMs = HistoryAt(run, run.segmentCount - 1).timeMs;
  const int64_t missing = step - run.periodMs;
  ++run.gaps.count;
  if (missing > run.gaps.longestMs) {
    run.gaps.longestMs = SaturateInt32(missing);
    run.gaps.longestAtMs = lastMs;
  }
  result.gapMet = true;
  if (missing > kPowerGapBridgeMaxMs) {
    FollowMarksAcross(run, HistoryAt(run, run.segmentCount - 1), next, step);
    run.segmentCount = 0;
    run.segmentAfterGap = true;
    return;
  }
  // The samples that did not come, evenly over the step: speed and rpm on the line from
  // where the computation left them to the next sample, the rest as the sample before.
  const PowerHistoryRow before = HistoryAt(run, run.segmentCount - 1);
  const int64_t steps = std::max<int64_t>(std::llround(static_cast<double>(step) / run.periodMs), 2);
  for (int64_t j = 1; j < steps; ++j) {
    LiveValues bridged = run.lastRead;
    bridged.vehicleSpeed = OnTheLine(before.speed, next.vehicleSpeed, j, steps);
    bridged.engineRpm = OnTheLine(before.rpm, next.engineRpm, j, steps);
    const int32_t time = SaturateInt32(int64_t{lastMs} + step * j / steps);
    PowerSampleResult part;
    ComputeSegmentSample(run, bridged, time, car, true, part);
    result.hpTextDue = result.hpTextDue || part.hpTextDue;
    result.peakHpChanged = result.peakHpChanged || part.peakHpChanged;
    result.peakNmChanged = result.peakNmChanged || part.peakNmChanged;
  }
}

}  // namespace

PowerSampleResult ComputePowerSample(PowerRun& run, LiveValues& live, int32_t logTimeMs,
                                     const PowerCarData& car) {
  PowerSampleResult result;
  const int32_t i = run.sampleCount;
  if (i < 0 || i > kPowerSampleCapacity) return result;
  if (run.periodMs > 0 && run.segmentCount > 0) {
    const int64_t step = int64_t{logTimeMs} - HistoryAt(run, run.segmentCount - 1).timeMs;
    if (step > 2 * int64_t{run.periodMs}) MeetGap(run, live, step, car, result);
  }
  run.lastRead = live;
  ComputeSegmentSample(run, live, logTimeMs, car, false, result);
  StoreSample(run, i, run.lastRead, HistoryAt(run, run.segmentCount - 1), live, result.hasFigure);
  return result;
}

bool HoldsPowerFigure(const PowerRun& run, PowerBuffer b, int32_t i) {
  const bool figureBuffer = b == kPowerSamples || b == kTorqueSamples || b == kRawPowerSamples || b == kRawTorqueSamples;
  return !figureBuffer || run.At(b, i) != kNoPowerFigure;
}

bool PowerFiguresThrough(const PowerRun& run, int32_t first, int32_t last) {
  if (run.buffers[kPowerSamples] == nullptr || run.buffers[kTorqueSamples] == nullptr) return false;
  const int32_t from = std::max(first, 0);
  const int32_t to = std::min({last, run.sampleCount - 1, kPowerSampleCapacity});
  for (int32_t i = from; i <= to; ++i) {
    if (!HoldsPowerFigure(run, kPowerSamples, i) || !HoldsPowerFigure(run, kTorqueSamples, i)) return false;
  }
  return true;
}

bool RunTimeAcrossGap(const PowerRun& run, std::size_t k) {
  return k < run.marks.size() && (run.marks[k].acrossGap || run.start.acrossGap);
}

bool RunTimesFromStandstill(const PowerRun& run) { return run.start.passed == 0 || run.standstillSeen; }

void PowerPeriodFinder::Add(int32_t recordTimeMs) {
  if (started_ && recordTimeMs == lastMs_) return;
  if (started_) {
    const int64_t step = int64_t{recordTimeMs} - lastMs_;
    if (step > 0 && step <= kLongestPeriodMs) ++counts_[static_cast<std::size_t>(step)];
  }
  started_ = true;
  lastMs_ = recordTimeMs;
}

int32_t PowerPeriodFinder::PeriodMs() const {
  int64_t steps = 0;
  for (const int32_t count : counts_) steps += count;
  // The lower middle step: a clock that jitters by a millisecond, or a few holes, move it
  // by no more than that.
  int64_t seen = 0;
  for (int32_t step = 1; step <= kLongestPeriodMs; ++step) {
    seen += counts_[static_cast<std::size_t>(step)];
    if (steps > 0 && 2 * seen >= steps) return step;
  }
  return 0;
}

PowerRun& ProgramPowerRun() {
  static PowerRun run;
  if (LogSampleBuffers.size() < static_cast<std::size_t>(kPowerBufferCount)) {
    LogSampleBuffers.resize(kLogSampleBufferCount);
  }
  for (int b = 0; b < kPowerBufferCount; ++b) {
    std::vector<int32_t>& buffer = LogSampleBuffers[static_cast<std::size_t>(b)];
    if (buffer.size() < static_cast<std::size_t>(kPowerSampleCapacity) + 1) {
      buffer.assign(static_cast<std::size_t>(kPowerSampleCapacity) + 1, 0);
    }
    run.buffers[static_cast<std::size_t>(b)] = buffer.data();
  }
  return run;
}

}  // namespace k29
