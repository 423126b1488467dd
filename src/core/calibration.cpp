/*
 * Holds the calibration as namespace globals, together with a compile-time table that gives the
 * scalars, flags and texts their tag, name, address, range, default and scaling. A lookup by tag
 * or name yields a row, and the access functions follow the row's pointer to the global, choosing
 * by its kind and either taking the number as it is or scaling it for a line. Static assertions
 * tie the table to the expected counts. The last part cuts firmware, serial-number and file-name
 * texts into values and refreshes what is derived from them. The globals have no locking, so
 * callers on several threads must synchronise themselves.
 */
#include "core/calibration.h"

#include <cstdint>

#include "core/number_reader.h"
#include "core/text_rules.h"

namespace k29 {

// ---- Definitions of the members (every number 0 and every text empty at process start).
int32_t overallFuelCorrectionPct = 0, maxIgnitionAdvanceDeg = 0, maxIgnitionRetardDeg = 0,
        syncOffsetDeg = 0, revLimitRpm = 0, maxLoadMv = 0, minLoadMv = 0, fan1OffTempC = 0,
        fan1OnTempC = 0, fan2OffTempC = 0, fan2OnTempC = 0, waterInjectionKpa = 0,
        emergencyMaxTempC = 0, emergencyMaxBoostKpa = 0, emergencyMaxRevRpm = 0,
        overboostTimeMs = 0;
int32_t gearIndex1 = 0, gearIndex2 = 0, gearIndex3 = 0, gearIndex4 = 0, gearIndex5 = 0,
        gearIndex6 = 0;
int32_t speedSensorPulses = 0, speedSensorCorrPct = 0;
int32_t injectorTrim1Pct = 0, injectorTrim2Pct = 0, injectorTrim3Pct = 0, injectorTrim4Pct = 0,
        injectorTrim5Pct = 0;

int32_t cylinderCount = 0, engineVolumeCcm = 0, injectorSizeCcm = 0, injectorOpenTime = 0,
        fuelPressure = 0, engineLoadType = 0, crankTeeth = 0, missingTeeth = 0, syncTrigger = 0,
        ignitionType = 0, dwellTime = 0, ignitionOffsetDeg = 0, knockGain = 0,
        knockFrequency = 0, knockIntegratorTime = 0, knockWindowStartDeg = 0,
        knockWindowLengthDeg = 0, rpmSensorGain = 0, refMarkSensorGain = 0,
        launchMinTpsPct = 0, launchMaxBoostKpa = 0, launchRpm = 0, launchMaxSpeed = 0,
        launchMaxPwm = 0, launchMaxPwmRetard = 0, tractionStartRpmDiff = 0,
        tractionMaxIgnRetard = 0, tractionMinBoostKpa = 0, tractionMaxPwm = 0,
        tractionMaxPwmRetard = 0;

int32_t lambdaCtrlRangePct = 0, lambdaMaxStepPct = 0, lambdaCtrlSpeed = 0,
        lambdaCtrlStartDeg = 0, lambdaLearnSpeed = 0, boostCtrlRangePct = 0, boostCtrlStep = 0,
        boostCtrlSpeed = 0;
int32_t boostPwmGear1 = 0, boostPwmGear2 = 0, boostPwmGear3 = 0, boostPwmGear4 = 0,
        boostPwmGear5 = 0, boostPwmGear6 = 0;
int32_t boostPwmTps60 = 0, wotLoadPct = 0, wotTpsPct = 0, crankInjection = 0,
        crankIgnitionDeg = 0, idleManualPwm = 0, idleCtrlSpeed = 0, idleCtrlStep = 0,
        idleMaxPwm = 0, idleMinPwm = 0, acIdlePwmCorr = 0, acInjection = 0, idleTempPwm = 0,
        idleTpsPct = 0, idleMapKpa = 0, rpmRangeHigh = 0, accEnleanPct = 0, accMaxIgnRetard = 0,
        decelMaxIgnRetard = 0, decelEnrichmentPct = 0, fuelCutMinWaterTempC = 0,
        fuelCutRpmHigh = 0, fuelCutRpmLow = 0, alsMaxTpsPct = 0, alsMinRpm = 0,
        alsMinWaterTempC = 0, alsMaxExhaustTempC = 0, alsMaxTimeMs = 0, alsInjectionTime = 0,
        alsIgnitionRetardDeg = 0, alsIdleValvePwm = 0;

// The two frequencies are in Hz, but the two loads are indexes into a list of choices, which is
// why their rows have no range.
int32_t aux1PwmFreqHz = 0, aux1PwmLoad = 0, aux2PwmFreqHz = 0, aux2PwmLoad = 0;
int32_t ecuValueAct = 0, ecuValueAcb = 0;
int32_t firmwareVersion = 0, ecuSerialNumber = 0, runHours = 0, runMinutes = 0, runSeconds = 0;

int32_t carWeightKg = 0;
// Kept in m² and carried on a line in thousandths: 0.624 here is 624 there.
float carCdA = 0.0f;
float rollingResistance = 0.0f;
// Millimetres, while tyreCircumferenceM below is in metres. The defaults 1915 and 1.915 describe
// the same length, but these are separate variables and setting one leaves the other as it was.
int32_t rollingCircumference = 0;

float gearRatio1 = 0.0f, gearRatio2 = 0.0f, gearRatio3 = 0.0f, gearRatio4 = 0.0f,
      gearRatio5 = 0.0f, finalDriveRatio = 0.0f, tyreCircumferenceM = 0.0f;

// These sixteen flags belong to SwitchWord 1 and stand in bit order, from bit 0 to bit 15. The bit
// itself is fixed by the flag's row in kMembers, so the order here is for reading.
int32_t boostClosedLoopOn = 0, boostCorrMapOn = 0, boostMaxCheckOn = 0, lambdaClosedLoopOn = 0,
        knockControlOn = 0, exhaustCorrMapOn = 0, waterCorrMapOn = 0, fan1ControlOn = 0,
        fan2ControlOn = 0, revLimiterOn = 0, waterInjectionOn = 0, maxWaterTempOn = 0,
        uegoLambdaSensor = 0, idleMapOn = 0, warmupMapOn = 0, launchControlOn = 0;
// The sixteen flags of SwitchWord 2, again from bit 0 to bit 15.
int32_t idleValveOn = 0, idleValveInvert = 0, wotMapOn = 0, internalMapSensor = 0, accMapOn = 0,
        coldAccMapOn = 0, fuelCutOn = 0, lambdaMapOn = 0, switch2Bit8 = 0, boostValveOn = 0,
        boostValveInvert = 0, airCorrMapOn = 0, postStartMapOn = 0, lambdaLearnOn = 0,
        alsOn = 0, aux1PwmInvert = 0;
// SwitchWord 3 uses bits 0 to 12, so thirteen flags stand here and the total is 16 + 16 + 13 = 45.
int32_t revLimiterSoft = 0, aux2PwmInvert = 0, tractionControlOn = 0, idleSwitchOn = 0,
        automaticGear = 0, safetyFunctionOn = 0, acOn = 0, sensorFilterOn = 0, cylinder1On = 0,
        cylinder2On = 0, cylinder3On = 0, cylinder4On = 0, cylinder5On = 0;

// The packed form of the flags above, in storage of its own. Writing a flag through its row does
// not touch the word, and writing a word does not touch its flags; whoever changes one side has to
// carry the change over.
int32_t switchWord1 = 0, switchWord2 = 0, switchWord3 = 0;

// The curve has no row in kMembers, so code that walks the table to load, save or reset members
// does not reach it.
std::array<int32_t, kMafCurveSize> MafCalibrationCurve{};

std::string carName, mapFileName, mapFileStem, mapFileFolder, defaultMapFileName, mapDate,
    mapTime, currentDateText, currentTimeText, firmwareText, engineCode, ecuVersion,
    programVersion;

// ---- The member table -------------------------------------------------------------------
namespace {

using G = MemberGroup;
using S = SendForm;

// The fields every row has.
constexpr CalibrationMember Row(std::string_view tag, std::string_view name, MemberKind kind, G group,
                               S form = S::None, std::string_view unit = {}) {
  // Starting from an initialised struct means a helper sets just what its kind needs. Rows that
  // are given no scaling keep the struct's own lineMul and lineDiv, and both must be non-zero:
  // MemberLineValue divides by the second and StoreMemberLineValue by the first.
  CalibrationMember m{};
  m.tag = tag;
  m.name = name;
  m.kind = kind;
  m.group = group;
  m.form = form;
  m.unit = unit;
  return m;
}

// A whole-number member without a setup field.
constexpr CalibrationMember Plain(std::string_view tag, std::string_view name, int32_t* value,
                                  G group, S form, std::string_view unit, int32_t def) {
  CalibrationMember m = Row(tag, name, MemberKind::Int32, group, form, unit);
  m.intValue = value;
  m.defaultInt = def;
  return m;
}

// A whole-number member with the range of its setup field.
constexpr CalibrationMember Ranged(std::string_view tag, std::string_view name, int32_t* value,
                                   G group, S form, std::string_view unit, int32_t min,
                                   int32_t max, int32_t step, int32_t def,
                                   std::string_view note = {}) {
  CalibrationMember m = Plain(tag, name, value, group, form, unit, def);
  m.hasRange = true;
  m.rangeMin = min;
  m.rangeMax = max;
  m.step = step;
  m.rangeNote = note;
  return m;
}

// A real-number member, without a setup range. The default stays in double precision although the
// variable is a float, and lineMul turns the fraction into a whole number for a line; carCdA uses
// 1000 for it.
constexpr CalibrationMember Real(std::string_view tag, std::string_view name, float* value,
                                 G group, S form, std::string_view unit, double def,
                                 int32_t lineMul = 1) {
  CalibrationMember m = Row(tag, name, MemberKind::Float, group, form, unit);
  m.floatValue = value;
  m.defaultReal = def;
  m.lineMul = lineMul;
  return m;
}

// A flag is stored as a whole int32_t with range 0 to 1, and `word` (1 to 3) and `bit` (0 to 15)
// name its place in the packed SwitchWords. The tag comes last because a single row,
// internalMapSensor, has one; the other flags can be found by name but not by tag.
constexpr CalibrationMember Flag(std::string_view name, int32_t* value, int32_t word,
                                 int32_t bit, int32_t def, std::string_view tag = {}) {
  CalibrationMember m = Row(tag, name, MemberKind::Flag, G::OptionFlag);
  m.intValue = value;
  m.hasRange = true;
  m.rangeMin = 0;
  m.rangeMax = 1;
  m.defaultInt = def;
  m.switchWord = word;
  m.bit = bit;
  return m;
}

// A SwitchWord gets no range, because its value is a set of bits and not a quantity that can be
// compared with limits.
constexpr CalibrationMember Word(std::string_view tag, std::string_view name, int32_t* value) {
  CalibrationMember m = Row(tag, name, MemberKind::Int32, G::SwitchWord, S::Plain);
  m.intValue = value;
  return m;
}

// The limit is recorded in the row for readers of the table. The setters at the end of the file do
// not look it up but pass the same named constants to BoundText, so a limit is best changed at its
// constant, which keeps both in step.
constexpr CalibrationMember Txt(std::string_view tag, std::string_view name, std::string* value,
                                std::size_t maxChars, std::string_view def = {}) {
  CalibrationMember m = Row(tag, name, MemberKind::Text, G::Text);
  m.textValue = value;
  m.maxChars = maxChars;
  m.defaultText = def;
  return m;
}

// Works on its own copy and returns it, so it can be wrapped around any finished row. For the rev
// limit 1 and 10 mean that the line carries tenths of the value: 7000 rpm travels as 700.
constexpr CalibrationMember Scaled(CalibrationMember m, int32_t lineMul, int32_t lineDiv) {
  m.lineMul = lineMul;
  m.lineDiv = lineDiv;
  return m;
}

// Name and address of a member from its identifier.
#define K29_M(member) #member, &member

// One row per member, with the variable's identifier as its name, so renaming a variable also
// changes what FindMemberByName accepts. Ranges and defaults are descriptions: nothing in this
// file clamps to them or applies them, and a rangeNote marks defaults that lie outside, such as 75
// for knockGain with its range of 0 to 63. A new row also needs the matching count updated, or the
// assertions below stop the build.
constexpr CalibrationMember kMembers[] = {
    // Setup page "Set 1".
    Ranged("ofc", K29_M(overallFuelCorrectionPct), G::Set1, S::Signed, "%", -20, 20, 1, 0),
    Ranged("mia", K29_M(maxIgnitionAdvanceDeg), G::Set1, S::Signed, "degrees", 0, 50, 1, 42),
    Ranged("mir", K29_M(maxIgnitionRetardDeg), G::Set1, S::Signed, "degrees, negative", -10, 0, 1, -10),
    Ranged("syo", K29_M(syncOffsetDeg), G::Set1, S::Signed, "degrees", 40, 80, 1, 58),
    Scaled(Ranged("mrv", K29_M(revLimitRpm), G::Set1, S::Unsigned, "rpm", 5000, 10000, 100, 7000), 1, 10),
    Ranged("mal", K29_M(maxLoadMv), G::Set1, S::Unsigned, "mV", 4000, 5000, 50, 5000),
    Ranged("mil", K29_M(minLoadMv), G::Set1, S::Unsigned, "mV", 0, 1000, 50, 500),
    Ranged("f1f", K29_M(fan1OffTempC), G::Set1, S::Signed, "°C", 60, 100, 1, 80),
    Ranged("f1o", K29_M(fan1OnTempC), G::Set1, S::Signed, "°C", 60, 100, 1, 85),
    Ranged("f2f", K29_M(fan2OffTempC), G::Set1, S::Signed, "°C", 60, 100, 1, 85),
    Ranged("f2o", K29_M(fan2OnTempC), G::Set1, S::Signed, "°C", 60, 100, 1, 90),
    Ranged("wio", K29_M(waterInjectionKpa), G::Set1, S::Unsigned, "kPa", 100, 300, 5, 100),
    Ranged("mat", K29_M(emergencyMaxTempC), G::Set1, S::Signed, "°C", 90, 120, 1, 100),
    Ranged("mab", K29_M(emergencyMaxBoostKpa), G::Set1, S::Unsigned, "kPa", 150, 350, 5, 250),
    Ranged("mar", K29_M(emergencyMaxRevRpm), G::Set1, S::Unsigned, "rpm", 0, 4000, 100, 3000),
    Ranged("obt", K29_M(overboostTimeMs), G::Set1, S::Unsigned, "ms", 0, 4000, 100, 0),
    Ranged("ga1", K29_M(gearIndex1), G::Set1, S::Unsigned, "gear index", 0, 20, 1, 10),
    Ranged("ga2", K29_M(gearIndex2), G::Set1, S::Unsigned, "gear index", 0, 30, 1, 18),
    Ranged("ga3", K29_M(gearIndex3), G::Set1, S::Unsigned, "gear index", 0, 40, 1, 27),
    Ranged("ga4", K29_M(gearIndex4), G::Set1, S::Unsigned, "gear index", 0, 50, 1, 37),
    Ranged("ga5", K29_M(gearIndex5), G::Set1, S::Unsigned, "gear index", 0, 60, 1, 46),
    Ranged("ga6", K29_M(gearIndex6), G::Set1, S::Unsigned, "gear index", 0, 70, 1, 0),
    Ranged("sps", K29_M(speedSensorPulses), G::Set1, S::Unsigned, "pulses per km/h", 1, 4, 1, 1),
    Ranged("spc", K29_M(speedSensorCorrPct), G::Set1, S::Signed, "%", -20, 20, 1, 0),
    Ranged("in1", K29_M(injectorTrim1Pct), G::Set1, S::Signed, "% per cylinder", -10, 10, 1, 0),
    Ranged("in2", K29_M(injectorTrim2Pct), G::Set1, S::Signed, "% per cylinder", -10, 10, 1, 0),
    Ranged("in3", K29_M(injectorTrim3Pct), G::Set1, S::Signed, "% per cylinder", -10, 10, 1, 0),
    Ranged("in4", K29_M(injectorTrim4Pct), G::Set1, S::Signed, "% per cylinder", -10, 10, 1, 0),
    Ranged("in5", K29_M(injectorTrim5Pct), G::Set1, S::Signed, "% per cylinder", -10, 10, 1, 0),

    // Setup page "Set 2".
    Ranged("cyn", K29_M(cylinderCount), G::Set2, S::Unsigned, "cylinders", 5, 5, 1, 4, "5 only; the default 4 lies outside"),
    Ranged("env", K29_M(engineVolumeCcm), G::Set2, S::Unsigned, "ccm", 500, 8000, 10, 2500),
    Ranged("isz", K29_M(injectorSizeCcm), G::Set2, S::Unsigned, "ccm", 100, 1000, 10, 450),
    Ranged("iot", K29_M(injectorOpenTime), G::Set2, S::Unsigned, "0.1 ms", 0, 20, 1, 8),
    Ranged("fpr", K29_M(fuelPressure), G::Set2, S::Unsigned, "0.1 bar", 20, 60, 1, 30),
    Ranged("eld", K29_M(engineLoadType), G::Set2, S::Unsigned, "0 = MAP Load, 1 = MAF Load", 0, 1, 1, 0),
    Ranged("cth", K29_M(crankTeeth), G::Set2, S::Unsigned, "teeth", 24, 135, 1, 132),
    Ranged("mth", K29_M(missingTeeth), G::Set2, S::Unsigned, "teeth", 0, 2, 1, 0),
    Ranged("str", K29_M(syncTrigger), G::Set2, S::Unsigned, "0 = no Sync Trigger, 1 = Crank Sync, 2 = CAM Sync", 0, 2, 1, 0),
    Ranged("con", K29_M(ignitionType), G::Set2, S::Unsigned, "1 = 1 Coil / Distributor, 2 = 2 Coil / wasted Spark, 4 = 5 Coil / single Coil", 1, 4, 1, 1, "1, 2 or 4 (not 3)"),
    Ranged("dwt", K29_M(dwellTime), G::Set2, S::Unsigned, "0.1 ms", 20, 80, 1, 30),
    Ranged("igo", K29_M(ignitionOffsetDeg), G::Set2, S::Unsigned, "degrees", -5, 5, 1, 0),
    Ranged("ktl", K29_M(knockGain), G::Set2, S::Unsigned, "code into the knock gain table", 0, 63, 1, 75, "the default 75 lies outside"),
    Ranged("kfr", K29_M(knockFrequency), G::Set2, S::Unsigned, "code into the knock band-pass table", 0, 63, 1, 0),
    Ranged("kti", K29_M(knockIntegratorTime), G::Set2, S::None, "code into the knock integration-time table", 0, 31, 1, 0),
    Ranged("kws", K29_M(knockWindowStartDeg), G::Set2, S::Signed, "degrees", -20, 20, 1, 0),
    Ranged("kwl", K29_M(knockWindowLengthDeg), G::Set2, S::Unsigned, "degrees", 20, 60, 1, 0),
    Ranged("rsg", K29_M(rpmSensorGain), G::Set2, S::Unsigned, "gain step", 0, 3, 1, 0),
    Ranged("ssg", K29_M(refMarkSensorGain), G::Set2, S::Unsigned, "gain step", 0, 3, 1, 0),
    Ranged("lat", K29_M(launchMinTpsPct), G::Set2, S::Unsigned, "% throttle", 80, 100, 1, 0),
    Ranged("lbs", K29_M(launchMaxBoostKpa), G::Set2, S::Unsigned, "kPa", 50, 150, 1, 0),
    Ranged("lar", K29_M(launchRpm), G::Set2, S::Unsigned, "rpm", 2000, 5000, 100, 0),
    Ranged("lak", K29_M(launchMaxSpeed), G::Set2, S::Unsigned, "0.1 km/h", 0, 500, 10, 0),
    Ranged("lap", K29_M(launchMaxPwm), G::Set2, S::Unsigned, "PWM", 20, 235, 1, 0),
    Ranged("las", K29_M(launchMaxPwmRetard), G::Set2, S::Unsigned, "PWM", 0, 50, 1, 0),
    Ranged("trd", K29_M(tractionStartRpmDiff), G::Set2, S::Unsigned, "rpm difference", 10, 60, 1, 0),
    Ranged("tri", K29_M(tractionMaxIgnRetard), G::Set2, S::Unsigned, "0.1 degree", 0, 200, 10, 0),
    Ranged("trb", K29_M(tractionMinBoostKpa), G::Set2, S::Unsigned, "kPa", 100, 250, 1, 0),
    Ranged("trp", K29_M(tractionMaxPwm), G::Set2, S::Unsigned, "PWM", 20, 235, 1, 0),
    Ranged("trs", K29_M(tractionMaxPwmRetard), G::Set2, S::Unsigned, "PWM", 0, 50, 1, 0),

    // Pages "Lambda", "Bst-PWM", "Idle/Wot", "WU", "Acc/Dec" and "Switch".
    Ranged("lcr", K29_M(lambdaCtrlRangePct), G::SetupPages, S::Unsigned, "%", 0, 50, 1, 10),
    Ranged("lct", K29_M(lambdaMaxStepPct), G::SetupPages, S::Unsigned, "%", 0, 5, 1, 0),
    Ranged("lcs", K29_M(lambdaCtrlSpeed), G::SetupPages, S::Unsigned, "speed step (labelled rpm)", 0, 20, 1, 1),
    Ranged("lca", K29_M(lambdaCtrlStartDeg), G::SetupPages, S::Unsigned, "degrees (labelled deg)", 0, 80, 1, 0),
    Ranged("lls", K29_M(lambdaLearnSpeed), G::SetupPages, S::None, "1 = fast, 2 = med, 3 = slow", 1, 3, 1, 0),
    Ranged("bcr", K29_M(boostCtrlRangePct), G::SetupPages, S::Unsigned, "%", 0, 50, 1, 10),
    Ranged("bct", K29_M(boostCtrlStep), G::SetupPages, S::Unsigned, "PWM", 0, 5, 1, 0),
    Ranged("bcs", K29_M(boostCtrlSpeed), G::SetupPages, S::Unsigned, "speed step (labelled rpm)", 0, 20, 1, 1),
    Ranged("bp1", K29_M(boostPwmGear1), G::SetupPages, S::Signed, "PWM offset per gear", -20, 20, 1, 0),
    Ranged("bp2", K29_M(boostPwmGear2), G::SetupPages, S::Signed, "PWM offset per gear", -20, 20, 1, 0),
    Ranged("bp3", K29_M(boostPwmGear3), G::SetupPages, S::Signed, "PWM offset per gear", -20, 20, 1, 0),
    Ranged("bp4", K29_M(boostPwmGear4), G::SetupPages, S::Signed, "PWM offset per gear", -20, 20, 1, 0),
    Ranged("bp5", K29_M(boostPwmGear5), G::SetupPages, S::Signed, "PWM offset per gear", -20, 20, 1, 0),
    Ranged("bp6", K29_M(boostPwmGear6), G::SetupPages, S::Signed, "PWM offset per gear", -20, 20, 1, 0),
    Ranged("bts", K29_M(boostPwmTps60), G::SetupPages, S::Signed, "PWM offset", -80, 0, 1, 0),
    Ranged("wlo", K29_M(wotLoadPct), G::SetupPages, S::Unsigned, "% load", 50, 100, 1, 65),
    Ranged("wtp", K29_M(wotTpsPct), G::SetupPages, S::Unsigned, "% throttle", 50, 100, 1, 80),
    Ranged("icr", K29_M(crankInjection), G::SetupPages, S::Signed, "injection value (labelled Inj / ms)", 0, 100, 1, 30),
    Ranged("gcr", K29_M(crankIgnitionDeg), G::SetupPages, S::Unsigned, "degrees", -5, 15, 1, 10),
    Ranged("ipm", K29_M(idleManualPwm), G::SetupPages, S::Unsigned, "PWM", 0, 255, 1, 50, "0..255 on WU, 0..100 on Switch"),
    Ranged("ivs", K29_M(idleCtrlSpeed), G::SetupPages, S::Unsigned, "speed step (labelled rpm)", 0, 20, 1, 1, "2..20 on WU, 0..20 on Switch"),
    Ranged("ivt", K29_M(idleCtrlStep), G::SetupPages, S::Unsigned, "PWM", 0, 5, 1, 0),
    Ranged("ima", K29_M(idleMaxPwm), G::SetupPages, S::Unsigned, "PWM", 2, 20, 1, 0),
    Ranged("imi", K29_M(idleMinPwm), G::SetupPages, S::Signed, "PWM, negative", -20, -2, 1, 0),
    Ranged("kcp", K29_M(acIdlePwmCorr), G::SetupPages, S::Unsigned, "PWM", 0, 20, 1, 0),
    Ranged("kia", K29_M(acInjection), G::SetupPages, S::Unsigned, "injection value (labelled ms)", 0, 50, 1, 0),
    Ranged("itp", K29_M(idleTempPwm), G::SetupPages, S::Unsigned, "PWM", 0, 5, 1, 0),
    Ranged("tpi", K29_M(idleTpsPct), G::SetupPages, S::Unsigned, "% throttle", 0, 10, 1, 0),
    Ranged("mpi", K29_M(idleMapKpa), G::SetupPages, S::Unsigned, "kPa", 50, 100, 1, 0),
    Ranged("rhi", K29_M(rpmRangeHigh), G::SetupPages, S::Unsigned, "0 = rpm axis to 8000, other = rpm axis to 10000", 0, 20, 1, 0),
    Ranged("enl", K29_M(accEnleanPct), G::SetupPages, S::Unsigned, "%", 0, 100, 1, 0),
    Ranged("ida", K29_M(accMaxIgnRetard), G::SetupPages, S::Unsigned, "0.1 degree, negative", -120, 0, 10, 0),
    Ranged("idm", K29_M(decelMaxIgnRetard), G::SetupPages, S::Signed, "0.1 degree, negative", -120, 0, 10, 50, "the default 50 lies outside"),
    Ranged("ene", K29_M(decelEnrichmentPct), G::SetupPages, S::Unsigned, "%", 0, 200, 1, 0),
    Ranged("fct", K29_M(fuelCutMinWaterTempC), G::SetupPages, S::Unsigned, "°C", 20, 60, 1, 0),
    Ranged("rfh", K29_M(fuelCutRpmHigh), G::SetupPages, S::Unsigned, "rpm", 1500, 2200, 100, 0),
    Ranged("rfl", K29_M(fuelCutRpmLow), G::SetupPages, S::Unsigned, "rpm", 1000, 1600, 100, 0),
    Ranged("atp", K29_M(alsMaxTpsPct), G::SetupPages, S::Signed, "% throttle", 0, 10, 1, 0),
    Ranged("arp", K29_M(alsMinRpm), G::SetupPages, S::Unsigned, "rpm", 0, 3000, 100, 0),
    Ranged("awt", K29_M(alsMinWaterTempC), G::SetupPages, S::Signed, "°C", 60, 90, 1, 0),
    Ranged("aex", K29_M(alsMaxExhaustTempC), G::SetupPages, S::Unsigned, "°C", 800, 1000, 10, 0),
    Ranged("ati", K29_M(alsMaxTimeMs), G::SetupPages, S::Unsigned, "ms", 0, 10000, 1000, 0),
    Ranged("ain", K29_M(alsInjectionTime), G::SetupPages, S::Signed, "injection value (labelled ms)", 0, 100, 1, 0),
    Ranged("aig", K29_M(alsIgnitionRetardDeg), G::SetupPages, S::Signed, "degrees", 0, 90, 1, 0),
    Ranged("aid", K29_M(alsIdleValvePwm), G::SetupPages, S::Unsigned, "PWM", 0, 255, 1, 0),

    // Page "Set 4".
    Ranged("apf", K29_M(aux1PwmFreqHz), G::Set4, S::Unsigned, "Hz", 37, 93, 1, 0),
    Plain("apl", K29_M(aux1PwmLoad), G::Set4, S::Unsigned, "index of a load choice", 0),
    Ranged("af2", K29_M(aux2PwmFreqHz), G::Set4, S::Unsigned, "Hz", 37, 93, 1, 0),
    Plain("al2", K29_M(aux2PwmLoad), G::Set4, S::Unsigned, "index of a load choice", 0),

    // Filled only by the ECU.
    Plain("act", K29_M(ecuValueAct), G::EcuOnly, S::None, "", 80),
    Plain("acb", K29_M(ecuValueAcb), G::EcuOnly, S::None, "", 0),

    // Identity values.
    Plain("", K29_M(firmwareVersion), G::Identity, S::None, "firmware level x 10", 0),
    Plain("sno", K29_M(ecuSerialNumber), G::Identity, S::None, "", 0),
    Plain("lfh", K29_M(runHours), G::Identity, S::None, "h", 0),
    Plain("lfm", K29_M(runMinutes), G::Identity, S::None, "min", 0),
    Plain("lfs", K29_M(runSeconds), G::Identity, S::None, "s", 0),

    // Car data.
    Plain("cwg", K29_M(carWeightKg), G::CarData, S::Unsigned, "kg", 1450),
    Real("cda", K29_M(carCdA), G::CarData, S::Unsigned, "m²", 0.624, 1000),
    Real("", K29_M(rollingResistance), G::CarData, S::None, "coefficient", 0.02),
    Plain("", K29_M(rollingCircumference), G::CarData, S::None, "mm", 1915),

    // Fixed vehicle constants.
    Real("", K29_M(gearRatio1), G::FixedConstant, S::None, "", 3.5),
    Real("", K29_M(gearRatio2), G::FixedConstant, S::None, "", 2.059),
    Real("", K29_M(gearRatio3), G::FixedConstant, S::None, "", 1.4),
    Real("", K29_M(gearRatio4), G::FixedConstant, S::None, "", 1.034),
    Real("", K29_M(gearRatio5), G::FixedConstant, S::None, "", 0.828),
    Real("", K29_M(finalDriveRatio), G::FixedConstant, S::None, "", 3.375),
    Real("", K29_M(tyreCircumferenceM), G::FixedConstant, S::None, "m", 1.915),

    // Option flags, word by word in bit order.
    Flag(K29_M(boostClosedLoopOn), 1, 0, 0),
    Flag(K29_M(boostCorrMapOn), 1, 1, 0),
    Flag(K29_M(boostMaxCheckOn), 1, 2, 0),
    Flag(K29_M(lambdaClosedLoopOn), 1, 3, 0),
    Flag(K29_M(knockControlOn), 1, 4, 0),
    Flag(K29_M(exhaustCorrMapOn), 1, 5, 0),
    Flag(K29_M(waterCorrMapOn), 1, 6, 0),
    Flag(K29_M(fan1ControlOn), 1, 7, 0),
    Flag(K29_M(fan2ControlOn), 1, 8, 0),
    Flag(K29_M(revLimiterOn), 1, 9, 0),
    Flag(K29_M(waterInjectionOn), 1, 10, 0),
    Flag(K29_M(maxWaterTempOn), 1, 11, 0),
    Flag(K29_M(uegoLambdaSensor), 1, 12, 1),
    Flag(K29_M(idleMapOn), 1, 13, 1),
    Flag(K29_M(warmupMapOn), 1, 14, 1),
    Flag(K29_M(launchControlOn), 1, 15, 0),
    Flag(K29_M(idleValveOn), 2, 0, 0),
    Flag(K29_M(idleValveInvert), 2, 1, 0),
    Flag(K29_M(wotMapOn), 2, 2, 0),
    Flag(K29_M(internalMapSensor), 2, 3, 0, "bso"),
    Flag(K29_M(accMapOn), 2, 4, 1),
    Flag(K29_M(coldAccMapOn), 2, 5, 0),
    Flag(K29_M(fuelCutOn), 2, 6, 0),
    Flag(K29_M(lambdaMapOn), 2, 7, 0),
    Flag(K29_M(switch2Bit8), 2, 8, 0),
    Flag(K29_M(boostValveOn), 2, 9, 0),
    Flag(K29_M(boostValveInvert), 2, 10, 0),
    Flag(K29_M(airCorrMapOn), 2, 11, 0),
    Flag(K29_M(postStartMapOn), 2, 12, 1),
    Flag(K29_M(lambdaLearnOn), 2, 13, 0),
    Flag(K29_M(alsOn), 2, 14, 0),
    Flag(K29_M(aux1PwmInvert), 2, 15, 0),
    Flag(K29_M(revLimiterSoft), 3, 0, 0),
    Flag(K29_M(aux2PwmInvert), 3, 1, 0),
    Flag(K29_M(tractionControlOn), 3, 2, 0),
    Flag(K29_M(idleSwitchOn), 3, 3, 0),
    Flag(K29_M(automaticGear), 3, 4, 0),
    Flag(K29_M(safetyFunctionOn), 3, 5, 0),
    Flag(K29_M(acOn), 3, 6, 0),
    Flag(K29_M(sensorFilterOn), 3, 7, 0),
    Flag(K29_M(cylinder1On), 3, 8, 0),
    Flag(K29_M(cylinder2On), 3, 9, 0),
    Flag(K29_M(cylinder3On), 3, 10, 0),
    Flag(K29_M(cylinder4On), 3, 11, 0),
    Flag(K29_M(cylinder5On), 3, 12, 0),

    // SwitchWords.
    Word("sws", K29_M(switchWord1)),
    Word("sw2", K29_M(switchWord2)),
    Word("sw3", K29_M(switchWord3)),

    // Texts.
    Txt("cad", K29_M(carName), kCarNameMaxChars),
    Txt("mad", K29_M(mapFileName), kPlainFileNameMaxChars, kNoMapFile),
    Txt("", K29_M(mapFileStem), 0),
    Txt("", K29_M(mapFileFolder), 0),
    Txt("", K29_M(defaultMapFileName), 0),
    Txt("mda", K29_M(mapDate), kMapDateTimeMaxChars),
    Txt("mti", K29_M(mapTime), kMapDateTimeMaxChars),
    Txt("", K29_M(currentDateText), 0),
    Txt("", K29_M(currentTimeText), 0),
    Txt("", K29_M(firmwareText), kFirmwareTextMaxChars),
    Txt("", K29_M(engineCode), 0),
    Txt("", K29_M(ecuVersion), 0),
    Txt("", K29_M(programVersion), 0, kProgramVersion),
};

#undef K29_M

// Evaluated at compile time for the assertions below, so a row that is added, lost or put in the
// wrong group shows up as a build error.
constexpr std::size_t CountGroup(G group) {
  std::size_t n = 0;
  for (const auto& m : kMembers) n += m.group == group ? 1 : 0;
  return n;
}

// Guards FindMemberByTag, which returns the first match: with a doubled tag the later row could
// not be reached.
constexpr bool TagsUnique() {
  for (std::size_t i = 0; i < std::size(kMembers); ++i) {
    // Members without a tag are allowed in any number, so they are left out of both the length and
    // the duplicate check.
    if (kMembers[i].tag.empty()) continue;
    if (kMembers[i].tag.size() != 3) return false;
    // Starting at i + 1 compares each pair once and keeps a row from being compared with itself.
    for (std::size_t j = i + 1; j < std::size(kMembers); ++j) {
      if (kMembers[i].tag == kMembers[j].tag) return false;
    }
  }
  return true;
}

// Two flags on one bit would overwrite each other when packed into a word. The same bit number in
// different words is fine: boostClosedLoopOn is word 1 bit 0 and idleValveOn is word 2 bit 0.
constexpr bool FlagBitsUnique() {
  for (std::size_t i = 0; i < std::size(kMembers); ++i) {
    if (kMembers[i].kind != MemberKind::Flag) continue;
    for (std::size_t j = i + 1; j < std::size(kMembers); ++j) {
      if (kMembers[j].kind == MemberKind::Flag && kMembers[i].switchWord == kMembers[j].switchWord &&
          kMembers[i].bit == kMembers[j].bit)
        return false;
    }
  }
  return true;
}

// Flags, SwitchWords, fixed constants and texts are left out because they are counted apart or not
// at all. The sum is 29 + 30 + 45 for the setup groups, then 4 + 2 + 5 + 4 for Set 4, the ECU-only
// values, identity and car data, which makes 119.
constexpr std::size_t kScalarCount = CountGroup(G::Set1) + CountGroup(G::Set2) +
                                     CountGroup(G::SetupPages) + CountGroup(G::Set4) +
                                     CountGroup(G::EcuOnly) + CountGroup(G::Identity) +
                                     CountGroup(G::CarData);
static_assert(kScalarCount == kCalibrationScalarCount, "119 scalars");
static_assert(CountGroup(G::OptionFlag) == kOptionFlagCount, "45 option flags");
static_assert(CountGroup(G::SwitchWord) == 3);
static_assert(CountGroup(G::FixedConstant) == 7);
static_assert(TagsUnique(), "every tag has three characters and names one member");
static_assert(FlagBitsUnique(), "every flag has its own SwitchWord bit");

}  // namespace

// The view refers to a static table, so it stays valid as long as the program runs. The rows are
// constant, but their pointers lead to the live globals, and a caller can change the calibration
// through them.
std::span<const CalibrationMember> CalibrationMembers() { return kMembers; }

const CalibrationMember* FindMemberByTag(std::string_view tag) {
  // Many rows carry an empty tag. Without this test an empty search text would match the first of
  // them, firmwareVersion, instead of finding nothing.
  if (tag.empty()) return nullptr;
  for (const auto& m : kMembers) {
    if (m.tag == tag) return &m;
  }
  return nullptr;
}

// The match is exact, including upper and lower case. No test for an empty name is needed here,
// because the names are made from identifiers and none is empty. The caller must check for null
// before using the result.
const CalibrationMember* FindMemberByName(std::string_view name) {
  for (const auto& m : kMembers) {
    if (m.name == name) return &m;
  }
  return nullptr;
}

// Gives the value in the member's own unit, without the line scaling. A float is rounded to a
// whole number, so carCdA at 0.624 comes back as 1; MemberLineValue is the one that keeps its
// digits, as 624. A text yields 0, which cannot be told from a real zero, so check the kind first
// where that matters.
int32_t MemberValue(const CalibrationMember& member) {
  switch (member.kind) {
    case MemberKind::Int32:
    case MemberKind::Flag:
      return *member.intValue;
    case MemberKind::Float:
      return SaturatingRound(*member.floatValue);
    case MemberKind::Text:
      break;
  }
  return 0;
}

// Writes the number as given: the row's range is not applied, so a caller with outside input has
// to check it first. A float member can receive whole numbers only this way, and a text member is
// left unchanged.
void SetMemberValue(const CalibrationMember& member, int32_t value) {
  switch (member.kind) {
    case MemberKind::Int32:
    case MemberKind::Flag:
      *member.intValue = value;
      break;
    // A float holds whole numbers exactly up to 16,777,216; larger ones may be rounded to a
    // neighbour.
    case MemberKind::Float:
      *member.floatValue = static_cast<float>(value);
      break;
    case MemberKind::Text:
      break;
  }
}

int32_t MemberLineValue(const CalibrationMember& member) {
  switch (member.kind) {
    case MemberKind::Int32:
    case MemberKind::Flag:
      // The product is formed in 64 bits, since a large value times lineMul can pass the 32-bit
      // limit before the division brings it down. Multiplying first matters too: 7000 * 1 / 10 is
      // 700, whereas 1 / 10 in whole numbers would already be 0. The division drops the remainder,
      // so 7055 rpm becomes 705.
      return SaturateInt32(int64_t{*member.intValue} * member.lineMul / member.lineDiv);
    case MemberKind::Float:
      // Computed in double precision and then rounded, not cut: a float cannot hold 0.624 exactly,
      // and rounding gives 624 whichever side of it the stored number lies on.
      return SaturatingRound(static_cast<double>(*member.floatValue) * member.lineMul /
                             member.lineDiv);
    case MemberKind::Text:
      break;
  }
  return 0;
}

// The inverse of MemberLineValue, with multiplier and divisor changing places: 700 * 10 / 1 puts
// 7000 back into revLimitRpm. What the outward division dropped is not recovered, so 7055 rpm sent
// as 705 returns as 7050. The range is not checked here either, although an integer result is held
// within 32 bits.
void StoreMemberLineValue(const CalibrationMember& member, int32_t lineValue) {
  switch (member.kind) {
    case MemberKind::Int32:
    case MemberKind::Flag:
      *member.intValue = SaturateInt32(int64_t{lineValue} * member.lineDiv / member.lineMul);
      break;
    // Done in double precision so that the fraction survives: a line value of 624 with lineMul
    // 1000 and lineDiv 1 is stored as 0.624.
    case MemberKind::Float:
      *member.floatValue =
          ToFloat32(static_cast<double>(lineValue) * member.lineDiv / member.lineMul);
      break;
    case MemberKind::Text:
      break;
  }
}

// ---- Firmware line and serial number ---------------------------------------------------

int32_t FirmwareVersionFromEcuVersion(std::string_view version) {
  // The last three characters are taken as the number, so "V2.9" is read as "2.9" and yields 29. A
  // version of three characters or fewer is used whole, which also keeps size() - 3 from wrapping
  // around.
  const std::string_view lastThree = version.size() > 3 ? version.substr(version.size() - 3) : version;
  // Rounded to a 32-bit float before the cut: 2.9 x 10 is 28.999999999999996 in double
  // precision and 29.0f as a float.
  const float product = ToFloat32(ReadDouble(lastThree) * 10.0);
  // Cutting is enough here because the float step above has already settled the last digit.
  return SaturatingTrunc(product);
}

// Splits the line by position, not by separators. For "ABCDEXYZ V2.9", if it fits the limit,
// engineCode becomes "XYZ", ecuVersion "V2.9" and firmwareVersion 29. The text is bounded first,
// so the parts are cut from what is stored and shown, not from the raw input.
void ApplyFirmwareText(std::string_view text) {
  firmwareText = BoundText(text, kFirmwareTextMaxChars);
  // This view points into the global string, so firmwareText must not change until the pieces
  // below have been copied out.
  const std::string_view fw = firmwareText;
  // Characters 5 to 7, counted from 0. A text of six or seven characters gives a shorter code; one
  // of five or fewer gives an empty code, so nothing from an earlier line remains.
  engineCode = fw.size() > 5 ? std::string(fw.substr(5, 3)) : std::string();
  ecuVersion = std::string(fw.size() > 4 ? fw.substr(fw.size() - 4) : fw);
  // Has to come last, as it reads the ecuVersion set just above.
  firmwareVersion = FirmwareVersionFromEcuVersion(ecuVersion);
}

// Built afresh from engineCode on every call, so it follows the latest ApplyFirmwareText; a label
// that is already on screen has to be set again after a new firmware line.
std::string EngineLabelText() { return "For Audi S2/S4 " + engineCode + " Engine"; }

bool ApplySerialNumberLine(std::string_view line) {
  // Eleven characters are a three-character tag and two groups of four. Any other length is
  // refused before the cuts below, and the serial number keeps its former value. The tag itself is
  // not compared, so the caller must have recognised the line.
  if (line.size() != 11) return false;
  const std::string_view rest = line.substr(3);
  const int64_t high = ReadInt32(rest.substr(0, 4));
  const int64_t low = ReadInt32(rest.substr(rest.size() - 4));
  // The upper group counts ten-thousands: "sno00120345" gives 12 * 10000 + 345 = 120345. Eight
  // digits reach at most 99,999,999, which fits in 32 bits; the 64-bit sum and the saturation
  // cover whatever else the reader may return for a group.
  ecuSerialNumber = SaturateInt32(high * 10000 + low);
  return true;
}

// ---- Texts from outside ------------------------------------------------------------------

void SetCarName(std::string_view text) { carName = BoundText(text, kCarNameMaxChars); }
// Date and time are kept as texts and are not parsed here, so a caller cannot rely on them having
// a particular format; their length is bounded.
void SetMapDate(std::string_view text) { mapDate = BoundText(text, kMapDateTimeMaxChars); }
void SetMapTime(std::string_view text) { mapTime = BoundText(text, kMapDateTimeMaxChars); }

// Drops the last four characters whatever they are, so "base.map" gives "base". A name shorter
// than four gives an empty stem, since size() - 4 would wrap around to a huge count and leave the
// name whole. Code that assigns mapFileName directly must call this afterwards, or the stem still
// belongs to the old name.
void UpdateMapFileStem() {
  mapFileStem = mapFileName.size() >= 4 ? mapFileName.substr(0, mapFileName.size() - 4)
                                        : std::string();
}

// Sets name and stem together so that they agree, with the stem cut from the cleaned name and not
// from the raw text. mapFileFolder is not touched, so a file from another folder needs that set
// separately.
void SetMapFileName(std::string_view text) {
  mapFileName = PlainMapFileName(text);
  UpdateMapFileStem();
}

}  // namespace k29
