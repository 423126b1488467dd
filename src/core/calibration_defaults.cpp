// Start values of the Calibration: the process-start state, the presets of
// RunMainProgram and InitSetupDefaults.
#include <algorithm>
#include <utility>

#include "core/calibration.h"
#include "core/calibration_snapshot.h"

namespace k29 {

namespace {

// One start value beside the address of the global it goes to. The globals have fixed addresses,
// so tables of these rows can be constexpr.
struct IntDefault {
  int32_t* member;
  int32_t value;
};

// InitSetupDefaults, in their fixed order. (The last start value, the LiveValues
// flag mapSetA = 1, is not a Calibration member; see calibration.h.)
constexpr IntDefault kSetupDefaults[] = {
    {&idleCtrlSpeed, 1},          {&boostCtrlSpeed, 1},         {&lambdaCtrlSpeed, 1},
    {&idleManualPwm, 50},         {&knockGain, 75},             {&boostCtrlRangePct, 10},
    {&lambdaCtrlRangePct, 10},    {&decelMaxIgnRetard, 50},     {&ecuValueAct, 80},
    {&cylinderCount, 4},          {&engineVolumeCcm, 2500},     {&injectorSizeCcm, 450},
    {&injectorOpenTime, 8},       {&fuelPressure, 30},          {&crankTeeth, 132},
    {&missingTeeth, 0},           {&dwellTime, 30},             {&ignitionType, 1},
    {&warmupMapOn, 1},            {&idleMapOn, 1},              {&postStartMapOn, 1},
    {&accMapOn, 1},               {&fan1OffTempC, 80},          {&fan1OnTempC, 85},
    {&fan2OffTempC, 85},          {&fan2OnTempC, 90},           {&waterInjectionKpa, 100},
    {&wotLoadPct, 65},            {&wotTpsPct, 80},             {&crankInjection, 30},
    {&crankIgnitionDeg, 10},      {&overallFuelCorrectionPct, 0}, {&maxIgnitionAdvanceDeg, 42},
    {&maxIgnitionRetardDeg, -10}, {&syncOffsetDeg, 58},         {&revLimitRpm, 7000},
    {&maxLoadMv, 5000},           {&emergencyMaxTempC, 100},    {&emergencyMaxBoostKpa, 250},
    {&emergencyMaxRevRpm, 3000},  {&uegoLambdaSensor, 1},
};
// Stops the build when a row is added or dropped without changing the count; a wrong value or a
// repeated member passes it.
static_assert(std::size(kSetupDefaults) == 41);

// The Calibration presets of RunMainProgram, before the SettingsFile.
constexpr IntDefault kPresets[] = {
    {&gearIndex1, 10}, {&gearIndex2, 18},   {&gearIndex3, 27},  {&gearIndex4, 37},
    {&gearIndex5, 46}, {&gearIndex6, 0},    {&speedSensorPulses, 1},
    {&maxLoadMv, 5000}, {&minLoadMv, 500},
};

}  // namespace

// Walks the member table, so a new row there is cleared without a change here. MafCalibrationCurve
// has no row and is zeroed separately.
void ClearCalibration() {
  for (const CalibrationMember& m : CalibrationMembers()) {
    switch (m.kind) {
      case MemberKind::Int32:
      case MemberKind::Flag:
        *m.intValue = 0;
        break;
      case MemberKind::Float:
        *m.floatValue = 0.0f;
        break;
      case MemberKind::Text:
        m.textValue->clear();
        break;
    }
  }
  MafCalibrationCurve.fill(0);
  // Without this, a kept file value whose memberValue was 0 would still match the zeroed member
  // and come out of the next TakeExtendedSetupTail.
  ForgetKeptExtendedSetupTail();
}

// Overwrites its members unconditionally, so a call after the SettingsFile is read would replace
// what was loaded into them. mapFileStem is left as it was.
void InitCalibrationPresets(std::string_view baseFolder) {
  for (const IntDefault& d : kPresets) *d.member = d.value;
  // The floats and texts below do not fit the int32_t pointer of IntDefault, so they are assigned
  // one by one.
  gearRatio1 = 3.5f;
  gearRatio2 = 2.059f;
  gearRatio3 = 1.4f;
  gearRatio4 = 1.034f;
  gearRatio5 = 0.828f;
  finalDriveRatio = 3.375f;
  tyreCircumferenceM = 1.915f;
  programVersion = std::string(kProgramVersion);
  mapFileName = std::string(kNoMapFile);
  mapFileFolder = std::string(baseFolder);
}

// Touches only the listed members: minLoadMv, for example, keeps the 500 from the presets, while
// maxLoadMv is set to 5000 by both tables.
void InitSetupDefaults() {
  for (const IntDefault& d : kSetupDefaults) *d.member = d.value;
}

}  // namespace k29
