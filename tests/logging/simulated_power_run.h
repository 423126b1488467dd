// The simulated ECU's built-in power run as a recording of it holds it: one sample every
// 25 ms of the ECU's clock, from the first sample whose throttle passes the trigger level
// of 75 %, its times counted from that sample. Holes can be cut into it, as a stream that
// lost samples would leave them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ecu-sim/ecu_services.h"
#include "ecu_link/link_state.h"
#include "ecu_link/live_values.h"
#include "logging/log_file.h"
#include "logging/log_file_io.h"
#include "logging/logging_state.h"
#include "logging/power_log.h"

namespace k29::test {

inline constexpr int32_t kSimulatedRunStepMs = 25;

struct RecordedPowerSample {
  int32_t timeMs = 0;
  LiveValues live{};
};

// `seconds` of the run from the trigger on.
inline std::vector<RecordedPowerSample> SimulatedPowerRun(double seconds = 30.0) {
  std::vector<RecordedPowerSample> run;
  int64_t triggerMs = -1;
  for (int64_t clockMs = 0; clockMs < static_cast<int64_t>(ecusim::kPowerRunPeriodS * 1000);
       clockMs += kSimulatedRunStepMs) {
    const ecusim::PowerSample p = ecusim::PowerRunAt(static_cast<double>(clockMs) / 1000.0, clockMs);
    if (triggerMs < 0 && p.tpsPercent > 75) triggerMs = clockMs;
    if (triggerMs < 0) continue;
    if (clockMs - triggerMs > static_cast<int64_t>(seconds * 1000)) break;
    RecordedPowerSample s;
    s.timeMs = static_cast<int32_t>(clockMs - triggerMs);
    LiveValues& l = s.live;
    l.engineRpm = p.rpm;
    l.vehicleSpeed = p.speed;
    l.afr = p.afr;
    l.tpsPercent = p.tpsPercent;
    l.boostKpa = p.boostKpa;
    l.gear = p.gear;
    l.airTemp = p.airTemp;
    l.itcTemp = p.itcTemp;
    l.exhaustTemp = p.exhaustTemp;
    l.injTime = p.injTime;
    l.ignTime = p.ignTime;
    l.knockPeak = p.knockPeak;
    l.boostPwm = p.boostPwm;
    l.rpmErrorCount = p.rpmErrors;
    l.ignErrorCount = p.ignErrors;
    run.push_back(s);
  }
  return run;
}

// `count` samples taken out of the run from sample `first` on.
struct PowerRunHole {
  int first = 0;
  int count = 0;
};

inline std::vector<RecordedPowerSample> WithHoles(const std::vector<RecordedPowerSample>& run,
                                                  const std::vector<PowerRunHole>& holes) {
  std::vector<RecordedPowerSample> kept;
  for (int k = 0; k < static_cast<int>(run.size()); ++k) {
    bool inHole = false;
    for (const PowerRunHole& h : holes) inHole = inHole || (k >= h.first && k < h.first + h.count);
    if (!inHole) kept.push_back(run[static_cast<std::size_t>(k)]);
  }
  return kept;
}

// Writes the samples as a power log `path` through the program's own writer (its header's
// count and duration as "Stop Log" leaves them). False when it could not be written.
inline bool WriteSimulatedPowerLog(const std::string& path, const std::vector<RecordedPowerSample>& run) {
  if (!LogFile1.Create(path)) return false;
  const int32_t savedMode = PowerMeterMode;
  PowerMeterMode = 1;
  bool ok = WriteLogFileHeader();
  PowerMeterMode = savedMode;
  int32_t number = 0;
  for (const RecordedPowerSample& s : run) {
    Live = s.live;
    Live.logRecordNumber = ++number;
    logTimeMs = s.timeMs;
    ok = ok && WritePowerLogRecord();
  }
  ok = ok && LogFile1.Seek(0) && LogFile1.WriteLong(number) &&
       LogFile1.WriteLong(run.empty() ? 0 : run.back().timeMs);
  ok = LogFile1.Close() && ok;
  Live = LiveValues{};
  logTimeMs = 0;
  return ok;
}

}  // namespace k29::test
