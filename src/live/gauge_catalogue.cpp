/*
 * Defines the gauge and bar records and fills their fixed descriptions from constant tables. One
 * name list per record kind yields the definitions, the pointer array and the name array, so one
 * index links a record to its name in the lookups. InitGaugeRecords writes the small gauges from
 * full rows first, then builds medium and large ones from those finished records plus a few
 * overrides. InitBarRecords fills the bars and installs the hook through which later boost limits
 * arrive. Both can run again at any time: they overwrite descriptions in place and leave current
 * values alone, so pointers to records stay valid.
 */
#include "live/gauge_catalogue.h"

#include <array>
#include <climits>

#include "core/calibration.h"
#include "core/program_state.h"
#include "ecu_link/calibration_lines.h"

namespace k29 {

// The header has already declared each name extern, so decltype picks up GaugeRecord or BarRecord
// from there and one macro serves both lists.
#define K29_DEFINE_RECORD(name) decltype(name) name;
K29_GAUGE_RECORDS(K29_DEFINE_RECORD)
K29_BAR_RECORDS(K29_DEFINE_RECORD)
#undef K29_DEFINE_RECORD

namespace {

// The trailing comma belongs to the macro because the lists separate their entries only by spaces;
// an initialiser list accepts the comma after the last entry.
#define K29_RECORD_ADDRESS(name) &name,
#define K29_RECORD_NAME(name) #name,
// Too many names for kGaugeRecordCount fail to compile, but too few would leave null pointers at
// the end of the array, which loops over AllGaugeRecords dereference. The count in the header has
// to move together with the list.
constexpr std::array<GaugeRecord*, kGaugeRecordCount> kGauges = {K29_GAUGE_RECORDS(K29_RECORD_ADDRESS)};
constexpr std::array<BarRecord*, kBarRecordCount> kBars = {K29_BAR_RECORDS(K29_RECORD_ADDRESS)};
// Expanded from the same list as kGauges, so entry i names record i. The views point at string
// literals and stay valid for the whole run.
constexpr std::array<std::string_view, kGaugeRecordCount> kGaugeNames = {K29_GAUGE_RECORDS(K29_RECORD_NAME)};
constexpr std::array<std::string_view, kBarRecordCount> kBarNames = {K29_BAR_RECORDS(K29_RECORD_NAME)};
#undef K29_RECORD_ADDRESS
#undef K29_RECORD_NAME

// Ring colours: normal, warning, alarm (0x00BBGGRR).
struct Colours {
  int32_t normal, warn, alarm;
};
constexpr Colours kStd{0x008000, 0x0080FF, 0x0000FF};   // high values are the danger
// The zones still start at warnFrom and alarmFrom, only the colours swap ends. Oil pressure with
// 100, 200 and maximum 600 shows red below 100, orange from 100 and green from 200.
constexpr Colours kInv{0x0000FF, 0x0080FF, 0x008000};   // low values are the danger
// Zones with valid thresholds are still filled, but in the ring's own colour, so they do not show.
// The TPS gauge keeps 80 and 90 this way.
constexpr Colours kPlain{0x008000, 0x008000, 0x008000};
constexpr Colours kGyr{0x00FF00, 0x00FFFF, 0x0000FF};
constexpr Colours kRyg{0x0000FF, 0x00FFFF, 0x00FF00};
constexpr Colours kNone{0, 0, 0};

// Peak options the catalogue writes; Keep leaves the field as it is.
enum Flag : int8_t { Keep = -1, Off = 0, On = 1 };

// size is half the face width in pixels: 60 gives a face 120 wide and 120 * 86 / 100 = 103 high.
struct SizeClass {
  int32_t size, needleLength;
};
// GaugeFaceGeometry changes its layout above 60 and above 70, so these three sizes each get their
// own ring width, hub and number radius. A new size falls into one of those three layouts.
constexpr SizeClass kSmall{60, 40};
constexpr SizeClass kMedium{70, 47};
constexpr SizeClass kLarge{100, 75};

// Rows are filled by position, so a field added or moved here must be matched in every row. Texts
// are plain pointers to keep the table constexpr; the records copy them into strings.
struct SmallGaugeRow {
  GaugeRecord* record;
  int32_t faceImage, menuId;
  const char* label;
  const char* menuName;
  // Scale values are in the raw unit that decimals divides: A/F from 200 to 100 with one decimal
  // reads 20.0 to 10.0. With minimum above maximum the alarm zone lies at the start, here 200 to
  // 170, and the warning zone follows from 170 to 150. Thresholds equal to maxValue, as in the
  // RPM_dif row, give no zones on a rising scale.
  int32_t minValue, warnFrom, alarmFrom, maxValue, divisions, ticks, decimals;
  Colours colours;
  Flag hold, shortHold;
  bool secondNeedle;
};

// Each row carries its own record pointer, so row order does not decide which record is filled.
constexpr SmallGaugeRow kSmallGauges[] = {
    {&smallRpmGauge, 4010, 2569, "RPM", "RPM", 0, 7000, 7500, 9000, 9, 30, 0, kStd, On, Off, true},
    {&smallAfrGauge, 4011, 2570, "A/F", "A/F", 200, 150, 170, 100, 10, 30, 1, kStd, Keep, Keep, true},
    {&smallLambdaGauge, 4012, 2571, "Lambda", "Lambda", 140, 100, 120, 60, 8, 30, 2, kStd, Keep, Keep, true},
    {&smallBoostGauge, 4013, 2572, "Boost", "Boost", 0, 260, 280, 300, 6, 30, 0, kStd, On, Off, true},
    {&smallKnockGauge, 4014, 2573, "Knock", "Knock", 0, 3000, 4000, 5000, 5, 30, 0, kStd, On, Off, false},
    {&smallInjGauge, 4015, 2574, "Inj", "Injection", 0, 1500, 2000, 2500, 5, 30, 2, kStd, Keep, Keep, false},
    {&smallDutyGauge, 4016, 2575, "Duty", "Inj-Duty", 0, 80, 90, 100, 10, 30, 0, kStd, Keep, Keep, false},
    {&smallWaterGauge, 4017, 2576, "Water", "Water", 0, 80, 100, 120, 12, 30, 0, kStd, On, Off, false},
    {&smallAirGauge, 4018, 2577, "Air", "Intake Temp", 0, 40, 50, 60, 6, 30, 0, kStd, On, Off, false},
    {&smallTpsGauge, 4019, 2578, "TPS", "TPS", 0, 80, 90, 100, 10, 30, 0, kPlain, Keep, Keep, false},
    {&smallExhaustGauge, 4020, 2579, "Exhaust", "Exhaust", 0, 800, 900, 1000, 10, 30, 0, kStd, On, Off, false},
    {&smallIgnGauge, 4021, 2580, "Ign", "Ignition", -10, 30, 40, 50, 6, 30, 0, kStd, Keep, Keep, false},
    {&smallTpsAccGauge, 4022, 2581, "TPS-Acc", "TPS-Acc", -100, 100, 100, 100, 10, 30, 1, kPlain, Keep, Keep, false},
    {&smallMapAccGauge, 4023, 2582, "Map-Acc", "Map-Acc", -250, 250, 250, 250, 10, 30, 1, kPlain, Keep, Keep, false},
    {&smallInjIntGauge, 4024, 2583, "Inj", "Injection", 0, 100, 120, 150, 5, 30, 1, kStd, Keep, Keep, false},
    {&smallIgnMeasGauge, 4025, 2584, "ign_m", "Ignition meas", -10, 30, 40, 50, 6, 30, 0, kStd, Keep, Keep, false},
    {&smallEcuTempGauge, 4026, 2585, "ECU_T", "ECU Temp", 0, 60, 70, 80, 8, 30, 0, kStd, On, Off, false},
    {&smallRpmDiffGauge, 4027, 2586, "RPM_dif", "RPM_dif", -100, 100, 100, 100, 10, 30, 0, kStd, Off, Off, false},
    {&smallBoostDiffGauge, 4028, 2587, "Boost_dif", "Boost_dif", -50, 50, 50, 50, 10, 30, 0, kStd, Off, Off, false},
    {&smallSpeedGauge, 4029, 2588, "km/h", "km/h", 0, 3000, 3000, 3000, 10, 30, 1, kStd, Off, Keep, true},
    {&smallGearSpeedGauge, 4030, 2589, "km/h gear", "km/h corr", 0, 2400, 2400, 2400, 12, 30, 1, kStd, Off, Keep,
     false},
    {&smallFuelPer100KmGauge, 4031, 2590, "l/100km", "Fuel/100km", 0, 1000, 1000, 1000, 10, 30, 1, kPlain, On, Off,
     false},
    {&smallFuelGauge, 4032, 2591, "Fuel", "Fuel", 0, 750, 1500, 8000, 8, 27, 2, kInv, Off, Keep, false},
    {&smallFuelPerHourGauge, 4033, 2592, "l/h", "l/h", 0, 1200, 1200, 1200, 12, 30, 1, kStd, Off, Keep, false},
    {&smallItcGauge, 4034, 2593, "ITC", "ITC Temp", 0, 40, 50, 60, 6, 30, 0, kStd, On, Off, false},
    {&smallAccelGauge, 4035, 2594, "A", "acceleration", -1000, 1000, 1000, 1000, 5, 30, 2, kStd, Off, Off, false},
    {&smallInjAfGauge, 4036, 2595, "Inj AF", "Inj AF", -30, 30, 30, 30, 5, 30, 0, kStd, Off, Off, false},
    {&smallBatteryGauge, 4037, 2596, "UBatt", "UBatt", 60, 90, 120, 150, 9, 30, 1, kInv, Off, Off, false},
    {&smallAirPressureGauge, 4038, 2597, "Airpr", "Airpr", 600, 1100, 1100, 1100, 5, 30, 0, kPlain, Off, Off, false},
    {&smallOilPressureGauge, 4039, 2598, "Oil-Pres", "Oil-Pressure", 0, 100, 200, 600, 6, 30, 2, kInv, Off, Keep,
     false},
    {&smallOilTempGauge, 4040, 2599, "Oil-Temp", "Oil-Temp", 0, 110, 130, 150, 5, 30, 0, kStd, On, Keep, false},
    {&smallMafGauge, 4041, 2600, "MAF", "MAF", 0, 5000, 5000, 5000, 10, 30, 0, kPlain, Keep, Keep, false},
    {&smallKnock1Gauge, 4042, 2601, "Knock-1", "Knock-1", 0, 3000, 4000, 5000, 5, 30, 0, kStd, On, On, false},
    {&smallKnock2Gauge, 4043, 2602, "Knock-2", "Knock-2", 0, 3000, 4000, 5000, 5, 30, 0, kStd, On, On, false},
    {&smallKnock3Gauge, 4044, 2603, "Knock-3", "Knock-3", 0, 3000, 4000, 5000, 5, 30, 0, kStd, On, On, false},
    {&smallKnock4Gauge, 4045, 2604, "Knock-4", "Knock-4", 0, 3000, 4000, 5000, 5, 30, 0, kStd, On, On, false},
    {&smallKnock5Gauge, 4046, 2605, "Knock-5", "Knock-5", 0, 3000, 4000, 5000, 5, 30, 0, kStd, On, On, false},
};

// What a medium or large gauge changes of the small record whose scale it takes.
constexpr int32_t kSame = INT32_MIN;
// Rows name only the fields they change, and designated initialisers must follow the declaration
// order. kSame marks an untouched number so that 0 remains usable as a real override.
struct Overrides {
  const char* label = nullptr;
  const char* menuName = nullptr;
  int32_t minValue = kSame;
  int32_t divisions = kSame;
  // For this field and textUp, kSame means 0 and not the value of the small source, which is never
  // consulted for them.
  int32_t extraDecimals = kSame;
  int32_t textUp = kSame;
  // kSame here falls back to the needle length of the size class, not to that of the small source.
  int32_t needleLength = kSame;
};

// source has to be a record filled from kSmallGauges: the derived loop reads it without checking
// that it is ready. The peak flags and the second needle come from this row and are not inherited,
// so mediumRpmGauge has no second needle although smallRpmGauge has one.
struct DerivedGaugeRow {
  GaugeRecord* record;
  int32_t faceImage, menuId;
  SizeClass sizeClass;
  const GaugeRecord* source;
  Overrides changes;
  Flag hold, shortHold;
  bool secondNeedle;
};

// A changed minimum usually needs a matching division count. Oil temperature runs 0 to 150 in 5
// steps of 30 on the small face, and 50 to 150 in 10 steps of 10 on the medium one.
constexpr DerivedGaugeRow kDerivedGauges[] = {
    {&mediumRpmGauge, 4050, 2611, kMedium, &smallRpmGauge, {.needleLength = 50}, On, Keep, false},
    {&mediumAfrGauge, 4051, 2612, kMedium, &smallAfrGauge, {}, Keep, Keep, true},
    {&mediumBoostGauge, 4052, 2613, kMedium, &smallBoostGauge, {}, On, Keep, true},
    {&mediumKnockGauge, 4053, 2614, kMedium, &smallKnockGauge, {}, On, Keep, false},
    {&mediumInjGauge, 4054, 2615, kMedium, &smallInjGauge, {.divisions = 15}, Keep, Keep, false},
    {&mediumDutyGauge, 4055, 2616, kMedium, &smallDutyGauge, {}, Keep, Keep, false},
    {&mediumWaterGauge, 4056, 2617, kMedium, &smallWaterGauge, {}, On, Keep, false},
    {&mediumAirGauge, 4057, 2618, kMedium, &smallAirGauge, {}, On, Keep, false},
    {&mediumTpsGauge, 4058, 2619, kMedium, &smallTpsGauge, {}, Keep, Keep, false},
    {&mediumExhaustGauge, 4059, 2620, kMedium, &smallExhaustGauge, {}, On, Keep, false},
    {&mediumIgnGauge, 4060, 2621, kMedium, &smallIgnGauge, {}, Keep, Keep, false},
    {&mediumOilTempGauge, 4061, 2622, kMedium, &smallOilTempGauge,
     {.label = "Oil", .minValue = 50, .divisions = 10}, On, Keep, false},
    {&mediumOilPressureGauge, 4062, 2623, kMedium, &smallOilPressureGauge, {}, Off, Keep, false},
    {&mediumFuelGauge, 4063, 2624, kMedium, &smallFuelGauge, {}, Off, Keep, false},
    {&mediumFuelPerHourGauge, 4064, 2625, kMedium, &smallFuelPerHourGauge, {}, Off, Keep, false},
    {&mediumSpeedGauge, 4065, 2626, kMedium, &smallSpeedGauge, {}, Off, Keep, false},
    {&mediumBatteryGauge, 4066, 2627, kMedium, &smallBatteryGauge, {.label = "Volt", .menuName = "Ubat"}, Off, Keep,
     false},
    {&mediumEcuTempGauge, 4067, 2628, kMedium, &smallEcuTempGauge, {}, On, Off, false},
    {&mediumFuelPer100KmGauge, 4068, 2629, kMedium, &smallFuelPer100KmGauge, {}, On, Off, false},
    {&mediumItcGauge, 4069, 2630, kMedium, &smallItcGauge, {}, On, Keep, false},
    {&largeRpmGauge, 4075, 2635, kLarge, &smallRpmGauge, {}, On, Keep, false},
    {&largeAfrGauge, 4076, 2636, kLarge, &smallAfrGauge, {}, Keep, Keep, true},
    {&largeBoostGauge, 4077, 2637, kLarge, &smallBoostGauge, {.divisions = 5}, On, Keep, false},
    {&largeKnockGauge, 4078, 2638, kLarge, &smallKnockGauge, {}, On, Keep, false},
    {&largeSpeedGauge, 4079, 2639, kLarge, &smallSpeedGauge, {.divisions = 15, .extraDecimals = 1, .textUp = 1}, Off,
     Keep, false},
};

// Boost bars take the calibration's emergency boost limit instead of a fixed one.
constexpr int32_t kBoostLimit = INT32_MIN;

// The warning and alarm starts are percentages of the bar length, while minValue, maxValue and
// limitValue are raw values. On the battery bar from 90 to 150, 80 percent lies at 90 + 48 = 138,
// printed as 13.8. On a reversed bar from 200 to 100, 40 percent lies at 160.
struct BarRow {
  BarRecord* record;
  int32_t image, menuId, width, height, minValue, warnPercent, alarmPercent, maxValue, divisions;
  const char* label;
  const char* unit;
  // The limit is separate from the zones: rtRpmBar enters its warning zone at 6400 of 8000 but has
  // its limit at 6800. kBoostLimit in limitValue is a marker that InitBarRecords replaces, never a
  // limit to compare with.
  int32_t captioned, barStyle, limitValue, decimals;
  Colours colours;
};

// The logging and tuning bars carry menuId 0 because they are not offered in the real-time bar
// popups.
constexpr BarRow kBarRows[] = {
    {&logRpmBar, 4071, 0, 10, 320, 0, 80, 90, 8000, 8, "rpm", "", 0, 11, 6800, 0, kGyr},
    {&logLoadBar1, 4072, 0, 350, 10, 0, 80, 90, 5000, 10, "load", "%", 0, 11, 90, 0, kGyr},
    {&logLoadBar2, 4073, 0, 350, 10, 0, 80, 90, 5000, 10, "load", "%", 0, 11, 90, 0, kGyr},
    {&logTimeBar, 4074, 0, 350, 10, 0, 100, 100, 100, 10, "log time", "%", 0, 11, 100, 0, kGyr},
    {&rtRpmBar, 4080, 2654, 18, 200, 0, 80, 90, 8000, 8, "RPM", "upm", 1, 11, 6800, 0, kNone},
    {&rtInjTimeBar, 4081, 2655, 18, 200, 0, 80, 90, 250, 5, "Inj-Time", "ms", 1, 11, 200, 1, kNone},
    {&rtIgnTimeBar, 4082, 2656, 18, 200, -10, 80, 90, 50, 6, "Ign-Time", "deg", 1, 21, 40, 0, kNone},
    {&rtTpsBar, 4083, 2657, 18, 200, 0, 100, 100, 100, 10, "TPS", "%", 1, 11, 100, 0, kNone},
    {&rtBatteryBar, 4084, 2658, 18, 200, 90, 80, 90, 150, 6, "UBat", "V", 1, 11, 150, 1, kNone},
    {&rtDutyBar, 4085, 2659, 18, 200, 0, 80, 90, 100, 10, "Duty", "%", 1, 11, 85, 0, kNone},
    {&rtLoadBar, 4086, 2660, 18, 200, 0, 80, 90, 5000, 10, "Load", "mV", 1, 11, 4500, 0, kNone},
    {&rtIgnKnockBar, 4087, 2661, 18, 200, 0, 50, 75, -10, 10, "Ign-Kck", "deg", 1, 21, -5, 0, kNone},
    {&rtKnockBar, 4088, 2662, 18, 200, 0, 50, 75, 5000, 10, "Knock", "mV", 1, 11, 3750, 0, kNone},
    {&rtBoostPwmBar, 4089, 2663, 18, 200, 0, 100, 100, 255, 10, "Bst-PWM", "", 1, 11, 230, 0, kNone},
    {&rtTpsAccBar, 4090, 2664, 18, 200, -100, 100, 100, 100, 10, "TPS-Acc", "V", 1, 21, 100, 1, kNone},
    {&rtInjWarmUpBar, 4091, 2665, 18, 200, 0, 100, 100, 100, 10, "Inj-WU", "%", 1, 11, 100, 0, kNone},
    {&rtInjPostStartBar, 4092, 2666, 18, 200, 0, 100, 100, 250, 5, "Inj-PS", "%", 1, 11, 250, 0, kNone},
    {&rtInjWaterBar, 4093, 2667, 18, 200, -30, 100, 100, 30, 6, "Inj-WAT", "%", 1, 21, 100, 0, kNone},
    {&rtInjExhaustBar, 4094, 2668, 18, 200, -30, 100, 100, 30, 6, "Inj-Exh", "%", 1, 21, 100, 0, kNone},
    {&rtExhaustTempBar, 4095, 2669, 18, 200, 0, 80, 90, 1000, 10, "Exh-Temp", "%", 1, 21, 100, 0, kNone},
    {&rtIgnAirBar, 4096, 2670, 18, 200, 15, 100, 100, -15, 6, "Ign-Air", "deg", 1, 21, -15, 0, kNone},
    {&rtIgnWaterBar, 4097, 2671, 18, 200, 15, 100, 100, -15, 6, "Ign-Wat", "deg", 1, 21, -15, 0, kNone},
    {&rtIgnBoostBar, 4098, 2672, 18, 200, 15, 100, 100, -15, 6, "Ign-Bst", "deg", 1, 21, -15, 0, kNone},
    {&rtIgnMeasBar, 4099, 2673, 18, 200, -10, 80, 90, 40, 5, "Ign-meas", "deg", 1, 21, 40, 0, kNone},
    {&rtIdlePwmBar, 4100, 2674, 18, 200, 0, 100, 100, 120, 5, "Idle PWM", "", 1, 21, 120, 0, kNone},
    {&afrBar, 4110, 0, 200, 15, 200, 40, 60, 100, 8, "A/F", "", 1, 21, 100, 1, kRyg},
    {&targetAfrBar, 4111, 0, 200, 15, 200, 40, 60, 100, 8, "A/F Target", "", 1, 21, 100, 1, kRyg},
    {&boostBar, 4112, 0, 200, 15, 0, 80, 90, 300, 5, "Boost", "kPa", 1, 11, kBoostLimit, 0, kGyr},
    {&targetBoostBar, 4113, 0, 200, 15, 0, 80, 90, 300, 5, "Boost Target", "kPa", 1, 11, kBoostLimit, 0, kGyr},
    {&injAccBar, 4114, 0, 200, 15, -50, 100, 100, 50, 20, "Inj Acc", " ms", 1, 21, 100, 1, kGyr},
    {&tpsAccBar, 4115, 0, 200, 15, -100, 100, 100, 100, 20, "TPS Acc", " V/s", 1, 21, 100, 1, kGyr},
    {&tpsBar, 4116, 0, 200, 15, 0, 100, 100, 100, 20, "TPS", "%", 1, 21, 100, 0, kGyr},
    {&mapAccBar, 4117, 0, 200, 15, -100, 100, 100, 100, 20, "MAP Acc", "", 1, 21, 100, 0, kGyr},
    {&afrBar2, 4118, 0, 200, 15, 200, 40, 60, 100, 20, "AF", "", 1, 21, 100, 1, kRyg},
};

// A record added to the name list needs a row in one of the two tables as well as a higher count.
// Only totals are compared, so giving every record exactly one row remains up to whoever edits the
// tables.
static_assert(std::size(kSmallGauges) + std::size(kDerivedGauges) == kGaugeRecordCount);
static_assert(std::size(kBarRows) == kBarRecordCount);

// Keep lets a setting made while running survive a refill. On and Off put the table's choice back
// on every call.
void ApplyFlag(int32_t& field, Flag flag) {
  if (flag != Keep) field = flag;
}

// Resolves one numeric override; the second argument is the fallback, which differs by field.
int32_t Or(int32_t changed, int32_t same) { return changed == kSame ? same : changed; }

// The description fields only: value, extraValue, secondValue, peakValue and
// peakHoldCounter belong to the running displays and survive a refill.
void Describe(GaugeRecord& g, int32_t faceImage, int32_t menuId, SizeClass sizeClass) {
  g.faceImage = faceImage;
  g.menuId = menuId;
  g.size = sizeClass.size;
  g.needleLength = sizeClass.needleLength;
  // The colour is read at the moment of the call, so a later change of WindowBackColour reaches
  // the records only with the next refill.
  g.backColour = static_cast<int32_t>(WindowBackColour);
  // Small gauges keep these zeros; the derived loop sets both fields again from its overrides
  // afterwards.
  g.extraDecimals = 0;
  g.textUp = 0;
}

}  // namespace

// The span covers a static array and can be kept. Its pointers are fixed, but the records behind
// them are writable.
std::span<GaugeRecord* const> AllGaugeRecords() { return kGauges; }
std::span<BarRecord* const> AllBarRecords() { return kBars; }

// Linear search for an exact, case-sensitive match. The result points at the program-wide record
// itself, so writing through it changes what the displays use.
GaugeRecord* FindGaugeRecord(std::string_view name) {
  for (std::size_t i = 0; i < kGaugeNames.size(); ++i)
    if (kGaugeNames[i] == name) return kGauges[i];
  return nullptr;
}

BarRecord* FindBarRecord(std::string_view name) {
  for (std::size_t i = 0; i < kBarNames.size(); ++i)
    if (kBarNames[i] == name) return kBars[i];
  return nullptr;
}

// Compares addresses, not contents: a copy of smallRpmGauge has no name, even with identical
// fields.
std::string_view GaugeRecordName(const GaugeRecord& record) {
  for (std::size_t i = 0; i < kGauges.size(); ++i)
    if (kGauges[i] == &record) return kGaugeNames[i];
  return {};
}

std::string_view BarRecordName(const BarRecord& record) {
  for (std::size_t i = 0; i < kBars.size(); ++i)
    if (kBars[i] == &record) return kBarNames[i];
  return {};
}

// Has to run before the faces are drawn, since DrawGaugeFace skips a record whose size is still 0.
// A later call also discards any scale changed at run time, and the face images show the new
// description only once they are drawn again.
int InitGaugeRecords() {
  for (const SmallGaugeRow& row : kSmallGauges) {
    GaugeRecord& g = *row.record;
    Describe(g, row.faceImage, row.menuId, kSmall);
    g.label = row.label;
    g.menuName = row.menuName;
    g.minValue = row.minValue;
    g.warnFrom = row.warnFrom;
    g.alarmFrom = row.alarmFrom;
    g.maxValue = row.maxValue;
    g.majorDivisions = row.divisions;
    g.minorTicks = row.ticks;
    g.decimals = row.decimals;
    g.normalColour = row.colours.normal;
    g.warnColour = row.colours.warn;
    g.alarmColour = row.colours.alarm;
    g.secondNeedle = row.secondNeedle ? 1 : 0;
    ApplyFlag(g.peakEnabled, row.hold);
    ApplyFlag(g.peakShortHold, row.shortHold);
  }
  // Medium and large records take the scale and texts of their small source, which
  // the loop above has just written.
  for (const DerivedGaugeRow& row : kDerivedGauges) {
    GaugeRecord& g = *row.record;
    // Reads the live record and not the table, so an edit to a small row carries over to its
    // medium and large versions.
    const GaugeRecord& s = *row.source;
    const Overrides& c = row.changes;
    Describe(g, row.faceImage, row.menuId, row.sizeClass);
    // Only a null pointer means unchanged; an empty text would count as an override and blank the
    // label.
    g.label = c.label != nullptr ? c.label : s.label;
    g.menuName = c.menuName != nullptr ? c.menuName : s.menuName;
    g.minValue = Or(c.minValue, s.minValue);
    // The thresholds are absolute raw values and stay right when the minimum moves. Oil
    // temperature still warns from 110 on the medium gauge, only at 60 * 270 / 100 + 45 = 207
    // degrees instead of 243 on the small one.
    g.warnFrom = s.warnFrom;
    g.alarmFrom = s.alarmFrom;
    g.maxValue = s.maxValue;
    g.majorDivisions = Or(c.divisions, s.majorDivisions);
    g.minorTicks = s.minorTicks;
    g.decimals = s.decimals;
    g.normalColour = s.normalColour;
    g.warnColour = s.warnColour;
    g.alarmColour = s.alarmColour;
    g.extraDecimals = Or(c.extraDecimals, 0);
    g.textUp = Or(c.textUp, 0);
    // Relies on Describe having stored the class length just before: mediumRpmGauge gets its 50,
    // the other medium gauges keep 47.
    g.needleLength = Or(c.needleLength, g.needleLength);
    g.secondNeedle = row.secondNeedle ? 1 : 0;
    ApplyFlag(g.peakEnabled, row.hold);
    ApplyFlag(g.peakShortHold, row.shortHold);
  }
  return 0;
}

// Writes every field of a bar except value, so a bar goes on showing its last reading after a
// refill.
int InitBarRecords() {
  for (const BarRow& row : kBarRows) {
    BarRecord& b = *row.record;
    b.image = row.image;
    b.width = row.width;
    b.height = row.height;
    b.backColour = static_cast<int32_t>(WindowBackColour);
    b.minValue = row.minValue;
    b.warnPercent = row.warnPercent;
    b.alarmPercent = row.alarmPercent;
    b.maxValue = row.maxValue;
    b.divisions = row.divisions;
    b.label = row.label;
    b.captioned = row.captioned;
    b.barStyle = row.barStyle;
    b.unit = row.unit;
    // Takes the boost limit as it stands at this moment, so the calibration should be in place
    // before the call. Changes after it arrive through ApplyBoostLimitToBars; other bars keep the
    // fixed number from their row.
    b.limitValue = row.limitValue == kBoostLimit ? emergencyMaxBoostKpa : row.limitValue;
    b.decimals = row.decimals;
    b.normalColour = row.colours.normal;
    b.warnColour = row.colours.warn;
    b.alarmColour = row.colours.alarm;
    b.menuId = row.menuId;
  }
  // From now on every received boost limit reaches the two boost bars.
  ApplyBoostLimitToBarsHook = ApplyBoostLimitToBars;
  return 0;
}

// Moves only the limit: the scale stays 0 to 300 and the zones stay at 80 and 90 percent, and
// nothing is redrawn here. The value lasts until the next InitBarRecords, which writes
// emergencyMaxBoostKpa again.
void ApplyBoostLimitToBars(int32_t kpa) {
  boostBar.limitValue = kpa;
  targetBoostBar.limitValue = kpa;
}

}  // namespace k29
