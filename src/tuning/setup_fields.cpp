/*
 * Describes the setup pages of the tuning window as constant tables: one entry for each input
 * field, and one group of parameter lines for each send button. Small constexpr helpers expand a
 * short table line into a full SetupField. A control works in positions, which SetupValueAt turns
 * into the stored value, SetupPositionOf turns back, and SetupValueText turns into text. A field
 * is tied to its calibration member by name and to its send group by the button number. Nothing
 * here draws, sends or changes state, so the functions can be called in any order.
 */
#include "tuning/setup_fields.h"

#include <algorithm>
#include <cstdlib>

#include "tuning/tuning_window.h"

namespace k29 {

namespace {

using K = SetupFieldKind;
using T = SetupText;
using S = SetupSend;
using R = SetupRequest;
using F = SetupFollowUp;
// Short names keep a table entry on one or two lines. A field that goes out only with a button
// carries kNo, because the form then stands in the line of the send group; a spin or option sent
// at once carries its own form.
constexpr SendForm kS = SendForm::Signed;
constexpr SendForm kU = SendForm::Unsigned;
constexpr SendForm kNo = SendForm::None;

// A check box: caption in Arial `font` (0: default font); stores its state.
constexpr SetupField Check(int g, int tab, int x, int y, int w, int h, const char* caption, int font,
                           const char* member, S send, int button, R request = R::SwitchFlagsRefresh,
                           F followUp = F::None) {
  // The position range is 0 to 1 with factor 1 and addend 0, so the stored value equals the state
  // of the box. The label and unit slots stay empty because the caption belongs to the box itself.
  // The form is kNo even for boxes sent at once, and T::None gives them no value text.
  return {g, tab, K::CheckBox, x, y, w, h, caption, font, false, 0, 0, 0, 0, nullptr, 0, 0, 1,
          member, 1, 0, T::None, send, kNo, button, 0, request, followUp};
}

// One option of a group: stands for `value`.
constexpr SetupField Option(int g, int tab, int x, int y, int w, int h, const char* caption, int font,
                            const char* member, int value, S send, SendForm form, int button,
                            R request = R::None, F followUp = F::None) {
  // Factor 0 with the option's value as addend makes SetupValueAt return that value for any
  // position, and makes SetupPositionOf return 1 just for the option that matches. The options of
  // a group share one member: with ignitionType at 4, gadget 866 is on while 864 (value 1) and 865
  // (value 2) are off. A stored 3 matches none of them, so the whole group is off.
  return {g, tab, K::Option, x, y, w, h, caption, font, false, 0, 0, 0, 0, nullptr, 0, 0, 1,
          member, 0, value, T::None, send, form, button, 0, request, followUp};
}

// Where a spin's label and unit stand and how the spin sends and follows up.
struct SpinPlace {
  // Gadget number of the label; 0 stands for a spin without one.
  int label;
  // Spin puts this text into the caption slot of the SetupField, so the caption of a spin is the
  // text of its label.
  const char* labelText;
  // Only x and width are given here. A table entry states no y or height for the label, just those
  // of the spin itself.
  int labelX, labelW;
  int unit;
  const char* unitText;
  int unitW;
};
// For spins with neither label nor unit, such as the four fan temperatures on "Set 1", where both
// gadget numbers are 0 and both texts are null.
constexpr SpinPlace kNoLabel{0, nullptr, 0, 0, 0, nullptr, 0};
// A unit without a label. The default width of 35 suits short units such as "pwm"; longer ones
// pass their own, as " % Load" does with 60.
constexpr SpinPlace Unit(int unit, const char* text, int w = 35) { return {0, nullptr, 0, 0, unit, text, w}; }
constexpr SpinPlace Lbl(int label, const char* text, int x, int w) { return {label, text, x, w, 0, nullptr, 0}; }
// Both label and unit. The arguments are the label's number, text, x and width, then the unit's
// number, text and width; swapping two of the integers still compiles.
constexpr SpinPlace LblUnit(int label, const char* text, int x, int w, int unit, const char* unitText,
                            int unitW = 35) {
  return {label, text, x, w, unit, unitText, unitW};
}

// The sending half of a spin's table entry, kept apart from the layout so that AtOnce and ByButton
// can fill in the parts that are fixed for their way of sending.
struct SpinSend {
  S send;
  SendForm form;
  // Number of the send button whose group carries the value, or 0 for a spin that is only sent at
  // once.
  int button;
  int focus;
  R request;
};

// The limits are positions of the control, not stored values. "launchRpm" runs from 20 to 50 with
// factor 100, so it stores 2000 to 5000; "idleMinPwm" runs from 2 to 20 with addend -22, so it
// stores -20 to -2. Changing a factor or addend therefore means working out the limits again, or
// the range of values that reach the calibration shifts with it.
constexpr SetupField Spin(int g, int tab, int x, int y, int w, int h, SpinPlace place, int minimum,
                          int maximum, const char* member, int mul, int add, T format, SpinSend how,
                          F followUp = F::None) {
  // The initialiser is positional and has to follow the member order of SetupField exactly. Most
  // neighbours are plain integers, so a swapped pair would compile and only show up as a misplaced
  // or wrongly scaled control. Check, Option and Track fill the same slots in the same order, and
  // a new member in SetupField affects all four.
  return {g,           tab,         K::Spin,     x,          y,
          w,           h,           place.labelText, 0,      false,
          place.label, place.labelX, place.labelW, place.unit, place.unitText,
          place.unitW, minimum,     maximum,     member,     mul,
          add,         format,      how.send,    how.form,   how.button,
          how.focus,   how.request, followUp};
}

// A track bar of "Set 1": label left of it, value text `valueText` under the label.
constexpr SetupField Track(int g, int y, int label, const char* labelText, int valueText, const char* unitText,
                           int minimum, int maximum, const char* member, int mul, int add, int button,
                           F followUp = F::None) {
  // The page, x position and size are fixed, so this helper only fits "Set 1": label and value
  // text take x 20 to 100 and the bar starts at 105. The slots that hold a spin's unit hold the
  // value text here, and T::Unit appends the unit to the number. Gadget 915 at position 7 stores 7
  // x 50 + 4000 = 4350 and shows "4350 ADC". The bars go out only with their button.
  return {g,       kTabSet1, K::TrackBar, 105,     y,        200,       20,   labelText, 0,      false,
          label,   20,       80,          valueText, unitText, 80,       minimum, maximum, member, mul,
          add,     T::Unit,  S::Button,   kNo,     button,   0,         R::None, followUp};
}

// Sending and follow-ups, page by page.
constexpr SpinSend AtOnce(SendForm form, int focus, R request) { return {S::AtOnce, form, 0, focus, request}; }
// The form is kNo because the group line decides it. The two sensor gain spins of button 867 and
// the spins of button 886 pass 0 as focus in place of the default panel. The three lambda control
// spins on "Switch" are sent both at once and by button, which neither helper covers, so they
// write their SpinSend out in full.
constexpr SpinSend ByButton(int button, int focus = kTuningPanel, R request = R::None) {
  return {S::Button, kNo, button, focus, request};
}

// Local short forms for the table below. The pages from "Bst-PWM" on use the full tab names, so a
// search for the fields of one page has to look for the right spelling.
constexpr int kSw = kTabSwitch;
constexpr int kS1 = kTabSet1;
constexpr int kS2 = kTabSet2;
constexpr R kReload = R::SetupReload;
constexpr R kFlags = R::SwitchFlagsRefresh;
constexpr S kAtOnce = S::AtOnce;
constexpr S kButton = S::Button;

// clang-format off
const SetupField kFields[] = {
    // ---- "Switch" ----
    Check(973, kSw, 25, 40, 165, 20, " Boost Valve on", 10, "boostValveOn", kButton, 982),
    Check(974, kSw, 25, 65, 165, 20, " Boost Valve invert", 10, "boostValveInvert", kButton, 982),
    Check(975, kSw, 25, 90, 165, 20, " Boost Closed Loop", 10, "boostClosedLoopOn", kButton, 982),
    Check(976, kSw, 25, 115, 165, 20, " Boost max Control", 10, "boostMaxCheckOn", kButton, 982),
    Spin(1020, kSw, 135, 145, 50, 20, LblUnit(1296, " Boost ctrl Range", 25, 109, 1021, " %"), 0, 50,
         "boostCtrlRangePct", 1, 0, T::Decimal, ByButton(982, kTuningPanel, kReload)),
    Spin(1022, kSw, 135, 175, 50, 20, LblUnit(1297, " Boost ctrl Step", 25, 109, 1023, "PWM"), 0, 5,
         "boostCtrlStep", 1, 0, T::Decimal, ByButton(982, kTuningPanel, kReload)),
    Spin(1024, kSw, 135, 205, 50, 20, LblUnit(1314, " Boost ctrl Speed", 25, 109, 1025, " rpm"), 0, 20,
         "boostCtrlSpeed", 1, 0, T::Decimal, ByButton(982, kTuningPanel, kReload)),
    Check(978, kSw, 25, 270, 165, 20, " Boost Correction MAP", 10, "boostCorrMapOn", kButton, 982),
    Check(979, kSw, 25, 295, 165, 20, " Exhaust Correction MAP", 10, "exhaustCorrMapOn", kButton, 982),
    Check(980, kSw, 25, 320, 165, 20, " Water Correction MAP", 10, "waterCorrMapOn", kButton, 982),
    Check(981, kSw, 25, 345, 165, 20, " Air Correction MAP", 10, "airCorrMapOn", kButton, 982),
    Check(989, kSw, 260, 40, 100, 20, " Idle Valve on", 10, "idleValveOn", kButton, 991),
    Spin(1007, kSw, 365, 40, 40, 20, Unit(1008, " pwm"), 0, 100, "idleManualPwm", 1, 0, T::Decimal,
         ByButton(991, kTuningPanel, kReload)),
    Check(990, kSw, 260, 65, 165, 20, " Idle Valve invert", 10, "idleValveInvert", kButton, 991),
    Check(1015, kSw, 260, 90, 165, 20, " Idle Switch", 10, "idleSwitchOn", kButton, 991),
    Spin(1290, kSw, 375, 120, 50, 20, LblUnit(1292, " TPS Idle", 260, 114, 1291, " %"), 0, 10, "idleTpsPct", 1, 0,
         T::Decimal, ByButton(991)),
    Spin(1315, kSw, 375, 150, 50, 20, LblUnit(1383, " MAP Idle", 260, 114, 1316, " kPa"), 50, 100, "idleMapKpa", 1,
         0, T::Decimal, ByButton(991)),
    Spin(1018, kSw, 375, 180, 50, 20, LblUnit(1288, " Idle Control Speed", 260, 114, 1019, " rpm"), 0, 20,
         "idleCtrlSpeed", 1, 0, T::Decimal, ByButton(991, kTuningPanel, kReload)),
    Spin(1016, kSw, 375, 210, 50, 20, LblUnit(1289, " Idle Control Step", 260, 114, 1017, "PWM"), 0, 5,
         "idleCtrlStep", 1, 0, T::Decimal, ByButton(991, kTuningPanel, kReload)),
    Check(984, kSw, 260, 275, 165, 20, " Lambda Closed Loop", 10, "lambdaClosedLoopOn", kButton, 991),
    Check(985, kSw, 260, 300, 165, 20, " UEGO Lambda Sensor", 10, "uegoLambdaSensor", kButton, 991),
    Check(986, kSw, 260, 325, 165, 20, " Lambda MAP on", 10, "lambdaMapOn", kButton, 991),
    Spin(1009, kSw, 375, 355, 50, 20, LblUnit(1293, " Lambda ctrl Range", 260, 114, 1010, " %"), 0, 50,
         "lambdaCtrlRangePct", 1, 0, T::Decimal, {S::AtOnceAndButton, kS, 991, kTuningPanel, kReload}),
    Spin(1011, kSw, 375, 385, 50, 20, LblUnit(1294, " Lambda max Step", 260, 114, 1012, " %"), 0, 5,
         "lambdaMaxStepPct", 1, 0, T::Decimal, {S::AtOnceAndButton, kS, 991, kTuningPanel, kReload}),
    Spin(1013, kSw, 375, 415, 50, 20, LblUnit(1295, " Lambda ctrl Speed", 260, 114, 1014, " rpm"), 0, 20,
         "lambdaCtrlSpeed", 1, 0, T::Decimal, {S::AtOnceAndButton, kS, 991, kTuningPanel, kReload}),
    Check(998, kSw, 500, 40, 145, 20, " Idle MAP", 10, "idleMapOn", kButton, 1006),
    Check(999, kSw, 500, 65, 145, 20, " WOT MAP", 10, "wotMapOn", kButton, 1006),
    Check(1000, kSw, 500, 90, 145, 20, " Warmup MAP", 10, "warmupMapOn", kButton, 1006),
    Check(1001, kSw, 500, 115, 145, 20, " Post Start MAP", 10, "postStartMapOn", kButton, 1006),
    Check(1002, kSw, 500, 140, 145, 20, " Acc MAP", 10, "accMapOn", kButton, 1006),
    Check(1003, kSw, 500, 165, 145, 20, " Cold Acc MAP", 10, "coldAccMapOn", kButton, 1006),
    Check(1004, kSw, 500, 190, 145, 20, " Fuel Cut on", 10, "fuelCutOn", kButton, 1006),
    Check(993, kSw, 500, 250, 145, 20, " Rev Limiter on", 10, "revLimiterOn", kButton, 1006),
    Check(1287, kSw, 500, 275, 145, 20, " Rev Limiter soft", 10, "revLimiterSoft", kButton, 1006),
    Check(994, kSw, 500, 300, 145, 20, " Knock Control", 10, "knockControlOn", kButton, 1006),
    Check(995, kSw, 500, 325, 145, 20, " Water max. Temp", 10, "maxWaterTempOn", kButton, 1006),
    Check(996, kSw, 500, 350, 145, 20, " Savety Function", 10, "safetyFunctionOn", kButton, 1006),
    // The rev range works as a switch (0: 8000 rpm, else 10000 rpm), so its spin holds 0..1.
    Spin(1387, kSw, 565, 410, 50, 20, LblUnit(1389, " max RPM", 500, 65, 1388, " rpm", 30), 0, 1, "rpmRangeHigh",
         1, 0, T::RpmRange, ByButton(1006, kTuningPanel, kReload), F::RpmScale),

    // ---- "Set 1" ----
    Track(895, 25, 893, "overall Fuel", 894, "%", 0, 40, "overallFuelCorrectionPct", 1, -20, 933),
    Track(899, 65, 897, "max. ign. ret.", 898, " Deg.", 0, 10, "maxIgnitionRetardDeg", -1, 0, 933, F::IgnitionMapMin),
    Track(903, 105, 901, "max. ign Adv.", 902, " Deg.", 0, 50, "maxIgnitionAdvanceDeg", 1, 0, 933, F::IgnitionMapMax),
    Track(907, 145, 905, "Sync. Offset", 906, " Deg.", 40, 80, "syncOffsetDeg", 1, 0, 933),
    Track(911, 185, 909, "Rev Limiter", 910, " RPM", 50, 100, "revLimitRpm", 100, 0, 933),
    Track(915, 230, 913, "Max Load", 914, " ADC", 0, 20, "maxLoadMv", 50, 4000, 933, F::LoadAxis),
    Track(919, 275, 917, "Min Load", 918, " ADC", 0, 20, "minLoadMv", 50, 0, 933, F::LoadAxis),
    Spin(923, kS1, 325, 55, 40, 20, kNoLabel, 60, 100, "fan1OffTempC", 1, 0, T::Decimal, ByButton(933)),
    Spin(924, kS1, 370, 55, 40, 20, kNoLabel, 60, 100, "fan1OnTempC", 1, 0, T::Decimal, ByButton(933)),
    Check(925, kS1, 325, 85, 85, 15, " Fan 1 Control", 0, "fan1ControlOn", kButton, 933),
    Spin(927, kS1, 325, 135, 40, 20, kNoLabel, 60, 100, "fan2OffTempC", 1, 0, T::Decimal, ByButton(933)),
    Spin(928, kS1, 370, 135, 40, 20, kNoLabel, 60, 100, "fan2OnTempC", 1, 0, T::Decimal, ByButton(933)),
    Check(929, kS1, 325, 165, 85, 15, " Fan 2 Control", 0, "fan2ControlOn", kButton, 933),
    Spin(931, kS1, 325, 220, 50, 20, Unit(934, "kPa"), 0, 40, "waterInjectionKpa", 5, 100, T::Decimal, ByButton(933)),
    Check(932, kS1, 325, 250, 85, 15, " Water Inj.", 0, "waterInjectionOn", kButton, 933),
    Track(939, 350, 937, "max. Temp", 938, " Deg.", 90, 120, "emergencyMaxTempC", 1, 0, 952),
    Track(943, 390, 941, "max. Boost", 942, " kPa", 0, 40, "emergencyMaxBoostKpa", 5, 150, 952),
    Track(947, 430, 945, "max. Rev", 946, " RPM", 0, 40, "emergencyMaxRevRpm", 100, 0, 952),
    Spin(950, kS1, 325, 355, 50, 20, Unit(951, "ms"), 0, 40, "overboostTimeMs", 100, 0, T::Decimal, ByButton(952)),
    Spin(956, kS1, 575, 30, 40, 20, Lbl(957, "1. Gear", 445, 100), 0, 20, "gearIndex1", 1, 0, T::Decimal, ByButton(955)),
    Spin(958, kS1, 575, 55, 40, 20, Lbl(959, "2. Gear", 445, 100), 0, 30, "gearIndex2", 1, 0, T::Decimal, ByButton(955)),
    Spin(960, kS1, 575, 80, 40, 20, Lbl(961, "3. Gear", 445, 100), 0, 40, "gearIndex3", 1, 0, T::Decimal, ByButton(955)),
    Spin(962, kS1, 575, 105, 40, 20, Lbl(963, "4. Gear", 445, 100), 0, 50, "gearIndex4", 1, 0, T::Decimal, ByButton(955)),
    Spin(964, kS1, 575, 130, 40, 20, Lbl(965, "5. Gear", 445, 100), 0, 60, "gearIndex5", 1, 0, T::Decimal, ByButton(955)),
    Spin(966, kS1, 575, 155, 40, 20, Lbl(967, "6. Gear", 445, 100), 0, 70, "gearIndex6", 1, 0, T::Decimal, ByButton(955)),
    Check(970, kS1, 445, 210, 120, 20, " Automatic Gear", 10, "automaticGear", kButton, 955),
    Spin(1251, kS1, 575, 255, 40, 20, Lbl(1252, "Puls / km/h", 445, 100), 1, 4, "speedSensorPulses", 1, 0, T::Decimal,
         ByButton(955)),
    Spin(1253, kS1, 575, 280, 40, 20, Lbl(1286, "Sensor corr %", 445, 100), 0, 40, "speedSensorCorrPct", 1, -20,
         T::Decimal, ByButton(955)),
    Spin(1299, kS1, 555, 325, 40, 20, LblUnit(1300, "Injector 1", 445, 100, 1309, " %", 30), 0, 20, "injectorTrim1Pct",
         1, -10, T::Decimal, ByButton(955)),
    Spin(1301, kS1, 555, 350, 40, 20, LblUnit(1302, "Injector 2", 445, 100, 1310, " %", 30), 0, 20, "injectorTrim2Pct",
         1, -10, T::Decimal, ByButton(955)),
    Spin(1303, kS1, 555, 375, 40, 20, LblUnit(1304, "Injector 3", 445, 100, 1311, " %", 30), 0, 20, "injectorTrim3Pct",
         1, -10, T::Decimal, ByButton(955)),
    Spin(1305, kS1, 555, 400, 40, 20, LblUnit(1306, "Injector 4", 445, 100, 1312, " %", 30), 0, 20, "injectorTrim4Pct",
         1, -10, T::Decimal, ByButton(955)),
    Spin(1307, kS1, 555, 425, 40, 20, LblUnit(1308, "Injector 5", 445, 100, 1313, " %", 30), 0, 20, "injectorTrim5Pct",
         1, -10, T::Decimal, ByButton(955)),

    // ---- "Set 2" ----
    Spin(836, kS2, 130, 35, 60, 20, Lbl(835, " Cylinder Number", 20, 105), 5, 5, "cylinderCount", 1, 0, T::Decimal,
         ByButton(859)),
    Spin(838, kS2, 130, 60, 60, 20, Lbl(837, " Engine Volume", 20, 105), 50, 800, "engineVolumeCcm", 10, 0,
         T::Decimal, ByButton(859)),
    Spin(840, kS2, 130, 85, 60, 20, Lbl(839, " Injector Size", 20, 105), 10, 100, "injectorSizeCcm", 10, 0,
         T::Decimal, ByButton(859)),
    Spin(842, kS2, 130, 110, 60, 20, Lbl(841, " Inj. open Time", 20, 105), 0, 20, "injectorOpenTime", 1, 0, T::Tenths,
         ByButton(859)),
    Spin(844, kS2, 130, 135, 60, 20, Lbl(843, " Fuel Pressure", 20, 105), 20, 60, "fuelPressure", 1, 0, T::Tenths,
         ByButton(859)),
    Option(846, kS2, 25, 190, 90, 15, " MAP Load", 10, "engineLoadType", 0, kButton, kNo, 859, R::None, F::MafButton),
    Option(847, kS2, 25, 210, 90, 15, " MAF Load", 10, "engineLoadType", 1, kButton, kNo, 859, R::None, F::MafButton),
    Check(849, kS2, 25, 235, 170, 15, " Internal MAP Sensor", 10, "internalMapSensor", kButton, 859, kFlags,
          F::LoadAxis),
    Spin(852, kS2, 130, 285, 60, 20, Lbl(851, " Crank Teeth", 20, 105), 24, 135, "crankTeeth", 1, 0, T::Decimal,
         ByButton(859)),
    Spin(854, kS2, 130, 310, 60, 20, Lbl(853, " missing Teeth", 20, 105), 0, 2, "missingTeeth", 1, 0, T::Decimal,
         ByButton(859)),
    Option(856, kS2, 25, 365, 160, 15, " no Sync Trigger", 10, "syncTrigger", 0, kButton, kNo, 859),
    Option(857, kS2, 25, 385, 160, 15, " Crank Sync", 10, "syncTrigger", 1, kButton, kNo, 859),
    Option(858, kS2, 25, 405, 160, 15, " CAM Sync", 10, "syncTrigger", 2, kButton, kNo, 859),
    Option(864, kS2, 235, 35, 160, 15, " 1 Coil / Distributor", 10, "ignitionType", 1, kButton, kNo, 867),
    Option(865, kS2, 235, 55, 160, 15, " 2 Coil / wasted Spark", 10, "ignitionType", 2, kButton, kNo, 867),
    Option(866, kS2, 235, 75, 160, 15, " 5 Coil / single Coil", 10, "ignitionType", 4, kButton, kNo, 867),
    Spin(862, kS2, 340, 100, 60, 20, Lbl(863, " Dwell Time", 230, 105), 20, 80, "dwellTime", 1, 0, T::Tenths,
         ByButton(867)),
    Spin(869, kS2, 340, 155, 60, 20, Lbl(870, " Offset", 230, 105), 0, 10, "ignitionOffsetDeg", 1, -5, T::Decimal,
         ByButton(867)),
    Spin(1255, kS2, 325, 210, 50, 20, LblUnit(1257, " Gain", 230, 90, 1256, ""), 0, 63, "knockGain", -1, 63,
         T::KnockGain, ByButton(867)),
    Spin(1258, kS2, 325, 235, 50, 20, LblUnit(1260, " Frequency", 230, 90, 1259, "kHz"), 0, 63, "knockFrequency", 1,
         0, T::KnockFrequency, ByButton(867)),
    Spin(1397, kS2, 325, 260, 50, 20, LblUnit(1399, " Window start", 230, 90, 1398, "deg"), 0, 40,
         "knockWindowStartDeg", 1, -20, T::Decimal, ByButton(867)),
    Spin(1400, kS2, 325, 285, 50, 20, LblUnit(1402, " Window length", 230, 90, 1401, "deg"), 20, 60,
         "knockWindowLengthDeg", 1, 0, T::Decimal, ByButton(867)),
    // "Knock Time" is created hidden and never shown; its member still goes out with 867.
    Spin(1390, kS2, 235, 320, 50, 20, Unit(1391, "us"), 0, 31, "knockIntegratorTime", 1, 0, T::KnockTime,
         ByButton(867)),
    Spin(1393, kS2, 360, 355, 50, 20, Lbl(1394, " RPM Sensor", 230, 125), 0, 3, "rpmSensorGain", 1, 0, T::Decimal,
         ByButton(867, 0)),
    Spin(1395, kS2, 360, 380, 50, 20, Lbl(1396, " ref. Mark Sensor", 230, 125), 0, 3, "refMarkSensorGain", 1, 0,
         T::Decimal, ByButton(867, 0)),
    Check(1403, kS2, 230, 405, 130, 20, " Filter on", 10, "sensorFilterOn", kButton, 867),
    Spin(873, kS2, 560, 40, 50, 20, Lbl(874, " Start above TPS", 440, 115), 80, 100, "launchMinTpsPct", 1, 0,
         T::Decimal, ByButton(886, 0, kReload)),
    Spin(875, kS2, 560, 65, 50, 20, Lbl(876, " Start below Boost", 440, 115), 50, 150, "launchMaxBoostKpa", 1, 0,
         T::Decimal, ByButton(886, 0, kReload)),
    Spin(877, kS2, 560, 90, 50, 20, Lbl(878, " Launch RPM", 440, 115), 20, 50, "launchRpm", 100, 0, T::Decimal,
         ByButton(886, 0, kReload)),
    Spin(880, kS2, 560, 115, 50, 20, Lbl(881, " max. Launch km/h", 440, 115), 0, 50, "launchMaxSpeed", 10, 0,
         T::TenthsWhole, ByButton(886, 0, kReload)),
    Spin(882, kS2, 560, 140, 50, 20, Lbl(883, " max. PWM", 440, 115), 20, 235, "launchMaxPwm", 1, 0, T::Decimal,
         ByButton(886, 0, kReload)),
    Spin(884, kS2, 560, 165, 50, 20, Lbl(885, " max. PWM retard", 440, 115), 0, 50, "launchMaxPwmRetard", 1, 0,
         T::Decimal, ByButton(886, 0, kReload)),
    Check(879, kS2, 445, 190, 130, 20, " Launch Control on", 10, "launchControlOn", kButton, 886),
    Spin(888, kS2, 560, 245, 50, 20, Lbl(889, " Start @ RPM dif", 440, 115), 10, 60, "tractionStartRpmDiff", 1, 0,
         T::Decimal, ByButton(886, 0, kReload)),
    Spin(890, kS2, 560, 270, 50, 20, Lbl(1202, " max. Ign retard", 440, 115), 0, 20, "tractionMaxIgnRetard", 10, 0,
         T::TenthsWhole, ByButton(886, 0, kReload)),
    Spin(1203, kS2, 560, 295, 50, 20, Lbl(1204, " Start above Boost", 440, 115), 100, 250, "tractionMinBoostKpa", 1,
         0, T::Decimal, ByButton(886, 0, kReload)),
    Spin(1205, kS2, 560, 320, 50, 20, Lbl(1206, " max. PWM", 440, 115), 20, 235, "tractionMaxPwm", 1, 0, T::Decimal,
         ByButton(886, 0, kReload)),
    Spin(1207, kS2, 560, 345, 50, 20, Lbl(1208, " max. PWM retard", 440, 115), 0, 50, "tractionMaxPwmRetard", 1, 0,
         T::Decimal, ByButton(886, 0, kReload)),
    Check(1209, kS2, 445, 370, 130, 20, " Trac. Control on", 10, "tractionControlOn", kButton, 886),

    // ---- "Bst-PWM" (sent at once) ----
    Check(484, kTabBoostPwm, 485, 30, 140, 20, " Boost Valve on", 10, "boostValveOn", kAtOnce, 0),
    Check(506, kTabBoostPwm, 485, 50, 140, 20, " Boost Valve invert", 10, "boostValveInvert", kAtOnce, 0),
    Check(610, kTabBoostPwm, 485, 100, 140, 20, " Closed Loop on", 10, "boostClosedLoopOn", kAtOnce, 0),
    Check(611, kTabBoostPwm, 485, 120, 140, 20, " check max. Boost", 10, "boostMaxCheckOn", kAtOnce, 0),
    Spin(614, kTabBoostPwm, 485, 175, 50, 20, Unit(615, "%"), 0, 50, "boostCtrlRangePct", 1, 0, T::Decimal,
         AtOnce(kS, 479, kReload)),
    Spin(617, kTabBoostPwm, 485, 225, 50, 20, Unit(1214, "PWM"), 0, 5, "boostCtrlStep", 1, 0, T::Decimal,
         AtOnce(kS, 479, kReload)),
    Spin(1236, kTabBoostPwm, 485, 275, 50, 20, Unit(1237, "rpm"), 0, 20, "boostCtrlSpeed", 1, 0, T::Decimal,
         AtOnce(kS, 479, kReload)),
    Spin(1379, kTabBoostPwm, 485, 325, 50, 20, Unit(1380, "PWM"), 0, 80, "boostPwmTps60", 1, -80, T::Decimal,
         AtOnce(kS, 0, kReload)),
    Spin(1366, kTabBoostPwm, 480, 375, 40, 20, Lbl(1367, "1.Gear", 520, 45), 0, 40, "boostPwmGear1", 1, -20,
         T::Decimal, AtOnce(kS, 0, kReload)),
    Spin(1368, kTabBoostPwm, 570, 375, 40, 20, Lbl(1369, "2.Gear", 610, 45), 0, 40, "boostPwmGear2", 1, -20,
         T::Decimal, AtOnce(kS, 0, kReload)),
    Spin(1370, kTabBoostPwm, 480, 400, 40, 20, Lbl(1371, "3.Gear", 520, 45), 0, 40, "boostPwmGear3", 1, -20,
         T::Decimal, AtOnce(kS, 0, kReload)),
    Spin(1372, kTabBoostPwm, 570, 400, 40, 20, Lbl(1373, "4.Gear", 610, 45), 0, 40, "boostPwmGear4", 1, -20,
         T::Decimal, AtOnce(kS, 0, kReload)),
    Spin(1374, kTabBoostPwm, 480, 425, 40, 20, Lbl(1375, "5.Gear", 520, 45), 0, 40, "boostPwmGear5", 1, -20,
         T::Decimal, AtOnce(kS, 0, kReload)),
    Spin(1376, kTabBoostPwm, 570, 425, 40, 20, Lbl(1377, "6.Gear", 610, 45), 0, 40, "boostPwmGear6", 1, -20,
         T::Decimal, AtOnce(kS, 0, kReload)),

    // ---- "Lambda" (sent at once) ----
    Check(512, kTabLambda, 560, 30, 95, 20, " Lam UEGO", 9, "uegoLambdaSensor", kAtOnce, 0),
    Check(513, kTabLambda, 560, 50, 95, 20, " Lam MAP on", 9, "lambdaMapOn", kAtOnce, 0),
    Check(514, kTabLambda, 560, 70, 95, 20, " Closed Loop", 9, "lambdaClosedLoopOn", kAtOnce, 0),
    Spin(600, kTabLambda, 560, 115, 50, 20, Unit(601, "%"), 0, 50, "lambdaCtrlRangePct", 1, 0, T::Decimal,
         AtOnce(kS, 519, kReload)),
    Spin(603, kTabLambda, 560, 160, 50, 20, Unit(604, "%"), 0, 5, "lambdaMaxStepPct", 1, 0, T::Decimal,
         AtOnce(kS, 519, kReload)),
    Spin(606, kTabLambda, 560, 205, 50, 20, Unit(629, "rpm"), 0, 20, "lambdaCtrlSpeed", 1, 0, T::Decimal,
         AtOnce(kS, 519, kReload)),
    Spin(631, kTabLambda, 560, 250, 50, 20, Unit(632, "deg"), 0, 80, "lambdaCtrlStartDeg", 1, 0, T::Decimal,
         AtOnce(kS, 519, kReload)),
    Option(590, kTabLambda, 555, 295, 40, 15, "slow", 8, "lambdaLearnSpeed", 3, kAtOnce, kS, 0, kFlags),
    Option(591, kTabLambda, 555, 315, 40, 15, "med", 8, "lambdaLearnSpeed", 2, kAtOnce, kS, 0, kFlags),
    Option(597, kTabLambda, 555, 335, 40, 15, "fast", 8, "lambdaLearnSpeed", 1, kAtOnce, kS, 0, kFlags),
    Check(598, kTabLambda, 555, 355, 95, 20, "Lam Learn", 9, "lambdaLearnOn", kAtOnce, 0),

    // ---- "Idle/Wot" (sent at once) ----
    Check(543, kTabIdleWot, 20, 380, 110, 20, " WOT MAP on", 10, "wotMapOn", kAtOnce, 0),
    Spin(544, kTabIdleWot, 20, 415, 50, 20, Unit(545, " % Load", 60), 50, 100, "wotLoadPct", 1, 0, T::Decimal,
         AtOnce(kU, 593, R::None)),
    Spin(546, kTabIdleWot, 20, 450, 50, 20, Unit(547, " % TPS", 60), 50, 100, "wotTpsPct", 1, 0, T::Decimal,
         AtOnce(kU, 593, R::None)),
    Check(564, kTabIdleWot, 155, 260, 110, 20, " Idle MAP on", 10, "idleMapOn", kAtOnce, 0),
    Spin(566, kTabIdleWot, 155, 325, 50, 20, Unit(567, " Inj / ms", 65), 0, 100, "crankInjection", 1, 0, T::Tenths,
         AtOnce(kU, 593, R::None)),
    Spin(568, kTabIdleWot, 155, 350, 50, 20, Unit(569, " Ign / deg", 65), 0, 20, "crankIgnitionDeg", 1, -5,
         T::Decimal, AtOnce(kS, 593, R::None)),
    Check(1407, kTabIdleWot, 405, 30, 110, 20, " Zylinder 1 on", 10, "cylinder1On", kAtOnce, 0, R::None),
    Check(1408, kTabIdleWot, 405, 80, 110, 20, " Zylinder 2 on", 10, "cylinder2On", kAtOnce, 0, R::None),
    Check(1409, kTabIdleWot, 405, 130, 110, 20, " Zylinder 3 on", 10, "cylinder3On", kAtOnce, 0, R::None),
    Check(1410, kTabIdleWot, 405, 180, 110, 20, " Zylinder 4 on", 10, "cylinder4On", kAtOnce, 0, R::None),
    Check(1411, kTabIdleWot, 405, 230, 110, 20, " Zylinder 5 on", 10, "cylinder5On", kAtOnce, 0, R::None),

    // ---- "WU" (sent at once) ----
    Check(1142, kTabWarmup, 60, 160, 100, 20, " WU MAP on", 10, "warmupMapOn", kAtOnce, 0),
    Check(1141, kTabWarmup, 260, 160, 110, 20, " PS MAP on", 10, "postStartMapOn", kAtOnce, 0),
    Check(1169, kTabWarmup, 60, 295, 110, 20, " Idle Valve on", 10, "idleValveOn", kAtOnce, 0),
    Check(1170, kTabWarmup, 195, 295, 60, 20, " invert", 10, "idleValveInvert", kAtOnce, 0),
    Check(1384, kTabWarmup, 380, 295, 75, 20, " Klima on", 10, "acOn", kAtOnce, 0),
    Spin(1171, kTabWarmup, 380, 340, 40, 20, Unit(1172, "pwm"), 0, 255, "idleManualPwm", 1, 0, T::Decimal,
         AtOnce(kU, 0, R::None), F::MirrorManualPwm),
    Spin(1183, kTabWarmup, 30, 340, 40, 20, Unit(1184, "pwm"), 0, 5, "idleCtrlStep", 1, 0, T::Decimal,
         AtOnce(kU, 0, kReload)),
    Spin(1186, kTabWarmup, 120, 340, 40, 20, Unit(1187, "rpm"), 2, 20, "idleCtrlSpeed", 1, 0, T::Decimal,
         AtOnce(kU, 0, kReload)),
    Spin(1320, kTabWarmup, 205, 340, 40, 20, Unit(1321, "pwm"), 2, 20, "idleMinPwm", 1, -22, T::Decimal,
         AtOnce(kS, 0, kReload)),
    Spin(1323, kTabWarmup, 290, 340, 40, 20, Unit(1324, "pwm"), 2, 20, "idleMaxPwm", 1, 0, T::Decimal,
         AtOnce(kU, 0, kReload)),
    Spin(1326, kTabWarmup, 470, 230, 40, 20, Unit(1327, "pwm"), 0, 20, "acIdlePwmCorr", 1, 0, T::Decimal,
         AtOnce(kU, 0, kReload)),
    Spin(1351, kTabWarmup, 470, 285, 40, 20, Unit(1352, "ms"), 0, 50, "acInjection", 1, 0, T::Hundredths,
         AtOnce(kU, 0, kReload)),
    Spin(1354, kTabWarmup, 470, 340, 40, 20, Unit(1355, "pwm"), 0, 5, "idleTempPwm", 1, 0, T::Decimal,
         AtOnce(kU, 0, kReload)),

    // ---- "Acc/Dec" (sent at once) ----
    Check(1042, kTabAccel, 260, 100, 130, 20, " Cold Acc MAP on", 10, "coldAccMapOn", kAtOnce, 0),
    Check(1066, kTabAccel, 10, 400, 95, 20, " Acc MAP on", 10, "accMapOn", kAtOnce, 0),
    Spin(1068, kTabAccel, 125, 365, 50, 20, Unit(1069, "%"), 0, 100, "accEnleanPct", 1, 0, T::Decimal,
         AtOnce(kS, 1082, R::None)),
    Spin(1071, kTabAccel, 20, 365, 50, 20, Unit(1072, "deg"), 0, 12, "accMaxIgnRetard", -10, 0, T::TenthsWhole,
         AtOnce(kS, 1082, R::None)),
    Check(1074, kTabAccel, 230, 170, 90, 20, " Fuel Cut on", 10, "fuelCutOn", kAtOnce, 0),
    Spin(1076, kTabAccel, 375, 175, 50, 20, Unit(1077, "deg"), 0, 12, "decelMaxIgnRetard", -10, 0, T::TenthsWhole,
         AtOnce(kS, 1082, R::None)),
    Spin(1079, kTabAccel, 520, 175, 50, 20, Unit(1080, "%"), 0, 200, "decelEnrichmentPct", 1, 0, T::Decimal,
         AtOnce(kS, 1082, R::None)),
    Spin(1246, kTabAccel, 235, 225, 50, 20, Unit(1247, "deg"), 20, 60, "fuelCutMinWaterTempC", 1, 0, T::Decimal,
         AtOnce(kU, 1082, R::None)),
    Spin(1117, kTabAccel, 375, 225, 50, 20, Unit(1118, "rpm"), 15, 22, "fuelCutRpmHigh", 100, 0, T::Decimal,
         AtOnce(kU, 1082, R::None)),
    Spin(1120, kTabAccel, 520, 225, 50, 20, Unit(1121, "rpm"), 10, 16, "fuelCutRpmLow", 100, 0, T::Decimal,
         AtOnce(kU, 1082, R::None)),
    Check(1091, kTabAccel, 230, 295, 80, 20, " ALS on", 10, "alsOn", kAtOnce, 0),
    Spin(1093, kTabAccel, 375, 300, 50, 20, Unit(1094, "%"), 0, 10, "alsMaxTpsPct", 1, 0, T::Decimal,
         AtOnce(kU, 1082, R::None)),
    Spin(1096, kTabAccel, 520, 300, 50, 20, Unit(1097, "rpm"), 0, 30, "alsMinRpm", 100, 0, T::Decimal,
         AtOnce(kU, 1082, R::None)),
    Spin(1099, kTabAccel, 375, 350, 50, 20, Unit(1100, "deg"), 60, 90, "alsMinWaterTempC", 1, 0, T::Decimal,
         AtOnce(kU, 1082, R::None)),
    Spin(1102, kTabAccel, 520, 350, 50, 20, Unit(1103, "deg"), 80, 100, "alsMaxExhaustTempC", 10, 0, T::Decimal,
         AtOnce(kU, 1082, R::None)),
    Spin(1105, kTabAccel, 235, 400, 50, 20, Unit(1106, "ms"), 0, 100, "alsInjectionTime", 1, 0, T::Tenths,
         AtOnce(kU, 1082, R::None)),
    Spin(1108, kTabAccel, 375, 400, 50, 20, Unit(1109, "deg"), 0, 90, "alsIgnitionRetardDeg", 1, 0, T::Decimal,
         AtOnce(kU, 1082, R::None)),
    Spin(1111, kTabAccel, 235, 350, 50, 20, Unit(1112, "sec"), 0, 10, "alsMaxTimeMs", 1000, 0, T::ThousandthsWhole,
         AtOnce(kU, 1082, R::None)),
    Spin(1114, kTabAccel, 520, 400, 50, 20, Unit(1115, "PWM"), 0, 255, "alsIdleValvePwm", 1, 0, T::Decimal,
         AtOnce(kU, 1082, R::None)),
};
// clang-format on

// ---- Send groups ----
constexpr SendForm kP = SendForm::Plain;
// Each line pairs a parameter tag with the form its value is sent in. This form counts for fields
// that go out by button, since those carry kNo themselves. A member that can be negative needs kS
// here, so check the form whenever the addend or factor of a field changes its range to include
// negative values.
constexpr SendGroupLine k933[] = {{"ofc", kS}, {"mia", kS}, {"mir", kS}, {"mrv", kU}, {"syo", kS},
                                  {"mal", kU}, {"mil", kU}, {"f1f", kU}, {"f1o", kU}, {"f2f", kU},
                                  {"f2o", kU}, {"wio", kU}, {"sws", kP}};
// The only group on "Set 1" without a plain switch line.
constexpr SendGroupLine k952[] = {{"mab", kU}, {"mat", kS}, {"mar", kU}, {"obt", kU}};
constexpr SendGroupLine k955[] = {{"in1", kS}, {"in2", kS}, {"in3", kS}, {"in4", kS}, {"in5", kS},
                                  {"ga1", kU}, {"ga2", kU}, {"ga3", kU}, {"ga4", kU}, {"ga5", kU},
                                  {"ga6", kU}, {"sps", kU}, {"spc", kS}, {"sw3", kP}};
constexpr SendGroupLine k859[] = {{"cyn", kU}, {"env", kU}, {"isz", kU}, {"iot", kU}, {"fpr", kU},
                                  {"eld", kU}, {"cth", kU}, {"mth", kU}, {"str", kU}, {"sw2", kP}};
constexpr SendGroupLine k867[] = {{"con", kU}, {"dwt", kU}, {"igo", kS}, {"kti", kU}, {"kfr", kU}, {"ktl", kU},
                                  {"rsg", kU}, {"ssg", kU}, {"kws", kS}, {"kwl", kU}, {"sw3", kP}};
constexpr SendGroupLine k886[] = {{"lar", kU}, {"lat", kU}, {"lbs", kU}, {"lak", kU}, {"lap", kU},
                                  {"las", kU}, {"trd", kU}, {"tri", kU}, {"trb", kU}, {"trp", kU},
                                  {"trs", kU}, {"sws", kP}, {"sw3", kP}};
// The plain tags sws, sw2 and sw3 are not tied to one button: this group shares sws with 933, 886,
// 991 and 1006, and sw2 with 859, 991 and 1006. A change to how one of them is built therefore
// reaches several buttons on different pages.
constexpr SendGroupLine k982[] = {{"sws", kP}, {"sw2", kP}, {"bcr", kS}, {"bcs", kS}, {"bct", kS}};
constexpr SendGroupLine k991[] = {{"sws", kP}, {"sw2", kP}, {"sw3", kP}, {"ipm", kU}, {"ivs", kU},
                                  {"ivt", kU}, {"lcr", kU}, {"lcs", kU}, {"lct", kU}, {"tpi", kU},
                                  {"mpi", kU}};
constexpr SendGroupLine k1006[] = {{"sws", kP}, {"sw2", kP}, {"sw3", kP}, {"rhi", kU}};
// Sensor pairs travel as value-pair lines; the command stores them in the ECU.
constexpr SendGroupLine k795[] = {{"bc", kNo}, {"wc", kNo}, {"ac", kNo}, {"tc", kNo}, {"Store Cal1", kNo}};
// The order matters: the value pairs go first and the store command last, so that the ECU stores
// what it has just received. The prefixes have to match the pair tags of the sensor records, and
// the last text has to match a row of the ECU command table exactly, or nothing is sent for that
// line.
constexpr SendGroupLine k829[] = {{"ec", kNo}, {"it", kNo}, {"at", kNo}, {"Store Cal2", kNo}};

// The first number is the send button and has to equal the button number in the fields that belong
// to the group; every non-zero button in the field table has its entry here. The tab is stored as
// well, because the sensor page picks its own groups by it: 795 and 829 are the only ones on
// kTabSet3, and no entry of the field table uses them.
const SendGroup kSendGroups[] = {
    {982, kTabSwitch, k982}, {991, kTabSwitch, k991}, {1006, kTabSwitch, k1006}, {933, kTabSet1, k933},
    {952, kTabSet1, k952},   {955, kTabSet1, k955},   {859, kTabSet2, k859},     {867, kTabSet2, k867},
    {886, kTabSet2, k886},   {795, kTabSet3, k795},   {829, kTabSet3, k829},
};

}  // namespace

// The span refers to the constant table itself, so it stays valid for the whole run. Its order is
// that of the table, page by page.
std::span<const SetupField> SetupFields() { return kFields; }

// A linear search from gadget number to table entry. The first match wins, so a gadget number may
// appear only once, or the later entry can never be found here. A gadget that is no setup field
// gives null, which the caller has to test.
const SetupField* FindSetupField(int gadget) {
  for (const SetupField& f : kFields) {
    if (f.gadget == gadget) return &f;
  }
  return nullptr;
}

// The member is looked up by name on each call, so a misspelt name in the table is not caught when
// compiling.
const CalibrationMember& SetupFieldMember(const SetupField& field) {
  const CalibrationMember* m = FindMemberByName(field.member);
  // Stands in for an unknown name. It is static because the function returns a reference, which
  // would otherwise outlive the object; every failed lookup returns this same default member.
  static const CalibrationMember kNone{};
  return m ? *m : kNone;
}

// Turns a control position into the stored value, factor x position + addend. "waterInjectionKpa"
// at position 12 gives 5 x 12 + 100 = 160, and "knockGain" with factor -1 and addend 63 runs
// backwards, so position 0 gives 63 and position 63 gives 0. The position is not checked against
// the limits of the field. The product is formed in 64 bits and then narrowed to 32.
int32_t SetupValueAt(const SetupField& field, int32_t p) {
  return static_cast<int32_t>(static_cast<int64_t>(field.mul) * p + field.add);
}

// The inverse of SetupValueAt. The division truncates toward zero, so a value between two steps
// lands on a neighbouring position and does not survive the way back: a revLimitRpm of 6550 gives
// 65, which SetupValueAt turns into 6500. The result is not clamped, so a stored value outside the
// field's range gives a position outside its limits: a maxLoadMv of 3900 gives (3900 - 4000) / 50
// = -2.
int32_t SetupPositionOf(const SetupField& field, int32_t v) {
  // Factor 0 marks an option, whose position is its on or off state; this case also keeps the
  // division below from dividing by zero.
  if (field.mul == 0) return v == field.add ? 1 : 0;
  return static_cast<int32_t>((static_cast<int64_t>(v) - field.add) / field.mul);
}

// Writes v / divisor as decimal text in integer arithmetic, cutting off further digits instead of
// rounding. The divisor must not be 0. With no decimals only the whole part remains: 250 with
// divisor 10 gives "25", and -5 gives "0" without a sign.
std::string FormatScaled(int32_t v, int32_t divisor, int decimals) {
  const int64_t whole = static_cast<int64_t>(v) / divisor;
  if (decimals <= 0) return std::to_string(whole);
  // The remainder takes the sign of v, so its size is taken here; otherwise -15 with divisor 10
  // would put a second minus after the point.
  int64_t frac = std::llabs(static_cast<int64_t>(v) % divisor);
  // A whole part of 0 has no sign, so the minus of values between -1 and 0 is added by hand: -5
  // with divisor 10 gives "-0.5". For -15 the whole part is -1 and brings its own minus.
  std::string out = (v < 0 && whole == 0 ? "-" : "") + std::to_string(whole) + ".";
  // The remainder in `decimals` digits (divisors 10 and 100 give one and two).
  int64_t scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  frac = frac * scale / divisor;
  std::string digits = std::to_string(frac);
  // Leading zeros of the fraction are lost in to_string and are put back here. 1205 with divisor
  // 100 leaves a remainder of 5, which needs one zero to become "12.05" and not "12.5". The min
  // keeps the unsigned subtraction from wrapping round.
  out += std::string(static_cast<std::size_t>(decimals) - std::min<std::size_t>(digits.size(), decimals), '0');
  out += digits;
  return out;
}

// Text for a stored value, not for a control position. The formats only change how the number is
// shown: "alsMaxTimeMs" at position 3 stores 3000 and reads "3" beside its "sec" unit. Just the
// three knock formats use decoded, which the caller supplies; the others ignore it.
std::string SetupValueText(const SetupField& field, int32_t v, int32_t decoded) {
  switch (field.format) {
    case SetupText::None: return {};
    case SetupText::Decimal: return std::to_string(v);
    case SetupText::Tenths: return FormatScaled(v, 10, 1);
    case SetupText::TenthsWhole: return FormatScaled(v, 10, 0);
    case SetupText::Hundredths: return FormatScaled(v, 100, 2);
    case SetupText::ThousandthsWhole: return FormatScaled(v, 1000, 0);
    // Any value other than 0 counts as the high range, not just 1.
    case SetupText::RpmRange: return v == 0 ? "8000" : "10000";
    case SetupText::KnockGain:
    // The stored value is only a setting number here, so the text comes from decoded, taken as
    // hundredths: 525 reads "5.25".
    case SetupText::KnockFrequency: return FormatScaled(decoded, 100, 2);
    case SetupText::KnockTime: return std::to_string(decoded);
    // The unit is joined on without a space, so the table text brings its own where one is wanted:
    // "%" gives "-20%" and " Deg." gives "-5 Deg.". The test is needed because adding a null
    // pointer to a string is undefined.
    case SetupText::Unit: return std::to_string(v) + (field.unitText ? field.unitText : "");
  }
  // Reached only when the format holds a value outside the listed cases; the text is then empty.
  return {};
}

// Like SetupFields, this hands out the constant table itself, so pointers to its entries stay
// valid after the call.
std::span<const SendGroup> SetupSendGroups() { return kSendGroups; }

}  // namespace k29
