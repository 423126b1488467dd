// The power computation: a synthetic run against values worked out by
// power_run_expected.py (beside this file) from the formulas, the glitch, smoothing and
// window tables, the forces, the run-time marks, the peaks and short runs.
#include "logging/power_computation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ecu_link/live_values.h"
#include "logging/power_logging_timer.h"

namespace k29 {
namespace {

struct In {
  int32_t t, speed, rpm, gear, tps, boost;
};

class PowerComputationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    storage.assign(kPowerBufferCount, std::vector<int32_t>(kPowerSampleCapacity + 1, -1));
    for (int b = 0; b < kPowerBufferCount; ++b) run.buffers[b] = storage[b].data();
    PowerRunReset(run);
  }
  // Computes one sample; returns the LiveValues as the sample left them.
  LiveValues Add(const In& in) {
    LiveValues live{};
    live.vehicleSpeed = in.speed;
    live.engineRpm = in.rpm;
    live.gear = in.gear;
    live.tpsPercent = in.tps;
    live.boostKpa = in.boost;
    last = ComputePowerSample(run, live, in.t, car);
    ++run.sampleCount;
    return live;
  }
  int32_t At(PowerBuffer b, int i) const { return storage[b][static_cast<std::size_t>(i)]; }

  std::vector<std::vector<int32_t>> storage;
  PowerRun run;
  PowerCarData car{1500, 0.015f, 0.6f, 7000};
  PowerSampleResult last;
};

void ExpectRelative(float actual, float expected) {
  if (expected == 0.0f) {
    EXPECT_EQ(actual, 0.0f);
  } else {
    EXPECT_NEAR(actual, expected, std::fabs(expected) * 1e-4f);
  }
}

TEST_F(PowerComputationTest, SyntheticRunMatchesTheFormulas) {
  // i, rawPowerSamples, rawTorqueSamples, powerSamples, torqueSamples, horsepower, torqueNm
  struct Row {
    int i;
    int32_t rawPower, rawTorque, power, torque;
    float hp, nm;
  };
  const Row expected[] = {
      {0, 0, 0, 0, 0, 0.0f, 0.0f},
      {1, 0, 0, 0, 0, 0.0f, 0.0f},
      {2, 0, 0, 0, 0, 0.0f, 0.0f},
      {3, 0, 0, 0, 0, 0.0f, 0.0f},
      {4, 0, 0, 0, 0, 0.0f, 0.0f},
      {5, 82, 341, 82, 341, 82.0f, 341.0f},
      {6, 82, 331, 82, 336, 82.0f, 336.0f},
      {7, 83, 322, 82, 331, 82.33334f, 331.3333f},
      {8, 83, 313, 83, 322, 82.66666f, 322.0f},
      {9, 84, 305, 83, 313, 83.33334f, 313.3333f},
      {10, 76, 269, 81, 296, 81.0f, 295.6667f},
      {11, 82, 281, 81, 285, 80.66666f, 285.0f},
      {12, 86, 285, 81, 278, 81.33334f, 278.3333f},
      {13, 87, 280, 85, 282, 85.0f, 282.0f},
      {14, 88, 276, 87, 280, 87.0f, 280.3333f},
  };
  for (const Row& r : expected) {
    SCOPED_TRACE(r.i);
    const LiveValues live = Add({25 * r.i, 300 + 4 * r.i, 1500 + 64 * r.i, 2, 50, 100});
    EXPECT_EQ(At(kRawPowerSamples, r.i), r.rawPower);
    EXPECT_EQ(At(kRawTorqueSamples, r.i), r.rawTorque);
    EXPECT_EQ(At(kPowerSamples, r.i), r.power);
    EXPECT_EQ(At(kTorqueSamples, r.i), r.torque);
    ExpectRelative(live.horsepower, r.hp);
    ExpectRelative(live.torqueNm, r.nm);
    EXPECT_EQ(At(kSpeedSamples, r.i), 300 + 4 * r.i) << "rises within the limits pass";
  }
  EXPECT_EQ(run.sampleCount, 15);
  EXPECT_EQ(At(kPowerSamples, 15), 0) << "beyond the samples the buffers stay cleared";
}

TEST_F(PowerComputationTest, GlitchLimitTables) {
  struct Case {
    int32_t gear, rpm, i;
    bool condition;
    int32_t step;
    int32_t speedLimit, rpmLimit;
  };
  const Case cases[] = {
      {3, 4000, 10, true, 5, 7, 7},      // step + 2
      {2, 1500, 10, true, 5, 4, 175},    // below 1800 / 2200 rpm: the plain limits
      {4, 3000, 5, true, -3, 15, 50},    // step + 2 negative: 15 km/h-tenths, 50 rpm
      {4, 3000, 4, true, -3, 4, 175},    // from sample 5 on only
      {2, 3000, 10, false, 9, 4, 175},   // not under load
      {7, 3000, 10, true, 0, 15, 175},
      {-1, 3000, 10, true, 0, 15, 175},
      {0, 3000, 10, true, 0, 17, 175},
      {1, 6000, 10, true, 0, 12, 75},
      {1, 6000, 10, false, 0, 12, 175},
      {5, 6000, 10, true, 0, 4, 12},
      {6, 6000, 10, true, 0, 3, 10},
      {2, 2000, 10, true, -5, 25, 100},  // rpm rule from 1800 on; speed rule not yet
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "gear " << c.gear << " rpm " << c.rpm << " i " << c.i);
    if (c.gear == 2 && c.rpm == 2000) {
      EXPECT_EQ(SpeedGlitchLimit(c.gear, c.rpm, c.i, c.condition, c.step), 4);
    } else {
      EXPECT_EQ(SpeedGlitchLimit(c.gear, c.rpm, c.i, c.condition, c.step), c.speedLimit);
    }
    EXPECT_EQ(RpmGlitchLimit(c.gear, c.rpm, c.i, c.condition, c.step), c.rpmLimit);
  }
  EXPECT_EQ(SmoothingWindow(7), 4);
  EXPECT_EQ(SmoothingWindow(6), 15);
  struct W {
    int32_t gear, s, n, p;
  };
  for (const W& w : {W{2, 80, 8, 3}, W{2, 100, 12, 5}, W{2, 120, 16, 9}, W{3, 90, 8, 4},
                     W{3, 130, 18, 10}, W{3, 160, 25, 16}, W{4, 120, 10, 5}, W{5, 170, 26, 15},
                     W{6, 250, 36, 25}}) {
    EXPECT_EQ(DerivativeWindow(w.gear, w.s), w.n) << w.gear << " " << w.s;
    EXPECT_EQ(PeakWindow(w.gear, w.s), w.p) << w.gear << " " << w.s;
  }
}

TEST_F(PowerComputationTest, FiltersCutRisesOnly) {
  // Gear 3, previous speed 1000, new 1030, mean step 5, 4000 rpm, full throttle, sample 10.
  for (int i = 0; i < 10; ++i) Add({100 * i, 1000, 4000, 3, 100, 100});
  run.avgSpeedStep = 5;
  LiveValues live = Add({1000, 1030, 4000, 3, 100, 100});
  EXPECT_EQ(live.vehicleSpeed, 1007);
  EXPECT_EQ(At(kSpeedSamples, 10), 1007);

  // Gear 1 at 6000 rpm, rev limit 7000: pulling at throttle 96 cuts a rise of 76 to 75.
  SetUp();
  Add({0, 100, 5924, 1, 96, 100});
  Add({100, 100, 5924, 1, 96, 100});
  live = Add({200, 100, 6000, 1, 96, 100});
  EXPECT_EQ(live.engineRpm, 5999);
  SetUp();
  Add({0, 100, 5924, 1, 95, 100});
  Add({100, 100, 5924, 1, 95, 100});
  live = Add({200, 100, 6000, 1, 95, 100});
  EXPECT_EQ(live.engineRpm, 6000) << "at 95 % the limit is 175";

  // Falls are never cut; a rise of 4 in gear 2 passes, 5 is cut to 4.
  SetUp();
  Add({0, 500, 3000, 2, 100, 100});
  Add({100, 500, 3000, 2, 100, 100});
  EXPECT_EQ(Add({200, 100, 500, 2, 100, 100}).vehicleSpeed, 100);
  EXPECT_EQ(At(kRpmSamples, 2), 500);
  EXPECT_EQ(Add({300, 104, 500, 2, 100, 100}).vehicleSpeed, 104);
  EXPECT_EQ(Add({400, 109, 500, 2, 100, 100}).vehicleSpeed, 108);
}

TEST_F(PowerComputationTest, BoostIsSmoothedOverFourSamples) {
  const int32_t boosts[] = {100, 110, 120, 200, 96};
  // 132.5 and 131.5 both round to the even 132.
  const int32_t smoothed[] = {100, 105, 110, 132, 132};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Add({100 * i, 500, 3000, 2, 50, boosts[i]}).boostKpa, smoothed[i]) << i;
    EXPECT_EQ(At(kBoostSamples, i), boosts[i]);
  }
}

TEST_F(PowerComputationTest, ForcesPowerAndTorque) {
  const RoadLoad r = ComputeRoadLoad(car, 30.0f, 2.0f, 5000.0f);
  EXPECT_NEAR(r.rolling, 220.725f, 1e-3f);
  EXPECT_NEAR(r.air, 348.3f, 1e-3f);
  EXPECT_NEAR(r.inertia, 3000.0f, 1e-3f);
  EXPECT_NEAR(r.horsepower, 145.62f, 0.005f);
  EXPECT_NEAR(r.torqueNm, 210.3f, 0.05f);
  EXPECT_EQ(ComputeRoadLoad(car, 30.0f, 2.0f, 0.0f).torqueNm, 0.0f);
  EXPECT_EQ(ComputeRoadLoad(car, 30.0f, 2.0f, -5.0f).torqueNm, 0.0f);
  // Car data of 0: no power.
  EXPECT_EQ(ComputeRoadLoad(PowerCarData{}, 30.0f, 2.0f, 5000.0f).horsepower, 0.0f);
}

TEST_F(PowerComputationTest, DecelerationGivesNegativePowerAndZeroTorque) {
  for (int i = 0; i < 8; ++i) Add({100 * i, 1500 - 30 * i, 4000, 3, 0, 100});
  EXPECT_LT(At(kRawPowerSamples, 7), 0);
  EXPECT_EQ(At(kRawTorqueSamples, 7), 0);
  EXPECT_LT(At(kPowerSamples, 7), 0);
}

TEST_F(PowerComputationTest, TimesThatDoNotAdvanceGiveNoAcceleration) {
  for (int i = 0; i < 6; ++i) Add({1000 - 10 * i, 1000 + 17 * i, 4000, 0, 0, 100});
  // Only the rolling and air forces remain: at 6 samples the raw windows give vB from the
  // later five speeds.
  const float vB = (1017 + 1034 + 1051 + 1068 + 1085) / 36.0f / 5.0f;
  const RoadLoad r = ComputeRoadLoad(car, vB, 0.0f, 1.0f);
  EXPECT_EQ(At(kRawPowerSamples, 5), static_cast<int32_t>(std::nearbyint(r.horsepower)));
}

TEST_F(PowerComputationTest, FewerThanSixSamplesHaveNoPower) {
  for (int i = 0; i < 5; ++i) {
    const LiveValues live = Add({100 * i, 1000 + 17 * i, 5000, 0, 100, 100});
    EXPECT_EQ(live.horsepower, 0.0f);
    EXPECT_EQ(At(kPowerSamples, i), 0);
    EXPECT_EQ(At(kRawPowerSamples, i), 0);
  }
  EXPECT_EQ(run.peakHp, 0.0f);
}

TEST_F(PowerComputationTest, PeaksOnlyAbove90KmH) {
  struct Case {
    int32_t last;
    bool peak;
  };
  for (const Case& c : {Case{899, false}, Case{900, false}, Case{901, true}}) {
    SetUp();
    for (int i = 0; i < 5; ++i) Add({100 * i, 880 + 4 * i, 5000, 0, 100, 150});
    Add({500, c.last, 5000, 0, 100, 150});
    EXPECT_GT(At(kPowerSamples, 5), 0);
    EXPECT_EQ(run.peakHp > 0.0f, c.peak) << c.last;
    EXPECT_EQ(last.peakHpChanged, c.peak);
    if (c.peak) {
      EXPECT_EQ(run.peakHpRpm, 5000);
      EXPECT_EQ(run.peakHpBoost, 150);
      EXPECT_EQ(run.peakNmRpm, 5000);
    }
  }
}

TEST_F(PowerComputationTest, ZeroTo80MarkNeedsThreeAndAHalfSeconds) {
  // Standstill at 0 ms, rolling at 100 ms (the start time), 17 a sample in gear 0.
  Add({0, 0, 1000, 0, 100, 100});
  int32_t v = 10;
  int32_t t = 100;
  Add({t, v, 1000, 0, 100, 100});
  while (v + 17 <= 800) {
    v += 17;
    t += 70;  // the last sample at or below 80.0 km/h lands 3.4 s after the start
    Add({t, v, 1000, 0, 100, 100});
  }
  // Move the last sample at or below 800 to exactly 3.4 s after the start.
  ASSERT_EQ(run.start.timeMs, 100);
  run.marks[1].timeMs = 3500;
  Add({3600, v + 17, 1000, 0, 100, 100});
  EXPECT_EQ(run.marks[1].passed, 0) << "3.4 s: not believed";
  // Back to 80.0 km/h 3.6 s after the start, then above it again.
  Add({3700, 800, 1000, 0, 100, 100});
  Add({3800, 817, 1000, 0, 100, 100});
  EXPECT_EQ(run.marks[1].passed, 1);
  EXPECT_EQ(run.marks[1].timeMs - run.start.timeMs, 3600);
  EXPECT_EQ(run.marks[0].passed, 1);
  EXPECT_EQ(run.marks[2].timeMs, 3800) << "100 km/h: still following the speed";
  EXPECT_EQ(run.marks[2].passed, 0);
}

// The run times count from the start mark, which only a sample at or below 3.0 km/h gives a
// moment. Runs rising by 1.0 km/h every 100 ms in first gear from a first speed of 0, 3.0,
// 3.1 and 40.0 km/h. From 0 the start is the first sample above 0 (100 ms), and 60, 80 and
// 100 km/h are last not exceeded at samples 60, 80 and 100: 5.900, 7.900, 9.900. From
// 3.0 km/h the first sample is the start, and the marks fall at samples 57, 77 and 97. From
// 3.1 km/h (or 40.0) no standstill was seen: counted from the first sample the times would
// read 5.600 (2.000), no time from standstill; none is shown.
TEST_F(PowerComputationTest, RunTimesCountOnlyFromAStandstillAtTheStart) {
  struct Case {
    int32_t firstSpeed;
    bool fromStandstill;
    const char* to60;
    const char* to80;
    const char* to100;
  };
  const Case cases[] = {
      {0, true, "5.900", "7.900", "9.900"},
      {30, true, "5.700", "7.700", "9.700"},
      {31, false, "", "", ""},
      {400, false, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firstSpeed);
    PowerRunReset(run);
    for (int32_t k = 0; k <= 110; ++k) Add({100 * k, c.firstSpeed + 10 * k, 3000, 1, 100, 100});
    ASSERT_EQ(run.marks[2].passed, 1) << "past 100 km/h";
    EXPECT_EQ(RunTimesFromStandstill(run), c.fromStandstill);
    EXPECT_EQ(FormatPowerRunTime(run, 0), c.to60);
    EXPECT_EQ(FormatPowerRunTime(run, 1), c.to80);
    EXPECT_EQ(FormatPowerRunTime(run, 2), c.to100);
  }
}

// A speed profile in 0.1 km/h, one sample every 100 ms from the first speed on: a leg goes
// from where the last one left the speed to `to` by `step` a sample (the last sample landing
// on `to`), or holds the speed for `samples` samples.
struct Leg {
  int32_t to = 0, step = 0, samples = 0;
};
Leg Ramp(int32_t to, int32_t step) { return Leg{to, step, 0}; }
Leg Hold(int32_t samples) { return Leg{0, 0, samples}; }
// Samples first ... first + count - 1 of a profile that never came.
struct Missing {
  int32_t first = 0, count = 0;
};

std::vector<int32_t> Profile(int32_t first, const std::vector<Leg>& legs) {
  std::vector<int32_t> speeds{first};
  for (const Leg& leg : legs) {
    if (leg.step == 0) {
      speeds.insert(speeds.end(), static_cast<std::size_t>(leg.samples), speeds.back());
      continue;
    }
    while (speeds.back() != leg.to) speeds.push_back(speeds.back() + leg.step);
  }
  return speeds;
}

// The run times count from the last standstill (at or below 3.0 km/h) before the launch, the
// first passing of 60 km/h from a standstill. Every run is in first gear (speed rises are
// never clipped at 1.0 km/h a sample), one sample every 100 ms; a launch from 0 rises by
// 1.0 km/h a sample, so it starts at its first sample above 0 and passes 60, 80 and 100 km/h
// 60, 80 and 100 samples after the last 0: 5.900, 7.900, 9.900, whichever roll or stops came
// before. By sample n:
// - rolls at 20 km/h to 0 at n = 20, stands to n = 25, launches: start 26, marks 85, 105, 125;
// - rolls at 80 km/h (past 60 and 80) to 0 at n = 40 by 2.0 a sample, stands to n = 43,
//   launches: the marks the roll passed count again from the stop: start 44, marks 103 ...;
// - rolls at 40 km/h, slows to 4.0 km/h at n = 36 and pulls away: never at standstill, none;
// - creeps from 0 to 20 km/h and back to 0 at n = 40, to 15 km/h and back to 0 at n = 70,
//   stands to n = 72, launches: start 73 (from the first standstill: 13.100 for 0-60);
// - creeps from 0 to 20 km/h, slows to 2.0 km/h at n = 38 (3.0 km/h at n = 37), creeps on
//   at 2.0 km/h to n = 48, pulls away from there: a standstill without a stop counts from the
//   sample it began, 37; 60, 80, 100 km/h are last not exceeded at n = 106, 126, 146;
// - launches from 0, past 60 km/h to 70 at n = 70, brakes to 0 at n = 105 (2.0 km/h at
//   n = 104) and launches again: the first launch is the timed run, from n = 1; 0-60 from it
//   (mark at n = 60); 80 and 100 km/h, never passed in it, have no time (not 18.900 and
//   20.900 across the stop and the second launch);
// - rolls from 50 km/h up to 70 with a gap over 60 km/h (samples 5 ... 14 missing), brakes to
//   0 at n = 55, stands to n = 58, launches: start 59; no time is marked "~";
// - the first run with the launch's samples 80 ... 95 missing (1.7 s step, 60 km/h in it):
//   0-60 is an estimate, "~5.900", the others are not.
TEST_F(PowerComputationTest, RunTimesCountFromTheLastStandstillBeforeTheLaunch) {
  struct Case {
    const char* name;
    std::vector<int32_t> speeds;
    Missing hole;
    bool fromStandstill;
    const char* times[3];  // 0-60, 0-80, 0-100 as shown: "" for none
  };
  const Case cases[] = {
      {"roll, stop, launch", Profile(200, {Ramp(0, -10), Hold(5), Ramp(1100, 10)}), {}, true,
       {"5.900", "7.900", "9.900"}},
      {"roll past 80 km/h, stop, launch", Profile(800, {Ramp(0, -20), Hold(3), Ramp(1100, 10)}), {}, true,
       {"5.900", "7.900", "9.900"}},
      {"never stands still", Profile(400, {Ramp(40, -10), Ramp(1100, 10)}), {}, false, {"", "", ""}},
      {"two stops", Profile(0, {Ramp(200, 10), Ramp(0, -10), Ramp(150, 10), Ramp(0, -10), Hold(2), Ramp(1100, 10)}),
       {}, true, {"5.900", "7.900", "9.900"}},
      {"slows to a creep, no stop", Profile(0, {Ramp(200, 10), Ramp(20, -10), Hold(10), Ramp(1100, 10)}), {}, true,
       {"6.900", "8.900", "10.900"}},
      {"stops after 60 km/h", Profile(0, {Ramp(700, 10), Ramp(0, -20), Hold(5), Ramp(1100, 10)}), {}, true,
       {"5.900", "", ""}},
      {"gap in the roll", Profile(500, {Ramp(700, 10), Ramp(0, -20), Hold(3), Ramp(1100, 10)}), {5, 10}, true,
       {"5.900", "7.900", "9.900"}},
      {"gap in the launch", Profile(200, {Ramp(0, -10), Hold(5), Ramp(1100, 10)}), {80, 16}, true,
       {"~5.900", "7.900", "9.900"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PowerRunReset(run);
    run.periodMs = 100;
    for (int32_t n = 0; n < static_cast<int32_t>(c.speeds.size()); ++n) {
      if (n >= c.hole.first && n < c.hole.first + c.hole.count) continue;
      Add({100 * n, c.speeds[static_cast<std::size_t>(n)], 3000, 1, 100, 100});
    }
    EXPECT_EQ(run.gaps.count, c.hole.count > 0 ? 1 : 0);
    EXPECT_EQ(RunTimesFromStandstill(run), c.fromStandstill);
    for (std::size_t k = 0; k < 3; ++k) {
      SCOPED_TRACE(kAccelerationMarkSpeeds[k]);
      const AccelerationMark& mark = run.marks[k];
      EXPECT_EQ(mark.passed == 1 ? FormatPowerRunTime(run, k) : "", c.times[k]);
      // A mark without a time shown has none at all: the window leaves its text empty.
      if (mark.passed == 0) {
        EXPECT_EQ(mark.timeMs, 0);
      }
    }
  }
}

}  // namespace
}  // namespace k29
