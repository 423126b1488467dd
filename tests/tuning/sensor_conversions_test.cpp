// The live-value conversions, the LiveCell computation with its copies and traces, the
// curve indexes and the tuning window's cursors and curve markers.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "tuning/sensor_conversions.h"
#include "tuning/tuning_test_support.h"

namespace k29 {
namespace {

using testing::ClearCatalogueRecords;
using testing::TuningStateTest;
using Member = int32_t LiveValues::*;

class SensorConversions : public TuningStateTest {};

// Arguments go in pairs, value before millivolts, low point before high point. Swapping the two
// within a pair still compiles, as they share one type.
void SetCalibration(MapTable& cal, int32_t lowValue, int32_t lowMv, int32_t highValue,
                    int32_t highMv) {
  SetSensorLowPoint(cal, lowValue, lowMv);
  SetSensorHighPoint(cal, highValue, highMv);
}

TEST_F(SensorConversions, DefaultWaterCalibrationFollowsItsLineBothWays) {
  // 100 C at 800 mV, 20 C at 3000 mV: slope -27.5 mV per C, 3550 mV at 0 C.
  ASSERT_EQ(SensorHighValue(waterSensorCal), 100);
  // These assertions pin the defaults from which the expected temperatures are worked out. If a
  // default changes, the test stops here instead of reporting five wrong conversions.
  ASSERT_EQ(SensorHighMv(waterSensorCal), 800);
  ASSERT_EQ(SensorLowValue(waterSensorCal), 20);
  ASSERT_EQ(SensorLowMv(waterSensorCal), 3000);
  const struct {
    int32_t mv;
    int32_t celsius;
  } cases[] = {{1900, 60}, {3000, 20}, {800, 100}, {4000, -16}, {3550, 0}};
  // The readings cover both ends, the middle and the region outside the two points, where the line
  // is extended, not clamped: 4000 mV gives (4000 - 3550) / -27.5 = -16.4, stored as -16.
  for (const auto& c : cases) {
    Live.waterTempMv = c.mv;
    ConvertWaterTempSensor();
    EXPECT_EQ(Live.waterTemp, c.celsius) << c.mv << " mV";
  }
}

TEST_F(SensorConversions, EachTwoPointSensorReadsItsOwnCalibrationAndMembers) {
  struct Sensor {
    const char* name;
    void (*convert)();
    MapTable* cal;
    Member mv;
    Member result;
  };
  const Sensor sensors[] = {
      {"water", ConvertWaterTempSensor, &waterSensorCal, &LiveValues::waterTempMv, &LiveValues::waterTemp},
      {"air", ConvertAirTempSensor, &airSensorCal, &LiveValues::airTempMv, &LiveValues::airTemp},
      {"exhaust", ConvertExhaustTempSensor, &exhaustSensorCal, &LiveValues::exhaustTempMv,
       &LiveValues::exhaustTemp},
      {"throttle", ConvertThrottleSensor, &tpsSensorCal, &LiveValues::tpsMv, &LiveValues::tpsPercent},
      {"altitude", ConvertAltitudeSensor, &altitudeSensorCal, &LiveValues::altitudeMv,
       &LiveValues::altitudeM},
      {"intercooler", ConvertIntercoolerTempSensor, &intercoolerSensorCal, &LiveValues::itcTempMv,
       &LiveValues::itcTemp},
      {"boost", ConvertBoostSensor, &boostSensorCal, &LiveValues::boostMv, &LiveValues::boostKpa},
  };
  // With the internal sensor selected, the boost conversion would ignore boostSensorCal and its
  // row below would fail.
  internalMapSensor = 0;
  for (const Sensor& s : sensors) {
    // The reset also zeroes the sensor error flags, so the intercooler conversion uses its own
    // calibration here and not a fallback.
    Live = LiveValues{};
    // Every other calibration is made useless, so a conversion reading the wrong one
    // leaves its member at 0 or gives another value.
    for (const Sensor& other : sensors) SetCalibration(*other.cal, 0, 1000, 0, 1000);
    SetCalibration(*s.cal, 0, 1000, 100, 3000);  // 20 mV per unit
    // The other inputs get a different voltage, so a conversion reading the wrong member would
    // give (2000 - 1000) / 20 = 50, not the expected (2500 - 1000) / 20 = 75.
    for (const Sensor& other : sensors) Live.*other.mv = 2000;
    Live.*s.mv = 2500;
    s.convert();
    EXPECT_EQ(Live.*s.result, 75) << s.name;
  }
}

TEST_F(SensorConversions, InternalMapSensorUsesFixedLineAndRoundsHalvesToEven) {
  internalMapSensor = 1;
  SetCalibration(boostSensorCal, 0, 0, 0, 0);  // ignored with the internal sensor
  const struct {
    int32_t mv;
    int32_t kpa;
  } cases[] = {{443, 0}, {457, 2}, {436, 0}, {0, -31}, {1836, 100}, {471, 2}};
  // The expected values fit a line of 14 mV per kPa with zero at 436 mV. The halves are the
  // telling cases: 443 mV is 0.5 and goes to 0, 457 mV is 1.5 and goes to 2, 471 mV is 2.5 and
  // also goes to 2.
  for (const auto& c : cases) {
    Live.boostMv = c.mv;
    ConvertBoostSensor();
    EXPECT_EQ(Live.boostKpa, c.kpa) << c.mv << " mV";
  }
}

TEST_F(SensorConversions, IntercoolerFallsBackOnAirTemperatureThenOn35) {
  SetCalibration(intercoolerSensorCal, 0, 1000, 100, 3000);
  SetCalibration(airSensorCal, 0, 1000, 100, 3000);
  Live.itcTempMv = 2000;  // 50 by its own calibration
  Live.airTempMv = 1400;  // 20
  const struct {
    int32_t itcError, airError, expected;
  } cases[] = {{0, 0, 50}, {0, 1, 50}, {1, 0, 20}, {1, 1, 35}};
  for (const auto& c : cases) {
    Live.itcSensorError = c.itcError;
    Live.airSensorError = c.airError;
    // A value that no branch produces, so a conversion that wrote nothing would be noticed.
    Live.itcTemp = -99;
    // The air conversion goes first, so that Live.airTemp already holds 20 when the intercooler
    // conversion may fall back on it. With the intercooler flag clear, the air flag has no
    // influence, as the second case shows.
    ConvertAirTempSensor();
    ConvertIntercoolerTempSensor();
    EXPECT_EQ(Live.itcTemp, c.expected) << c.itcError << "," << c.airError;
  }
  // The other conversions convert whatever arrives, flags or not.
  Live.airSensorError = 1;
  ConvertAirTempSensor();
  EXPECT_EQ(Live.airTemp, 20);
}

// There is no interpolation between rows: 599 mV is one above the 598 row and already takes 146
// from the 754 row. Readings below the first row, negative ones included, take that row, and
// anything above the last row gives 110.
TEST_F(SensorConversions, NarrowBandTakesNearestRowAtOrAboveAndRichAbove900) {
  uegoLambdaSensor = 0;
  // The probe table's rows (mV -> afr x 10) include 598 -> 147, 754 -> 146, 900 -> 118
  // and 13 -> 191 as its first row.
  const struct {
    int32_t mv, afr;
  } cases[] = {{598, 147}, {700, 146}, {599, 146}, {900, 118}, {901, 110},
               {5000, 110}, {0, 191}, {-40, 191}, {13, 191}, {14, 176}};
  for (const auto& c : cases) {
    Live.lambdaMv = c.mv;
    ConvertLambdaSensor();
    EXPECT_EQ(Live.afr, c.afr) << c.mv << " mV";
  }
}

// The line is 100 + mV / 50, so 2350 mV gives 147. INT_MAX gives 42949672 + 100, which an
// intermediate product in 32 bits would spoil. Flag 2 falls to the narrow-band rule, where 2350 mV
// lies above 900 and gives 110.
TEST_F(SensorConversions, WideBandIsLinearOnlyWhenFlagIsExactlyOne) {
  const struct {
    int32_t flag, mv, afr;
  } cases[] = {{1, 2350, 147}, {1, 0, 100}, {1, 5000, 200}, {1, INT_MAX, 42949772},
               {2, 2350, 110}};
  for (const auto& c : cases) {
    uegoLambdaSensor = c.flag;
    Live.lambdaMv = c.mv;
    ConvertLambdaSensor();
    EXPECT_EQ(Live.afr, c.afr) << c.flag << " / " << c.mv;
  }
}

TEST_F(SensorConversions, CalibrationWithoutSlopeLeavesMemberAsItWas) {
  Live.waterTempMv = 2000;
  for (auto [lowValue, lowMv, highValue, highMv] :
       std::vector<std::array<int32_t, 4>>{{50, 1000, 50, 3000},    // equal values
                                           {20, 2000, 100, 2000},   // equal millivolts
                                           {0, 0, 0, 0}}) {
    SetCalibration(waterSensorCal, lowValue, lowMv, highValue, highMv);
    // 77 is set again for each case, because the check is that the old value survives. Either
    // equal coordinate leaves no line that can be inverted.
    Live.waterTemp = 77;
    ConvertWaterTempSensor();
    EXPECT_EQ(Live.waterTemp, 77) << lowValue << "/" << lowMv << " " << highValue << "/" << highMv;
  }
  // The boost sensor's own calibration likewise.
  internalMapSensor = 0;
  SetCalibration(boostSensorCal, 100, 2000, 100, 4000);
  Live.boostKpa = 123;
  Live.boostMv = 3000;
  ConvertBoostSensor();
  EXPECT_EQ(Live.boostKpa, 123);
}

// Differences and products of the calibration points must be formed in more than 32 bits, and the
// result is limited only when it is stored. INT_MAX - INT_MIN alone already exceeds a 32-bit
// integer.
TEST_F(SensorConversions, ExtremeCalibrationsSaturateInsteadOfOverflowing) {
  // A full-range value span over one millivolt: the result lies far beyond 32 bits.
  SetCalibration(tpsSensorCal, INT_MIN, 0, INT_MAX, 1);
  Live.tpsMv = 5000;
  ConvertThrottleSensor();
  EXPECT_EQ(Live.tpsPercent, INT_MAX);
  Live.tpsMv = -5000;
  ConvertThrottleSensor();
  EXPECT_EQ(Live.tpsPercent, INT_MIN);
  // Full-range millivolt spans.
  SetCalibration(tpsSensorCal, 0, INT_MIN, 1, INT_MAX);
  // The reading sits exactly on the high point, so the result must be 1 although the millivolt
  // span is 2^32 - 1.
  Live.tpsMv = INT_MAX;
  ConvertThrottleSensor();
  EXPECT_EQ(Live.tpsPercent, 1);
}

TEST_F(SensorConversions, PausedPlaybackKeepsValuesUnlessStepPendingBoostFollowsSimulation) {
  SetCalibration(airSensorCal, 0, 1000, 100, 3000);
  SetCalibration(tpsSensorCal, 0, 1000, 100, 3000);
  SetCalibration(altitudeSensorCal, 0, 1000, 100, 3000);
  SetCalibration(exhaustSensorCal, 0, 1000, 100, 3000);
  SetCalibration(intercoolerSensorCal, 0, 1000, 100, 3000);
  // The fixed boost line and the linear lambda give known results for the primed inputs: 1836 mV
  // is 100 kPa and 2350 mV is 147.
  internalMapSensor = 1;
  uegoLambdaSensor = 1;
  const Member mvs[] = {&LiveValues::waterTempMv, &LiveValues::airTempMv, &LiveValues::tpsMv,
                        &LiveValues::altitudeMv, &LiveValues::exhaustTempMv, &LiveValues::itcTempMv};
  const Member converted[] = {&LiveValues::waterTemp, &LiveValues::airTemp, &LiveValues::tpsPercent,
                              &LiveValues::altitudeM, &LiveValues::exhaustTemp, &LiveValues::itcTemp,
                              &LiveValues::boostKpa};
  // Restores the inputs and sets the outputs to -7, which none of these inputs converts to. An
  // output still at -7 was therefore not written.
  auto prime = [&] {
    for (Member m : converted) Live.*m = -7;
    Live.afr = -7;
    for (Member m : mvs) Live.*m = 2000;
    Live.boostMv = 1836;
    Live.lambdaMv = 2350;
  };

  PlaybackPaused = 1;
  PlaybackStepCount = 0;
  prime();
  ConvertAllSensors();
  for (Member m : converted) EXPECT_EQ(Live.*m, -7);
  EXPECT_EQ(Live.afr, 147) << "the lambda conversion has no pause rule";

  // Playback is still paused with no step pending, so the simulation flag is the only thing that
  // changes; it releases the boost but not the air temperature.
  SimulationActive = 1;
  prime();
  ConvertAllSensors();
  EXPECT_EQ(Live.boostKpa, 100) << "the simulation moves the boost";
  EXPECT_EQ(Live.airTemp, -7);
  // Switched off again, so that the pending step alone explains the conversions that follow.
  SimulationActive = 0;

  PlaybackStepCount = 1;
  prime();
  ConvertAllSensors();
  EXPECT_EQ(Live.airTemp, 50);
  EXPECT_EQ(Live.waterTemp, 56);  // default water line at 2000 mV: 1550 / 27.5 = 56.4
  EXPECT_EQ(Live.boostKpa, 100);
  EXPECT_EQ(Live.itcTemp, 50);
}

// ---- LiveCell ---------------------------------------------------------------------------------

class LiveCells : public TuningStateTest {
 protected:
  // The base set-up runs first, so it cannot overwrite the limits chosen here. They span 4000 mV,
  // which keeps the row arithmetic below easy to follow.
  void SetUp() override {
    TuningStateTest::SetUp();
    minLoadMv = 500;
    maxLoadMv = 4500;
  }
};

// The column is that of the nearest axis point, with a tie going to the higher one. On the low
// axis 1250 lies midway between 1000 and 1500 and gives column 4; on the high axis the points from
// 4000 up are 750 apart, so 4375 is the first speed in column 10. Any nonzero range, even 2 or -1,
// selects the high axis.
TEST_F(LiveCells, RpmColumnOnBothAxes) {
  const struct {
    int32_t rpmRangeHigh, rpm, column;
  } cases[] = {
      {0, INT_MIN, 0}, {0, 0, 0},     {0, 374, 0},   {0, 375, 1},   {0, 624, 1},
      {0, 625, 2},     {0, 874, 2},   {0, 875, 3},   {0, 1249, 3},  {0, 1250, 4},
      {0, 4500, 10},   {0, 7749, 16}, {0, 7750, 17}, {0, 9000, 17}, {0, INT_MAX, 17},
      {1, 875, 3},     {1, 4000, 9},  {1, 4374, 9},  {1, 4375, 10}, {1, 9624, 16},
      {1, 9625, 17},   {1, INT_MAX, 17}, {2, 4375, 10}, {-1, 4375, 10},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LiveRpmColumn(c.rpm, c.rpmRangeHigh), c.column)
        << c.rpm << " rpm, range " << c.rpmRangeHigh;
  }
}

// A cell is row x 18 + column, and 1250 rpm is column 4. The load is first cut to 5000 in Live
// itself, a limit separate from maxLoadMv. At 5000 the row formula gives (4500 x 11 + 2000) / 4000
// = 12, so the row still has to be capped at 11.
TEST_F(LiveCells, OfflineCellFromRpmAndLoadWithTheLoadClamp) {
  const struct {
    int32_t rpm, loadMv, cell, loadAfter;
  } cases[] = {
      {1250, 500, 4, 500},                 // row 0
      {1250, 400, 4, 400},                 // below the minimum: row 0
      {1250, 4500, 11 * 18 + 4, 4500},     // row 11
      {1250, 2500, 6 * 18 + 4, 2500},      // (2000 x 11 + 2000) / 4000 = 6
      {1250, 681, 4, 681},                 // (181 x 11 + 2000) / 4000 = 3991 / 4000: row 0
      {1250, 682, 18 + 4, 682},            // 4002 / 4000: row 1
      {9000, 5600, 11 * 18 + 17, 5000},    // lowered to 5000 first
      {0, INT_MAX, 11 * 18, 5000},
  };
  for (const auto& c : cases) {
    Live.engineRpm = c.rpm;
    Live.loadMv = c.loadMv;
    ComputeLiveMapCell();
    EXPECT_EQ(Live.loadMv, c.loadAfter) << c.rpm << "/" << c.loadMv;
    EXPECT_EQ(Live.liveCellMain, c.cell) << c.rpm << "/" << c.loadMv;
  }
  EXPECT_EQ(LiveLoadRow(2000, 3000, 1000, 12), 0) << "limits the wrong way round";
  // The span from INT_MIN to INT_MAX does not fit 32 bits, so this fails if the row is computed
  // without widening.
  EXPECT_EQ(LiveLoadRow(INT_MAX - 1, INT_MIN, INT_MAX, 12), 11);
}

// Rows change midway between the throttle points. The boost map's four rows lie at 60, 70, 80 and
// 90 percent, the measured map's ten at 10 to 100, so the same 80 percent is row 2 in one and row
// 7 in the other.
TEST_F(LiveCells, ThrottleRowsOfBothTpsMaps) {
  const struct {
    int32_t tps, row;
  } boost[] = {{INT_MIN, 0}, {64, 0}, {65, 1}, {74, 1}, {75, 2}, {84, 2}, {85, 3}, {INT_MAX, 3}};
  for (const auto& c : boost) EXPECT_EQ(LiveTpsRow(c.tps), c.row) << c.tps;
  const struct {
    int32_t tps, row;
  } measured[] = {{INT_MIN, 0}, {14, 0}, {15, 1}, {24, 1}, {25, 2}, {94, 8}, {95, 9}, {100, 9},
                  {INT_MAX, 9}};
  for (const auto& c : measured) EXPECT_EQ(LiveMeasuredTpsRow(c.tps), c.row) << c.tps;

  Live.engineRpm = 1250;  // column 4
  Live.tpsPercent = 80;
  // The result goes both to Live and to the map record, and the two must agree.
  ComputeLiveTpsCells();
  EXPECT_EQ(Live.liveCellBoostTps, 2 * 18 + 4);
  EXPECT_EQ(boostTpsMap.liveCell, 2 * 18 + 4);
  EXPECT_EQ(Live.liveCellMeasuredTps, 7 * 18 + 4);
  EXPECT_EQ(measuredBoostTpsMap.liveCell, 7 * 18 + 4);
}

TEST_F(LiveCells, EcuOrPlaybackSuppliesTheCellsCopiesAlwaysTakeThem) {
  int32_t* const flags[] = {&EcuConnected, &PlaybackRunning, &PlaybackPaused};
  // One flag at a time is set and then cleared, which shows that each alone is enough to stop the
  // program from computing its own cells.
  for (int32_t* flag : flags) {
    Live = LiveValues{};
    *flag = 1;
    Live.engineRpm = 3000;
    Live.loadMv = 5600;
    Live.tpsPercent = 100;
    // The four supplied cells differ, so a copy taken from the wrong member is noticed. 999 and -1
    // lie outside their maps on purpose: the copy passes them on unchecked, and a reader of
    // liveCell must check the range itself.
    Live.liveCellMain = 999;
    Live.liveCellBoostTps = -1;
    Live.liveCellAux1 = 17;
    Live.liveCellAux2 = 400;
    ComputeLiveMapCell();
    ComputeLiveTpsCells();
    EXPECT_EQ(Live.liveCellMain, 999);
    EXPECT_EQ(Live.loadMv, 5600) << "never clamped while supplied";
    EXPECT_EQ(Live.liveCellBoostTps, -1);
    // These maps share the single main cell; the AUX maps and the boost throttle map have cells of
    // their own.
    for (MapTable* m : {&injectionMap, &ignitionMap, &boostPwmMap, &lambdaTargetMap,
                        &injLambdaStartMap, &lambdaMeasMap, &injVeCorrMap, &measuredInjectionMap,
                        &measuredInjExtMap, &measuredIgnitionMap, &measuredIgnExtMap,
                        &measuredBoostPwmMap, &measuredLambdaMap, &measuredLambdaPercentMap,
                        &measuredKnockMap}) {
      EXPECT_EQ(m->liveCell, 999) << FindRecordOf(*m)->id;
    }
    EXPECT_EQ(aux1PwmMap.liveCell, 17);
    EXPECT_EQ(aux2PwmMap.liveCell, 400);
    EXPECT_EQ(boostTpsMap.liveCell, -1);
    // The measured throttle cell is the program's own whatever the connection.
    EXPECT_EQ(Live.liveCellMeasuredTps, 9 * 18 + 7);
    *flag = 0;
  }
}

// Every trace layer of the catalogue, to see that nothing else was written.
std::vector<std::array<uint32_t, kMapCellCapacity>> AllTraces() {
  // The layers are copied by value, so a snapshot taken before a call stays unchanged while the
  // call writes to the records.
  std::vector<std::array<uint32_t, kMapCellCapacity>> traces;
  for (const RecordDescriptor& d : MapCatalogue()) {
    if (d.kind != RecordKind::Curve) traces.push_back(d.map->traceLayer);
  }
  return traces;
}

TEST_F(LiveCells, TracesOnlyInsideEachMapAndOnlyWithStoreValuesExactlyOne) {
  // A connected ECU makes the functions keep the cells set below; otherwise they would compute
  // them from speed, load and throttle.
  EcuConnected = 1;
  StoreValuesOn = 1;
  const struct {
    int32_t cell;
    bool insideMain;
    bool insideBoostTps;
  } cases[] = {{-1, false, false}, {0, true, true}, {71, true, true}, {72, true, false},
               {215, true, false}, {216, false, false}, {999, false, false}, {INT_MIN, false, false}};
  // The edges are 216 = 12 x 18 cells for the full maps and 72 = 4 x 18 for the boost throttle
  // map, so cell 72 must be traced in the former and skipped in the latter.
  for (const auto& c : cases) {
    // Traces stay in the records, so they are cleared for each case; a leftover at the same cell
    // would hide a new write.
    ClearCatalogueRecords();
    InitMapCatalogue();
    const auto before = AllTraces();
    Live.liveCellMain = Live.liveCellBoostTps = Live.liveCellAux1 = Live.liveCellAux2 = c.cell;
    ComputeLiveMapCell();
    ComputeLiveTpsCells();
    int changedMaps = 0;
    const auto after = AllTraces();
    for (std::size_t i = 0; i < after.size(); ++i) changedMaps += after[i] != before[i];
    // Eight maps trace a cell inside the full grid: seven at the main cell and the first AUX map
    // at its own. The boost throttle map adds one.
    const int expected = (c.insideMain ? 8 : 0) + (c.insideBoostTps ? 1 : 0);
    EXPECT_EQ(changedMaps, expected) << "cell " << c.cell;
    if (c.insideMain) {
      for (MapTable* m : {&injectionMap, &ignitionMap, &boostPwmMap, &lambdaTargetMap,
                          &injLambdaStartMap, &lambdaMeasMap, &injVeCorrMap, &aux1PwmMap}) {
        EXPECT_EQ(m->traceLayer[static_cast<std::size_t>(c.cell)], kColourTrace)
            << FindRecordOf(*m)->id;
      }
      EXPECT_EQ(aux2PwmMap.traceLayer, (std::array<uint32_t, kMapCellCapacity>{}))
          << "the second AUX map keeps no trace";
    }
    if (c.insideBoostTps) {
      EXPECT_EQ(boostTpsMap.traceLayer[static_cast<std::size_t>(c.cell)], kColourTrace);
    }
  }

  ClearCatalogueRecords();
  InitMapCatalogue();
  // Cell 5 is valid and would be traced with the value 1. This shows that the flag is compared
  // with 1 and not merely tested for nonzero.
  StoreValuesOn = 2;
  const auto before = AllTraces();
  Live.liveCellMain = 5;
  ComputeLiveMapCell();
  ComputeLiveTpsCells();
  EXPECT_EQ(AllTraces(), before);
}

TEST_F(LiveCells, CurveIndexesReachTheirCurves) {
  // The indexes are distinct and nonzero: distinct to expose a curve fed from the wrong member,
  // nonzero so that a written curve can be told from one still at 0.
  Live.liveIndexCurve16 = 1;
  Live.liveIndexCurve10 = 2;
  Live.liveIndexCurve12 = 3;
  Live.liveIndexAccelCurves = 4;
  Live.liveIndexWaterCurves = 5;
  Live.liveIndexExhaustCurve = 6;
  Live.liveIndexAirCurves = 7;
  Live.liveIndexBoostCurve = 99;  // taken as it arrives
  CopyLiveCurveIndexes();
  const struct {
    CurveTable* curve;
    int32_t point;
  } cases[] = {{&wotInjectionCurve, 1},   {&injectionEndCurve, 1},     {&idleInjectionCurve, 2},
               {&idleInjVeCorrCurve, 2},  {&warmupCurve, 3},           {&coldAccCurve, 3},
               {&accMinCurve, 4},         {&accSpeedCurve, 4},         {&waterTempInjCorrCurve, 5},
               {&waterTempBoostCorrCurve, 5}, {&exhaustTempInjCorrCurve, 6}, {&airTempIgnCorrCurve, 7},
               {&airTempBoostCorrCurve, 7}, {&boostIgnCorrCurve, 99}};
  for (const auto& c : cases) EXPECT_EQ(c.curve->livePoint, c.point) << FindRecordOf(*c.curve)->id;
  // The table above samples only some of the curves. The count over the catalogue covers the
  // others, and a new curve that follows a live index changes it.
  int written = 0;
  for (const RecordDescriptor& d : MapCatalogue()) {
    if (d.kind == RecordKind::Curve) written += d.curve->livePoint != 0;
  }
  EXPECT_EQ(written, 25);
}

// ---- Cursors and curve markers ----------------------------------------------------------------

class TuningDisplays : public TuningStateTest {
 protected:
  // The load axis used here has its 100 kPa point at 1836 mV, between the limits, which splits it
  // into two sections of different scale.
  void SetUp() override {
    TuningStateTest::SetUp();
    minLoadMv = 500;
    maxLoadMv = 5000;
    loadMvAt100Kpa = 1836;
  }
};

// Below 1000 rpm the expected values fit (rpm - 250 + 21) / 42, truncated towards zero: 187 gives
// -42 / 42 = -1, while 188 gives -41 / 42 = 0. Speeds beyond either end are not clamped, hence -5
// at standstill and 124 at 10000 rpm on the low axis.
TEST_F(TuningDisplays, RpmAndLoadPositions) {
  const struct {
    int32_t high, rpm, percent;
  } rpm[] = {{0, 250, 0},     {0, 1000, 18}, {0, 8000, 100}, {0, 0, -5},    {0, 228, 0},
             {0, 187, -1},    {0, 188, 0},    {1, 4000, 53}, {1, 10000, 100}, {2, 10000, 100}, {0, 10000, 124},
             {0, INT_MIN, -51130568}};
  for (const auto& c : rpm) EXPECT_EQ(RpmCursorPercent(c.rpm, c.high), c.percent) << c.rpm;

  // The arguments are load, minimum, load at 100 kPa and maximum. The lower section takes 37
  // percent of the width: 3000 between 500 and 5000 gives 2500 x 37 / 4500 = 20.
  EXPECT_EQ(LoadCursorPercent(1836, 500, 1836, 5000), 37);
  EXPECT_EQ(LoadCursorPercent(500, 500, 1836, 5000), 0);
  EXPECT_EQ(LoadCursorPercent(5000, 500, 1836, 5000), 100);
  EXPECT_EQ(LoadCursorPercent(0, 500, 1836, 5000), -13) << "not clamped";
  // No position exists when the section in question has no positive span. That holds for a minimum
  // at or above the 100 kPa point, and for a load above that point when it coincides with the
  // maximum.
  EXPECT_EQ(LoadCursorPercent(1000, 1836, 1836, 5000), std::nullopt);
  EXPECT_EQ(LoadCursorPercent(1000, 2000, 1836, 5000), std::nullopt);
  EXPECT_EQ(LoadCursorPercent(3000, 500, 5000, 5000), 20);
  EXPECT_EQ(LoadCursorPercent(6000, 500, 5000, 5000), std::nullopt);
}

TEST_F(TuningDisplays, CursorsOfMapsWithTheLoadGuard) {
  Live.engineRpm = 1000;
  Live.loadMv = 1836;
  Live.tpsPercent = 90;
  CopyLiveValuesToTuningDisplays();
  for (MapTable* m : {&injectionMap, &lambdaMeasMap, &measuredKnockMap}) {
    EXPECT_EQ(m->analogCursorX, 37);
    EXPECT_EQ(m->analogCursorY, 18);
  }
  EXPECT_EQ(boostTpsMap.analogCursorX, 99);          // (90 - 60) x 33 / 10
  EXPECT_EQ(measuredBoostTpsMap.analogCursorX, 88);  // (90 - 10) x 100 / 90
  EXPECT_EQ(boostTpsMap.analogCursorY, 18);

  // No span between the minimum load and 100 kPa: the x positions stay.
  loadMvAt100Kpa = minLoadMv;
  // Speed and load both change, but only y may follow: it moves from 18 to 100, while x keeps the
  // 37 of the first call.
  Live.engineRpm = 8000;
  Live.loadMv = 300;
  CopyLiveValuesToTuningDisplays();
  EXPECT_EQ(injectionMap.analogCursorX, 37);
  EXPECT_EQ(injectionMap.analogCursorY, 100);
  EXPECT_EQ(aux1PwmMap.analogCursorX, 37) << "selector 0 takes the load position";
}

TEST_F(TuningDisplays, OnlyTheShownAuxMapFollowsItsLoadSelector) {
  Live.engineRpm = 8000;
  Live.tpsPercent = 50;
  Live.waterTemp = 60;
  Live.airTemp = 40;
  Live.itcTemp = 20;
  Live.exhaustTemp = 1000;
  Live.vehicleSpeed = 525;
  Live.loadMv = 1836;
  const struct {
    int32_t selector, x;
  } cases[] = {{0, 37}, {1, 50}, {2, 37}, {3, 50}, {4, 50}, {5, 25}, {6, 100}, {7, 100}};
  // Each page has its own map and its own selector, so the cases run once per page with the roles
  // exchanged.
  for (int page : {0, 1}) {
    auxPageMap = page;
    MapTable& shown = page == 0 ? aux1PwmMap : aux2PwmMap;
    MapTable& hidden = page == 0 ? aux2PwmMap : aux1PwmMap;
    int32_t& selector = page == 0 ? aux1PwmLoad : aux2PwmLoad;
    for (const auto& c : cases) {
      // -9 is no expected position, so a cursor still at -9 was left alone. It is set again for
      // each selector because the previous call moved the shown map.
      shown.analogCursorX = shown.analogCursorY = hidden.analogCursorX = hidden.analogCursorY = -9;
      selector = c.selector;
      CopyLiveValuesToTuningDisplays();
      EXPECT_EQ(shown.analogCursorX, c.x) << "page " << page << " selector " << c.selector;
      EXPECT_EQ(shown.analogCursorY, 100);
      EXPECT_EQ(hidden.analogCursorX, -9);
      EXPECT_EQ(hidden.analogCursorY, -9);
    }
    // The y position depends only on speed, yet it must stay too: an unknown selector skips the
    // whole cursor update of that map.
    selector = 8;
    shown.analogCursorX = shown.analogCursorY = -9;
    CopyLiveValuesToTuningDisplays();
    EXPECT_EQ(shown.analogCursorX, -9) << "an unknown selector leaves both";
    EXPECT_EQ(shown.analogCursorY, -9);
  }
}

TEST_F(TuningDisplays, CurveMarkersOnTheirAxes) {
  // The inputs all differ, so a marker fed from the wrong one shows. Air at 30 and intercooler at
  // 45 matter most, because the air temperature curves follow the latter.
  Live.waterTemp = 85;
  Live.exhaustTemp = 700;
  Live.airTemp = 30;
  Live.itcTemp = 45;
  Live.boostKpa = 180;
  Live.engineRpm = 3000;
  CopyLiveValuesToTuningDisplays();
  EXPECT_EQ(warmupCurve.liveAxisValue, 85);
  EXPECT_EQ(idlePwmCurve.liveAxisValue, 85);
  EXPECT_EQ(waterTempBoostCorrCurve.liveAxisValue, 85);
  EXPECT_EQ(exhaustTempInjCorrCurve.liveAxisValue, 700);
  EXPECT_EQ(airTempIgnCorrCurve.liveAxisValue, 45) << "the intercooler temperature";
  EXPECT_EQ(airTempBoostCorrCurve.liveAxisValue, 45);
  EXPECT_EQ(boostIgnCorrCurve.liveAxisValue, 180);
  // The first step takes 500 rpm off and scales the rest by 106 percent; the idle marker then
  // scales that result again by 126 percent.
  EXPECT_EQ(wotIgnitionCurve.liveAxisValue, 2650);   // 2500 x 106 / 100
  EXPECT_EQ(idleLambdaCurve.liveAxisValue, 3339);    // 2650 x 126 / 100

  // (INT_MAX - 500) x 106 / 100 no longer fits 32 bits, so the marker must stop at INT_MAX and not
  // wrap to a negative speed.
  Live.engineRpm = INT_MAX;
  CopyLiveValuesToTuningDisplays();
  EXPECT_EQ(wotInjectionCurve.liveAxisValue, INT_MAX) << "saturated";
}

}  // namespace
}  // namespace k29
