// The Calibration: the program's one in-memory copy of the ECU's setup
// apart from the maps and curves (core/map_catalogue.h). All members are program-wide
// globals of namespace k29 that live for the whole run.
//
// CalibrationMembers() is the one table of members (tag, member, kind, send form,
// scaling, unit, range, default, group, SwitchWord bit) that the MAP file, the receiver,
// the senders, the upload and usb.map all work from; FindMemberByTag looks a row up by
// its ECU tag. The MafCalibrationCurve ("ldc") is an array and travels as cell lines, so
// it has no row.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace k29 {

// ---- Setup page "Set 1" ------------------------------------------------------------
extern int32_t overallFuelCorrectionPct;  // "ofc"
extern int32_t maxIgnitionAdvanceDeg;     // "mia"
extern int32_t maxIgnitionRetardDeg;      // "mir"
extern int32_t syncOffsetDeg;             // "syo"
extern int32_t revLimitRpm;               // "mrv" (the line carries rpm / 10)
extern int32_t maxLoadMv;                 // "mal"
extern int32_t minLoadMv;                 // "mil"
extern int32_t fan1OffTempC;              // "f1f"
extern int32_t fan1OnTempC;               // "f1o"
extern int32_t fan2OffTempC;              // "f2f"
extern int32_t fan2OnTempC;               // "f2o"
extern int32_t waterInjectionKpa;         // "wio"
extern int32_t emergencyMaxTempC;         // "mat"
extern int32_t emergencyMaxBoostKpa;      // "mab"
extern int32_t emergencyMaxRevRpm;        // "mar"
extern int32_t overboostTimeMs;           // "obt"
extern int32_t gearIndex1, gearIndex2, gearIndex3, gearIndex4, gearIndex5, gearIndex6;  // "ga1".."ga6"
extern int32_t speedSensorPulses;         // "sps"
extern int32_t speedSensorCorrPct;        // "spc"
extern int32_t injectorTrim1Pct, injectorTrim2Pct, injectorTrim3Pct, injectorTrim4Pct,
    injectorTrim5Pct;                     // "in1".."in5"

// ---- Setup page "Set 2" ------------------------------------------------------------
extern int32_t cylinderCount;             // "cyn"
extern int32_t engineVolumeCcm;           // "env"
extern int32_t injectorSizeCcm;           // "isz"
extern int32_t injectorOpenTime;          // "iot", 0.1 ms
extern int32_t fuelPressure;              // "fpr", 0.1 bar
extern int32_t engineLoadType;            // "eld"
extern int32_t crankTeeth;                // "cth"
extern int32_t missingTeeth;              // "mth"
extern int32_t syncTrigger;               // "str"
extern int32_t ignitionType;              // "con"
extern int32_t dwellTime;                 // "dwt", 0.1 ms
extern int32_t ignitionOffsetDeg;         // "igo"
extern int32_t knockGain;                 // "ktl"
extern int32_t knockFrequency;            // "kfr"
extern int32_t knockIntegratorTime;       // "kti"
extern int32_t knockWindowStartDeg;       // "kws"
extern int32_t knockWindowLengthDeg;      // "kwl"
extern int32_t rpmSensorGain;             // "rsg"
extern int32_t refMarkSensorGain;         // "ssg"
extern int32_t launchMinTpsPct;           // "lat"
extern int32_t launchMaxBoostKpa;         // "lbs"
extern int32_t launchRpm;                 // "lar"
extern int32_t launchMaxSpeed;            // "lak", 0.1 km/h
extern int32_t launchMaxPwm;              // "lap"
extern int32_t launchMaxPwmRetard;        // "las"
extern int32_t tractionStartRpmDiff;      // "trd"
extern int32_t tractionMaxIgnRetard;      // "tri", 0.1 degree
extern int32_t tractionMinBoostKpa;       // "trb"
extern int32_t tractionMaxPwm;            // "trp"
extern int32_t tractionMaxPwmRetard;      // "trs"

// ---- Pages "Lambda", "Bst-PWM", "Idle/Wot", "WU", "Acc/Dec" and "Switch" ------------
extern int32_t lambdaCtrlRangePct;        // "lcr"
extern int32_t lambdaMaxStepPct;          // "lct"
extern int32_t lambdaCtrlSpeed;           // "lcs"
extern int32_t lambdaCtrlStartDeg;        // "lca"
extern int32_t lambdaLearnSpeed;          // "lls"
extern int32_t boostCtrlRangePct;         // "bcr"
extern int32_t boostCtrlStep;             // "bct"
extern int32_t boostCtrlSpeed;            // "bcs"
extern int32_t boostPwmGear1, boostPwmGear2, boostPwmGear3, boostPwmGear4, boostPwmGear5,
    boostPwmGear6;                        // "bp1".."bp6"
extern int32_t boostPwmTps60;             // "bts"
extern int32_t wotLoadPct;                // "wlo"
extern int32_t wotTpsPct;                 // "wtp"
extern int32_t crankInjection;            // "icr"
extern int32_t crankIgnitionDeg;          // "gcr"
extern int32_t idleManualPwm;             // "ipm"
extern int32_t idleCtrlSpeed;             // "ivs"
extern int32_t idleCtrlStep;              // "ivt"
extern int32_t idleMaxPwm;                // "ima"
extern int32_t idleMinPwm;                // "imi"
extern int32_t acIdlePwmCorr;             // "kcp"
extern int32_t acInjection;               // "kia"
extern int32_t idleTempPwm;               // "itp"
extern int32_t idleTpsPct;                // "tpi"
extern int32_t idleMapKpa;                // "mpi"
extern int32_t rpmRangeHigh;              // "rhi"
extern int32_t accEnleanPct;              // "enl"
extern int32_t accMaxIgnRetard;           // "ida", 0.1 degree
extern int32_t decelMaxIgnRetard;         // "idm", 0.1 degree
extern int32_t decelEnrichmentPct;        // "ene"
extern int32_t fuelCutMinWaterTempC;      // "fct"
extern int32_t fuelCutRpmHigh;            // "rfh"
extern int32_t fuelCutRpmLow;             // "rfl"
extern int32_t alsMaxTpsPct;              // "atp"
extern int32_t alsMinRpm;                 // "arp"
extern int32_t alsMinWaterTempC;          // "awt"
extern int32_t alsMaxExhaustTempC;        // "aex"
extern int32_t alsMaxTimeMs;              // "ati"
extern int32_t alsInjectionTime;          // "ain"
extern int32_t alsIgnitionRetardDeg;      // "aig"
extern int32_t alsIdleValvePwm;           // "aid"

// ---- Page "Set 4" (removed by the TuningWindow; read, uploaded and stored only) ------
extern int32_t aux1PwmFreqHz;             // "apf"
extern int32_t aux1PwmLoad;               // "apl"
extern int32_t aux2PwmFreqHz;             // "af2"
extern int32_t aux2PwmLoad;               // "al2"

// ---- Filled only by the ECU, stored in files, shown nowhere --------------------------
extern int32_t ecuValueAct;               // "act"
extern int32_t ecuValueAcb;               // "acb"

// ---- Identity values ----------------------------------------------------------------
extern int32_t firmwareVersion;           // derived from the firmware line; 0 until then
extern int32_t ecuSerialNumber;           // "sno"
extern int32_t runHours, runMinutes, runSeconds;  // "lfh", "lfm", "lfs"

// ---- Car data -----------------------------------------------------------------------
extern int32_t carWeightKg;               // "cwg"
extern float carCdA;                      // "cda" (the line carries CdA x 1000)
extern float rollingResistance;
extern int32_t rollingCircumference;      // mm

// ---- Fixed vehicle constants (set once at start-up) -----------------------------------
extern float gearRatio1, gearRatio2, gearRatio3, gearRatio4, gearRatio5;
extern float finalDriveRatio;
extern float tyreCircumferenceM;

// ---- Option flags (1 on, 0 off), by SwitchWord in bit order ------------
// "sws"
extern int32_t boostClosedLoopOn, boostCorrMapOn, boostMaxCheckOn, lambdaClosedLoopOn,
    knockControlOn, exhaustCorrMapOn, waterCorrMapOn, fan1ControlOn, fan2ControlOn,
    revLimiterOn, waterInjectionOn, maxWaterTempOn, uegoLambdaSensor, idleMapOn, warmupMapOn,
    launchControlOn;
// "sw2"
extern int32_t idleValveOn, idleValveInvert, wotMapOn, internalMapSensor, accMapOn,
    coldAccMapOn, fuelCutOn, lambdaMapOn, switch2Bit8, boostValveOn, boostValveInvert,
    airCorrMapOn, postStartMapOn, lambdaLearnOn, alsOn, aux1PwmInvert;
// "sw3"
extern int32_t revLimiterSoft, aux2PwmInvert, tractionControlOn, idleSwitchOn, automaticGear,
    safetyFunctionOn, acOn, sensorFilterOn, cylinder1On, cylinder2On, cylinder3On, cylinder4On,
    cylinder5On;

// The three SwitchWords ("sws", "sw2", "sw3"); packing and unpacking are in ecu_link/switch_words.h.
extern int32_t switchWord1, switchWord2, switchWord3;

// ---- MafCalibrationCurve ("ldc"): points 0..9 in mV; index 10 unused -----------------
inline constexpr int kMafCurveSize = 11;
inline constexpr int kMafCurvePoints = 10;
extern std::array<int32_t, kMafCurveSize> MafCalibrationCurve;

// ---- Texts ----------------------------------------------------------------------------
extern std::string carName;             // "cad"
extern std::string mapFileName;         // "mad"; " " (one blank) = no map file
extern std::string mapFileStem;         // mapFileName without its last four characters
extern std::string mapFileFolder;       // folder of the current map file, with separator
extern std::string defaultMapFileName;  // key "MAP_File" of the SettingsFile
extern std::string mapDate;             // "mda"
extern std::string mapTime;             // "mti"
extern std::string currentDateText;     // as last formatted by a status-bar refresh
extern std::string currentTimeText;
extern std::string firmwareText;        // the text after "Firmware "
extern std::string engineCode;          // characters 6..8 (1-based) of firmwareText
extern std::string ecuVersion;          // the last four characters of firmwareText
extern std::string programVersion;      // "V3.0"

// Bounds of the texts taken from outside (mended fault: unbounded texts).
inline constexpr std::size_t kCarNameMaxChars = 28;
inline constexpr std::size_t kMapDateTimeMaxChars = 24;
inline constexpr std::size_t kFirmwareTextMaxChars = 80;

inline constexpr std::string_view kNoMapFile = " ";
inline constexpr std::string_view kProgramVersion = "V3.0";

// ---- The member table ----------------------------------------------------------------
enum class MemberKind : uint8_t { Int32, Float, Flag, Text };

// Form of the value on the ECU line: signed "+005", unsigned "0005", or
// plain decimal (the SwitchWords). None for members that are never sent on their own.
enum class SendForm : uint8_t { None, Signed, Unsigned, Plain };

enum class MemberGroup : uint8_t {
  Set1,          // setup page "Set 1"
  Set2,          // setup page "Set 2"
  SetupPages,    // pages "Lambda", "Bst-PWM", "Idle/Wot", "WU", "Acc/Dec", "Switch"
  Set4,          // page "Set 4" (removed by the TuningWindow)
  EcuOnly,       // filled only by the ECU
  Identity,      // firmware level, serial number, run time
  CarData,       // car data of the CarDataWindow and the SettingsFile
  FixedConstant, // fixed vehicle constants
  OptionFlag,    // the 45 option flags
  SwitchWord,    // the three SwitchWords
  Text,          // the texts
};

struct CalibrationMember {
  std::string_view tag;    // three-character ECU tag; empty when the member has none
  std::string_view name;   // member name
  MemberKind kind = MemberKind::Int32;
  MemberGroup group = MemberGroup::Set1;
  SendForm form = SendForm::None;  // form of the full upload where given
  int32_t* intValue = nullptr;     // Int32 and Flag
  float* floatValue = nullptr;     // Float
  std::string* textValue = nullptr;  // Text
  // Scaling on the ECU line: line value = member x lineMul / lineDiv ("mrv": 1 / 10,
  // "cda": 1000 / 1); received values go the other way.
  int32_t lineMul = 1;
  int32_t lineDiv = 1;
  std::string_view unit;
  // Range of the member's setup field; values from the ECU and from files
  // are stored without a check.
  bool hasRange = false;
  int32_t rangeMin = 0;
  int32_t rangeMax = 0;
  int32_t step = 1;
  std::string_view rangeNote;  // where the field's range is not one plain interval
  // Value after start-up (Int32, Flag); the car data's come from the SettingsFile's
  // defaults, mapFileFolder's is the BaseFolder.
  int32_t defaultInt = 0;
  double defaultReal = 0.0;       // Float
  std::string_view defaultText;   // Text
  int32_t switchWord = 0;         // Flag: 1, 2 or 3 ("sws", "sw2", "sw3"); else 0
  int32_t bit = -1;               // Flag: bit in its SwitchWord; else -1
  std::size_t maxChars = 0;       // Text taken from outside: bound in characters; else 0
};

// Every member, in the order of the calibration's tables: 119 scalars, 7 fixed constants,
// 45 option flags, 3 SwitchWords and 13 texts.
std::span<const CalibrationMember> CalibrationMembers();
inline constexpr std::size_t kCalibrationScalarCount = 119;
inline constexpr std::size_t kOptionFlagCount = 45;

// The row whose tag is `tag` (case-sensitive), or nullptr.
const CalibrationMember* FindMemberByTag(std::string_view tag);
// The row of the member called `name` ("revLimitRpm"), or nullptr.
const CalibrationMember* FindMemberByName(std::string_view name);

// The member's value in whole numbers: Int32/Flag as held, Float rounded (nearest,
// halves to even, saturating), Text 0.
int32_t MemberValue(const CalibrationMember& member);
// Stores a whole number into an Int32, Flag or Float member (a Text is left alone).
void SetMemberValue(const CalibrationMember& member, int32_t value);
// The value as the ECU line carries it (scaled, integer division truncating toward zero;
// a Float rounded to the nearest integer, halves to even, saturating).
int32_t MemberLineValue(const CalibrationMember& member);
// Stores a value received on the ECU line (scaled back, saturating; "cda" / 1000.0).
void StoreMemberLineValue(const CalibrationMember& member, int32_t lineValue);

// ---- Operations -----------------------------------------------------------------------
// Every member back to the state of process start: numbers 0, texts empty, the
// MafCalibrationCurve 0, no MAP file tail kept (for tests and a clean start).
void ClearCalibration();
// The Calibration presets that RunMainProgram sets before the SettingsFile is read:
// gear indexes, speedSensorPulses, maxLoadMv, minLoadMv, the fixed vehicle
// constants, programVersion, mapFileName " " and mapFileFolder = `baseFolder`.
void InitCalibrationPresets(std::string_view baseFolder);
// The 41 Calibration defaults, in their fixed order. The 42nd start value, the
// LiveValues flag mapSetA, belongs to the LiveValues and is not set here; the start-up code sets it right after this call.
void InitSetupDefaults();

// Firmware line: `text` is what follows "Firmware ". Sets firmwareText (bounded to
// kFirmwareTextMaxChars, control characters removed), engineCode, ecuVersion and
// firmwareVersion.
void ApplyFirmwareText(std::string_view text);
// firmwareVersion of an ecuVersion text: its last three characters read as a decimal
// number, times 10, rounded to a 32-bit float, then truncated ("2.9" gives 29).
int32_t FirmwareVersionFromEcuVersion(std::string_view version);
// "For Audi S2/S4 " + engineCode + " Engine".
std::string EngineLabelText();

// Serial number line: the whole line with its tag ("sno12345678"). Only a line of exactly
// 11 characters changes ecuSerialNumber (first four characters after the tag x 10000 +
// the last four) and returns true; any other length changes nothing and returns false.
bool ApplySerialNumberLine(std::string_view line);

// Setters for texts taken from outside (the receiver, the MAP file reader, the
// CarDataWindow): control characters removed and the length bounded.
void SetCarName(std::string_view text);    // at most kCarNameMaxChars characters
void SetMapDate(std::string_view text);    // at most kMapDateTimeMaxChars characters
void SetMapTime(std::string_view text);    // at most kMapDateTimeMaxChars characters
// mapFileName = PlainMapFileName(text) (core/text_rules.h: no folder parts, no "..", no
// control characters, bounded, ".map" at the end; empty or blank gives " "), and
// mapFileStem = that name without its last four characters (empty when shorter than
// four). For names from outside only: a name the user chose is kept as chosen.
void SetMapFileName(std::string_view text);
// mapFileStem from the current mapFileName.
void UpdateMapFileStem();

}  // namespace k29
