// The power computation of a played power run: one sample per new record, from the
// LiveValues of that record. Speed and rpm are cleaned of glitches and smoothed, the
// vehicle's acceleration is taken from two sliding windows, road-load power and engine
// torque follow from the car data, the run times from the last standstill before the launch
// to 60 ... 200 km/h (none for a run that never stood still) and the peaks are held, and
// every sample is stored in the sample buffers that the cursor, the power-curve sheet and the
// CSV export read.
//
// Arithmetic: sums, means, speeds, times, forces and powers are 32-bit floats; a float
// becomes an integer by rounding to the nearest, halves to even, saturating.
//
// The filters, the smoothing and the derivative count samples, so they take one sample per
// period of the run. Where samples are missing (a hole in the ECU's stream, lines lost on
// the line, a loose cable) the run has a gap: a step between two samples of more than
// twice the run's period. A gap of up to kPowerGapBridgeMaxMs is bridged: the missing
// samples are computed with speed and rpm on the straight line between the samples on
// either side and the other values of the sample before. After a longer gap the
// computation starts afresh (no window spans it), keeping the marks and peaks; until its
// windows are whole again it has no power or torque for a sample (kNoPowerFigure). Bridged
// samples exist only inside the computation: the sample buffers hold one sample per record
// played, as read and computed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "ecu_link/live_values.h"

namespace k29 {

// The buffers a power run writes, by their index in LogSampleBuffers.
enum PowerBuffer : int {
  kTimeSamples,
  kSpeedSamples,
  kRpmSamples,
  kAfrSamples,
  kTpsSamples,
  kBoostSamples,
  kGearSamples,
  kAirTempSamples,
  kItcTempSamples,
  kExhaustTempSamples,
  kInjTimeSamples,
  kIgnTimeSamples,
  kKnockSamples,
  kBoostPwmSamples,
  kSmoothedSpeedSamples,
  kSmoothedRpmSamples,
  kRawPowerSamples,
  kRawTorqueSamples,
  kPowerSamples,
  kTorqueSamples,
  kPowerBufferCount
};

// Samples a playback computes; each buffer holds kPowerSampleCapacity + 1 values.
inline constexpr int32_t kPowerSampleCapacity = 20000;

// What the power and torque buffers (raw and smoothed) hold for a sample whose figure the
// computation does not have: the first samples after a gap too long to bridge, while the
// windows of the fresh start still fill. A computed figure never takes this value. Whoever
// shows a power or torque shows nothing there: no 0, no point, no line through it.
inline constexpr int32_t kNoPowerFigure = INT32_MIN;

// The run-time marks: a mark per speed (0.1 km/h), each a time and a passed flag.
inline constexpr std::array<int32_t, 8> kAccelerationMarkSpeeds = {600,  800,  1000, 1200,
                                                                    1400, 1600, 1800, 2000};
struct AccelerationMark {
  int32_t timeMs = 0;  // 0: not yet seen
  int32_t passed = 0;
  // Its moment was set, or its speed passed, on the straight line across a gap (bridged or
  // not): the time is an estimate, not known better than the gap.
  bool acrossGap = false;
};

// The longest time without samples (the step between two samples less one period) that is
// bridged; a longer one starts the computation afresh.
inline constexpr int32_t kPowerGapBridgeMaxMs = 1000;
// Samples the computation looks back at: its widest windows span 38.
inline constexpr int32_t kPowerHistorySize = 64;

// The gaps a playback met.
struct PowerGaps {
  int32_t count = 0;
  int32_t longestMs = 0;    // the time missing: the step less one period
  int32_t longestAtMs = 0;  // the time of the last sample before it
};

struct PowerCarData {
  int32_t weightKg = 0;
  float rollingResistance = 0.0f;
  float cdA = 0.0f;
  int32_t revLimitRpm = 0;
};
// The car data of the calibration.
PowerCarData CurrentPowerCarData();

// One sample as the computation's windows see it.
struct PowerHistoryRow {
  int32_t timeMs = 0, speed = 0, rpm = 0, boost = 0;
  int32_t smoothedSpeed = 0, smoothedRpm = 0, rawPower = 0, rawTorque = 0;
};

struct PowerRun {
  std::array<int32_t*, kPowerBufferCount> buffers{};
  int32_t sampleCount = 0;   // samples computed; the index of the next one
  // The run's usual step between samples; 0: gaps are not looked for.
  int32_t periodMs = 0;
  // Samples since the computation last started (bridged ones included): the index its
  // windows and limits count by; the last kPowerHistorySize of them, by that index.
  int32_t segmentCount = 0;
  // The segment began after a gap too long to bridge: its windows are still filling.
  bool segmentAfterGap = false;
  std::array<PowerHistoryRow, kPowerHistorySize> history{};
  LiveValues lastRead{};     // the last sample played, as read
  PowerGaps gaps;
  int32_t avgSpeedStep = 0;  // 0.1 km/h per sample over the last derivative window
  int32_t avgRpmStep = 0;    // rpm per sample
  // The start of the run's times, at its last standstill (at or below 3.0 km/h) before the
  // launch; its flag: the car has moved since.
  AccelerationMark start;
  // A sample at or below 3.0 km/h gave the start its moment: the run times count from
  // standstill. Not so for a run that has never stood still (a rolling start that never
  // stops, or an ECU silent at the launch): its start mark never gets a moment.
  bool standstillSeen = false;
  // The last point the marks saw was at or below 3.0 km/h.
  bool atStandstill = false;
  // The launch (60 km/h passed from a standstill) came to a standstill again: the marks are
  // final, those not passed have no time.
  bool runEnded = false;
  std::array<AccelerationMark, kAccelerationMarkSpeeds.size()> marks{};
  float peakHp = 0.0f;
  float peakNm = 0.0f;
  int32_t peakHpRpm = 0, peakHpBoost = 0;
  int32_t peakNmRpm = 0, peakNmBoost = 0;
  int32_t firstRecordPending = 1;
  int32_t firstRecordTimeMs = 0;
  int32_t hpTextTick = 0;    // the power and torque texts every 4th sample

  int32_t& At(PowerBuffer b, int32_t i) const { return buffers[static_cast<std::size_t>(b)][i]; }
};

// What a sample asks its caller to show.
struct PowerSampleResult {
  bool hpTextDue = false;      // write horsepower and torqueNm into their texts
  // The computation has a power and torque for the sample: false while its windows fill
  // after a gap too long to bridge (the buffers then hold kNoPowerFigure, and horsepower
  // and torqueNm are no figure to show).
  bool hasFigure = true;
  bool peakHpChanged = false;
  bool peakNmChanged = false;
  bool gapMet = false;         // a gap lay before this sample (run.gaps counts it)
};

// Every counter, step, mark and peak back to its start; elements 0 ... capacity of every
// buffer 0; the first record pending.
void PowerRunReset(PowerRun& run);

// Computes sample run.sampleCount (which the caller then counts up) from `live`: logTimeMs
// is the record's relative time. Writes back the filtered vehicleSpeed and engineRpm, the
// smoothed boostKpa, and horsepower and torqueNm. With run.periodMs set, a gap before the
// sample is bridged or starts the computation afresh first, and counted in run.gaps.
PowerSampleResult ComputePowerSample(PowerRun& run, LiveValues& live, int32_t logTimeMs,
                                     const PowerCarData& car);

// Whether buffer `b` holds a figure at sample i: false only for a power or torque buffer
// that holds kNoPowerFigure there.
bool HoldsPowerFigure(const PowerRun& run, PowerBuffer b, int32_t i);
// Whether every sample first ... last (inclusive, within the samples computed) has its power
// and torque.
bool PowerFiguresThrough(const PowerRun& run, int32_t first, int32_t last);
// Whether the run time of mark k (an index into run.marks) is an estimate across a gap: the
// mark's moment or passing, or the start's, lay in one.
bool RunTimeAcrossGap(const PowerRun& run, std::size_t k);
// Whether the run's times count from standstill: false once the run has started (a speed above
// 0) with no sample at or below 3.0 km/h yet, that is while a run whose first sample was faster
// has not stood still. Such a run has no time from standstill to any mark: whoever shows run
// times shows none. A run that rolls, stops and then launches counts from that stop.
bool RunTimesFromStandstill(const PowerRun& run);

// The run's period, from the times of its records in order: the middle step between
// consecutive sample times (the lower of the two middle ones of an even count; records that
// repeat their time are one sample; steps that go back or exceed a second are no period); 0
// while there is no such step.
class PowerPeriodFinder {
 public:
  void Add(int32_t recordTimeMs);
  int32_t PeriodMs() const;

 private:
  static constexpr int32_t kLongestPeriodMs = 1000;
  std::array<int32_t, kLongestPeriodMs + 1> counts_{};
  bool started_ = false;
  int32_t lastMs_ = 0;
};

// The program's run over LogSampleBuffers (allocated when start-up has not done it).
PowerRun& ProgramPowerRun();

// The road-load forces (N) at speed vB (m/s) and acceleration a (m/s^2), the power they
// take (metric HP) and the engine torque at rpmMean (0 when rpmMean is 0 or less; may be
// negative here).
struct RoadLoad {
  float rolling = 0.0f, air = 0.0f, inertia = 0.0f, horsepower = 0.0f, torqueNm = 0.0f;
};
RoadLoad ComputeRoadLoad(const PowerCarData& car, float vB, float a, float rpmMean);

// ---- The table rules, for the tests ----------------------------------------------------------
int32_t SpeedGlitchLimit(int32_t gear, int32_t rpm, int32_t i, bool fullLoad, int32_t avgSpeedStep);
int32_t RpmGlitchLimit(int32_t gear, int32_t rpm, int32_t i, bool pulling, int32_t avgRpmStep);
int32_t SmoothingWindow(int32_t gear);
int32_t DerivativeWindow(int32_t gear, int32_t speedKmh);
int32_t PeakWindow(int32_t gear, int32_t speedKmh);

}  // namespace k29
