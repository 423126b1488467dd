// What the benchmarks of the live windows' ticks share: the display records as start-up
// leaves them, live values that move on every tick, and a recording into a temporary file.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "bench_toolkit.h"
#include "core/calibration.h"
#include "core/program_state.h"
#include "ecu_link/link_state.h"
#include "ecu_link/live_values.h"
#include "live/display_slots.h"
#include "live/gauge_catalogue.h"
#include "live/gauge_faces.h"
#include "logging/log_session.h"
#include "logging/logging_state.h"
#include "core/startup.h"

namespace k29::bench {

// The toolkit, the gauge faces and records, the slot defaults and the warning limits.
inline void EnsureLiveDisplays() {
  static bool ready = false;
  if (ready) return;
  EnsureBenchToolkit();
  FillSinTable();
  WindowBackColour = 0xD8E9EC;
  InitGaugeRecords();
  InitBarRecords();
  DrawAllGaugeFaces();
  SetGaugeSlotDefaults();
  revLimitRpm = 6800;
  emergencyMaxBoostKpa = 250;
  currentTimeText = "12:00:00";
  currentDateText = "16.12.2026";
  ready = true;
}

// Live values that move on every tick: every needle and bar, most texts and the warnings.
inline void MoveLiveValues(int64_t i) {
  const auto k = static_cast<int32_t>(i % 200);
  Live.engineRpm = 800 + k * 35;
  Live.vehicleSpeed = k * 12;
  Live.odometer = 123456 + k;
  Live.tripDistance = k * 7;
  Live.batteryMv = 12000 + k * 10;
  Live.fuelLevel = 45 - k / 5;
  Live.fuelPerHour = k;
  Live.exhaustTempMv = 1000 + k * 15;
  Live.waterTempMv = 1500 + k * 10;
  Live.airTempMv = 1800 + k * 5;
  Live.boostMv = 1000 + k * 12;
  Live.lambdaMv = 1500 + k * 5;
  Live.itcTempMv = 1700 + k * 6;
  Live.injTime = 300 + k * 4;
  Live.knockMv = k % 50 == 0 ? 2600 : 1000;
  Live.gear = 1 + k % 5;
  Live.fuelPump = k % 2;
  Live.fan1 = (k / 2) % 2;
  Live.mapSetA = (k / 3) % 2;
  Live.shiftLight = k % 40 == 0 ? 1 : 0;
  Live.loadMv = 500 + k * 20;
  Live.ignTime = k % 40;
  Live.knockPeak = k * 20;
  Live.ignKnockRetard = -(k % 8);
  Live.boostPwm = k;
  Live.activeMapSet = k % 3;
  Live.liveIndexCurve10 = k % 10;
  Live.liveIndexCurve16 = k % 16;
}

// A recording into a fresh temporary folder for the life of the object; skips the
// benchmark when the file cannot be created.
class BenchRecording {
 public:
  BenchRecording(benchmark::State& state, LogHost host, const char* folderName)
      : folder_(std::filesystem::temp_directory_path() / folderName) {
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    BaseFolder = folder_.string() + "/";
    mapFileStem = "bench";
    ok_ = StartLogRecording(host);
    if (!ok_) state.SkipWithError("the log file could not be created");
  }
  ~BenchRecording() {
    if (ok_) StopLogRecording();
    std::filesystem::remove_all(folder_);
  }
  bool ok() const { return ok_; }
  // The record limit would end the recording part-way: keeps the count below it.
  static void KeepBelowLimit() { LogPlayRecordCounter %= 30000; }

 private:
  std::filesystem::path folder_;
  bool ok_ = false;
};

}  // namespace k29::bench
