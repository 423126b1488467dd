// The MapCatalogue: the fixed 51 records of the ECU's 2-D maps, 1-D curves
// and two-point sensor calibrations, each a program-wide global reached by its name
// (injectionMap, idleRpmCurve ...), plus the LambdaProbeTable.
//
// MapCatalogue() walks the records in catalogue order (the 10 maps, the 25 curves, the
// seven SensorCalibrations, the nine MeasuredMaps) through their descriptors: one data
// row per record with the values that InitMapCatalogue puts into the record.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace k29 {

inline constexpr int kMapCellCapacity = 216;   // 12 load x 18 rpm points
inline constexpr int kCurvePointCapacity = 18;

// Colours of the cell layers, 0x00BBGGRR.
inline constexpr uint32_t kColourWhite = 0xFFFFFF;
inline constexpr uint32_t kColourMarked = 255;          // red
inline constexpr uint32_t kColourSensorRightMark = 0x8000;
inline constexpr uint32_t kColourChanged = 0x00FFFF;    // yellow
inline constexpr uint32_t kColourTrace = 0xF1F145;
inline constexpr uint32_t kColourKnock = 0xFF00FF;
inline constexpr uint32_t kColourReadOnly = 0xC7C0C4;
inline constexpr uint32_t kColourMarker = 0xFF8000;

// One 2-D map (also the SensorCalibrations and the MeasuredMaps). Cell index = load
// index x rpmCount + rpm index.
struct MapTable {
  std::array<int32_t, kMapCellCapacity> values{};
  std::array<int32_t, kMapCellCapacity> compareCopy{};
  std::array<uint32_t, kMapCellCapacity> markLayer{};
  std::array<uint32_t, kMapCellCapacity> traceLayer{};
  std::array<uint32_t, kMapCellCapacity> knockLayer{};
  std::array<uint32_t, kMapCellCapacity> changeColour{};
  std::array<int32_t, kMapCellCapacity> sampleCount{};
  std::array<int32_t, kMapCellCapacity> sampleSum{};
  std::array<int32_t, kMapCellCapacity> screenX{};
  std::array<int32_t, kMapCellCapacity> screenY{};
  int32_t valueMax = 0;
  int32_t valueMin = 0;
  int32_t analogCursorX = 0;
  int32_t analogCursorY = 0;
  int32_t markerStyle = 0;       // 0 box, 1 box with shadow, 2 none
  uint32_t markerColour = 0;
  int32_t digitalCursorOn = 0;
  int32_t analogCursorOn = 0;
  int32_t cursorCell = 0;
  int32_t editable = 0;
  int32_t liveCell = 0;
  int32_t cellCount = 0;
  int32_t loadCount = 0;
  int32_t rpmCount = 0;
  int32_t singleMarkMode = 0;
  int32_t canvasWidth = 0;
  int32_t canvasHeight = 0;
  uint32_t backgroundColour = 0;
  int32_t valueDecimals = 0;
  int32_t imageNumber = 0;
  int32_t rowMode = 0;
  int32_t rowModeLoadIndex = 0;
  int32_t popupItemId = 0;
  std::string ecuCode;
  int32_t loadAxisMin = 0;
  int32_t loadAxisMax = 0;
  int32_t rpmAxisMin = 0;
  int32_t rpmAxisMax = 0;
  std::string name;
  std::string loadAxisUnit;
  std::string rpmAxisUnit;
  std::string valueUnit;
  int32_t viewAngleLoad = 0;
  int32_t viewAngleRpm = 0;
  int32_t viewWidth = 0;
  int32_t viewDepth = 0;
  int32_t viewHeight = 0;
  int32_t viewOffsetX = 0;
  int32_t viewOffsetY = 0;
  int32_t frameMinX = 0;
  int32_t frameMaxX = 0;
  int32_t frameMinY = 0;
  int32_t frameMaxY = 0;
  int32_t knockMarkerOn = 0;     // mirror of "Knock Marker" (ignitionMap)
};

// One 1-D curve of at most 18 points.
struct CurveTable {
  std::array<int32_t, kCurvePointCapacity> values{};
  std::array<int32_t, kCurvePointCapacity> compareCopy{};
  std::array<uint32_t, kCurvePointCapacity> markLayer{};
  std::array<uint32_t, kCurvePointCapacity> changeColour{};
  int32_t mapOn = 0;
  int32_t valueMax = 0;
  int32_t valueMin = 0;
  int32_t axisMax = 0;
  int32_t axisMin = 0;
  int32_t liveAxisValue = 0;
  int32_t markerStyle = 0;       // 0 triangle, 1 level bar, 2 none
  uint32_t markerColour = 0;
  int32_t digitalCursorOn = 0;
  int32_t analogCursorOn = 0;
  int32_t markerSide = 0;
  int32_t editable = 0;
  int32_t cursorCell = 0;
  int32_t livePoint = 0;
  int32_t pointCount = 0;
  int32_t canvasWidth = 0;
  int32_t canvasHeight = 0;
  uint32_t backgroundColour = 0;
  int32_t separatorLines = 0;
  int32_t valueDecimals = 0;
  int32_t imageNumber = 0;
  int32_t markAllMode = 0;
  std::string ecuCode;
  int32_t axisLabelMin = 0;
  int32_t axisLabelMax = 0;
  std::string name;
  std::string axisUnit;
  std::string valueUnit;
  int32_t marksPresent = 0;
};

// ---- The records ------------------------------------------------------------------------
// Maps.
extern MapTable injectionMap, ignitionMap, boostPwmMap, boostTpsMap, lambdaTargetMap,
    injLambdaStartMap, lambdaMeasMap, injVeCorrMap, aux1PwmMap, aux2PwmMap;
// Curves.
extern CurveTable waterTempInjCorrCurve, exhaustTempInjCorrCurve, waterTempIgnCorrCurve,
    boostIgnCorrCurve, airTempIgnCorrCurve, waterTempBoostCorrCurve, airTempBoostCorrCurve,
    wotInjectionCurve, wotIgnitionCurve, injectionEndCurve, idleInjectionCurve,
    idleIgnitionCurve, idleLambdaCurve, idleLambdaStartCurve, idleLambdaMeasCurve,
    idleInjVeCorrCurve, warmupCurve, postStartCurve, idleRpmCurve, idlePwmCurve, accMinCurve,
    accMaxCurve, accTimeCurve, accSpeedCurve, coldAccCurve;
// SensorCalibrations (2 x 2 MapTables).
extern MapTable waterSensorCal, airSensorCal, tpsSensorCal, boostSensorCal, exhaustSensorCal,
    intercoolerSensorCal, altitudeSensorCal;
// MeasuredMaps.
extern MapTable measuredInjectionMap, measuredInjExtMap, measuredIgnitionMap,
    measuredIgnExtMap, measuredBoostPwmMap, measuredBoostTpsMap, measuredLambdaMap,
    measuredLambdaPercentMap, measuredKnockMap;

// ---- SensorCalibration cells ----------------------------------------------------------
inline constexpr int kSensorHighValueCell = 0;  // physical value at the high point ("VH")
inline constexpr int kSensorLowValueCell = 1;   // physical value at the low point ("VL")
inline constexpr int kSensorHighMvCell = 2;
inline constexpr int kSensorLowMvCell = 3;

inline int32_t SensorLowValue(const MapTable& s) { return s.values[kSensorLowValueCell]; }
inline int32_t SensorLowMv(const MapTable& s) { return s.values[kSensorLowMvCell]; }
inline int32_t SensorHighValue(const MapTable& s) { return s.values[kSensorHighValueCell]; }
inline int32_t SensorHighMv(const MapTable& s) { return s.values[kSensorHighMvCell]; }
// The pair line ending in 1 carries the low point, the one ending in 2 the high point.
inline void SetSensorLowPoint(MapTable& s, int32_t value, int32_t mv) {
  s.values[kSensorLowValueCell] = value;
  s.values[kSensorLowMvCell] = mv;
}
inline void SetSensorHighPoint(MapTable& s, int32_t value, int32_t mv) {
  s.values[kSensorHighValueCell] = value;
  s.values[kSensorHighMvCell] = mv;
}

// ---- Descriptors ------------------------------------------------------------------------
enum class RecordKind : uint8_t { Map, Curve, SensorCalibration, MeasuredMap };

// Where the value range comes from: the row's numbers, or the Calibration's ignition
// limits at InitMapCatalogue (maxIgnitionRetardDeg .. maxIgnitionAdvanceDeg).
enum class ValueBounds : uint8_t { Fixed, IgnitionLimits };

struct RecordDescriptor {
  std::string_view id;          // the record's name in the program ("injectionMap")
  RecordKind kind = RecordKind::Map;
  MapTable* map = nullptr;      // Map, SensorCalibration, MeasuredMap
  CurveTable* curve = nullptr;  // Curve
  std::string_view ecuCode;     // tag of the CellWriteCommand; empty for read-only records
  // Tag of the lines that fill the record: the ECU code, the read-only record's own tag
  // ("ilv"), or a SensorCalibration's pair prefix ("wc" for "wc1"/"wc2").
  std::string_view lineTag;
  int32_t lineScale = 1;        // cell value = line value x lineScale (idleRpmCurve: 10)
  std::string_view name;        // MapTable.name / CurveTable.name
  int32_t loadCount = 0;        // maps
  int32_t rpmCount = 0;
  int32_t pointCount = 0;       // curves
  int32_t canvasWidth = 0;
  int32_t canvasHeight = 0;
  int32_t valueMin = 0;
  int32_t valueMax = 0;
  ValueBounds bounds = ValueBounds::Fixed;
  int32_t decimals = 0;
  std::string_view valueUnit;
  int32_t axisMin = 0;          // curves: the marker axis
  int32_t axisMax = 0;
  int32_t labelMin = 0;         // maps: the load axis; curves: the axis labels
  int32_t labelMax = 0;
  std::string_view axisUnit;    // maps: loadAxisUnit; curves: axisUnit
  int32_t markerSide = 0;       // curves
  int32_t analogCursorOn = 0;
  int32_t digitalCursorOn = 0;
  int32_t markerStyle = 0;
  uint32_t markerColour = kColourMarker;
  int32_t separatorLines = 0;   // curves
  uint32_t background = kColourWhite;
  int32_t editable = 0;
  int32_t image = 0;
  int32_t popupItemId = 0;      // MeasuredMaps
  int32_t marksPresent = 0;     // curves: start value of CurveTable.marksPresent
};

inline constexpr std::size_t kCatalogueSize = 51;
inline constexpr std::size_t kCalibratedRecordCount = 36;  // 29 with an ECU code + 7 sensors

// Every record in catalogue order.
std::span<const RecordDescriptor> MapCatalogue();
// Lookups; nullptr when nothing matches.
const RecordDescriptor* FindRecordById(std::string_view id);
const RecordDescriptor* FindRecordByEcuCode(std::string_view ecuCode);
// By the tag of the cell lines that fill it: the 29 ECU codes and the six read-only tags
// ("ilv", "ili", "lvm", "lim", "ivc", "iic"); not the sensor pairs.
const RecordDescriptor* FindRecordByLineTag(std::string_view tag);
// By a sensor pair tag ("wc1", "wc2" ... "at2"); the last character says low (1) or
// high (2) and is not checked here.
const RecordDescriptor* FindSensorByPairTag(std::string_view tag);
const RecordDescriptor* FindRecordOf(const MapTable& map);
const RecordDescriptor* FindRecordOf(const CurveTable& curve);

// Cells the record uses: loadCount x rpmCount, or pointCount (from the descriptor, so it
// is right before InitMapCatalogue has run).
int32_t RecordCellCount(const RecordDescriptor& record);
// Cells the record can hold: 216 for a MapTable, 18 for a CurveTable. A received cell
// index must lie in 0 .. capacity - 1.
int32_t RecordCapacity(const RecordDescriptor& record);
// The record's value cells (the whole capacity).
std::span<int32_t> RecordValues(const RecordDescriptor& record);
// The 29 maps and curves with an ECU code and the seven SensorCalibrations: the records
// of the three CompareCopy operations.
bool IsCalibratedRecord(const RecordDescriptor& record);

// ---- Operations -------------------------------------------------------------------------
// Fills every record's descriptor from its row; reads maxIgnitionRetardDeg and
// maxIgnitionAdvanceDeg, so it runs after InitSetupDefaults.
void InitMapCatalogue();
// Start values of the cells.
void InitMapDefaultValues();
// The four values of each SensorCalibration.
void InitSensorCalibrationDefaults();
// Colour layers to white; values, CompareCopy and descriptors
// stay.
void ResetMapCellColours();
// On the 36 calibrated records: CompareCopy := values; ChangeColour := white;
// ChangeColour := white where value = CompareCopy, yellow elsewhere.
void SnapshotAllMapValues();
void ResetAllChangeColours();
void RecolourChangedCells();

// ---- LambdaProbeTable ---------------------------------------------------------------------
// Rows 1..42: column 1 the air/fuel ratio x 10 (falling), column 2 the probe voltage in
// mV (rising); row 0 and column 0 are 0.
inline constexpr int kLambdaProbeRows = 43;
extern std::array<std::array<int32_t, 3>, kLambdaProbeRows> LambdaProbeTable;
void InitLambdaProbeTable();

}  // namespace k29
