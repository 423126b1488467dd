/*
 * Resets stretches of the maps' and curves' colour layers to white. Each clear operation names its
 * records and how many leading cells to reset; Cells and Marks turn these into LayerCells entries,
 * and Whiten does all the writing. ClearMarksOfTab picks one of the mark clears by tab number.
 */
#include "tuning/mark_layers.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>

#include "core/map_catalogue.h"

namespace k29 {

namespace {

// One layer of one record and how many of its leading entries an operation whitens.
struct LayerCells {
  // Points straight into the record's own array and owns nothing, so an entry is meant to live
  // only for the call that builds it.
  uint32_t* layer;
  int capacity;
  int cells;
};

// Takes the capacity from the array type, so it cannot drift from the real size of the layer.
template <std::size_t N>
LayerCells Cells(std::array<uint32_t, N>& layer, int cells) {
  return {layer.data(), static_cast<int>(N), cells};
}

void Whiten(std::initializer_list<LayerCells> spans) {
  // The clamp makes a count larger than the layer stop at its end and a negative count write
  // nothing.
  for (const LayerCells& s : spans) std::fill_n(s.layer, std::clamp(s.cells, 0, s.capacity), kColourWhite);
}

LayerCells Marks(MapTable& m, int cells) { return Cells(m.markLayer, cells); }
LayerCells Marks(CurveTable& c, int cells) { return Cells(c.markLayer, cells); }

}  // namespace

void ClearMarksInjectionTab() {
  Whiten({Marks(injectionMap, 216), Marks(waterTempInjCorrCurve, 18), Marks(exhaustTempInjCorrCurve, 18)});
}

void ClearMarksIgnitionTab() {
  Whiten({Marks(ignitionMap, 216), Marks(waterTempIgnCorrCurve, 18), Marks(boostIgnCorrCurve, 18),
          Marks(airTempIgnCorrCurve, 18)});
}

void ClearMarksBoostPwmTab() { Whiten({Marks(boostPwmMap, 216)}); }

void ClearMarksBoostTpsTab() {
  // The 72 cells are four throttle rows of 18 rpm columns.
  Whiten({Marks(boostTpsMap, 72), Marks(waterTempBoostCorrCurve, 18), Marks(airTempBoostCorrCurve, 18)});
}

void ClearMarksLambdaTab() { Whiten({Marks(lambdaTargetMap, 216), Marks(idleLambdaCurve, 10)}); }

void ClearMarksWotIdleTab() {
  Whiten({Marks(wotInjectionCurve, 16), Marks(wotIgnitionCurve, 16), Marks(injectionEndCurve, 16),
          Marks(idleInjectionCurve, 10), Marks(idleIgnitionCurve, 10)});
}

void ClearMarksWarmupTab() {
  Whiten({Marks(idleRpmCurve, 12), Marks(idlePwmCurve, 12), Marks(warmupCurve, 12), Marks(postStartCurve, 12)});
}

void ClearMarksAccelTab() {
  Whiten({Marks(accMinCurve, 12), Marks(accMaxCurve, 12), Marks(accTimeCurve, 12), Marks(accSpeedCurve, 12),
          Marks(coldAccCurve, 12)});
}

void ClearMarksCalibrationPoints() {
  Whiten({Marks(waterSensorCal, 4), Marks(airSensorCal, 4), Marks(tpsSensorCal, 4), Marks(boostSensorCal, 4),
          Marks(exhaustSensorCal, 4), Marks(intercoolerSensorCal, 4), Marks(altitudeSensorCal, 4)});
}

void ClearMarksOfTab(int tab) {
  // The position in this table is the tab number, so the order of the entries must follow the
  // order of the tabs.
  constexpr void (*kByTab[])() = {ClearMarksInjectionTab, ClearMarksIgnitionTab, ClearMarksBoostPwmTab,
                                  ClearMarksBoostTpsTab,  ClearMarksLambdaTab,   ClearMarksWotIdleTab,
                                  ClearMarksWarmupTab,    ClearMarksAccelTab};
  // The lower bound matters as well: a negative tab falls through both tests and clears nothing,
  // as do tabs 8 to 10.
  if (tab >= 0 && tab < static_cast<int>(std::size(kByTab))) kByTab[tab]();
  else if (tab == 11) ClearMarksCalibrationPoints();
}

void ClearLiveTraces() {
  Whiten({Cells(injectionMap.traceLayer, 216), Cells(ignitionMap.traceLayer, 216), Cells(boostPwmMap.traceLayer, 216),
          Cells(boostTpsMap.traceLayer, 216), Cells(lambdaTargetMap.traceLayer, 216),
          Cells(aux1PwmMap.traceLayer, 216), Cells(injLambdaStartMap.traceLayer, 216)});
}

// Uses the record's own cellCount instead of a fixed number, and relies on the clamp in Whiten if
// that count is out of range.
void ClearKnockMarks(MapTable& map) { Whiten({Cells(map.knockLayer, map.cellCount)}); }

}  // namespace k29
