/*
 * Copies the Calibration to and from a flat array of 1831 whole numbers whose order is fixed.
 * Group tables name the maps, curves, scalars and sensor fields; BuildLayout flattens them once
 * into slots that point at the live globals, and saving and restoring walk those same slots, so
 * the two directions cannot disagree on the order. A few setup members outside that array form a
 * separate tail. For these, KeptTail can hold a loaded file's value beside the one in the member,
 * and saving gives the file's value back until the member is changed. Applying a snapshot or a new
 * tail discards what was kept, so KeepExtendedSetupTail has to come after them.
 */
#include "core/calibration_snapshot.h"

#include <array>
#include <cstdlib>

#include "core/calibration.h"
#include "core/map_catalogue.h"

namespace k29 {

namespace {

using K = SnapshotSlotKind;

// ---- The groups of the layout -----------------------------------------------------------

struct NamedMap {
  std::string_view name;
  // Null in the unused places of a MapGroup and in the reserved sensor column; BuildLayout tests
  // for it before it touches the values.
  MapTable* map;
};
struct NamedCurve {
  std::string_view name;
  CurveTable* curve;
};

// Takes the name from the same token as the address, so the two cannot drift apart. The bare
// braces fit both NamedMap and NamedCurve.
#define K29_REC(record) {#record, &record}


// Records written one cell at a time across the group (cell 0 of every record, then
// cell 1 ...); unused places of the arrays hold no record.
inline constexpr std::size_t kMaxGroupRecords = 7;
struct MapGroup {
  std::array<NamedMap, kMaxGroupRecords> maps;
  // Applies to each map of the group, so maps of different sizes need separate groups.
  int cells;
};
struct CurveGroup {
  std::array<NamedCurve, kMaxGroupRecords> curves;
  int points;
};

// Gives 6 x 216 + 72 = 1368 slots. After the reserved slot 0, slot 1 is injectionMap cell 0, slot
// 2 is ignitionMap cell 0 and slot 7 is injectionMap cell 1.
const MapGroup kMapGroups[] = {
    {{{K29_REC(injectionMap), K29_REC(ignitionMap), K29_REC(boostPwmMap),
      K29_REC(lambdaTargetMap), K29_REC(aux1PwmMap), K29_REC(aux2PwmMap)}},
     216},
    {{{K29_REC(boostTpsMap)}}, 72},
};

// Gives 7 x 18 + 3 x 16 + 3 x 10 + 5 x 12 + 4 x 5 = 284 slots, 1369 to 1652. Moving a curve within
// its group or to another one changes the place of its points in the array.
const CurveGroup kCurveGroups[] = {
    {{{K29_REC(waterTempInjCorrCurve), K29_REC(waterTempIgnCorrCurve),
      K29_REC(waterTempBoostCorrCurve), K29_REC(exhaustTempInjCorrCurve),
      K29_REC(boostIgnCorrCurve), K29_REC(airTempIgnCorrCurve), K29_REC(airTempBoostCorrCurve)}},
     18},
    {{{K29_REC(wotInjectionCurve), K29_REC(wotIgnitionCurve), K29_REC(injectionEndCurve)}}, 16},
    {{{K29_REC(idleInjectionCurve), K29_REC(idleIgnitionCurve), K29_REC(idleLambdaCurve)}}, 10},
    {{{K29_REC(warmupCurve), K29_REC(postStartCurve), K29_REC(coldAccCurve), K29_REC(idleRpmCurve),
      K29_REC(idlePwmCurve)}},
     12},
    {{{K29_REC(accMinCurve), K29_REC(accMaxCurve), K29_REC(accTimeCurve), K29_REC(accSpeedCurve)}},
     5},
};

// The scalars S1..S140 in order.
struct ScalarRow {
  SnapshotSlotKind kind;
  std::string_view name;
  // Null in a reserved row, which still takes up a slot.
  int32_t* member;
};

#define K29_S(member) ScalarRow{K::Scalar, #member, &member}
#define K29_F(member) ScalarRow{K::Flag, #member, &member}
#define K29_W(member) ScalarRow{K::SwitchWord, #member, &member}
#define K29_R ScalarRow{K::Reserved, {}, nullptr}

// The position of a row is its place in the array: Sn lands in slot 1652 + n, so S1 is slot 1653
// and S140 is slot 1792. Inserting or removing a row shifts the ones behind it. A member listed
// twice is written to both slots on saving, and on restoring the later slot wins.
const ScalarRow kScalars[kSnapshotScalarCount] = {
    K29_S(overallFuelCorrectionPct),  // S1
    K29_S(maxIgnitionAdvanceDeg),
    K29_S(maxIgnitionRetardDeg),
    K29_S(revLimitRpm),
    K29_R,                            // S5
    K29_R,
    K29_S(syncOffsetDeg),
    K29_S(fan1OffTempC),
    K29_S(fan1OnTempC),
    K29_S(fan2OffTempC),              // S10
    K29_S(fan2OnTempC),
    K29_S(waterInjectionKpa),
    K29_S(emergencyMaxBoostKpa),
    K29_S(emergencyMaxTempC),
    K29_S(emergencyMaxRevRpm),        // S15
    K29_F(boostClosedLoopOn),
    K29_F(boostCorrMapOn),
    K29_F(boostMaxCheckOn),
    K29_F(lambdaClosedLoopOn),
    K29_F(knockControlOn),            // S20
    K29_F(exhaustCorrMapOn),
    K29_F(waterCorrMapOn),
    K29_F(airCorrMapOn),
    K29_F(fan1ControlOn),
    K29_F(fan2ControlOn),             // S25
    K29_F(revLimiterOn),
    K29_S(waterInjectionKpa),         // S12 again
    K29_F(maxWaterTempOn),
    K29_F(wotMapOn),
    K29_F(idleMapOn),                 // S30
    K29_F(accMapOn),
    K29_F(coldAccMapOn),
    K29_F(warmupMapOn),
    K29_F(postStartMapOn),
    K29_F(idleValveOn),               // S35
    K29_F(idleValveInvert),
    K29_S(idleCtrlSpeed),
    K29_S(idleCtrlStep),
    K29_S(idleMaxPwm),
    K29_S(idleMinPwm),                // S40
    K29_F(boostValveOn),
    K29_F(boostValveInvert),
    K29_S(boostCtrlRangePct),
    K29_S(boostCtrlSpeed),
    K29_S(boostCtrlStep),             // S45
    K29_S(lambdaCtrlSpeed),
    K29_S(lambdaCtrlRangePct),
    K29_S(lambdaMaxStepPct),
    K29_S(lambdaCtrlStartDeg),
    K29_F(uegoLambdaSensor),          // S50
    K29_F(lambdaMapOn),
    K29_S(lambdaLearnSpeed),
    K29_F(lambdaLearnOn),
    K29_S(crankInjection),
    K29_S(crankIgnitionDeg),          // S55
    K29_S(wotTpsPct),
    K29_S(wotLoadPct),
    K29_S(ecuValueAct),
    K29_S(ecuValueAcb),
    K29_F(fuelCutOn),                 // S60
    K29_S(decelMaxIgnRetard),
    K29_S(accMaxIgnRetard),
    K29_S(knockGain),
    K29_S(cylinderCount),
    K29_S(engineVolumeCcm),           // S65
    K29_S(injectorSizeCcm),
    K29_S(injectorOpenTime),
    K29_S(fuelPressure),
    K29_S(engineLoadType),
    K29_F(internalMapSensor),         // S70
    K29_S(crankTeeth),
    K29_S(missingTeeth),
    K29_S(syncTrigger),
    K29_S(ignitionType),
    K29_S(dwellTime),                 // S75
    K29_S(maxLoadMv),
    K29_S(minLoadMv),
    K29_S(ignitionOffsetDeg),
    K29_S(accEnleanPct),
    K29_S(decelEnrichmentPct),        // S80
    K29_S(gearIndex1),
    K29_S(gearIndex2),
    K29_S(gearIndex3),
    K29_S(gearIndex4),
    K29_S(gearIndex5),                // S85
    K29_S(gearIndex6),
    K29_S(speedSensorPulses),
    K29_S(speedSensorCorrPct),
    K29_S(alsMaxTpsPct),
    K29_S(alsMinRpm),                 // S90
    K29_S(alsMinWaterTempC),
    K29_S(alsMaxExhaustTempC),
    K29_S(alsMaxTimeMs),
    K29_S(alsInjectionTime),
    K29_S(alsIgnitionRetardDeg),      // S95
    K29_S(alsIdleValvePwm),
    K29_S(fuelCutMinWaterTempC),
    K29_S(fuelCutRpmLow),
    K29_S(fuelCutRpmHigh),
    K29_S(aux1PwmFreqHz),             // S100
    K29_S(aux1PwmLoad),
    K29_S(aux2PwmFreqHz),
    K29_S(aux2PwmLoad),
    K29_W(switchWord1),
    K29_W(switchWord2),               // S105
    K29_W(switchWord3),
    K29_S(launchRpm),
    K29_S(launchMaxBoostKpa),
    K29_S(launchMinTpsPct),
    K29_S(launchMaxSpeed),            // S110
    K29_S(launchMaxPwm),
    K29_S(launchMaxPwmRetard),
    K29_S(tractionStartRpmDiff),
    K29_S(tractionMaxIgnRetard),
    K29_S(tractionMinBoostKpa),       // S115
    K29_S(tractionMaxPwm),
    K29_S(tractionMaxPwmRetard),
    K29_S(overboostTimeMs),
    K29_S(knockGain),                 // S63 again
    K29_S(knockFrequency),            // S120
    K29_S(knockIntegratorTime),
    K29_S(idleTpsPct),
    K29_S(injectorTrim1Pct),
    K29_S(injectorTrim2Pct),
    K29_S(injectorTrim3Pct),          // S125
    K29_S(injectorTrim4Pct),
    K29_S(injectorTrim5Pct),
    K29_S(idleMapKpa),
    K29_S(acIdlePwmCorr),
    K29_S(acInjection),               // S130
    K29_S(idleTempPwm),
    K29_S(boostPwmGear1),
    K29_S(boostPwmGear2),
    K29_S(boostPwmGear3),
    K29_S(boostPwmGear4),             // S135
    K29_S(boostPwmGear5),
    K29_S(boostPwmGear6),
    K29_S(boostPwmTps60),
    K29_S(idleManualPwm),
    K29_S(rpmRangeHigh),              // S140
};

#undef K29_S
#undef K29_F
#undef K29_W
#undef K29_R

// The columns of the sensor block, k = 0..8; {} is the reserved column. The
// intercooler sensor appears twice, so the second copy is the one that counts on reading.
const NamedMap kSensorColumns[kSnapshotSensorColumns] = {
    K29_REC(waterSensorCal),       K29_REC(airSensorCal),      K29_REC(tpsSensorCal),
    K29_REC(boostSensorCal),       K29_REC(intercoolerSensorCal), NamedMap{{}, nullptr},
    K29_REC(altitudeSensorCal),    K29_REC(exhaustSensorCal),  K29_REC(intercoolerSensorCal),
};

// The sensor fields in block order: high value, low value, high mV, low mV.
constexpr int kSensorFieldCells[4] = {kSensorHighValueCell, kSensorLowValueCell,
                                      kSensorHighMvCell, kSensorLowMvCell};

#undef K29_REC

// The index is the position in the tail. None of these members has a row in kScalars, so a
// snapshot alone neither saves nor restores them.
int32_t* const kTailMembers[kExtendedSetupTailSize] = {
    &rpmSensorGain, &refMarkSensorGain, &knockWindowStartDeg, &knockWindowLengthDeg};

// A loaded file's tail value beside its member, with the value the member held at the load.
struct KeptTailValue {
  // While false, the other two fields are ignored and the member itself is saved.
  bool kept = false;
  int32_t fileValue = 0;
  // The reference for noticing a change: fileValue counts only while the member still equals this.
  int32_t memberValue = 0;
};
std::array<KeptTailValue, kExtendedSetupTailSize> KeptTail{};

// ---- The flat table, built once from the groups ---------------------------------------------

using Layout = std::array<SnapshotSlot, kCalibrationSnapshotSize>;

// Appends slots in call order through one cursor. It holds a reference, so the layout must outlive
// the builder.
class LayoutBuilder {
 public:
  explicit LayoutBuilder(Layout& layout) : layout_(layout) {}

  void Add(SnapshotSlot slot) {
    // Tested before the write, so a group that has grown too large stops the program instead of
    // writing past the array.
    if (next_ >= layout_.size()) std::abort();  // the groups overrun 1831 values
    layout_[next_++] = slot;
  }
  void Reserved() { Add({}); }
  std::size_t Count() const { return next_; }

 private:
  Layout& layout_;
  std::size_t next_ = 0;
};

// The order of the steps here is the order of the array: reserved slot 0, maps from 1, curves from
// 1369, scalars from 1653, the file value at 1793, a reserved slot at 1794 and the sensor block
// from 1795 to 1830.
Layout BuildLayout() {
  Layout layout{};
  LayoutBuilder b(layout);
  b.Reserved();
  for (const MapGroup& group : kMapGroups) {
    // The cell loop is outside the map loop, which interleaves the maps; swapping the two would
    // store each map in one piece and change the array order.
    for (int c = 0; c < group.cells; ++c) {
      for (const NamedMap& m : group.maps) {
        if (m.map == nullptr) continue;
        b.Add({K::MapCell, &m.map->values[static_cast<std::size_t>(c)], m.name, c});
      }
    }
  }
  for (const CurveGroup& group : kCurveGroups) {
    for (int p = 0; p < group.points; ++p) {
      for (const NamedCurve& cv : group.curves) {
        if (cv.curve == nullptr) continue;
        b.Add({K::CurvePoint, &cv.curve->values[static_cast<std::size_t>(p)], cv.name, p});
      }
    }
  }
  // A scalar has no cell, hence the index -1.
  for (const ScalarRow& row : kScalars) b.Add({row.kind, row.member, row.name, -1});
  // Has no target because the number belongs to no member: the caller passes it in on saving and
  // gets it back on restoring.
  b.Add({K::FileValue, nullptr, {}, -1});
  b.Reserved();
  // The field is the outer loop: slots 1795 to 1803 hold the high values of the nine columns, the
  // next nine the low values, then the high mV and the low mV.
  for (const int cell : kSensorFieldCells) {
    for (const NamedMap& column : kSensorColumns) {
      if (column.map == nullptr) {
        b.Reserved();
      } else {
        b.Add({K::SensorField, &column.map->values[static_cast<std::size_t>(cell)], column.name,
               cell});
      }
    }
  }
  // The full sum is 1 + 1368 + 284 + 140 + 1 + 1 + 36 = 1831. A shortfall would leave unfilled
  // slots at the end and move the blocks behind the gap.
  if (b.Count() != kCalibrationSnapshotSize) std::abort();  // the groups miss values
  return layout;
}

// Built at the first call and shared afterwards. The slots hold addresses, not values, so the
// table stays right when the Calibration changes.
const Layout& TheLayout() {
  static const Layout layout = BuildLayout();
  return layout;
}

}  // namespace

std::span<const SnapshotSlot> CalibrationSnapshotLayout() { return TheLayout(); }

void TakeCalibrationSnapshot(CalibrationSnapshotValues& out, int32_t fileValue) {
  const Layout& layout = TheLayout();
  for (std::size_t i = 0; i < layout.size(); ++i) {
    const SnapshotSlot& slot = layout[i];
    if (slot.kind == K::FileValue) {
      out[i] = fileValue;
    } else {
      // Reserved slots are written as 0, so each element of the output is set whatever it held
      // before.
      out[i] = slot.target != nullptr ? *slot.target : 0;
    }
  }
}

// Stores the values without a range check and returns the number from the file value slot; input
// in reserved slots is ignored. Option flags and SwitchWords are restored each from their own
// slots, with no packing or unpacking here.
int32_t ApplyCalibrationSnapshot(const CalibrationSnapshotValues& in) {
  // Another calibration: a tail kept with the one before goes with it.
  ForgetKeptExtendedSetupTail();
  const Layout& layout = TheLayout();
  int32_t fileValue = 0;
  for (std::size_t i = 0; i < layout.size(); ++i) {
    const SnapshotSlot& slot = layout[i];
    if (slot.kind == K::FileValue) fileValue = in[i];
    // Slots run upward, so for a target listed twice the higher slot is stored last and stays.
    if (slot.target != nullptr) *slot.target = in[i];
  }
  return fileValue;
}

std::span<int32_t* const> ExtendedSetupTailMembers() { return kTailMembers; }

// Not a pure read, since it can drop kept values. Say the file held 300 and the member 255 at the
// load: the output is 300 while the member stays 255. Once a call sees 100, the output is 100, and
// setting the member back to 255 then gives 255.
void TakeExtendedSetupTail(ExtendedSetupTailValues& out) {
  for (std::size_t i = 0; i < kExtendedSetupTailSize; ++i) {
    KeptTailValue& k = KeptTail[i];
    const int32_t member = *kTailMembers[i];
    // A member seen changed since the load holds the calibration's value from then on, also
    // when it is set back later: a file saved meanwhile holds the change.
    if (k.kept && member != k.memberValue) k.kept = false;
    out[i] = k.kept ? k.fileValue : member;
  }
}

// Forgetting comes with the store because a new value equal to an old memberValue would otherwise
// bring back the earlier file's number.
void ApplyExtendedSetupTail(const ExtendedSetupTailValues& in) {
  ForgetKeptExtendedSetupTail();
  for (std::size_t i = 0; i < kExtendedSetupTailSize; ++i) *kTailMembers[i] = in[i];
}

// Leaves the members alone and records what they hold now, so they must already have their values
// from the load. A later store of a different number counts as a change.
void KeepExtendedSetupTail(const ExtendedSetupTailValues& fileTail) {
  for (std::size_t i = 0; i < kExtendedSetupTailSize; ++i) {
    KeptTail[i] = {true, fileTail[i], *kTailMembers[i]};
  }
}

void ForgetKeptExtendedSetupTail() { KeptTail.fill({}); }

// Matches by address, and a pointer to a member outside the tail changes nothing. It serves a
// store that leaves the number the same, which the comparison in TakeExtendedSetupTail cannot
// notice.
void ForgetKeptExtendedSetupTailValue(const int32_t* member) {
  for (std::size_t i = 0; i < kExtendedSetupTailSize; ++i) {
    if (kTailMembers[i] == member) KeptTail[i].kept = false;
  }
}

}  // namespace k29
