// The power computation of a played power run: one sample per new record, from the
// LiveValues of that record. Speed and rpm are cleaned of glitches and smoothed, the
// vehicle's acceleration is taken from two sliding windows, road-load power and engine
// torque follow from the car data, the run times from standstill to 60 ... 200 km/h and
// the peaks are held, and every sample is stored in the sample buffers that the cursor,
// the power-curve sheet and the CSV export read.
//
// Arithmetic: sums, means, speeds, times, forces and powers are 32-bit floats; a float
// becomes an integer by rounding to the nearest, halves to even, saturating.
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

// The run-time marks: a mark per speed (0.1 km/h), each a time and a passed flag.
inline constexpr std::array<int32_t, 8> kAccelerationMarkSpeeds = {600,  800,  1000, 1200,
                                                                    1400, 1600, 1800, 2000};
struct AccelerationMark {
  int32_t timeMs = 0;  // 0: not yet seen
  int32_t passed = 0;
};

struct PowerCarData {
  int32_t weightKg = 0;
  float rollingResistance = 0.0f;
  float cdA = 0.0f;
  int32_t revLimitRpm = 0;
};
// The car data of the calibration.
PowerCarData CurrentPowerCarData();

struct PowerRun {
  std::array<int32_t*, kPowerBufferCount> buffers{};
  int32_t sampleCount = 0;   // samples computed; the index of the next one
  int32_t avgSpeedStep = 0;  // 0.1 km/h per sample over the last derivative window
  int32_t avgRpmStep = 0;    // rpm per sample
  AccelerationMark start;    // its flag: the run has started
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
  float rpmMean = 0.0f;
  bool hpTextDue = false;      // write horsepower and torqueNm into their texts
  bool peakHpChanged = false;
  bool peakNmChanged = false;
};

// Every counter, step, mark and peak back to its start; elements 0 ... capacity of every
// buffer 0; the first record pending.
void PowerRunReset(PowerRun& run);

// Computes sample run.sampleCount (which the caller then counts up) from `live`: logTimeMs
// is the record's relative time. Writes back the filtered vehicleSpeed and engineRpm, the
// smoothed boostKpa, and horsepower and torqueNm.
PowerSampleResult ComputePowerSample(PowerRun& run, LiveValues& live, int32_t logTimeMs,
                                     const PowerCarData& car);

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
