// Pieces the tests of the live windows share: where their pictures go, the display records
// as start-up leaves them, and a program whose COM1 is the simulated ECU.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/program_state.h"
#include "core/startup.h"
#include "ecu-sim/ecu_sim.h"
#include "live/display_slots.h"
#include "live/gauge_catalogue.h"
#include "live/gauge_faces.h"
#include "support/program_fixture.h"
#include "support/pty_fixture.h"
#include "tuning/dial_gauges.h"

namespace k29::testing {

// A file in the folder of the pictures the tests save to be looked at.
inline std::string ShotPath(const std::string& name) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "k29-shots";
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

// The display records, faces and slots as start-up leaves them.
inline void PrepareLiveDisplays() {
  FillSinTable();
  WindowBackColour = 0xD8E9EC;
  InitGaugeRecords();
  InitBarRecords();
  DrawAllGaugeFaces();
  SetGaugeSlotDefaults();
  PopupSlotNumber = 0;
}

// The program with the simulated ECU (answering at once) on COM1; a test runs StartUp.
class LiveWindowOverSimulatedEcu : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    ecusim::EcuSimOptions options;
    options.paced = false;
    ASSERT_TRUE(sim_.Start(options));
    comEnv_ = std::make_unique<test::ScopedEnv>("K29_COM1", sim_.SlavePath());
    sim = &sim_;
  }
  void TearDown() override {
    StopConnectionTimer();
    ProgramTest::TearDown();
    comEnv_.reset();
    sim_.Stop();
    sim = nullptr;
    SetGaugeSlotDefaults();
  }
  ecusim::EcuSim sim_;
  std::unique_ptr<test::ScopedEnv> comEnv_;

 public:
  // For the steps of a script, which cannot capture the fixture.
  static inline ecusim::EcuSim* sim = nullptr;
};

}  // namespace k29::testing
