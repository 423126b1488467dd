// The TuningWindow's 90-ms timer: the only place where the window follows the engine.
// Each tick converts the live values, draws the gauges and the graphs of the tab shown,
// writes the value boxes and the warnings, keeps the title and the status bar current,
// runs the log strip's recording and playback, and serves the print and bitmap requests.
//
// The pieces that decide what to show are plain functions below, testable without a
// window; OnTuningWindowTimer wires them to the gadgets.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace k29 {

struct LiveValues;

// 1 while the TuningWindow's loop runs, else 0.
extern int32_t TuningWindowOpen;

// Accumulators of the timer, kept over reopenings of the window.
extern int32_t rateWindowMs;      // ms since the last once-a-second update
extern int32_t statusRefreshMs;   // ms since the last status refresh
extern int32_t warningHoldTicks;  // ticks for which the knock warning stays

// The TuningWindowTimer callback. Also run by SendEcuValue during long series of
// sends while the TuningWindow is open.
void OnTuningWindowTimer();

// The sample step of one tick: conversions, live cells, duty and lambda percent, the
// gauges, the extra boxes, the tab shown, and the 2-D / 3-D windows while open. The log
// engine runs it once a tick, before it writes or after it reads a record.
void TuningSampleStep();

// Forgets which graphs and bars the timer drew, so that the next tick draws all of the
// tab shown again.
void ForgetTuningTimerDrawings();

// ---- Colours of the value boxes (backgrounds, 0x00BBGGRR) --------------------------------------
inline constexpr uint32_t kBoxOrange = 0x0080FF;
inline constexpr uint32_t kBoxGrey = 0xC7C0C4;
inline constexpr uint32_t kBoxRed = 0x0000FF;
inline constexpr uint32_t kBoxWhite = 0xFFFFFF;
inline constexpr uint32_t kMapSetAColour = 0xFFFFFF;
inline constexpr uint32_t kMapSetBColour = 0xC6FFFF;
inline constexpr uint32_t kKnockMarkColour = 0xFF00FF;

// ---- Once a second -------------------------------------------------------------------------------
// The millisecond clock's difference now - last, wrapping as the 32-bit clock does.
int32_t ClockDelta(int32_t now, int32_t last);
// lines x 1000 / windowMs, truncating; 0 for a window of no time.
int32_t ValuesPerSecond(int32_t lines, int32_t windowMs);
// Window 2's title by the map set the ECU runs (mapSetA 1: set A) and MapChanged.
std::string TuningTitleText(int32_t mapSetA, int32_t mapChanged, int32_t valuesPerSecond,
                            int32_t transferErrors, int32_t syncErrors);
// The maps' and curve groups' background colours for the map set the ECU runs.
void ApplyMapSetColours(int32_t mapSetA);

// ---- Knock marker ----------------------------------------------------------------------------------
// With the marker on and a knock reported: clears knockEvent and paints cell
// knockCellIndex of the ignition map's knock layer when it is one of its cells. Returns
// whether a cell was painted. With the marker off the report waits.
bool ApplyKnockMarker(int32_t markerOn, LiveValues& live);

// ---- The live computations --------------------------------------------------------------------------
// injLambdaCorr as a percentage of injCalcTime (firmware up to 20 sends it in 0.01 ms),
// else the value itself; 0 without a calculated time.
int32_t ComputeInjLambdaPercent(int32_t injLambdaCorr, int32_t injCalcTime, int32_t firmware);

// ---- Texts of the boxes -----------------------------------------------------------------------------
// value / 10^decimals as a 32-bit float, written with exactly `decimals` digits.
std::string DecimalText(int32_t value, int decimals);
// "VE MAP", "IDLE MAP", "WOT MAP", "CRANK", "ALS MAP"; "undef" for other values.
std::string_view ActiveMapSetText(int32_t activeMapSet);
// The lambda correction: / 100 with two decimals up to firmware 20, else the percentage
// (followed by `percentSuffix`).
std::string LambdaCorrectionText(int32_t injLambdaCorr, int32_t firmware, std::string_view percentSuffix = "");
// injLambdaPercent + "%" while a calculated time is there, else "0%".
std::string LambdaPercentText(int32_t injLambdaPercent, int32_t injCalcTime);

// How a box shows its value.
enum class BoxFormat : uint8_t {
  Plain,         // the whole value
  Decimals1,     // / 10, one decimal
  Decimals2,     // / 100, two decimals
  Decimals3,     // / 1000, three decimals
  Lambda,        // afr / 10 / 14.7, two decimals
  MapSetName,    // ActiveMapSetText
  LambdaCorr,    // LambdaCorrectionText (suffix after the percentage only)
  LambdaPercent, // LambdaPercentText
  OnOff,         // "on" for 1, else "off"
  OverrideValue, // the last VE / idle value of the map set running, else 0.00
  SensorMv,      // the millivolts, or "Error" while the sensor's error flag is set
};
enum class BoxColour : uint8_t {
  Keep,          // the box keeps its colour
  GreyOrange,    // grey for a value of 0, else orange
  ClosedLoop,    // orange while lambda closed loop is on, else grey
  ErrorWhite,    // red with "Error", else white
};
// One value box of a tab: a LiveValues member or a calibration value.
struct TuningBox {
  int gadget;
  int32_t LiveValues::* member;   // nullptr: `global`
  const int32_t* global;
  BoxFormat format;
  const char* suffix;
  BoxColour colour;
  int32_t LiveValues::* errorFlag;   // SensorMv only
};
struct BoxText {
  std::string text;
  int32_t back = -1;   // -1: unchanged
};
BoxText TuningBoxText(const TuningBox& box, const LiveValues& live);

// ---- The tabs ----------------------------------------------------------------------------------------
enum class ReloadCall : uint8_t { OptionGroups, Checkboxes, SpinGadgets, LimitSliders };
struct TabBar {
  int gadget;
  struct BarRecord* record;
};
// What the timer shows on one tab besides its graphs (which come from FocusedGrids()).
struct TuningTabContent {
  std::span<const TuningBox> boxes;
  std::span<const TabBar> bars;
  std::span<const ReloadCall> reload;
};
// The tab's boxes, bars and reload set; empty for a tab without any.
TuningTabContent TuningTabContentOf(int tab);

// ---- Warnings ----------------------------------------------------------------------------------------
struct WarningText {
  std::string text;
  uint32_t back = 0;
};
// Box 408: knock (held 20 ticks), rpm above the limit, hot intake air, else empty on
// orange. Nothing while a knock warning is held; holdTicks counts down by one a tick.
std::optional<WarningText> StepKnockWarning(const LiveValues& live, int32_t revLimit, int32_t& holdTicks);
// Box 409: sync sensor error, hot water, boost above the emergency limit, else the rpm
// count on orange.
WarningText SensorWarning(const LiveValues& live, int32_t emergencyMaxBoost);

// ---- Print-all and save-all walks -------------------------------------------------------------------
// One tick of a walk whose countdown is `countdown`: its tens digit is the tab, its units
// digit the phase. `selectPhase` selects the tab, `actPhase` prints or saves it. Tabs
// above lastTab are neither selected nor printed.
struct WalkStep {
  int selectTab = -1;   // -1: no change
  bool act = false;
  int actTab = -1;
};
WalkStep AllTabsWalkStep(int32_t countdown, int selectPhase, int actPhase, int32_t lastTab);
inline constexpr int32_t kPrintAllCountdown = 135;
inline constexpr int32_t kSaveAllCountdown = 140;

}  // namespace k29
