// The display records of the live windows: one GaugeRecord per round gauge and one
// BarRecord per bar indicator, program-wide for the whole run. Each record holds its
// fixed description (written by InitGaugeRecords / InitBarRecords), its current value
// (written by the windows' copy steps) and, for gauges, its peak-hold state.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace k29 {

struct GaugeRecord {
  int32_t faceImage = 0;       // image holding the drawn face
  int32_t value = 0;           // raw unit: printed as value, /10 or /100 by decimals
  int32_t extraValue = 0;      // printed under the value while textUp is 1
  int32_t secondValue = 0;     // second needle while secondNeedle is 1
  int32_t size = 0;            // half face width and ring radius: 60, 70, 100
  int32_t needleLength = 0;
  int32_t backColour = 0;      // 0x00BBGGRR
  int32_t minValue = 0;        // at 45 degrees; above maxValue reverses the scale
  int32_t warnFrom = 0;
  int32_t alarmFrom = 0;
  int32_t maxValue = 0;        // at 315 degrees
  int32_t majorDivisions = 0;  // labelled intervals
  int32_t minorTicks = 0;      // tick intervals over 270 degrees
  std::string label;           // printed on the face
  std::string menuName;        // popup item text, followed there by " Gauge"
  int32_t normalColour = 0;
  int32_t warnColour = 0;
  int32_t alarmColour = 0;
  int32_t decimals = 0;        // 0, 1, 2: value, value / 10, value / 100
  int32_t extraDecimals = 0;
  int32_t textUp = 0;          // 1: label and value higher, extraValue shown
  int32_t peakValue = 0;
  int32_t peakEnabled = 0;     // "Hold Peak"
  int32_t peakShortHold = 0;   // "Hold Peak short": a held peak decays
  int32_t menuId = 0;          // item number in the slot popups
  int32_t peakHoldCounter = 0;
  int32_t secondNeedle = 0;
};

struct BarRecord {
  int32_t image = 0;           // created anew on every drawing
  int32_t value = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t backColour = 0;
  int32_t minValue = 0;        // left / bottom end; above maxValue reverses the bar
  int32_t warnPercent = 0;     // zone starts in percent of the bar length
  int32_t alarmPercent = 0;
  int32_t maxValue = 0;
  int32_t divisions = 0;       // scale-label intervals of a vertical bar
  std::string label;           // caption; popup item text followed by " Bar"
  int32_t captioned = 0;
  int32_t barStyle = 0;        // tens: 1 filled, 2 marker; units 1: frame and ticks
  std::string unit;
  int32_t limitValue = 0;      // caption red at or beyond it
  int32_t decimals = 0;
  int32_t normalColour = 0;
  int32_t warnColour = 0;
  int32_t alarmColour = 0;
  int32_t menuId = 0;          // item number in the real-time bar popups, else 0
};

// The records in catalogue order: 37 small, 20 medium, 5 large gauges.
#define K29_GAUGE_RECORDS(X)                                                            \
  X(smallRpmGauge) X(smallAfrGauge) X(smallLambdaGauge) X(smallBoostGauge)              \
  X(smallKnockGauge) X(smallInjGauge) X(smallDutyGauge) X(smallWaterGauge)              \
  X(smallAirGauge) X(smallTpsGauge) X(smallExhaustGauge) X(smallIgnGauge)               \
  X(smallTpsAccGauge) X(smallMapAccGauge) X(smallInjIntGauge) X(smallIgnMeasGauge)      \
  X(smallEcuTempGauge) X(smallRpmDiffGauge) X(smallBoostDiffGauge) X(smallSpeedGauge)   \
  X(smallGearSpeedGauge) X(smallFuelPer100KmGauge) X(smallFuelGauge)                    \
  X(smallFuelPerHourGauge) X(smallItcGauge) X(smallAccelGauge) X(smallInjAfGauge)       \
  X(smallBatteryGauge) X(smallAirPressureGauge) X(smallOilPressureGauge)                \
  X(smallOilTempGauge) X(smallMafGauge) X(smallKnock1Gauge) X(smallKnock2Gauge)         \
  X(smallKnock3Gauge) X(smallKnock4Gauge) X(smallKnock5Gauge)                           \
  X(mediumRpmGauge) X(mediumAfrGauge) X(mediumBoostGauge) X(mediumKnockGauge)           \
  X(mediumInjGauge) X(mediumDutyGauge) X(mediumWaterGauge) X(mediumAirGauge)            \
  X(mediumTpsGauge) X(mediumExhaustGauge) X(mediumIgnGauge) X(mediumOilTempGauge)       \
  X(mediumOilPressureGauge) X(mediumFuelGauge) X(mediumFuelPerHourGauge)                \
  X(mediumSpeedGauge) X(mediumBatteryGauge) X(mediumEcuTempGauge)                       \
  X(mediumFuelPer100KmGauge) X(mediumItcGauge)                                          \
  X(largeRpmGauge) X(largeAfrGauge) X(largeBoostGauge) X(largeKnockGauge)               \
  X(largeSpeedGauge)

// The records in catalogue order: 4 logging bars, 21 real-time bars, 9 tuning bars.
#define K29_BAR_RECORDS(X)                                                              \
  X(logRpmBar) X(logLoadBar1) X(logLoadBar2) X(logTimeBar)                              \
  X(rtRpmBar) X(rtInjTimeBar) X(rtIgnTimeBar) X(rtTpsBar) X(rtBatteryBar) X(rtDutyBar)  \
  X(rtLoadBar) X(rtIgnKnockBar) X(rtKnockBar) X(rtBoostPwmBar) X(rtTpsAccBar)           \
  X(rtInjWarmUpBar) X(rtInjPostStartBar) X(rtInjWaterBar) X(rtInjExhaustBar)            \
  X(rtExhaustTempBar) X(rtIgnAirBar) X(rtIgnWaterBar) X(rtIgnBoostBar) X(rtIgnMeasBar)  \
  X(rtIdlePwmBar)                                                                       \
  X(afrBar) X(targetAfrBar) X(boostBar) X(targetBoostBar) X(injAccBar) X(tpsAccBar)     \
  X(tpsBar) X(mapAccBar) X(afrBar2)

#define K29_DECLARE_GAUGE(name) extern GaugeRecord name;
#define K29_DECLARE_BAR(name) extern BarRecord name;
K29_GAUGE_RECORDS(K29_DECLARE_GAUGE)
K29_BAR_RECORDS(K29_DECLARE_BAR)
#undef K29_DECLARE_GAUGE
#undef K29_DECLARE_BAR

inline constexpr int kGaugeRecordCount = 62;
inline constexpr int kBarRecordCount = 34;

// Every record in catalogue order.
std::span<GaugeRecord* const> AllGaugeRecords();
std::span<BarRecord* const> AllBarRecords();
// The record of that name ("smallRpmGauge"), nullptr for an unknown name.
GaugeRecord* FindGaugeRecord(std::string_view name);
BarRecord* FindBarRecord(std::string_view name);
// The name of a catalogue record, "" for any other.
std::string_view GaugeRecordName(const GaugeRecord& record);
std::string_view BarRecordName(const BarRecord& record);

// Write the catalogue description into every record (see the .cpp); values, held
// peaks and slots stay as they are and nothing is drawn. Also after a MAP file load.
int InitGaugeRecords();
int InitBarRecords();
// Both boost bars take this limit (the receiver's "mab" line).
void ApplyBoostLimitToBars(int32_t kpa);

}  // namespace k29
