/*
 * Describes every map, curve, sensor calibration and measured map in one compile-time table and
 * fills the global tables from it. InitMapCatalogue copies the descriptors into the tables, while
 * separate functions load start values, sensor points and the lambda probe table. The lookups turn
 * an id, an ECU code, a line tag or a table's address into a descriptor. Snapshot and recolour
 * work as a pair: the first stores a baseline in compareCopy, the second colours the cells that
 * differ from it. Static assertions check the table's counts, image numbers and codes during the
 * build.
 */
#include "core/map_catalogue.h"

#include <algorithm>

#include "core/calibration.h"

namespace k29 {

// ---- The records ---------------------------------------------------------------------------
MapTable injectionMap, ignitionMap, boostPwmMap, boostTpsMap, lambdaTargetMap, injLambdaStartMap,
    lambdaMeasMap, injVeCorrMap, aux1PwmMap, aux2PwmMap;
// The catalogue rows hold the addresses of these globals and FindRecordOf compares addresses, so a
// copy of a table is not recognised as a record.
CurveTable waterTempInjCorrCurve, exhaustTempInjCorrCurve, waterTempIgnCorrCurve,
    boostIgnCorrCurve, airTempIgnCorrCurve, waterTempBoostCorrCurve, airTempBoostCorrCurve,
    wotInjectionCurve, wotIgnitionCurve, injectionEndCurve, idleInjectionCurve,
    idleIgnitionCurve, idleLambdaCurve, idleLambdaStartCurve, idleLambdaMeasCurve,
    idleInjVeCorrCurve, warmupCurve, postStartCurve, idleRpmCurve, idlePwmCurve, accMinCurve,
    accMaxCurve, accTimeCurve, accSpeedCurve, coldAccCurve;
// A sensor calibration uses the same type as a map but only its first four cells. Code that
// receives a MapTable has to go by the record's kind or cell count.
MapTable waterSensorCal, airSensorCal, tpsSensorCal, boostSensorCal, exhaustSensorCal,
    intercoolerSensorCal, altitudeSensorCal;
// These have neither an ECU code nor a line tag, so the code and tag lookups do not find them, and
// the snapshot and recolour functions pass them by.
MapTable measuredInjectionMap, measuredInjExtMap, measuredIgnitionMap, measuredIgnExtMap,
    measuredBoostPwmMap, measuredBoostTpsMap, measuredLambdaMap, measuredLambdaPercentMap,
    measuredKnockMap;

// All zero until InitLambdaProbeTable runs. Row 0 stays zero afterwards; the probe points start at
// row 1.
std::array<std::array<int32_t, 3>, kLambdaProbeRows> LambdaProbeTable{};

namespace {

// With kIgn, the minimum and maximum written in a row are not what reaches the table: LowerBound
// and UpperBound put the current ignition limits in their place.
constexpr ValueBounds kIgn = ValueBounds::IgnitionLimits;
constexpr ValueBounds kFix = ValueBounds::Fixed;
constexpr int32_t kYes = 1;
constexpr int32_t kNo = 0;

// A row of the maps table. `code` is the ECU code ("" for a read-only
// map), `lineTag` the tag its cells arrive under.
constexpr RecordDescriptor MapRow(std::string_view id, MapTable* map, std::string_view code,
                                  std::string_view lineTag, std::string_view name,
                                  int32_t load, int32_t rpm, int32_t w, int32_t h,
                                  int32_t min, int32_t max, ValueBounds bounds, int32_t decimals,
                                  std::string_view valueUnit, int32_t loadMin, int32_t loadMax,
                                  std::string_view loadUnit, uint32_t background,
                                  int32_t editable, int32_t image) {
  // Value initialisation matters here: fields not assigned below, such as lineScale, marksPresent
  // and popupItemId, keep the descriptor's defaults.
  RecordDescriptor d{};
  d.id = id;
  d.kind = RecordKind::Map;
  d.map = map;
  d.ecuCode = code;
  d.lineTag = lineTag;
  d.name = name;
  d.loadCount = load;
  d.rpmCount = rpm;
  d.canvasWidth = w;
  d.canvasHeight = h;
  d.valueMin = min;
  d.valueMax = max;
  d.bounds = bounds;
  d.decimals = decimals;
  d.valueUnit = valueUnit;
  // For a map the label fields carry the load axis. The rpm axis is not part of the row;
  // FillMapDescriptor sets it.
  d.labelMin = loadMin;
  d.labelMax = loadMax;
  d.axisUnit = loadUnit;
  d.markerStyle = 0;
  d.digitalCursorOn = 1;
  d.analogCursorOn = 1;
  d.background = background;
  d.editable = editable;
  d.image = image;
  return d;
}

// A row of the curves table.
constexpr RecordDescriptor CurveRow(std::string_view id, CurveTable* curve,
                                    std::string_view code, std::string_view lineTag,
                                    std::string_view name, int32_t points, int32_t w, int32_t h,
                                    int32_t min, int32_t max, ValueBounds bounds,
                                    int32_t decimals, std::string_view valueUnit,
                                    int32_t axisMin, int32_t axisMax, int32_t labelMin,
                                    int32_t labelMax, std::string_view axisUnit,
                                    int32_t markerSide, int32_t analogCursorOn,
                                    uint32_t background, int32_t editable, int32_t image) {
  RecordDescriptor d{};
  d.id = id;
  d.kind = RecordKind::Curve;
  d.curve = curve;
  d.ecuCode = code;
  d.lineTag = lineTag;
  d.name = name;
  d.pointCount = points;
  d.canvasWidth = w;
  d.canvasHeight = h;
  d.valueMin = min;
  d.valueMax = max;
  d.bounds = bounds;
  d.decimals = decimals;
  d.valueUnit = valueUnit;
  // The marker axis and the printed labels are separate ranges. The WOT curves, for example, place
  // the marker on 0 to 8000 rpm but label the axis from 500 to 8000.
  d.axisMin = axisMin;
  d.axisMax = axisMax;
  d.labelMin = labelMin;
  d.labelMax = labelMax;
  d.axisUnit = axisUnit;
  d.markerSide = markerSide;
  // A parameter for curves, unlike the digital cursor, because the four acceleration curves with
  // five points switch it off.
  d.analogCursorOn = analogCursorOn;
  d.digitalCursorOn = 1;
  d.markerStyle = 0;
  d.separatorLines = 1;
  d.background = background;
  d.editable = editable;
  d.image = image;
  return d;
}

// A SensorCalibration: 2 x 2 cells, 0..5000, no marker, both cursors off, 80 x 40,
// white, no ECU code, name or units. The cells travel as pairs ("wc1"/"wc2") and are
// sent by the "send to ECU" buttons, not at once, so `editable` stays 0.
constexpr RecordDescriptor SensorRow(std::string_view id, MapTable* map,
                                     std::string_view pairPrefix, int32_t image) {
  RecordDescriptor d{};
  d.id = id;
  d.kind = RecordKind::SensorCalibration;
  d.map = map;
  // Only the two-letter prefix is stored, \"wc\" for the pair \"wc1\" and \"wc2\".
  // FindSensorByPairTag matches against it, and FindRecordByLineTag has to skip sensors for the
  // same reason.
  d.lineTag = pairPrefix;
  d.loadCount = 2;
  d.rpmCount = 2;
  d.canvasWidth = 80;
  d.canvasHeight = 40;
  d.valueMin = 0;
  d.valueMax = 5000;
  d.markerStyle = 2;
  d.digitalCursorOn = 0;
  d.analogCursorOn = 0;
  d.background = kColourWhite;
  d.image = image;
  return d;
}

// A MeasuredMap: 10 x 16 cells, 350 x 320. The two ignition MeasuredMaps are bounded by
// the ignition limits; the others take the range of the map they measure. The names are
// the items of the MeasuredMap popup menu.
constexpr RecordDescriptor MeasuredRow(std::string_view id, MapTable* map, std::string_view name,
                                       int32_t min, int32_t max, ValueBounds bounds,
                                       int32_t decimals, int32_t image, int32_t popupItem) {
  RecordDescriptor d{};
  d.id = id;
  d.kind = RecordKind::MeasuredMap;
  d.map = map;
  d.name = name;
  d.loadCount = 10;
  d.rpmCount = 16;
  d.canvasWidth = 350;
  d.canvasHeight = 320;
  d.valueMin = min;
  d.valueMax = max;
  d.bounds = bounds;
  d.decimals = decimals;
  // The load axis is the same for all measured maps: ten columns spread evenly from 10 to 100
  // percent lie 10 percent apart.
  d.labelMin = 10;
  d.labelMax = 100;
  d.axisUnit = "%";
  d.markerStyle = 0;
  d.digitalCursorOn = 1;
  d.analogCursorOn = 1;
  d.background = kColourWhite;
  d.image = image;
  d.popupItemId = popupItem;
  return d;
}

// Changes one field of a finished row, so that CurveRow needs no parameter that a single record
// uses. The scale stays in the descriptor; FillCurveDescriptor does not copy it into the table.
constexpr RecordDescriptor WithLineScale(RecordDescriptor d, int32_t scale) {
  d.lineScale = scale;
  return d;
}

// Wraps a row in the same way as WithLineScale, but this field does reach the CurveTable through
// FillCurveDescriptor.
constexpr RecordDescriptor WithMarksPresent(RecordDescriptor d) {
  d.marksPresent = 1;
  return d;
}

constexpr uint32_t kWhite = kColourWhite;
constexpr uint32_t kGrey = kColourReadOnly;

// Image numbers of the records that have images of their own (unused numbers of the range).
constexpr int32_t kAux2PwmMapImage = 5009;
constexpr int32_t kWaterTempBoostCorrImage = 5025;
constexpr int32_t kAirTempBoostCorrImage = 5026;
constexpr int32_t kColdAccImage = 5047;

// Expands to two arguments, the variable's name as text and its address, so the id and the table
// cannot drift apart. Renaming a variable therefore also changes the id that FindRecordById
// accepts.
#define K29_R(record) #record, &record

// Canvas sizes follow from the cell counts: a 12 x 18 map on 420 x 360 has cells of 35 x 20, and
// so has the 4 x 18 map on 140 x 360. A 12-point curve on 396 x 20 has cells of 33 x 20. When a
// count changes, the canvas has to change with it to keep the cell size. Names are no keys, since
// several occur twice; ids, codes and images are what tell records apart.
constexpr RecordDescriptor kCatalogue[] = {
    // Maps: id, ECU code, line tag, name, load x rpm, canvas, range, decimals, unit,
    // load axis and unit, background, editable, image.
    MapRow(K29_R(injectionMap), "inj", "inj", "Injection MAP", 12, 18, 420, 360, 15, 200, kFix, 0, "", 10, 100, "%", kWhite, kYes, 5000),
    MapRow(K29_R(ignitionMap), "ign", "ign", "Ignition MAP", 12, 18, 420, 360, -10, 42, kIgn, 0, "deg", 10, 100, "%", kWhite, kYes, 5001),
    MapRow(K29_R(boostPwmMap), "pwm", "pwm", "Boost PWM MAP", 12, 18, 420, 360, 0, 255, kFix, 0, "PWM", 10, 100, "%", kWhite, kYes, 5002),
    MapRow(K29_R(boostTpsMap), "btp", "btp", "Boost TPS MAP", 4, 18, 140, 360, 100, 350, kFix, 0, "kPa", 60, 90, "%", kWhite, kYes, 5003),
    MapRow(K29_R(lambdaTargetMap), "lab", "lab", "Lambda Target MAP", 12, 18, 420, 360, 100, 200, kFix, 1, "", 10, 100, "%", kWhite, kYes, 5004),
    MapRow(K29_R(injLambdaStartMap), "", "ilv", "Inj Lambda Start MAP", 12, 18, 420, 360, -300, 300, kFix, 0, "ms", 10, 100, "%", kGrey, kNo, 5005),
    MapRow(K29_R(lambdaMeasMap), "", "lvm", "Inj Lambda Start MAP", 12, 18, 420, 360, 0, 160, kFix, 1, "", 10, 100, "%", kGrey, kNo, 5006),
    MapRow(K29_R(injVeCorrMap), "", "ivc", "Inj VE corr MAP", 12, 18, 420, 360, -20, 20, kFix, 0, "", 10, 100, "%", kGrey, kNo, 5007),
    MapRow(K29_R(aux1PwmMap), "apw", "apw", "AUX1 PWM MAP", 12, 18, 420, 360, 0, 100, kFix, 0, "", 10, 100, "%", kWhite, kYes, 5008),
    MapRow(K29_R(aux2PwmMap), "ap2", "ap2", "AUX2 PWM MAP", 12, 18, 420, 360, 0, 100, kFix, 0, "", 10, 100, "%", kWhite, kYes, kAux2PwmMapImage),

    // Curves: id, ECU code, line tag, name, points, canvas, range, decimals, unit, marker
    // axis, axis labels and unit, marker side, analog cursor, background, editable, image.
    CurveRow(K29_R(waterTempInjCorrCurve), "wci", "wci", "Water-Temp Injection Correction MAP", 18, 35, 360, -30, 30, kFix, 0, "%", -24, 112, -24, 112, "deg", 1, 1, kWhite, kYes, 5020),
    CurveRow(K29_R(exhaustTempInjCorrCurve), "exi", "exi", "Exhaust-Temp Injection Correction MAP", 18, 35, 360, -30, 30, kFix, 0, "%", 575, 1000, 575, 1000, "deg", 1, 1, kWhite, kYes, 5021),
    CurveRow(K29_R(waterTempIgnCorrCurve), "wcg", "wcg", "Water-Temp Ignition Correction MAP", 18, 35, 360, -15, 15, kFix, 0, "deg", -24, 112, -24, 112, "deg", 1, 1, kWhite, kYes, 5022),
    CurveRow(K29_R(boostIgnCorrCurve), "bcg", "bcg", "Boost Ignition Correction MAP", 18, 35, 360, -15, 15, kFix, 0, "deg", 100, 270, 100, 270, "kPa", 1, 1, kWhite, kYes, 5023),
    CurveRow(K29_R(airTempIgnCorrCurve), "acg", "acg", "Air-Temp Ignition Correction MAP", 18, 35, 360, -15, 15, kFix, 0, "deg", -15, 70, -15, 70, "deg", 1, 1, kWhite, kYes, 5024),
    CurveRow(K29_R(waterTempBoostCorrCurve), "wcb", "wcb", "Water-Temp Boost Correction MAP", 18, 35, 360, -50, 50, kFix, 0, "kPa", -24, 112, -24, 112, "deg", 1, 1, kWhite, kYes, kWaterTempBoostCorrImage),
    CurveRow(K29_R(airTempBoostCorrCurve), "abt", "abt", "Air-Temp Boost Correction MAP", 18, 35, 360, -50, 50, kFix, 0, "kPa", -15, 70, -15, 70, "deg", 1, 1, kWhite, kYes, kAirTempBoostCorrImage),
    CurveRow(K29_R(wotInjectionCurve), "jwt", "jwt", "WOT Injection MAP", 16, 35, 320, 20, 200, kFix, 0, "", 0, 8000, 500, 8000, "rpm", 1, 1, kWhite, kYes, 5030),
    CurveRow(K29_R(wotIgnitionCurve), "gwt", "gwt", "WOT Ignition MAP", 16, 35, 320, -10, 42, kIgn, 0, "deg", 0, 8000, 500, 8000, "rpm", 0, 1, kWhite, kYes, 5031),
    WithMarksPresent(CurveRow(K29_R(injectionEndCurve), "iem", "iem", "Injection end MAP", 16, 35, 320, 180, 540, kFix, 0, "deg", 0, 8000, 500, 8000, "rpm", 1, 1, kWhite, kYes, 5032)),
    CurveRow(K29_R(idleInjectionCurve), "ini", "ini", "Idle Injection MAP", 10, 35, 200, 15, 200, kFix, 0, "", 0, 1700, 350, 1700, "rpm", 1, 1, kWhite, kYes, 5033),
    CurveRow(K29_R(idleIgnitionCurve), "igi", "igi", "Idle Ignition MAP", 10, 35, 200, -10, 42, kIgn, 0, "deg", 0, 1700, 350, 1700, "rpm", 0, 1, kWhite, kYes, 5034),
    CurveRow(K29_R(idleLambdaCurve), "ilm", "ilm", "Idle Lambda MAP", 10, 35, 200, 100, 200, kFix, 1, "", 0, 1700, 350, 1700, "rpm", 1, 1, kWhite, kYes, 5035),
    CurveRow(K29_R(idleLambdaStartCurve), "", "ili", "Lambda Start Map", 10, 35, 200, -100, 100, kFix, 0, "", 0, 1700, 350, 1700, "rpm", 1, 1, kGrey, kNo, 5036),
    CurveRow(K29_R(idleLambdaMeasCurve), "", "lim", "Lambda Start Map", 10, 35, 200, 100, 200, kFix, 1, "", 0, 1700, 350, 1700, "rpm", 1, 1, kGrey, kNo, 5037),
    CurveRow(K29_R(idleInjVeCorrCurve), "", "iic", "Inj VE corr Map", 10, 35, 200, -20, 20, kFix, 0, "", 0, 1700, 350, 1700, "rpm", 1, 1, kGrey, kNo, 5038),
    CurveRow(K29_R(warmupCurve), "inw", "inw", "Warmup MAP", 12, 396, 20, 0, 100, kFix, 0, "%", -20, 90, -20, 90, "deg", 0, 1, kWhite, kYes, 5039),
    CurveRow(K29_R(postStartCurve), "ips", "ips", "Post Start MAP", 12, 396, 20, 0, 100, kFix, 0, "%", -20, 90, -20, 90, "deg", 0, 1, kWhite, kYes, 5040),
    WithLineScale(CurveRow(K29_R(idleRpmCurve), "idr", "idr", "Idle RPM MAP", 12, 396, 20, 500, 1500, kFix, 0, "rpm", -20, 90, -20, 90, "deg", 0, 1, kWhite, kYes, 5041), 10),
    CurveRow(K29_R(idlePwmCurve), "idp", "idp", "Idle PWM MAP", 12, 396, 20, 30, 255, kFix, 0, "pwm", -20, 90, -20, 90, "deg", 0, 1, kWhite, kYes, 5042),
    CurveRow(K29_R(accMinCurve), "acc", "acc", "", 5, 35, 100, 0, 30, kFix, 1, "", 0, 160, 0, 0, "", 0, 0, kWhite, kYes, 5043),
    CurveRow(K29_R(accMaxCurve), "acx", "acx", "", 5, 35, 100, 0, 200, kFix, 1, "", 0, 160, 0, 0, "", 0, 0, kWhite, kYes, 5044),
    CurveRow(K29_R(accTimeCurve), "acm", "acm", "", 5, 35, 100, 0, 50, kFix, 0, "", 0, 160, 0, 0, "", 0, 0, kWhite, kYes, 5045),
    CurveRow(K29_R(accSpeedCurve), "acs", "acs", "", 5, 35, 100, 0, 160, kFix, 1, "", 0, 160, 0, 0, "", 0, 0, kWhite, kYes, 5046),
    CurveRow(K29_R(coldAccCurve), "aco", "aco", "Cold Acc MAP", 12, 396, 20, 0, 200, kFix, 0, "%", -20, 90, -20, 90, "deg", 0, 1, kWhite, kYes, kColdAccImage),

    // SensorCalibrations: id, pair prefix, image.
    SensorRow(K29_R(waterSensorCal), "wc", 5050),
    SensorRow(K29_R(airSensorCal), "ac", 5051),
    SensorRow(K29_R(tpsSensorCal), "tc", 5052),
    SensorRow(K29_R(boostSensorCal), "bc", 5053),
    SensorRow(K29_R(exhaustSensorCal), "ec", 5054),
    SensorRow(K29_R(intercoolerSensorCal), "it", 5055),
    SensorRow(K29_R(altitudeSensorCal), "at", 5056),

    // MeasuredMaps: id, name, range, decimals, image, popup item.
    MeasuredRow(K29_R(measuredInjectionMap), "Injection MAP", 15, 200, kFix, 0, 5010, 2682),
    MeasuredRow(K29_R(measuredInjExtMap), "Inj ext. MAP", 15, 200, kFix, 0, 5011, 2683),
    MeasuredRow(K29_R(measuredIgnitionMap), "Ignition MAP", -10, 42, kIgn, 0, 5012, 2684),
    MeasuredRow(K29_R(measuredIgnExtMap), "Ign ext. MAP", -10, 42, kIgn, 0, 5013, 2685),
    MeasuredRow(K29_R(measuredBoostPwmMap), "Boost PWM MAP", 0, 255, kFix, 0, 5014, 2686),
    MeasuredRow(K29_R(measuredBoostTpsMap), "Boost TPS MAP", 100, 350, kFix, 0, 5015, 2687),
    MeasuredRow(K29_R(measuredLambdaMap), "Lambda MAP", 100, 200, kFix, 1, 5016, 2688),
    MeasuredRow(K29_R(measuredLambdaPercentMap), "Lambda % MAP", -100, 100, kFix, 0, 5017, 2689),
    MeasuredRow(K29_R(measuredKnockMap), "Knock MAP", 0, 255, kFix, 0, 5018, 2690),
};

#undef K29_R

// The sensor test is needed because sensors have no ECU code although they belong to the
// calibration. What remains outside are the six read-only maps and curves and the nine measured
// maps: 51 records less 15 gives 36.
constexpr bool IsCalibrated(const RecordDescriptor& d) {
  return !d.ecuCode.empty() || d.kind == RecordKind::SensorCalibration;
}

// Takes a plain function pointer, which a lambda without captures converts to, so the assertions
// below can count at compile time.
constexpr std::size_t CountIf(bool (*pred)(const RecordDescriptor&)) {
  std::size_t n = 0;
  for (const auto& d : kCatalogue) n += pred(d) ? 1 : 0;
  return n;
}

// Compares every pair once. The test for zero or less also stops the build when a row was given no
// image number.
constexpr bool ImagesUnique() {
  for (std::size_t i = 0; i < std::size(kCatalogue); ++i) {
    if (kCatalogue[i].image <= 0) return false;
    for (std::size_t j = i + 1; j < std::size(kCatalogue); ++j) {
      if (kCatalogue[i].image == kCatalogue[j].image) return false;
    }
  }
  return true;
}

// Checks two rules: a record is editable exactly when it has an ECU code, and a code equals the
// line tag, so a record is sent and received under the same three letters. Sensors pass because
// they have neither a code nor the editable mark.
constexpr bool EditableIffEcuCode() {
  for (const auto& d : kCatalogue) {
    if ((d.editable == 1) != !d.ecuCode.empty()) return false;
    if (!d.ecuCode.empty() && d.ecuCode != d.lineTag) return false;
  }
  return true;
}

// Adding or removing a record stops the build until the size constant and the matching count below
// are adapted.
static_assert(std::size(kCatalogue) == kCatalogueSize);
static_assert(CountIf([](const RecordDescriptor& d) { return d.kind == RecordKind::Map; }) == 10);
static_assert(CountIf([](const RecordDescriptor& d) { return d.kind == RecordKind::Curve; }) == 25);
// Seven maps and 22 curves have a code; with the seven sensors this makes the 36 calibrated
// records of the next assertion.
static_assert(CountIf([](const RecordDescriptor& d) { return !d.ecuCode.empty(); }) == 29);
static_assert(CountIf(IsCalibrated) == kCalibratedRecordCount);
static_assert(ImagesUnique(), "no two records share an image");
static_assert(EditableIffEcuCode(), "editable records have an ECU code, read-only ones none");

// ---- Start values -----------------------------------------------------------------------
struct StartValueRow {
  // Exactly one of the two pointers is set; InitMapDefaultValues tells a map row from a curve row
  // by testing this one for null.
  MapTable* map;
  CurveTable* curve;
  int32_t first;
  // Inclusive: 0 to 215 covers the 216 cells of a 12 x 18 map.
  int32_t last;
  int32_t value;
};

// Cells and Points each leave the other pointer null, which keeps the rule of StartValueRow out of
// the table's hands.
constexpr StartValueRow Cells(MapTable* map, int32_t first, int32_t last, int32_t value) {
  return {map, nullptr, first, last, value};
}
constexpr StartValueRow Points(CurveTable* curve, int32_t first, int32_t last, int32_t value) {
  return {nullptr, curve, first, last, value};
}

// One row for each of the 29 records with an ECU code; read-only and measured records get no start
// value here. The numbers are the stored integers, without the decimal point: 147 in
// lambdaTargetMap, which has one decimal, stands for 14.7. The zero rows matter when the defaults
// are loaded over tables already in use, as they clear the earlier values.
constexpr StartValueRow kStartValues[] = {
    Cells(&injectionMap, 0, 215, 100),
    Cells(&lambdaTargetMap, 0, 215, 147),
    Cells(&boostTpsMap, 0, 71, 100),
    Points(&wotInjectionCurve, 0, 17, 100),
    Points(&injectionEndCurve, 0, 15, 270),
    Points(&idleInjectionCurve, 0, 11, 100),
    Points(&idleRpmCurve, 0, 11, 850),
    Points(&idlePwmCurve, 0, 11, 50),
    Points(&idleLambdaCurve, 0, 11, 147),
    // Set to 0 explicitly.
    Cells(&ignitionMap, 0, 215, 0),
    Cells(&boostPwmMap, 0, 215, 0),
    Cells(&aux1PwmMap, 0, 215, 0),
    Cells(&aux2PwmMap, 0, 215, 0),
    Points(&waterTempInjCorrCurve, 0, 17, 0),
    Points(&exhaustTempInjCorrCurve, 0, 17, 0),
    Points(&waterTempIgnCorrCurve, 0, 17, 0),
    Points(&boostIgnCorrCurve, 0, 17, 0),
    Points(&airTempIgnCorrCurve, 0, 17, 0),
    Points(&waterTempBoostCorrCurve, 0, 17, 0),
    Points(&airTempBoostCorrCurve, 0, 17, 0),
    Points(&wotIgnitionCurve, 0, 17, 0),
    Points(&warmupCurve, 0, 11, 0),
    Points(&postStartCurve, 0, 11, 0),
    Points(&coldAccCurve, 0, 11, 0),
    Points(&idleIgnitionCurve, 0, 11, 0),
    Points(&accMinCurve, 0, 4, 0),
    Points(&accMaxCurve, 0, 4, 0),
    Points(&accTimeCurve, 0, 4, 0),
    Points(&accSpeedCurve, 0, 4, 0),
};

// Low and high refer to the measured value, not to the voltage, so lowMv may be the larger of the
// two.
struct SensorStartRow {
  MapTable* sensor;
  int32_t lowValue;
  int32_t lowMv;
  int32_t highValue;
  int32_t highMv;
};

// The water sensor shows a falling line: 20 at 3000 mV and 100 at 800 mV, which is 27.5 mV less
// per unit. The throttle sensor rises from 500 mV at 0 to 4500 mV at 100, which is 40 mV per unit.
constexpr SensorStartRow kSensorStartValues[] = {
    {&waterSensorCal, 20, 3000, 100, 800},
    {&airSensorCal, 20, 3000, 100, 800},
    {&tpsSensorCal, 0, 500, 100, 4500},
    {&boostSensorCal, 0, 1500, 150, 4500},
    {&exhaustSensorCal, 20, 20, 950, 4500},
    {&intercoolerSensorCal, 20, 3000, 100, 800},
    {&altitudeSensorCal, 100, 500, 250, 4500},
};

// LambdaProbeTable rows 1..42: millivolts (rising), air/fuel ratio x 10 (falling).
struct ProbeRow {
  int32_t mv;
  int32_t afr;
};
// The order is part of the data: voltage rises and ratio falls from each entry to the next. The
// steps are very uneven. From 269 to 598 mV the ratio only moves from 14.8 to 14.7, while at the
// rich end 2 mV, from 898 to 900, make the same difference.
constexpr ProbeRow kLambdaProbe[] = {
    {13, 191},  {23, 176},  {27, 175},  {30, 173},  {32, 172},  {33, 171},  {34, 169},
    {37, 168},  {38, 166},  {40, 165},  {43, 163},  {46, 162},  {50, 160},  {56, 159},
    {63, 157},  {76, 156},  {86, 154},  {99, 153},  {110, 151}, {136, 150}, {269, 148},
    {598, 147}, {754, 146}, {780, 144}, {803, 143}, {825, 141}, {837, 140}, {848, 138},
    {856, 137}, {863, 135}, {870, 134}, {876, 132}, {880, 131}, {885, 129}, {888, 128},
    {890, 126}, {891, 125}, {893, 123}, {895, 122}, {896, 121}, {898, 119}, {900, 118},
};
// One entry fewer than the table has rows, because row 0 of LambdaProbeTable is not a probe point.
static_assert(std::size(kLambdaProbe) == kLambdaProbeRows - 1);

// The retard limit is used as it stands, without a change of sign, so ten degrees of retard has to
// be held as -10. The result is only as current as the call: a limit changed later does not reach
// valueMin through this function until the descriptors are filled again.
int32_t LowerBound(const RecordDescriptor& d) {
  return d.bounds == ValueBounds::IgnitionLimits ? maxIgnitionRetardDeg : d.valueMin;
}
int32_t UpperBound(const RecordDescriptor& d) {
  return d.bounds == ValueBounds::IgnitionLimits ? maxIgnitionAdvanceDeg : d.valueMax;
}

// Needs a record whose map pointer is set, which holds for every kind except Curve. Only
// descriptive fields are written; cell values, the compare copy and the colour layers stay as they
// are.
void FillMapDescriptor(const RecordDescriptor& d) {
  MapTable& m = *d.map;
  m.loadCount = d.loadCount;
  m.rpmCount = d.rpmCount;
  // Gives 216 for a 12 x 18 map, 72 for boostTpsMap, 160 for a measured map and 4 for a sensor.
  m.cellCount = d.loadCount * d.rpmCount;
  m.canvasWidth = d.canvasWidth;
  m.canvasHeight = d.canvasHeight;
  m.valueMin = LowerBound(d);
  m.valueMax = UpperBound(d);
  m.valueDecimals = d.decimals;
  m.valueUnit = std::string(d.valueUnit);
  m.loadAxisMin = d.labelMin;
  m.loadAxisMax = d.labelMax;
  m.loadAxisUnit = std::string(d.axisUnit);
  m.backgroundColour = d.background;
  m.editable = d.editable;
  m.imageNumber = d.image;
  m.markerStyle = d.markerStyle;
  // No row builder sets a marker colour, so this passes on the descriptor's default.
  m.markerColour = d.markerColour;
  m.digitalCursorOn = d.digitalCursorOn;
  m.analogCursorOn = d.analogCursorOn;
  m.ecuCode = std::string(d.ecuCode);
  m.name = std::string(d.name);
  m.popupItemId = d.popupItemId;
  // A sensor's second dimension is not engine speed, so its rpm axis is emptied. The early return
  // also leaves the view fields below untouched for sensors.
  if (d.kind == RecordKind::SensorCalibration) {
    m.rpmAxisMin = m.rpmAxisMax = 0;
    m.rpmAxisUnit.clear();
    return;
  }
  // Maps with 18 rows and measured maps with 16 rows get the same rpm axis limits.
  m.rpmAxisMin = 500;
  m.rpmAxisMax = 8000;
  m.rpmAxisUnit = "rpm";
  // Filling the descriptors again puts the view back to these values, whatever it was changed to
  // in between.
  m.viewAngleLoad = 285;
  m.viewAngleRpm = 240;
  m.viewWidth = 400;
  m.viewDepth = 250;
  m.viewHeight = 180;
  m.viewOffsetX = 30;
  m.viewOffsetY = 100;
}

// The curve counterpart of FillMapDescriptor; it needs the curve pointer set and likewise leaves
// points, compare copy and colours alone. The bounds go through the same two functions, so
// ignition curves follow the ignition limits too.
void FillCurveDescriptor(const RecordDescriptor& d) {
  CurveTable& c = *d.curve;
  c.pointCount = d.pointCount;
  c.canvasWidth = d.canvasWidth;
  c.canvasHeight = d.canvasHeight;
  c.valueMin = LowerBound(d);
  c.valueMax = UpperBound(d);
  c.valueDecimals = d.decimals;
  c.valueUnit = std::string(d.valueUnit);
  c.axisMin = d.axisMin;
  c.axisMax = d.axisMax;
  c.axisLabelMin = d.labelMin;
  c.axisLabelMax = d.labelMax;
  c.axisUnit = std::string(d.axisUnit);
  c.markerSide = d.markerSide;
  c.analogCursorOn = d.analogCursorOn;
  c.digitalCursorOn = d.digitalCursorOn;
  c.markerStyle = d.markerStyle;
  c.markerColour = d.markerColour;
  c.separatorLines = d.separatorLines;
  c.backgroundColour = d.background;
  c.editable = d.editable;
  c.imageNumber = d.image;
  c.ecuCode = std::string(d.ecuCode);
  c.name = std::string(d.name);
  c.marksPresent = d.marksPresent;
}

// Hands over each calibrated record with the number of cells in use. Snapshot, colour reset and
// recolouring all go through here, so they agree on which records and cells take part.
template <typename Fn>
void ForEachCalibrated(Fn fn) {
  for (const RecordDescriptor& d : kCatalogue) {
    if (IsCalibrated(d)) fn(d, static_cast<std::size_t>(RecordCellCount(d)));
  }
}

}  // namespace

// ---- Lookups --------------------------------------------------------------------------------

std::span<const RecordDescriptor> MapCatalogue() { return kCatalogue; }

// The match is exact, including letter case. The pointer leads into the static catalogue, so it
// stays valid and nobody has to free it.
const RecordDescriptor* FindRecordById(std::string_view id) {
  for (const auto& d : kCatalogue) {
    if (d.id == id) return &d;
  }
  return nullptr;
}

const RecordDescriptor* FindRecordByEcuCode(std::string_view ecuCode) {
  // Without this test an empty code would match the first record that has none, injLambdaStartMap.
  if (ecuCode.empty()) return nullptr;
  for (const auto& d : kCatalogue) {
    if (d.ecuCode == ecuCode) return &d;
  }
  return nullptr;
}

const RecordDescriptor* FindRecordByLineTag(std::string_view tag) {
  // Measured maps have an empty tag, so an empty argument would otherwise return the first of
  // them.
  if (tag.empty()) return nullptr;
  for (const auto& d : kCatalogue) {
    if (d.kind != RecordKind::SensorCalibration && d.lineTag == tag) return &d;
  }
  return nullptr;
}

const RecordDescriptor* FindSensorByPairTag(std::string_view tag) {
  // Two characters of prefix and one more that is not examined here: \"wc1\" and \"wc2\" both give
  // waterSensorCal. Telling the two apart is up to the caller, and so is making sure that the tag
  // belongs to a pair, since the curve tag \"wci\" begins with the same letters.
  if (tag.size() != 3) return nullptr;
  for (const auto& d : kCatalogue) {
    if (d.kind == RecordKind::SensorCalibration && d.lineTag == tag.substr(0, 2)) return &d;
  }
  return nullptr;
}

// Compares identity, not contents. Sensors and measured maps are found as well, because they are
// MapTables; curve rows hold a null map pointer and cannot match a reference.
const RecordDescriptor* FindRecordOf(const MapTable& map) {
  for (const auto& d : kCatalogue) {
    if (d.map == &map) return &d;
  }
  return nullptr;
}

const RecordDescriptor* FindRecordOf(const CurveTable& curve) {
  for (const auto& d : kCatalogue) {
    if (d.curve == &curve) return &d;
  }
  return nullptr;
}

// The kind decides, since a curve row fills only pointCount and the other kinds fill only the load
// and rpm counts.
int32_t RecordCellCount(const RecordDescriptor& record) {
  return record.kind == RecordKind::Curve ? record.pointCount : record.loadCount * record.rpmCount;
}

// The room in the table's storage, not the part in use; RecordCellCount gives that.
int32_t RecordCapacity(const RecordDescriptor& record) {
  return record.kind == RecordKind::Curve ? kCurvePointCapacity : kMapCellCapacity;
}

// A view of the live table: writing through it changes the calibration. It spans the whole
// storage, so a loop over the cells in use has to stop at RecordCellCount.
std::span<int32_t> RecordValues(const RecordDescriptor& record) {
  if (record.kind == RecordKind::Curve) return record.curve->values;
  return record.map->values;
}

bool IsCalibratedRecord(const RecordDescriptor& record) { return IsCalibrated(record); }

// ---- Operations -----------------------------------------------------------------------------

void InitMapCatalogue() {
  // The ignition limits have to be set before this runs, because their values are copied into the
  // ignition records. Start values are not loaded here.
  for (const RecordDescriptor& d : kCatalogue) {
    if (d.kind == RecordKind::Curve) {
      FillCurveDescriptor(d);
    } else {
      // Maps, sensor calibrations and measured maps all take this path, as all three are
      // MapTables.
      FillMapDescriptor(d);
    }
  }
}

// Writes values only. The compare copies keep the old baseline, so a later RecolourChangedCells
// marks every cell whose default differs from it, unless SnapshotAllMapValues runs first.
void InitMapDefaultValues() {
  for (const StartValueRow& row : kStartValues) {
    for (int32_t i = row.first; i <= row.last; ++i) {
      if (row.map != nullptr) {
        row.map->values[static_cast<std::size_t>(i)] = row.value;
      } else {
        row.curve->values[static_cast<std::size_t>(i)] = row.value;
      }
    }
  }
}

// Goes through the two point setters, so this table does not need to know which of the four cells
// holds a value and which a voltage.
void InitSensorCalibrationDefaults() {
  for (const SensorStartRow& row : kSensorStartValues) {
    SetSensorLowPoint(*row.sensor, row.lowValue, row.lowMv);
    SetSensorHighPoint(*row.sensor, row.highValue, row.highMv);
  }
}

// Unlike ResetAllChangeColours, this also whitens the mark, trace and knock layers and includes
// records that are not calibrated. Maps and curves are filled over their whole storage, beyond the
// cells in use.
void ResetMapCellColours() {
  for (const RecordDescriptor& d : kCatalogue) {
    switch (d.kind) {
      case RecordKind::Map:
        d.map->markLayer.fill(kColourWhite);
        d.map->traceLayer.fill(kColourWhite);
        d.map->knockLayer.fill(kColourWhite);
        d.map->changeColour.fill(kColourWhite);
        break;
      // Only the change colour is reset; the other layers of a measured map keep their contents.
      case RecordKind::MeasuredMap:
        d.map->changeColour.fill(kColourWhite);
        break;
      case RecordKind::Curve:
        d.curve->markLayer.fill(kColourWhite);
        d.curve->changeColour.fill(kColourWhite);
        break;
      case RecordKind::SensorCalibration:
        // Four is the 2 x 2 cells of a sensor; the rest of its storage is left alone.
        for (std::size_t i = 0; i < 4; ++i) {
          d.map->markLayer[i] = kColourWhite;
          d.map->traceLayer[i] = kColourWhite;
          d.map->knockLayer[i] = kColourWhite;
          d.map->changeColour[i] = kColourWhite;
        }
        break;
    }
  }
}

// Makes the current values the baseline for RecolourChangedCells. Colours are not touched, so
// cells already marked stay marked until they are reset or recoloured.
void SnapshotAllMapValues() {
  ForEachCalibrated([](const RecordDescriptor& d, std::size_t n) {
    if (d.kind == RecordKind::Curve) {
      std::copy_n(d.curve->values.begin(), n, d.curve->compareCopy.begin());
    } else {
      std::copy_n(d.map->values.begin(), n, d.map->compareCopy.begin());
    }
  });
}

// Clears the marks but leaves the baseline. Without a new snapshot, the next RecolourChangedCells
// brings the same marks back.
void ResetAllChangeColours() {
  ForEachCalibrated([](const RecordDescriptor& d, std::size_t n) {
    if (d.kind == RecordKind::Curve) {
      std::fill_n(d.curve->changeColour.begin(), n, kColourWhite);
    } else {
      std::fill_n(d.map->changeColour.begin(), n, kColourWhite);
    }
  });
}

void RecolourChangedCells() {
  ForEachCalibrated([](const RecordDescriptor& d, std::size_t n) {
    // Generic because maps and curves keep their cells in different table types. Both directions
    // are handled: with 100 in the snapshot, an edit to 105 marks the cell, and setting it back to
    // 100 turns it white again.
    auto recolour = [n](const auto& values, const auto& copy, auto& colour) {
      for (std::size_t i = 0; i < n; ++i) {
        colour[i] = values[i] == copy[i] ? kColourWhite : kColourChanged;
      }
    };
    if (d.kind == RecordKind::Curve) {
      recolour(d.curve->values, d.curve->compareCopy, d.curve->changeColour);
    } else {
      recolour(d.map->values, d.map->compareCopy, d.map->changeColour);
    }
  });
}

// Can run again at any time, as it rewrites all rows from constants.
void InitLambdaProbeTable() {
  LambdaProbeTable[0] = {0, 0, 0};
  for (std::size_t row = 1; row < kLambdaProbeRows; ++row) {
    const ProbeRow& p = kLambdaProbe[row - 1];
    // The source pairs start with the voltage, but here the ratio goes in column 1 and the voltage
    // in column 2. Row 1 becomes 0, 191, 13 and row 42 becomes 0, 118, 900.
    LambdaProbeTable[row] = {0, p.afr, p.mv};
  }
}

}  // namespace k29
