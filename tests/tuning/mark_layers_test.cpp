// The bulk layer clears: each changes exactly its records' layer, over exactly its cells.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/map_catalogue.h"
#include "tuning/mark_layers.h"

namespace k29 {
namespace {

// Must differ from kColourWhite, since the tests tell a cleared entry from an untouched one by
// that comparison alone.
constexpr uint32_t kDirty = 0x123456;

// Every layer of every record coloured, so that a whitened entry shows.
void DirtyAllLayers() {
  // Each fill covers the layer's whole capacity, including entries past the cells a record uses. A
  // clear that runs too far therefore shows as a higher count, for example more than 72 for
  // boostTpsMap.
  for (const RecordDescriptor& d : MapCatalogue()) {
    // A record carries either a curve or a map. The curve pointer decides which one is read, so
    // d.map is used only when d.curve is null.
    if (d.curve) {
      d.curve->markLayer.fill(kDirty);
      d.curve->changeColour.fill(kDirty);
    } else {
      d.map->markLayer.fill(kDirty);
      d.map->traceLayer.fill(kDirty);
      d.map->knockLayer.fill(kDirty);
      d.map->changeColour.fill(kDirty);
    }
  }
}

// White entries per record and layer ("injectionMap.mark" -> count), only where some are.
std::map<std::string, int> WhiteEntries() {
  std::map<std::string, int> out;
  auto count = [&](const std::string& name, const auto& layer) {
    int n = 0;
    for (uint32_t c : layer) n += c == kColourWhite;
    // Layers with no white entry stay out of the result. Comparing the whole map with the expected
    // one then also fails when a clear touches a layer or record the case doesn't list.
    if (n) out[name] = n;
  };
  for (const RecordDescriptor& d : MapCatalogue()) {
    const std::string id(d.id);
    if (d.curve) {
      count(id + ".mark", d.curve->markLayer);
      count(id + ".change", d.curve->changeColour);
    } else {
      count(id + ".mark", d.map->markLayer);
      count(id + ".trace", d.map->traceLayer);
      count(id + ".knock", d.map->knockLayer);
      count(id + ".change", d.map->changeColour);
    }
  }
  return out;
}

struct ClearCase {
  const char* name;
  // A plain function pointer; the knock cases can still use lambdas because those capture nothing
  // and convert to it.
  void (*run)();
  std::map<std::string, int> whitened;
};

TEST(MarkLayers, EachClearWhitensExactlyItsRecordsAndCells) {
  InitMapCatalogue();
  const ClearCase kCases[] = {
      {"injection", ClearMarksInjectionTab,
       {{"injectionMap.mark", 216}, {"waterTempInjCorrCurve.mark", 18}, {"exhaustTempInjCorrCurve.mark", 18}}},
      {"ignition", ClearMarksIgnitionTab,
       {{"ignitionMap.mark", 216},
        {"waterTempIgnCorrCurve.mark", 18},
        {"boostIgnCorrCurve.mark", 18},
        {"airTempIgnCorrCurve.mark", 18}}},
      {"boost pwm", ClearMarksBoostPwmTab, {{"boostPwmMap.mark", 216}}},
      {"boost tps", ClearMarksBoostTpsTab,
       {{"boostTpsMap.mark", 72}, {"waterTempBoostCorrCurve.mark", 18}, {"airTempBoostCorrCurve.mark", 18}}},
      {"lambda", ClearMarksLambdaTab, {{"lambdaTargetMap.mark", 216}, {"idleLambdaCurve.mark", 10}}},
      {"wot idle", ClearMarksWotIdleTab,
       {{"wotInjectionCurve.mark", 16},
        {"wotIgnitionCurve.mark", 16},
        {"injectionEndCurve.mark", 16},
        {"idleInjectionCurve.mark", 10},
        {"idleIgnitionCurve.mark", 10}}},
      {"warm-up", ClearMarksWarmupTab,
       {{"idleRpmCurve.mark", 12}, {"idlePwmCurve.mark", 12}, {"warmupCurve.mark", 12}, {"postStartCurve.mark", 12}}},
      {"accel", ClearMarksAccelTab,
       {{"accMinCurve.mark", 12},
        {"accMaxCurve.mark", 12},
        {"accTimeCurve.mark", 12},
        {"accSpeedCurve.mark", 12},
        {"coldAccCurve.mark", 12}}},
      {"sensors", ClearMarksCalibrationPoints,
       {{"waterSensorCal.mark", 4},
        {"airSensorCal.mark", 4},
        {"tpsSensorCal.mark", 4},
        {"boostSensorCal.mark", 4},
        {"exhaustSensorCal.mark", 4},
        {"intercoolerSensorCal.mark", 4},
        {"altitudeSensorCal.mark", 4}}},
      {"live traces", ClearLiveTraces,
       {{"injectionMap.trace", 216},
        {"ignitionMap.trace", 216},
        {"boostPwmMap.trace", 216},
        {"boostTpsMap.trace", 216},
        {"lambdaTargetMap.trace", 216},
        {"aux1PwmMap.trace", 216},
        {"injLambdaStartMap.trace", 216}}},
      {"knock of boostTpsMap", [] { ClearKnockMarks(boostTpsMap); }, {{"boostTpsMap.knock", 72}}},
      {"knock of ignitionMap", [] { ClearKnockMarks(ignitionMap); }, {{"ignitionMap.knock", 216}}},
  };
  for (const ClearCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // Repainting before each run removes the white left by the previous case, so every count
    // belongs to one clear.
    DirtyAllLayers();
    c.run();
    EXPECT_EQ(WhiteEntries(), c.whitened);
  }
  // The tab dispatcher runs the same clears; tabs without grids clear nothing.
  DirtyAllLayers();
  // Tab numbers are not positions in kCases: tab 3 matches entry 3, but tab 11 matches entry 8,
  // the sensors. Reordering or inserting cases means adjusting these indexes.
  ClearMarksOfTab(3);
  EXPECT_EQ(WhiteEntries(), kCases[3].whitened);
  DirtyAllLayers();
  ClearMarksOfTab(11);
  EXPECT_EQ(WhiteEntries(), kCases[8].whitened);
  DirtyAllLayers();
  // Both calls run on the same painted state, so one check covers a tab without marks and a
  // negative tab number.
  ClearMarksOfTab(9);
  ClearMarksOfTab(-1);
  EXPECT_TRUE(WhiteEntries().empty());
}

// The table is a local one outside the catalogue, so its cell count can be set to nonsense without
// disturbing other tests. The clear has to limit the count at both ends: by the layer's size above
// and by zero below.
TEST(MarkLayers, KnockClearStaysInsideTheLayerWhateverTheCellCount) {
  MapTable m;
  m.knockLayer.fill(kDirty);
  m.cellCount = 100000;   // a count that came from outside
  ClearKnockMarks(m);
  for (uint32_t c : m.knockLayer) EXPECT_EQ(c, kColourWhite);
  // The first clear left the layer white, so it is painted again; otherwise the negative count
  // could not be seen to clear nothing.
  m.knockLayer.fill(kDirty);
  m.cellCount = -5;
  ClearKnockMarks(m);
  for (uint32_t c : m.knockLayer) EXPECT_EQ(c, kDirty);
}

}  // namespace
}  // namespace k29
