// A fixture for the tuning logic: the calibration and the catalogue as start-up leaves
// them, the live values, link and playback flags cleared.
#pragma once

#include <gtest/gtest.h>

#include "core/calibration.h"
#include "core/map_catalogue.h"
#include "core/program_state.h"
#include "ecu_link/link_state.h"
#include "ecu_link/live_values.h"
#include "live/live_state.h"
#include "logging/logging_state.h"
#include "support/calibration_records.h"
#include "tuning/axis_scales.h"
#include "tuning/tuning_state.h"
#include "tuning/tuning_window_timer.h"

namespace k29::testing {

inline void ClearTuningLiveState() {
  Live = LiveValues{};
  EcuConnected = 0;
  PlaybackRunning = PlaybackPaused = PlaybackStepCount = 0;
  SimulationActive = 0;
  StoreValuesOn = 0;
  auxPageMap = 0;
  LoadAxisInPercent = 0;
  TuningWindowOpen = 0;
  maxLoadKpa = minLoadKpa = loadMvAt100Kpa = 0;
  decodedKnockTimeUs = decodedKnockFrequency = decodedKnockGain = 0;
  LoadAxisBreakpoints.fill(0);
  RpmAxisBreakpoints.fill(0);
}

class TuningStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitCalibrationAndRecords();
    ClearTuningLiveState();
  }
  void TearDown() override {
    ClearTuningLiveState();
    ClearCatalogueRecords();
    ClearCalibration();
  }
};

}  // namespace k29::testing
