// Pieces the tests of the live windows share: where their pictures go, the display records
// as start-up leaves them, and a program whose COM1 is the simulated ECU.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/program_state.h"
#include "core/startup.h"
#include "live/display_slots.h"
#include "live/gauge_catalogue.h"
#include "live/gauge_faces.h"
#include "support/sim_program_fixture.h"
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

// The program with the simulated ECU (answering at once) on COM1; a test runs StartUp. The
// steps of a script, which cannot capture the fixture, reach the simulator through `sim`.
class LiveWindowOverSimulatedEcu : public ProgramOnSimulatedEcuTest {
 protected:
  void SetUp() override {
    ProgramOnSimulatedEcuTest::SetUp();
    sim = &sim_;
  }
  void TearDown() override {
    ProgramOnSimulatedEcuTest::TearDown();
    sim = nullptr;
    SetGaugeSlotDefaults();
  }

 public:
  static inline ecusim::EcuSim* sim = nullptr;
};

}  // namespace k29::testing
