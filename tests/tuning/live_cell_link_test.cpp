// The LiveCell as the simulated ECU reports it, through the program's own serial layer
// and receiver: a cell far outside every map is copied as it came and traces nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "ecu_link/receiver.h"
#include "ecu_link/senders.h"
#include "ecu_link/serial_port.h"
#include "support/ecu_port_lines.h"
#include "support/program_fixture.h"
#include "support/sim_link.h"
#include "tuning/sensor_conversions.h"
#include "tuning/tuning_test_support.h"

namespace k29 {
namespace {

using test::ReceiveUntil;

class LiveCellFromEcu : public testing::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    testing::InitCalibrationAndRecords();
    testing::ClearTuningLiveState();
    ASSERT_TRUE(link_.Open(test::StreamingSimOptions({"c22", "c25", "r01", "ad1", "ad0", "ad3"})));
  }
  void TearDown() override {
    link_.Close();
    testing::ClearTuningLiveState();
    testing::ClearCatalogueRecords();
    ProgramTest::TearDown();
  }

  test::SimulatedEcuLink link_;
  ecusim::EcuSim& sim_ = link_.sim();
};

TEST_F(LiveCellFromEcu, CellOutsideEveryMapIsCopiedAndTracesNothing) {
  sim_.SetLive("c22", {999, 999});
  sim_.SetLive("c25", {999, 998});
  WriteEcuBytes(FormatCommandLine("K29 ready"));
  ASSERT_TRUE(ReceiveUntil([] { return EcuConnected == 1 && Live.liveCellMain == 999; }, 10000));

  std::vector<std::array<uint32_t, kMapCellCapacity>> tracesBefore;
  for (const RecordDescriptor& d : MapCatalogue()) {
    if (d.kind != RecordKind::Curve) tracesBefore.push_back(d.map->traceLayer);
  }
  StoreValuesOn = 1;
  // A few ticks of a live window while the stream goes on.
  for (int tick = 0; tick < 5; ++tick) {
    ReceiveUntil([] { return false; }, 30);
    ConvertAllSensors();
    ComputeLiveMapCell();
    ComputeLiveTpsCells();
    CopyLiveCurveIndexes();
    CopyLiveValuesToTuningDisplays();
  }

  EXPECT_EQ(Live.liveCellMain, 999) << "the ECU's cell is not recomputed";
  EXPECT_EQ(injectionMap.liveCell, 999);
  EXPECT_EQ(measuredKnockMap.liveCell, 999);
  EXPECT_EQ(boostTpsMap.liveCell, 999);
  EXPECT_EQ(aux1PwmMap.liveCell, 999);
  EXPECT_EQ(aux2PwmMap.liveCell, 998);
  std::size_t i = 0;
  for (const RecordDescriptor& d : MapCatalogue()) {
    if (d.kind == RecordKind::Curve) continue;
    EXPECT_EQ(d.map->traceLayer, tracesBefore[i++]) << d.id;
  }
}

}  // namespace
}  // namespace k29
