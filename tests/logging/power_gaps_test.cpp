// Gaps in a played power run: samples that never came (a hole in the ECU's stream, lines
// lost, a loose cable) must not turn into a peak that is not there. The simulated ECU's run
// is played whole and with holes cut into it; the figures with holes are held against the
// whole run's.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "logging/power_computation.h"
#include "logging/power_logging_timer.h"
#include "logging/simulated_power_run.h"

namespace k29 {
namespace {

using test::PowerRunHole;
using test::RecordedPowerSample;

constexpr int32_t kStep = test::kSimulatedRunStepMs;
// The calibration's car, as the simulated run drives it.
constexpr PowerCarData kCar{1450, 0.02f, 0.624f, 7000};

class PowerGapsTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void Reset() {
    storage.assign(kPowerBufferCount, std::vector<int32_t>(kPowerSampleCapacity + 1, -1));
    for (int b = 0; b < kPowerBufferCount; ++b) run.buffers[static_cast<std::size_t>(b)] = storage[b].data();
    PowerRunReset(run);
  }
  // Plays `samples` as a playback does: the period found from their times, then one sample
  // per record.
  void Play(const std::vector<RecordedPowerSample>& samples, bool lookForGaps = true) {
    Reset();
    PowerPeriodFinder finder;
    for (const RecordedPowerSample& s : samples) finder.Add(s.timeMs);
    run.periodMs = lookForGaps ? finder.PeriodMs() : 0;
    for (const RecordedPowerSample& s : samples) {
      LiveValues live = s.live;
      ComputePowerSample(run, live, s.timeMs, kCar);
      ++run.sampleCount;
    }
  }
  int32_t At(PowerBuffer b, int i) const { return storage[static_cast<std::size_t>(b)][static_cast<std::size_t>(i)]; }

  std::vector<std::vector<int32_t>> storage;
  PowerRun run;
};

struct Figures {
  float hp = 0, nm = 0;
  AccelerationMark start;
  std::array<AccelerationMark, kAccelerationMarkSpeeds.size()> marks{};
};

Figures FiguresOf(const PowerRun& r) { return Figures{r.peakHp, r.peakNm, r.start, r.marks}; }

// Whether a hole lies within a period of `momentMs` (the time of the last sample at or
// below a mark's speed: the speed passed it before the next sample).
bool Covers(const PowerRunHole& h, int32_t momentMs) {
  const int32_t before = (h.first - 1) * kStep;        // the last sample before the hole
  const int32_t after = (h.first + h.count) * kStep;   // the first one after it
  return momentMs - kStep < after && momentMs + kStep > before;
}

TEST_F(PowerGapsTest, PeaksAndMarksHoldAcrossGapsAnywhereInTheRun) {
  const std::vector<RecordedPowerSample> whole = test::SimulatedPowerRun();
  Play(whole);
  const Figures w = FiguresOf(run);
  ASSERT_EQ(run.gaps.count, 0);
  ASSERT_GT(w.hp, 250.0f);
  ASSERT_EQ(w.marks.back().passed, 1) << "the whole run passes 200 km/h";

  // The launch (the car starts rolling at sample 32), mid-pull in third gear (400), the top
  // of the pull in fourth where the power peaks (840), the torque peak (600); holes of 2, 8,
  // 20 and 40 samples (0.05 to 1 s) are bridged, 3-s and 7-s ones start the computation
  // afresh.
  struct Case {
    std::vector<PowerRunHole> holes;
  };
  const Case cases[] = {
      {{{32, 2}}},  {{{32, 8}}},  {{{32, 20}}},  {{{32, 40}}},  {{{400, 2}}},  {{{400, 8}}},
      {{{400, 20}}}, {{{400, 40}}}, {{{840, 2}}}, {{{840, 8}}},  {{{840, 20}}}, {{{840, 40}}},
      {{{600, 40}}}, {{{400, 120}}}, {{{600, 120}}}, {{{300, 280}}}, {{{600, 280}}}, {{{30, 280}}},
      {{{200, 8}, {620, 120}}}, {{{100, 20}, {700, 40}}},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const PowerRunHole& h : c.holes) name += std::to_string(h.count) + " at " + std::to_string(h.first) + "; ";
    SCOPED_TRACE(name);
    Play(test::WithHoles(whole, c.holes));

    // Each hole is one gap, as long as the samples it took; the longest is named by the
    // time of the sample before it.
    EXPECT_EQ(run.gaps.count, static_cast<int32_t>(c.holes.size()));
    PowerRunHole longest = c.holes.front();
    for (const PowerRunHole& h : c.holes) {
      if (h.count > longest.count) longest = h;
    }
    EXPECT_EQ(run.gaps.longestMs, longest.count * kStep);
    EXPECT_EQ(run.gaps.longestAtMs, (longest.first - 1) * kStep);
    int removed = 0;
    for (const PowerRunHole& h : c.holes) removed += h.count;
    EXPECT_EQ(run.sampleCount, static_cast<int32_t>(whole.size()) - removed) << "one sample per record played";

    EXPECT_NEAR(run.peakHp, w.hp, 0.03f * w.hp);
    EXPECT_NEAR(run.peakNm, w.nm, 0.03f * w.nm);

    bool startCovered = false;
    for (const PowerRunHole& h : c.holes) startCovered = startCovered || Covers(h, w.start.timeMs);
    for (std::size_t k = 0; k < w.marks.size(); ++k) {
      bool covered = startCovered;
      for (const PowerRunHole& h : c.holes) {
        if (!Covers(h, w.marks[k].timeMs)) continue;
        covered = true;
        // A speed passed within a gap has its moment within it: never the moment before it.
        if (run.marks[k].passed == 1) {
          EXPECT_GE(run.marks[k].timeMs, (h.first - 1) * kStep) << kAccelerationMarkSpeeds[k];
          EXPECT_LT(run.marks[k].timeMs, (h.first + h.count) * kStep) << kAccelerationMarkSpeeds[k];
        }
      }
      if (run.marks[k].passed == 1) {
        EXPECT_GT(run.marks[k].timeMs, run.start.timeMs) << kAccelerationMarkSpeeds[k];
      }
      if (covered) continue;
      EXPECT_EQ(run.marks[k].passed, 1) << kAccelerationMarkSpeeds[k];
      EXPECT_NEAR(run.marks[k].timeMs - run.start.timeMs, w.marks[k].timeMs - w.start.timeMs, kStep)
          << kAccelerationMarkSpeeds[k];
    }
  }
}

TEST_F(PowerGapsTest, AWholeRunComputesAsWithoutLookingForGaps) {
  const std::vector<RecordedPowerSample> whole = test::SimulatedPowerRun();
  Play(whole, false);
  const std::vector<std::vector<int32_t>> plain = storage;
  const Figures p = FiguresOf(run);
  Play(whole, true);
  EXPECT_EQ(run.periodMs, kStep);
  EXPECT_EQ(run.gaps.count, 0);
  EXPECT_EQ(storage, plain);
  EXPECT_EQ(run.peakHp, p.hp);
  EXPECT_EQ(run.peakNm, p.nm);
  for (std::size_t k = 0; k < p.marks.size(); ++k) EXPECT_EQ(run.marks[k].timeMs, p.marks[k].timeMs);
}

// Holes of 1.5 s, 3 s and 7 s mid-pull (third gear, 10 s) and where the power peaks (top of
// fourth, 21 s), and a bridged 0.25-s hole at the launch: the samples the computation has no
// figure for (the first ones after a gap it cannot bridge, while its windows fill) hold no
// figure, never 0 and never above the whole run's peaks; every other sample is stored as
// the whole run stores it up to the gap; a run time whose speed was passed, or whose start
// lay, on the line across a gap is marked, every other one is not.
TEST_F(PowerGapsTest, SamplesWithoutAFigureHoldNoneAndTimesAcrossAGapAreMarked) {
  const std::vector<RecordedPowerSample> whole = test::SimulatedPowerRun();
  Play(whole);
  const std::vector<std::vector<int32_t>> wholeBuffers = storage;
  const Figures w = FiguresOf(run);
  const int32_t wholeSamples = run.sampleCount;
  for (int32_t i = 0; i < wholeSamples; ++i) {
    ASSERT_NE(At(kPowerSamples, i), kNoPowerFigure) << "a whole run has every figure";
  }
  for (std::size_t k = 0; k < run.marks.size(); ++k) EXPECT_FALSE(RunTimeAcrossGap(run, k));

  // The widest derivative window is 36 samples: the windows are whole 38 samples after a
  // fresh start at the latest.
  constexpr int kFilling = 38;
  const PowerRunHole cases[] = {{400, 60}, {400, 120}, {400, 280}, {840, 60}, {840, 120}, {840, 280}, {32, 10}};
  for (const PowerRunHole& h : cases) {
    SCOPED_TRACE(std::to_string(h.count) + " at " + std::to_string(h.first));
    Play(test::WithHoles(whole, {h}));
    ASSERT_EQ(run.gaps.count, 1);
    const int before = h.first - 1;  // in the holed run, the last sample before the gap
    const int after = h.first;       // and the first one after it
    const bool bridged = h.count * kStep <= kPowerGapBridgeMaxMs;

    // Up to the gap the samples are the whole run's.
    for (int b = 0; b < kPowerBufferCount; ++b) {
      for (int i = 0; i <= before; ++i) {
        ASSERT_EQ(At(static_cast<PowerBuffer>(b), i), wholeBuffers[static_cast<std::size_t>(b)][static_cast<std::size_t>(i)])
            << "buffer " << b << " sample " << i;
      }
    }
    int noFigure = 0;
    for (int i = after; i < run.sampleCount; ++i) {
      const bool none = At(kPowerSamples, i) == kNoPowerFigure;
      // Power and torque, raw and smoothed, have a figure or none together.
      EXPECT_EQ(At(kTorqueSamples, i) == kNoPowerFigure, none) << i;
      EXPECT_EQ(At(kRawPowerSamples, i) == kNoPowerFigure, none) << i;
      EXPECT_EQ(At(kRawTorqueSamples, i) == kNoPowerFigure, none) << i;
      if (none) {
        ++noFigure;
        EXPECT_LT(i - after, kFilling) << "only while the windows fill";
        continue;
      }
      // A figure at full throttle above 90 km/h is a figure the peak would take: not 0 and
      // not above the whole run's peaks.
      if (At(kSpeedSamples, i) > 900 && At(kTpsSamples, i) >= 90) {
        EXPECT_GT(At(kPowerSamples, i), 0) << i;
        EXPECT_GT(At(kTorqueSamples, i), 0) << i;
        EXPECT_LE(At(kPowerSamples, i), std::lround(w.hp * 1.03f)) << i;
        EXPECT_LE(At(kTorqueSamples, i), std::lround(w.nm * 1.03f)) << i;
      }
    }
    if (bridged) {
      EXPECT_EQ(noFigure, 0) << "a bridged gap leaves every figure";
    } else {
      // The first five samples after the gap and the ones whose windows are not whole.
      EXPECT_GE(noFigure, 5);
      for (int i = after; i < after + 5; ++i) EXPECT_EQ(At(kPowerSamples, i), kNoPowerFigure) << i;
    }

    // Marks: the start's moment, or a mark's speed passed, between the samples either side
    // of the gap (speeds as the buffers hold them).
    const int32_t speedBefore = At(kSpeedSamples, before);
    const int32_t speedAfter = At(kSpeedSamples, after);
    const bool startAcross = speedBefore == 0 && speedAfter > 0;
    EXPECT_EQ(run.start.acrossGap, startAcross);
    for (std::size_t k = 0; k < run.marks.size(); ++k) {
      const int32_t x = kAccelerationMarkSpeeds[k];
      SCOPED_TRACE(x);
      ASSERT_EQ(run.marks[k].passed, 1) << "the run passes every mark";
      const bool across = startAcross || (speedBefore <= x && x < speedAfter);
      EXPECT_EQ(RunTimeAcrossGap(run, k), across);
      const std::string time = FormatPowerRunTime(run, k);
      EXPECT_EQ(time.starts_with("~"), across) << time;
    }
  }
}

// A steady pull sampled every 40 ms (the ECU's period): speed +3 and rpm +20 a sample.
std::vector<RecordedPowerSample> SteadyPull(int samples) {
  std::vector<RecordedPowerSample> run;
  for (int k = 0; k < samples; ++k) {
    RecordedPowerSample s;
    s.timeMs = 40 * k;
    s.live.vehicleSpeed = 600 + 3 * k;
    s.live.engineRpm = 3000 + 20 * k;
    s.live.gear = 3;
    s.live.tpsPercent = 100;
    s.live.boostKpa = 180 + k % 7;
    s.live.afr = 118 + k % 3;
    run.push_back(s);
  }
  return run;
}

TEST_F(PowerGapsTest, AGapIsAStepOfMoreThanTwoPeriodsAndOnlyASecondIsBridged) {
  struct Case {
    int32_t stepMs;         // between samples 59 and 60 (their times shifted on from there)
    int32_t gaps;
    int32_t computedAfter;  // samples the computation counts since it (last) started
  };
  const Case cases[] = {
      {80, 0, 61},              // one sample missing: no gap
      {81, 1, 62},              // 41 ms missing: one bridged sample
      {1040, 1, 61 + 25},       // 1 s missing: bridged by 25 samples
      {1041, 1, 1},             // more than a second: the computation starts afresh
      {60000, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stepMs);
    std::vector<RecordedPowerSample> samples = SteadyPull(61);
    samples[60].timeMs = samples[59].timeMs + c.stepMs;
    Play(samples);
    EXPECT_EQ(run.periodMs, 40);
    EXPECT_EQ(run.gaps.count, c.gaps);
    EXPECT_EQ(run.gaps.longestMs, c.gaps > 0 ? c.stepMs - 40 : 0);
    EXPECT_EQ(run.gaps.longestAtMs, c.gaps > 0 ? 59 * 40 : 0);
    EXPECT_EQ(run.segmentCount, c.computedAfter);
    // The buffers hold the samples played, bridged ones never.
    EXPECT_EQ(run.sampleCount, 61);
    EXPECT_EQ(At(kTimeSamples, 60), samples[60].timeMs);
    EXPECT_EQ(At(kSpeedSamples, 60), samples[60].live.vehicleSpeed);
    EXPECT_EQ(At(kTimeSamples, 61), 0);
  }

  // A bridged second of a steady pull gives the power the whole pull gives.
  Play(SteadyPull(61));
  const int32_t steady = At(kPowerSamples, 60);
  std::vector<RecordedPowerSample> holed = SteadyPull(86);
  holed.erase(holed.begin() + 35, holed.begin() + 60);  // 25 samples: 1 s
  Play(holed);
  EXPECT_EQ(run.gaps.count, 1);
  EXPECT_EQ(At(kPowerSamples, 35), steady);
}

TEST(PowerPeriodFinderTest, TheMiddleStepBetweenNewTimes) {
  struct Case {
    std::vector<int32_t> times;
    int32_t period;
  };
  const Case cases[] = {
      {{}, 0},
      {{500}, 0},
      {{0, 0, 0}, 0},
      {{0, 25, 50, 75, 100}, 25},
      {{0, 0, 25, 25, 25, 50, 75}, 25},                   // repeats are one sample
      {{0, 40, 80, 200, 240, 280, 2280, 2320}, 40},        // holes do not set it
      {{0, 40, 81, 120, 161, 200, 239, 280}, 40},          // a clock that jitters
      {{0, 39, 80, 119, 160}, 39},                         // even count: the lower middle
      {{0, 25, 50, 75, 100, 150, 200, 250}, 25},           // a few holes of one sample
      {{1000, 975, 1000, 1025, 5000}, 25},                 // back, and over a second: no period
      {{0, 2000, 4000}, 0},
  };
  for (const Case& c : cases) {
    PowerPeriodFinder finder;
    for (const int32_t t : c.times) finder.Add(t);
    EXPECT_EQ(finder.PeriodMs(), c.period) << ::testing::PrintToString(c.times);
  }
}

}  // namespace
}  // namespace k29
