// The calibration and the map catalogue's records for tests that need them as the program
// starts: cleared as at process start, or run through start-up's init chain.
#pragma once

#include "core/calibration.h"
#include "core/map_catalogue.h"

namespace k29::testing {

// Every record back to the state of process start.
inline void ClearCatalogueRecords() {
  for (const RecordDescriptor& d : MapCatalogue()) {
    if (d.kind == RecordKind::Curve) {
      *d.curve = CurveTable{};
    } else {
      *d.map = MapTable{};
    }
  }
  LambdaProbeTable = {};
}

// The start-up chain of the calibration and the records (display records left out).
inline void InitCalibrationAndRecords() {
  ClearCalibration();
  ClearCatalogueRecords();
  InitCalibrationPresets("/base/");
  ResetMapCellColours();
  ResetAllChangeColours();
  InitMapDefaultValues();
  InitSetupDefaults();
  InitMapCatalogue();
  InitSensorCalibrationDefaults();
  InitLambdaProbeTable();
}

}  // namespace k29::testing
