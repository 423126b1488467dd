// The MapCatalogue: invariants of the 51 records, start values after the init chain,
// the colour reset, the three CompareCopy operations and the LambdaProbeTable.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/calibration.h"
#include "core/map_catalogue.h"
#include "support/calibration_records.h"

namespace k29 {
namespace {

using testing::ClearCatalogueRecords;
using testing::InitCalibrationAndRecords;

// The records and the calibration are global objects, and the tests below overwrite them with
// sentinels and patterns. SetUp therefore runs the init chain anew for each test, and TearDown
// clears both the records and the calibration so that nothing leaks into a later test in the same
// program.
class MapCatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override { InitCalibrationAndRecords(); }
  void TearDown() override {
    ClearCatalogueRecords();
    ClearCalibration();
  }
};

// The line tags a record may carry when it is not editable. Such a record has no ECU code, so its
// line tag is the only tag that finds it; Invariants checks this for curves and for plain maps.
bool IsReadOnlyTag(std::string_view tag) {
  return tag == "ilv" || tag == "ili" || tag == "lvm" || tag == "lim" || tag == "ivc" ||
         tag == "iic";
}

// Walks the catalogue once. Uniqueness is checked by the result of each set insert, and each
// lookup must return the address of the very descriptor being visited, not just an equal one.
// Counters gathered on the way are compared with the expected totals after the loop.
TEST_F(MapCatalogueTest, Invariants) {
  ASSERT_EQ(MapCatalogue().size(), kCatalogueSize);
  std::set<int32_t> images;
  std::set<std::string_view> ids, codes, lineTags;
  int maps = 0, curves = 0, sensors = 0, measured = 0, withCode = 0, calibrated = 0;
  int order = 0;  // maps, curves, sensors, measured maps, in this order
  for (const RecordDescriptor& d : MapCatalogue()) {
    SCOPED_TRACE(std::string(d.id));
    const int rank = static_cast<int>(d.kind);
    // The kind's enumerator value serves as its rank, so the enum must be declared in catalogue
    // order. Equal ranks may follow each other; a record of an earlier kind after a later one
    // fails.
    EXPECT_GE(rank, order);
    order = rank;
    EXPECT_TRUE(ids.insert(d.id).second);
    EXPECT_EQ(FindRecordById(d.id), &d);
    // The range 5000 to 5056 has 57 numbers for 51 records, so an image number may be left out but
    // not used twice.
    EXPECT_TRUE(images.insert(d.image).second) << "image " << d.image;
    EXPECT_GE(d.image, 5000);
    EXPECT_LE(d.image, 5056);
    const int32_t cells = RecordCellCount(d);
    EXPECT_GT(cells, 0);
    // A record may use fewer cells than its storage holds. RecordValues spans the whole storage,
    // so code that wants only the used cells must stop at RecordCellCount: boostTpsMap uses 72 of
    // 216.
    EXPECT_LE(cells, RecordCapacity(d));
    EXPECT_EQ(RecordValues(d).size(), static_cast<std::size_t>(RecordCapacity(d)));
    calibrated += IsCalibratedRecord(d) ? 1 : 0;
    // Two ways to be calibrated: having an ECU code, or being a SensorCalibration, which has none.
    EXPECT_EQ(IsCalibratedRecord(d), !d.ecuCode.empty() || d.kind == RecordKind::SensorCalibration);
    if (!d.ecuCode.empty()) {
      ++withCode;
      EXPECT_TRUE(codes.insert(d.ecuCode).second);
      EXPECT_EQ(d.ecuCode.size(), 3u);
      EXPECT_EQ(FindRecordByEcuCode(d.ecuCode), &d);
    }
    // Sensors are left out because their line tag is only a two-letter prefix; they are found by
    // prefix and digit through FindSensorByPairTag. Records without a line tag have nothing to
    // look up.
    if (d.kind != RecordKind::SensorCalibration && !d.lineTag.empty()) {
      EXPECT_TRUE(lineTags.insert(d.lineTag).second);
      EXPECT_EQ(FindRecordByLineTag(d.lineTag), &d);
    }
    if (d.kind == RecordKind::Curve) {
      ++curves;
      const CurveTable& c = *d.curve;
      EXPECT_EQ(FindRecordOf(c), &d);
      EXPECT_EQ(c.pointCount, cells);
      // Image number and ECU code are held both in the descriptor and in the table it points to,
      // so the two copies have to agree.
      EXPECT_EQ(c.imageNumber, d.image);
      EXPECT_EQ(c.ecuCode, d.ecuCode);
      // Editable records have a tag, read-only ones none.
      EXPECT_EQ(c.editable == 1, !c.ecuCode.empty());
      if (c.editable == 0) {
        EXPECT_TRUE(IsReadOnlyTag(d.lineTag));
        EXPECT_EQ(c.backgroundColour, kColourReadOnly);
      } else {
        // An editable curve uses one and the same text as ECU code and as line tag, so either
        // lookup reaches it.
        EXPECT_EQ(d.lineTag, d.ecuCode);
        EXPECT_EQ(c.backgroundColour, kColourWhite);
      }
      EXPECT_LE(c.valueMin, c.valueMax);
      EXPECT_EQ(c.markerStyle, 0);
      EXPECT_EQ(c.markerColour, kColourMarker);
      EXPECT_EQ(c.digitalCursorOn, 1);
      EXPECT_EQ(c.separatorLines, 1);
      // Vertical curves are 35 wide with 20 pixels per point; 12-point ones lie flat.
      if (c.pointCount == 12) {
        // A flat curve takes 33 pixels of width per point: 33 * 12 = 396.
        EXPECT_EQ(c.canvasWidth, 396);
        EXPECT_EQ(c.canvasHeight, 20);
      } else if (c.pointCount == 5) {
        EXPECT_EQ(c.canvasWidth, 35);
        EXPECT_EQ(c.canvasHeight, 100);
      } else {
        EXPECT_EQ(c.canvasWidth, 35);
        EXPECT_EQ(c.canvasHeight, 20 * c.pointCount);
      }
      // The checks below go through d.map, which is for the other three kinds only.
      continue;
    }
    const MapTable& m = *d.map;
    EXPECT_EQ(FindRecordOf(m), &d);
    // The cell count is stored, not computed on use, so it must match the axes: a measured map has
    // 10 * 16 = 160 cells, a SensorCalibration 2 * 2 = 4.
    EXPECT_EQ(m.cellCount, m.loadCount * m.rpmCount);
    EXPECT_EQ(m.cellCount, cells);
    EXPECT_EQ(m.imageNumber, d.image);
    EXPECT_EQ(m.ecuCode, d.ecuCode);
    EXPECT_EQ(m.editable == 1, !m.ecuCode.empty());
    EXPECT_LE(m.valueMin, m.valueMax);
    switch (d.kind) {
      case RecordKind::Map:
        ++maps;
        // A column is 35 pixels wide and a row 20 high. The measured maps follow the same rule, 35
        // * 10 = 350 by 20 * 16 = 320, while a sensor's 80 by 40 gives 40 pixels to a column.
        EXPECT_EQ(m.canvasWidth, 35 * m.loadCount);
        EXPECT_EQ(m.canvasHeight, 20 * m.rpmCount);
        EXPECT_EQ(m.rpmAxisMin, 500);
        EXPECT_EQ(m.rpmAxisMax, 8000);
        EXPECT_EQ(m.rpmAxisUnit, "rpm");
        EXPECT_EQ(m.viewAngleLoad, 285);
        EXPECT_EQ(m.viewAngleRpm, 240);
        EXPECT_EQ(m.viewWidth, 400);
        EXPECT_EQ(m.viewDepth, 250);
        EXPECT_EQ(m.viewHeight, 180);
        EXPECT_EQ(m.viewOffsetX, 30);
        EXPECT_EQ(m.viewOffsetY, 100);
        EXPECT_EQ(m.markerColour, kColourMarker);
        EXPECT_EQ(m.digitalCursorOn, 1);
        EXPECT_EQ(m.analogCursorOn, 1);
        EXPECT_EQ(m.backgroundColour, m.editable ? kColourWhite : kColourReadOnly);
        if (m.editable == 0) {
          EXPECT_TRUE(IsReadOnlyTag(d.lineTag));
        }
        break;
      case RecordKind::SensorCalibration:
        ++sensors;
        EXPECT_EQ(m.loadCount, 2);
        EXPECT_EQ(m.rpmCount, 2);
        EXPECT_EQ(m.valueMin, 0);
        EXPECT_EQ(m.valueMax, 5000);
        EXPECT_EQ(m.markerStyle, 2);
        EXPECT_EQ(m.digitalCursorOn, 0);
        EXPECT_EQ(m.analogCursorOn, 0);
        EXPECT_EQ(m.canvasWidth, 80);
        EXPECT_EQ(m.canvasHeight, 40);
        EXPECT_EQ(m.name, "");
        EXPECT_EQ(m.valueUnit, "");
        EXPECT_EQ(d.lineTag.size(), 2u);
        // Both digits of a pair lead to the same record, since one SensorCalibration holds both of
        // its points.
        EXPECT_EQ(FindSensorByPairTag(std::string(d.lineTag) + "1"), &d);
        EXPECT_EQ(FindSensorByPairTag(std::string(d.lineTag) + "2"), &d);
        break;
      case RecordKind::MeasuredMap:
        ++measured;
        EXPECT_EQ(m.loadCount, 10);
        EXPECT_EQ(m.rpmCount, 16);
        EXPECT_EQ(m.canvasWidth, 350);
        EXPECT_EQ(m.canvasHeight, 320);
        // The counter was already raised for this record, hence the minus 1: the first measured
        // map has item 2682 and image 5010, the ninth 2690 and 5018. Reordering the measured maps
        // in the catalogue breaks this numbering.
        EXPECT_EQ(m.popupItemId, 2682 + measured - 1);
        EXPECT_EQ(m.imageNumber, 5010 + measured - 1);
        break;
      case RecordKind::Curve:
        break;
    }
  }
  // The four totals add up to the catalogue size: 10 + 25 + 7 + 9 = 51. The 29 records with a code
  // and the 7 sensors make the 36 calibrated ones.
  EXPECT_EQ(maps, 10);
  EXPECT_EQ(curves, 25);
  EXPECT_EQ(sensors, 7);
  EXPECT_EQ(measured, 9);
  EXPECT_EQ(withCode, 29);
  EXPECT_EQ(calibrated, static_cast<int>(kCalibratedRecordCount));
  EXPECT_EQ(FindRecordById("noSuchMap"), nullptr);
  // Read-only records have an empty code, yet an empty search text must not match the first of
  // them.
  EXPECT_EQ(FindRecordByEcuCode(""), nullptr);
  EXPECT_EQ(FindRecordByEcuCode("ilv"), nullptr);  // read-only: no ECU code
  EXPECT_EQ(FindRecordByLineTag("ilv"), FindRecordOf(injLambdaStartMap));
  EXPECT_EQ(FindRecordByLineTag("wc1"), nullptr);
  EXPECT_EQ(FindRecordByLineTag("ldc"), nullptr);  // the MafCalibrationCurve is no record
  EXPECT_EQ(FindSensorByPairTag("it2"), FindRecordOf(intercoolerSensorCal));
  EXPECT_EQ(FindSensorByPairTag("at1"), FindRecordOf(altitudeSensorCal));
  EXPECT_EQ(FindSensorByPairTag("xx1"), nullptr);
  EXPECT_EQ(FindSensorByPairTag("wc"), nullptr);
}

TEST_F(MapCatalogueTest, RecordsAreReachedByName) {
  // Compares addresses, so the lookup has to lead to the global table itself; an edit through the
  // record is then an edit of injectionMap.
  EXPECT_EQ(FindRecordByEcuCode("inj")->map, &injectionMap);
  EXPECT_EQ(FindRecordByEcuCode("idr")->curve, &idleRpmCurve);
  EXPECT_EQ(FindRecordById("idleRpmCurve")->curve, &idleRpmCurve);
  EXPECT_EQ(FindRecordByEcuCode("idr")->lineScale, 10);
  EXPECT_EQ(FindRecordByEcuCode("inj")->lineScale, 1);
  EXPECT_EQ(injectionMap.name, "Injection MAP");
  EXPECT_EQ(exhaustTempInjCorrCurve.name, "Exhaust-Temp Injection Correction MAP");
  EXPECT_EQ(exhaustTempInjCorrCurve.axisMin, 575);
  EXPECT_EQ(exhaustTempInjCorrCurve.axisLabelMax, 1000);
  EXPECT_EQ(boostTpsMap.loadAxisMin, 60);
  EXPECT_EQ(boostTpsMap.loadAxisMax, 90);
  EXPECT_EQ(lambdaTargetMap.valueDecimals, 1);
  EXPECT_EQ(injLambdaStartMap.valueUnit, "ms");
  // Same names, as intended.
  EXPECT_EQ(lambdaMeasMap.name, injLambdaStartMap.name);
  EXPECT_EQ(lambdaMeasMap.name, "Inj Lambda Start MAP");
  EXPECT_EQ(idleLambdaMeasCurve.name, idleLambdaStartCurve.name);
  EXPECT_EQ(idleLambdaMeasCurve.name, "Lambda Start Map");
  EXPECT_EQ(injectionEndCurve.marksPresent, 1);
  EXPECT_EQ(wotInjectionCurve.marksPresent, 0);
  EXPECT_EQ(wotIgnitionCurve.markerSide, 0);
  EXPECT_EQ(wotInjectionCurve.markerSide, 1);
  EXPECT_EQ(accMinCurve.analogCursorOn, 0);
  EXPECT_EQ(accMinCurve.name, "");
  EXPECT_EQ(idlePwmCurve.valueUnit, "pwm");
  EXPECT_EQ(measuredKnockMap.name, "Knock MAP");
}

// The bounds are copied from the calibration while the records are initialised, so the calibration
// must hold its start values by then. The retard limit gives the minimum and the advance limit the
// maximum.
TEST_F(MapCatalogueTest, IgnitionBoundsComeFromTheCalibrationOnce) {
  for (const auto* m : {&ignitionMap, &measuredIgnitionMap, &measuredIgnExtMap}) {
    EXPECT_EQ(m->valueMin, -10);
    EXPECT_EQ(m->valueMax, 42);
  }
  for (const auto* c : {&wotIgnitionCurve, &idleIgnitionCurve}) {
    EXPECT_EQ(c->valueMin, -10);
    EXPECT_EQ(c->valueMax, 42);
  }
  // A value received later leaves every bound as it is.
  maxIgnitionAdvanceDeg = 30;
  // Both new limits are narrower than -10 to 42, so a bound that followed the calibration would
  // show up in the checks below.
  maxIgnitionRetardDeg = -5;
  EXPECT_EQ(ignitionMap.valueMax, 42);
  EXPECT_EQ(wotIgnitionCurve.valueMin, -10);
}

TEST_F(MapCatalogueTest, StartValuesAfterTheInitChain) {
  for (int i = 0; i < 216; ++i) {
    EXPECT_EQ(injectionMap.values[i], 100);
    EXPECT_EQ(lambdaTargetMap.values[i], 147);
    EXPECT_EQ(ignitionMap.values[i], 0);
    // Only the 72 used cells get the start value; the rest of the storage stays 0.
    EXPECT_EQ(boostTpsMap.values[i], i < 72 ? 100 : 0);
  }
  for (int i = 0; i < 18; ++i) EXPECT_EQ(wotInjectionCurve.values[i], 100);
  for (int i = 0; i < 18; ++i) EXPECT_EQ(injectionEndCurve.values[i], i < 16 ? 270 : 0);
  // The start fill covers twelve cells in the idle curves too, although the MAP file carries just
  // ten points of idleInjectionCurve and idleLambdaCurve.
  for (int i = 0; i < 18; ++i) {
    EXPECT_EQ(idleInjectionCurve.values[i], i < 12 ? 100 : 0);
    EXPECT_EQ(idleRpmCurve.values[i], i < 12 ? 850 : 0);
    EXPECT_EQ(idlePwmCurve.values[i], i < 12 ? 50 : 0);
    EXPECT_EQ(idleLambdaCurve.values[i], i < 12 ? 147 : 0);
    EXPECT_EQ(warmupCurve.values[i], 0);
  }
  // Low and high refer to the measured value, not to the voltage. For the water sensor the low
  // value 20 belongs to 3000 mV and the high value 100 to 800 mV, so the voltage falls as the
  // value rises.
  struct SensorCase {
    const MapTable* sensor;
    int32_t lowValue, lowMv, highValue, highMv;
  };
  const SensorCase sensors[] = {
      {&waterSensorCal, 20, 3000, 100, 800},   {&airSensorCal, 20, 3000, 100, 800},
      {&tpsSensorCal, 0, 500, 100, 4500},      {&boostSensorCal, 0, 1500, 150, 4500},
      {&exhaustSensorCal, 20, 20, 950, 4500},  {&intercoolerSensorCal, 20, 3000, 100, 800},
      {&altitudeSensorCal, 100, 500, 250, 4500},
  };
  for (const SensorCase& s : sensors) {
    EXPECT_EQ(SensorLowValue(*s.sensor), s.lowValue);
    EXPECT_EQ(SensorLowMv(*s.sensor), s.lowMv);
    EXPECT_EQ(SensorHighValue(*s.sensor), s.highValue);
    EXPECT_EQ(SensorHighMv(*s.sensor), s.highMv);
  }
  // Cell order of a SensorCalibration: 0 high value, 1 low value, 2 high mV, 3 low mV.
  EXPECT_EQ(tpsSensorCal.values[0], 100);
  EXPECT_EQ(tpsSensorCal.values[1], 0);
  EXPECT_EQ(tpsSensorCal.values[2], 4500);
  EXPECT_EQ(tpsSensorCal.values[3], 500);
  // Every cell is white after start-up.
  for (const RecordDescriptor& d : MapCatalogue()) {
    const int32_t n = RecordCellCount(d);
    for (int32_t i = 0; i < n; ++i) {
      if (d.kind == RecordKind::Curve) {
        EXPECT_EQ(d.curve->changeColour[i], kColourWhite) << d.id;
        EXPECT_EQ(d.curve->markLayer[i], kColourWhite) << d.id;
      } else {
        EXPECT_EQ(d.map->changeColour[i], kColourWhite) << d.id;
        // Measured maps are checked for the change colour only; ResetMapCellColours leaves their
        // other three layers alone as well.
        if (d.kind != RecordKind::MeasuredMap) {
          EXPECT_EQ(d.map->markLayer[i], kColourWhite) << d.id;
          EXPECT_EQ(d.map->traceLayer[i], kColourWhite) << d.id;
          EXPECT_EQ(d.map->knockLayer[i], kColourWhite) << d.id;
        }
      }
    }
  }
}

// A colour that the reset and recolour functions do not write, so a cell that still holds it was
// not touched.
constexpr uint32_t kSentinel = 0x123456;

// Fills every layer of every record with the sentinel and every value with a pattern.
void FillEverything() {
  // The counter runs on across all records, so the values are distinct and positive and none can
  // be mistaken for the -1 put in the CompareCopy.
  int32_t v = 1;
  for (const RecordDescriptor& d : MapCatalogue()) {
    if (d.kind == RecordKind::Curve) {
      CurveTable& c = *d.curve;
      for (auto& x : c.values) x = v++;
      c.compareCopy.fill(-1);
      c.markLayer.fill(kSentinel);
      c.changeColour.fill(kSentinel);
    } else {
      MapTable& m = *d.map;
      for (auto& x : m.values) x = v++;
      m.compareCopy.fill(-1);
      m.markLayer.fill(kSentinel);
      m.traceLayer.fill(kSentinel);
      m.knockLayer.fill(kSentinel);
      m.changeColour.fill(kSentinel);
    }
  }
}

TEST_F(MapCatalogueTest, SnapshotTouchesExactlyTheCalibratedCells) {
  FillEverything();
  SnapshotAllMapValues();
  int touched = 0;
  for (const RecordDescriptor& d : MapCatalogue()) {
    // For a record that is not calibrated n is 0, so its whole storage is expected to be
    // untouched. For the others the cells past the used count must keep their -1.
    const int32_t n = IsCalibratedRecord(d) ? RecordCellCount(d) : 0;
    const auto values = RecordValues(d);
    for (int32_t i = 0; i < RecordCapacity(d); ++i) {
      const int32_t copy = d.kind == RecordKind::Curve ? d.curve->compareCopy[i] : d.map->compareCopy[i];
      if (i < n) {
        EXPECT_EQ(copy, values[i]) << d.id << " cell " << i;
        ++touched;
      } else {
        EXPECT_EQ(copy, -1) << d.id << " cell " << i;
      }
    }
  }
  // 1652 map and curve cells of the 29 records and 4 cells of each SensorCalibration.
  EXPECT_EQ(touched, 1652 + 7 * 4);
}

TEST_F(MapCatalogueTest, ResetAllChangeColoursTouchesExactlyTheCalibratedCells) {
  FillEverything();
  ResetAllChangeColours();
  int white = 0;
  for (const RecordDescriptor& d : MapCatalogue()) {
    const int32_t n = IsCalibratedRecord(d) ? RecordCellCount(d) : 0;
    for (int32_t i = 0; i < RecordCapacity(d); ++i) {
      const uint32_t c = d.kind == RecordKind::Curve ? d.curve->changeColour[i] : d.map->changeColour[i];
      if (i < n) {
        EXPECT_EQ(c, kColourWhite) << d.id << " cell " << i;
        ++white;
      } else {
        EXPECT_EQ(c, kSentinel) << d.id << " cell " << i;
      }
    }
    // Cell 0 is in use in every record, so a reset that spilled into the mark layer would be seen
    // here.
    if (d.kind != RecordKind::Curve) {
      EXPECT_EQ(d.map->markLayer[0], kSentinel) << d.id;  // only the ChangeColour layer
    }
  }
  EXPECT_EQ(white, 1680);
}

TEST_F(MapCatalogueTest, RecolourMarksChangedCellsOfTheCalibratedRecordsOnly) {
  FillEverything();
  // The snapshot has to come before the change: it makes values and CompareCopy equal in the
  // calibrated records, so cell 1 is then the only difference.
  SnapshotAllMapValues();
  // Change cell 1 of every record, then recolour.
  for (const RecordDescriptor& d : MapCatalogue()) RecordValues(d)[1] += 1000;
  RecolourChangedCells();
  int yellow = 0;
  for (const RecordDescriptor& d : MapCatalogue()) {
    const int32_t n = IsCalibratedRecord(d) ? RecordCellCount(d) : 0;
    for (int32_t i = 0; i < RecordCapacity(d); ++i) {
      const uint32_t c = d.kind == RecordKind::Curve ? d.curve->changeColour[i] : d.map->changeColour[i];
      if (i >= n) {
        EXPECT_EQ(c, kSentinel) << d.id << " cell " << i;
      } else if (i == 1) {
        EXPECT_EQ(c, kColourChanged) << d.id;
        ++yellow;
      } else {
        EXPECT_EQ(c, kColourWhite) << d.id << " cell " << i;
      }
    }
  }
  // One changed cell for each of the 29 + 7 calibrated records. The other records were changed too
  // but keep the sentinel.
  EXPECT_EQ(yellow, 36);
  // Back to the CompareCopy: white again.
  injectionMap.values[1] -= 1000;
  RecolourChangedCells();
  // The colour follows the comparison with the CompareCopy, not the fact that a cell was once
  // edited: undoing the 1000 clears this mark, while the cell in ignitionMap stays marked.
  EXPECT_EQ(injectionMap.changeColour[1], kColourWhite);
  EXPECT_EQ(ignitionMap.changeColour[1], kColourChanged);
}

// Unlike ResetAllChangeColours, this reset also reaches read-only and measured records, and it
// runs over the storage instead of the used cells. What it whitens depends on the kind: both
// layers of a curve, four cells of a sensor, and in a measured map the change colour alone.
TEST_F(MapCatalogueTest, ResetMapCellColoursFollowsThePart) {
  FillEverything();
  // 77 differs both from the -1 of the fill and from the cell's value, so either clearing the copy
  // or taking a new snapshot would be noticed.
  injectionMap.compareCopy[5] = 77;
  ResetMapCellColours();
  for (const RecordDescriptor& d : MapCatalogue()) {
    SCOPED_TRACE(std::string(d.id));
    if (d.kind == RecordKind::Curve) {
      for (int i = 0; i < 18; ++i) {
        EXPECT_EQ(d.curve->markLayer[i], kColourWhite);
        EXPECT_EQ(d.curve->changeColour[i], kColourWhite);
      }
      continue;
    }
    const MapTable& m = *d.map;
    // For boostTpsMap this means all 216 cells, not just the 72 in use.
    const int all = d.kind == RecordKind::SensorCalibration ? 4 : 216;
    for (int i = 0; i < 216; ++i) {
      const bool inRange = i < all;
      EXPECT_EQ(m.changeColour[i], inRange ? kColourWhite : kSentinel);
      const bool otherLayers = inRange && d.kind != RecordKind::MeasuredMap;
      EXPECT_EQ(m.markLayer[i], otherLayers ? kColourWhite : kSentinel);
      EXPECT_EQ(m.traceLayer[i], otherLayers ? kColourWhite : kSentinel);
      EXPECT_EQ(m.knockLayer[i], otherLayers ? kColourWhite : kSentinel);
    }
  }
  // No value, CompareCopy or descriptor changes.
  EXPECT_EQ(injectionMap.compareCopy[5], 77);
  // The fill pattern starts at 1, so a 0 here could only come from the reset.
  EXPECT_NE(injectionMap.values[5], 0);
  EXPECT_EQ(injectionMap.imageNumber, 5000);
}

// Row 0 is all zeros and column 0 is unused in the rows after it. From row 1 on, column 2 rises
// strictly while column 1 falls strictly: 13 goes with 191, 598 with 147 and 900 with 118.
TEST_F(MapCatalogueTest, LambdaProbeTable) {
  EXPECT_EQ(LambdaProbeTable[0][0], 0);
  EXPECT_EQ(LambdaProbeTable[0][1], 0);
  EXPECT_EQ(LambdaProbeTable[0][2], 0);
  EXPECT_EQ(LambdaProbeTable[1][1], 191);
  EXPECT_EQ(LambdaProbeTable[1][2], 13);
  EXPECT_EQ(LambdaProbeTable[22][1], 147);
  EXPECT_EQ(LambdaProbeTable[22][2], 598);
  EXPECT_EQ(LambdaProbeTable[42][1], 118);
  EXPECT_EQ(LambdaProbeTable[42][2], 900);
  for (int row = 1; row < kLambdaProbeRows; ++row) {
    EXPECT_EQ(LambdaProbeTable[row][0], 0);
    // Row 1 has no real predecessor: its 191 compared with the 0 of row 0 would fail the falling
    // check.
    if (row > 1) {
      EXPECT_GT(LambdaProbeTable[row][2], LambdaProbeTable[row - 1][2]) << row;
      EXPECT_LT(LambdaProbeTable[row][1], LambdaProbeTable[row - 1][1]) << row;
    }
  }
}

}  // namespace
}  // namespace k29
