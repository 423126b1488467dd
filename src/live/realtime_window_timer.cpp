/*
 * Refreshes the real-time window every 90 ms. Each tick goes through the log session, which is
 * given the sampling function: it converts the live values, copies them into the gauge and bar
 * records, draws the slots and writes the value texts. After that the tick shows the active map
 * set, the sensor errors and the warnings from the same global Live values. Tables pair records,
 * texts and flags with their sources. Remembered drawings spare images that would not change, so
 * they must be forgotten when the window is built anew.
 */
#include "live/realtime_window_timer.h"

#include <iterator>

#include "core/window_loop.h"
#include "ecu_link/live_values.h"
#include "live/bar_drawing.h"
#include "live/display_slots.h"
#include "live/gauge_catalogue.h"
#include "live/gauge_faces.h"
#include "live/realtime_cells.h"
#include "logging/log_session.h"
#include "platform/ui.h"

namespace k29 {

// The tick passes it by reference into the warning step. Starting or stopping the timer does not
// reset it, so a hold still running at closing goes on at the next opening.
int32_t RealTimeWarningHold = 0;

namespace {

constexpr int kTimerId = 2;
constexpr int kTimerPeriodMs = 90;

// Position n of the gauges is drawn into 1421 + n, of the bars into 1429 + n.
constexpr int kGaugeGadgetBefore = 1421;
// Slots count from 1: gauges 1 to 8 fill 1422 to 1429, and bar 1 follows at 1430.
constexpr int kBarGadgetBefore = 1429;

constexpr int kInjectionValueText = 1439;
constexpr int kMapSetNameText = 1441;
constexpr int kPositionText = 1451;
constexpr int kIgnitionValueText = 1455;
constexpr int kWarningHeader = 1452;
constexpr int kWarningText = 1453;
constexpr int kSensorHeader = 1467;
constexpr int kSensorText = 1468;

constexpr const char* kAttention = "Attention";

// ---- The copy ------------------------------------------------------------------------------------
template <typename Record>
struct LiveCopy {
  Record* record;
  // A function rather than a stored number, so that each copy reads Live afresh.
  int32_t (*value)();
};

// In the order of the copy; the oil pressure has no live source and shows 0.
GaugeRecord* const kCopiedGauges[] = {
    &mediumAfrGauge,      &mediumBoostGauge,  &mediumTpsGauge,         &mediumAirGauge,
    &mediumItcGauge,      &mediumWaterGauge,  &mediumRpmGauge,         &mediumDutyGauge,
    &mediumKnockGauge,    &mediumExhaustGauge, &mediumInjGauge,        &mediumIgnGauge,
    &mediumFuelGauge,     &mediumFuelPerHourGauge, &mediumEcuTempGauge, &mediumSpeedGauge,
    &mediumOilPressureGauge, &largeRpmGauge,  &largeAfrGauge,          &largeKnockGauge,
    &largeBoostGauge,
};

// The second needles: the targets beside the measured values.
const LiveCopy<GaugeRecord> kSecondNeedles[] = {
    {&mediumAfrGauge, [] { return Live.targetAfr; }},
    {&mediumBoostGauge, [] { return Live.targetBoost; }},
    {&largeAfrGauge, [] { return Live.targetAfr; }},
};

// The exhaust temperature bar is offered in the popup but fed by nothing: it shows 0.
const LiveCopy<BarRecord> kBarCopies[] = {
    {&rtTpsBar, [] { return Live.tpsPercent; }},
    {&rtRpmBar, [] { return Live.engineRpm; }},
    {&rtTpsAccBar, [] { return Live.tpsAccel; }},
    {&mapAccBar, [] { return Live.mapAccel; }},
    {&rtInjTimeBar, [] { return Live.injTime / 10; }},   // 0.1 ms
    {&rtIgnTimeBar, [] { return Live.ignTime; }},
    {&rtKnockBar, [] { return Live.knockPeak; }},
    {&rtIgnKnockBar, [] { return Live.ignKnockRetard; }},
    {&rtBatteryBar, [] { return BatteryVolts(Live.batteryMv); }},
    {&rtDutyBar, [] { return Live.injDutyPercent; }},
    {&rtLoadBar, [] { return Live.loadMv; }},
    {&rtIgnWaterBar, [] { return Live.ignWaterCorr; }},
    {&rtIgnAirBar, [] { return Live.ignAirCorr; }},
    {&rtIgnBoostBar, [] { return Live.ignBoostCorr; }},
    {&rtInjWarmUpBar, [] { return Live.injWarmUpEffPercent; }},
    {&rtInjPostStartBar, [] { return Live.injPostStartPercent; }},
    {&rtInjWaterBar, [] { return Live.injWaterCorrPercent; }},
    {&rtInjExhaustBar, [] { return Live.injExhaustCorrPercent; }},
    {&rtBoostPwmBar, [] { return Live.boostPwm; }},
    {&rtIgnMeasBar, [] { return Live.ignMeasured; }},
    {&rtIdlePwmBar, [] { return Live.idlePwm; }},
};

// ---- The texts -----------------------------------------------------------------------------------
struct RealTimeText {
  int gadget;
  std::string (*text)();
};

// injTime counts hundredths of a millisecond: 250 is 2.5 ms here and becomes 25 tenths in the bar
// copy above.
const RealTimeText kTexts[] = {
    {1443, [] { return FormatScaledValue(Live.injTime, 2); }},   // ms
    {1445, [] { return std::to_string(Live.injDutyPercent); }},
    {1447, [] { return std::to_string(Live.rpmErrorCount); }},
    {1449, [] { return std::to_string(Live.knockCount); }},
    {1457, [] { return std::to_string(Live.ignTime); }},
    {1466, [] { return std::to_string(Live.ignErrorCount); }},
    {1470, [] { return std::to_string(Live.gear); }},
    {1472, [] { return std::to_string(Live.gearIndex); }},
};

// ---- Sensor errors and warnings ------------------------------------------------------------------
struct SensorErrorRow {
  int32_t LiveValues::*flag;
  const char* text;
};

// The order is the priority: with both the sync and the TPS flag set only "Sync Sensor" shows, and
// "TPS Sensor" follows once the first flag is back at 0.
constexpr SensorErrorRow kSensorErrors[] = {
    {&LiveValues::syncSensorError, "Sync Sensor"}, {&LiveValues::rpmSensorError, "RPM Sensor"},
    {&LiveValues::waterSensorError, "WAT Sensor"}, {&LiveValues::airSensorError, "AIR Sensor"},
    {&LiveValues::tpsSensorError, "TPS Sensor"},
};

// This window's rev warning has a fixed limit, not the calibration's rev limit.
constexpr int32_t kRpmWarningLimit = 7000;
// 7000 itself raises nothing, 7001 does.
bool FixedRpmWarningRaised() { return Live.engineRpm > kRpmWarningLimit; }

// Only the knock rule carries hold ticks; the others have 0.
constexpr WarningRule kWarnings[] = {
    {KnockWarningRaised, "! Knock !", kKnockWarningHoldTicks},
    {WaterWarningRaised, "! Water !", 0},
    {FixedRpmWarningRaised, "! RPM !", 0},
    {BoostWarningRaised, "! Boost !", 0},
    {AirWarningRaised, "! AIR !", 0},
    {ExhaustWarningRaised, "Exhaust", 0},
};

// A bar whose drawing would not change keeps the image its gadget shows.
DrawnBars drawnBars;
DrawnGauges drawnGauges;

// When there are no texts for the reported number, the four fields keep what an earlier tick
// wrote.
void ShowActiveMapSet() {
  const std::optional<ActiveMapTexts> texts = ActiveMapSetTexts(Live.activeMapSet);
  if (!texts) return;
  ShowText(kMapSetNameText, texts->name);
  ShowText(kPositionText, texts->position);
  ShowText(kInjectionValueText, texts->injection);
  ShowText(kIgnitionValueText, texts->ignition);
}

}  // namespace

void StartRealTimeTuningWindowTimer() {
  plat::AddWindowTimer(RealTimeTuningWindowNo, kTimerId, kTimerPeriodMs, OnRealTimeTuningWindowTimer);
}

void StopRealTimeTuningWindowTimer() { plat::RemoveWindowTimer(RealTimeTuningWindowNo, kTimerId); }

void ForgetRealTimeDrawings() {
  drawnBars.Forget();
  drawnGauges.Forget();
}

// Fills the records whether or not a slot shows them, so a record picked from a popup already
// holds a value. ConvertLiveSample must come first, since converted values such as tpsPercent are
// read here.
int CopyLiveValuesToRealTimeDisplays() {
  CopyLiveGaugeValues(kCopiedGauges);
  for (const auto& c : kSecondNeedles) c.record->secondValue = c.value();
  for (const auto& c : kBarCopies) c.record->value = c.value();
  return 0;
}

// Evaluates the same table the sample writes from, but touches no gadget.
std::vector<std::pair<int, std::string>> RealTimeWindowTexts() {
  std::vector<std::pair<int, std::string>> texts;
  texts.reserve(std::size(kTexts));
  for (const RealTimeText& t : kTexts) texts.emplace_back(t.gadget, t.text());
  return texts;
}

// The order matters: converted values feed the records, and the slots are drawn from the records.
// Drawing before the copy would show the values of the previous tick.
void SampleRealTimeTuningWindow() {
  ConvertLiveSample();
  CopyLiveValuesToRealTimeDisplays();
  DrawGaugeSlots(RealTimeGaugeSlots, kGaugeGadgetBefore, RealTimeTuningWindowNo, drawnGauges);
  for (int n = 1; n <= RealTimeBarSlots.count(); ++n) {
    drawnBars.DrawVertical(kBarGadgetBefore + n, RealTimeBarSlots[n]);
  }
  for (const RealTimeText& t : kTexts) ShowText(t.gadget, t.text());
}

// The steps after the log session's tick judge the values it leaves in Live, so they belong behind
// it.
void OnRealTimeTuningWindowTimer() {
  LogSessionTick(LogHost::RealTimeStrip, SampleRealTimeTuningWindow);
  ShowActiveMapSet();
  ShowAttentionFields(kSensorHeader, kSensorText, RealTimeSensorErrorLook());
  // An empty result means a warning is being held: the fields stay untouched rather than being
  // cleared.
  if (const auto look = StepRealTimeWarning(RealTimeWarningHold)) {
    ShowAttentionFields(kWarningHeader, kWarningText, *look);
  }
}

FieldLook RealTimeSensorErrorLook() {
  for (const SensorErrorRow& row : kSensorErrors) {
    if (Live.*(row.flag) != 0) return {row.text, true};
  }
  return {};
}

std::optional<FieldLook> StepRealTimeWarning(int32_t& hold) { return StepHeldWarning(kWarnings, hold); }

// The header is derived from the look of the text, so the two fields cannot disagree: a red "! RPM
// !" gets "Attention" above it, and a look that is not red gets a header at rest.
void ShowAttentionFields(int headerGadget, int textGadget, const FieldLook& look) {
  ShowFieldLook(headerGadget, look.red ? FieldLook{kAttention, true} : FieldLook{});
  ShowFieldLook(textGadget, look);
}

}  // namespace k29
