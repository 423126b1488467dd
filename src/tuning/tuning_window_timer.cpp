/*
 * Keeps window 2 current on each timer tick. The tick measures elapsed time, refreshes the title
 * and status bar when their time sums are full, marks knock in the ignition map, hands the sample
 * step to the log engine, then shows warnings and serves print and screenshot requests. The sample
 * step derives values from Live, draws gauges and fills the selected tab from a constant table of
 * boxes, bars and reload calls. Graphs are compared with a copy of what was last drawn, so
 * unchanged ones cost no drawing. Text, colour and timing rules sit in functions that take their
 * inputs as arguments.
 */
#include "tuning/tuning_window_timer.h"

#include <array>
#include <tuple>
#include <unordered_map>

#include "core/about_window.h"
#include "core/calibration.h"
#include "core/map_catalogue.h"
#include "core/number_reader.h"
#include "core/printing.h"
#include "core/program_state.h"
#include "core/screen_bitmaps.h"
#include "core/status_bars.h"
#include "core/window_loop.h"
#include "ecu_link/connection_supervisor.h"
#include "ecu_link/link_state.h"
#include "ecu_link/live_values.h"
#include "ecu_link/senders.h"
#include "live/bar_drawing.h"
#include "live/display_slots.h"
#include "live/gauge_catalogue.h"
#include "logging/log_session.h"
#include "logging/logging_state.h"
#include "platform/host.h"
#include "platform/ui.h"
#include "tuning/dial_gauges.h"
#include "tuning/injector_duty.h"
#include "tuning/map_graphs.h"
#include "tuning/sensor_conversions.h"
#include "tuning/setup_refresh.h"
#include "tuning/tuning_loop.h"
#include "tuning/tuning_services.h"
#include "tuning/tuning_state.h"
#include "tuning/tuning_window.h"
#include "core/number_text.h"

namespace k29 {

int32_t TuningWindowOpen = 0;
// Milliseconds summed since the last title refresh. It is also the divisor of the rate, so it must
// be cleared together with ReceivedLineCount.
int32_t rateWindowMs = 0;
int32_t statusRefreshMs = 0;
// Ticks for which the knock message still stays up; StepKnockWarning changes it through a
// reference.
int32_t warningHoldTicks = 0;

namespace {

constexpr int kRateWindowMs = 1000;
constexpr int kStatusRefreshMs = 500;
constexpr int32_t kKnockHoldTicks = 20;
constexpr int kMap3dGadget = 1545;

// Adds in 64 bits and clamps, because signed overflow is undefined in C++. INT32_MAX plus 5 stays
// INT32_MAX.
int32_t AddClamped(int32_t a, int32_t b) {
  const int64_t s = int64_t{a} + b;
  return static_cast<int32_t>(s > INT32_MAX ? INT32_MAX : (s < INT32_MIN ? INT32_MIN : s));
}

// ---- The tab table ------------------------------------------------------------------------------
using L = LiveValues;
using F = BoxFormat;
using C = BoxColour;

// Stores a pointer to member rather than a value, so one constant table can be read against
// whichever LiveValues is passed to TuningBoxText.
constexpr TuningBox Box(int gadget, int32_t L::* member, F format = F::Plain, const char* suffix = "",
                        C colour = C::Keep) {
  return {gadget, member, nullptr, format, suffix, colour, nullptr};
}
// For a value that lives outside LiveValues. The address is kept, so the box shows what the
// variable holds at the time of the tick.
constexpr TuningBox Global(int gadget, const int32_t* value) {
  return {gadget, nullptr, value, F::Plain, "", C::Keep, nullptr};
}
// Pairs a millivolt reading with its error flag; a non-zero flag replaces the number with "Error"
// on red.
constexpr TuningBox SensorBox(int gadget, int32_t L::* mv, int32_t L::* error) {
  return {gadget, mv, nullptr, F::SensorMv, "", C::ErrorWhite, error};
}

// Box 445 names activeMapSet but does not print it: OverrideValue uses it to choose which stored
// value appears. Box 397 is the live value beside the page title, as listed in kMapPageTexts.
const TuningBox kInjectionBoxes[] = {
    Box(394, &L::waterTemp),
    Box(393, &L::exhaustTemp),
    Box(403, &L::injTime, F::Decimals2),
    Box(405, &L::injDutyPercent, F::Plain, " %"),
    Box(410, &L::afr, F::Decimals1),
    Box(412, &L::ignTime),
    Box(414, &L::knockPeak),
    Box(416, &L::tpsPercent, F::Plain, " %"),
    Box(418, &L::injAccelCorr, F::Decimals1, "", C::GreyOrange),
    Box(420, &L::injWarmUpEffPercent, F::Plain, " %", C::GreyOrange),
    Box(422, &L::injWaterCorrPercent, F::Plain, " %", C::GreyOrange),
    Box(424, &L::injExhaustCorrPercent, F::Plain, " %", C::GreyOrange),
    Box(426, &L::injPostStartPercent, F::Plain, " %", C::GreyOrange),
    Box(445, &L::activeMapSet, F::OverrideValue, "", C::GreyOrange),
    Box(449, &L::injLambdaCorr, F::LambdaCorr, " %", C::ClosedLoop),
    Box(451, &L::injCalcTime, F::Decimals2),
    Box(1317, &L::afr, F::Lambda),
    Box(1220, &L::activeMapSet, F::MapSetName),
    Box(397, &L::injMapValue),
};

const TuningBox kIgnitionBoxes[] = {
    Box(235, &L::waterTemp),
    Box(234, &L::boostKpa),
    Box(434, &L::itcTemp),
    Box(438, &L::ignTime),
    Box(440, &L::ignSpin, F::Plain, "", C::GreyOrange),
    Box(442, &L::ignRev, F::Plain, "", C::GreyOrange),
    Box(444, &L::ignWaterCorr, F::Plain, "", C::GreyOrange),
    Box(448, &L::ignBoostCorr, F::Plain, "", C::GreyOrange),
    Box(453, &L::ignAirCorr, F::Plain, "", C::GreyOrange),
    Box(455, &L::ignDecel, F::Plain, "", C::GreyOrange),
    Box(1232, &L::ignLaunch, F::Plain, "", C::GreyOrange),
    Box(1226, &L::knockCount),
    Box(646, &L::activeMapSet, F::MapSetName),
    Box(1231, &L::ignMapValue),
};

const TuningBox kBoostPwmBoxes[] = {
    Box(463, &L::boostPwm),
    Box(465, &L::boostPwmMapValue),
    Box(467, &L::boostKpa),
    Box(469, &L::targetBoost),
    Global(471, &emergencyMaxBoostKpa),
    Box(473, &L::tpsPercent, F::Plain, " %"),
    Box(612, &L::boostPwmMapValue),
};

const TuningBox kBoostTpsBoxes[] = {
    Box(486, &L::waterTemp),
    Box(485, &L::itcTemp),
    Box(491, &L::boostKpa),
    Box(493, &L::boostMapValue),
    Box(495, &L::boostWaterCorr),
    Box(497, &L::boostAirCorr),
    Box(499, &L::boostPwm),
    Box(501, &L::tpsPercent, F::Plain, " %"),
    Box(503, &L::boostPwmMapValue),
    Box(1381, &L::boostErrorFlag),
};

// The LambdaCorr box has no suffix here, unlike box 449 on the injection page, so newer firmware
// shows a bare number on this page.
const TuningBox kLambdaBoxes[] = {
    Box(520, &L::injTime, F::Decimals2),
    Box(572, &L::injDutyPercent, F::Plain, "%"),
    Box(574, &L::afr, F::Decimals1),
    Box(584, &L::injLambdaCorr, F::LambdaCorr),
    Box(576, &L::targetAfr, F::Decimals1),
    Box(587, &L::injLambdaPercent, F::LambdaPercent),
    Box(583, &L::targetAfr, F::Decimals1),
    Box(1217, &L::activeMapSet, F::MapSetName),
};

// Boxes 1357, 1359, 1361 and 1363 are also in kHiddenTuningGadgets; their text is still written as
// long as the gadgets exist.
const TuningBox kIdleWotBoxes[] = {
    Box(1190, &L::injLambdaCorr, F::LambdaCorr),
    Box(1192, &L::injLambdaPercent, F::LambdaPercent),
    Box(1278, &L::probePumpCurrent, F::Decimals2),
    Box(1280, &L::probeResistance),
    Box(1282, &L::probeHeaterCurrent, F::Decimals3),
    Box(1284, &L::probeHeaterPwm),
    Box(1357, &L::injCalcTime, F::Decimals2),
    Box(1359, &L::reqFuel),
    Box(1361, &L::airDensity),
    Box(1363, &L::injMapTime),
    Box(1413, &L::cylinderAccel1, F::Decimals2),
    Box(1415, &L::cylinderAccel2, F::Decimals2),
    Box(1417, &L::cylinderAccel3, F::Decimals2),
    Box(1419, &L::cylinderAccel4, F::Decimals2),
    Box(1421, &L::cylinderAccel5, F::Decimals2),
    Box(608, &L::activeMapSet, F::MapSetName),
};

const TuningBox kWarmupBoxes[] = {
    Box(1143, &L::injWarmUpEffPercent, F::Plain, " %"),
    Box(1149, &L::injWarmUpPercent, F::Plain, " %"),
    Box(1145, &L::injPostStartPercent, F::Plain, " %"),
    Box(1173, &L::targetRpm),
    Box(1175, &L::idlePwm),
    Box(1147, &L::waterTemp),
    Box(1328, &L::aux1In, F::OnOff),
    Box(1196, &L::injLambdaCorr, F::LambdaCorr),
    Box(1198, &L::injLambdaPercent, F::LambdaPercent),
};

const TuningBox kAccelBoxes[] = {
    Box(1044, &L::injColdAccelPercent, F::Plain, " %"),
    Box(1046, &L::waterTemp),
};

const TuningBox kSet1Boxes[] = {
    Box(969, &L::gearIndex),
};

// Raw millivolts come first, then the converted readings. Boost, exhaust and altitude have no
// error flag here, so their millivolts are printed as plain numbers.
const TuningBox kSet3Boxes[] = {
    SensorBox(763, &L::waterTempMv, &L::waterSensorError),
    SensorBox(773, &L::airTempMv, &L::airSensorError),
    SensorBox(817, &L::itcTempMv, &L::itcSensorError),
    SensorBox(783, &L::tpsMv, &L::tpsSensorError),
    Box(793, &L::boostMv),
    Box(807, &L::exhaustTempMv),
    Box(827, &L::altitudeMv),
    Box(764, &L::waterTemp),
    Box(774, &L::airTemp),
    Box(784, &L::tpsPercent),
    Box(794, &L::boostKpa),
    Box(808, &L::exhaustTemp),
    Box(818, &L::itcTemp),
    Box(828, &L::altitudeM),
};

// Each pair ties a gadget to a shared bar record. The same afrBar is drawn into a different gadget
// on the Lambda, Idle/Wot and WU tabs.
const TabBar kBoostTpsBars[] = {{1244, &boostBar}, {1245, &targetBoostBar}};
const TabBar kLambdaBars[] = {{581, &afrBar}, {582, &targetAfrBar}};
const TabBar kIdleWotBars[] = {{1188, &afrBar}, {1189, &targetAfrBar}};
const TabBar kWarmupBars[] = {{1194, &afrBar}, {1195, &targetAfrBar}};
const TabBar kAccelBars[] = {{1062, &injAccBar}, {1063, &tpsAccBar}, {1065, &tpsBar}, {1064, &afrBar2}};

using R = ReloadCall;
// The calls run in array order when a setup reload is served; the three lists differ only in what
// precedes the check boxes.
constexpr ReloadCall kChecksSpins[] = {R::Checkboxes, R::SpinGadgets};
constexpr ReloadCall kGroupsChecksSpins[] = {R::OptionGroups, R::Checkboxes, R::SpinGadgets};
constexpr ReloadCall kSlidersChecksSpins[] = {R::LimitSliders, R::Checkboxes, R::SpinGadgets};

// Indexed directly by tab number, so the rows must stay in TuningTab order. An empty third list
// means the tab never serves a reload request, which then stays pending until a tab with a list is
// shown.
const TuningTabContent kTabs[] = {
    {kInjectionBoxes, {}, {}},                          // Injection
    {kIgnitionBoxes, {}, {}},                           // Ignition
    {kBoostPwmBoxes, {}, kChecksSpins},                 // Bst-PWM
    {kBoostTpsBoxes, kBoostTpsBars, {}},                // Bst-TPS
    {kLambdaBoxes, kLambdaBars, kGroupsChecksSpins},    // Lambda
    {kIdleWotBoxes, kIdleWotBars, kChecksSpins},        // Idle/Wot
    {kWarmupBoxes, kWarmupBars, kChecksSpins},          // WU
    {kAccelBoxes, kAccelBars, kChecksSpins},            // Acc/Dec
    {{}, {}, kChecksSpins},                             // Switch
    {kSet1Boxes, {}, kSlidersChecksSpins},              // Set 1
    {{}, {}, kGroupsChecksSpins},                       // Set 2
    {kSet3Boxes, {}, {}},                               // Set 3
    {{}, {}, kGroupsChecksSpins},                       // Set 4 (removed at opening)
};

void RunReload(ReloadCall call) {
  switch (call) {
    case R::OptionGroups: RefreshSetupOptionGroups(); break;
    case R::Checkboxes: RefreshSetupCheckboxes(); break;
    case R::SpinGadgets: RefreshSetupSpinGadgets(); break;
    case R::LimitSliders: RefreshSetupLimitSliders(); break;
  }
}

// ---- Drawings that keep their image while nothing they show changed ------------------------------
// A graph is drawn from its record alone (and the "Following Cursor" state); a bar from
// its record. The timer draws one again only when that changed, or when its gadget no
// longer shows the image (a reopened window, another drawing in between).
bool SameMap(const MapTable& a, const MapTable& b) {
  // std::tie compares through references, so nothing is copied. A new MapTable field that affects
  // the drawing must be added here, or a change to it alone would leave the old picture standing.
  auto key = [](const MapTable& m) {
    return std::tie(m.values, m.markLayer, m.traceLayer, m.knockLayer, m.changeColour, m.valueMax,
                    m.valueMin, m.analogCursorX, m.analogCursorY, m.markerStyle, m.markerColour,
                    m.digitalCursorOn, m.analogCursorOn, m.cursorCell, m.editable, m.liveCell, m.cellCount,
                    m.loadCount, m.rpmCount, m.singleMarkMode, m.canvasWidth, m.canvasHeight,
                    m.backgroundColour, m.valueDecimals, m.imageNumber, m.rowMode, m.rowModeLoadIndex,
                    m.loadAxisMin, m.loadAxisMax, m.rpmAxisMin, m.rpmAxisMax, m.knockMarkerOn);
  };
  return key(a) == key(b);
}

bool SameCurve(const CurveTable& a, const CurveTable& b) {
  // Follows the same rule as the map key: a CurveTable field that changes the picture but is
  // absent here would not cause a redraw.
  auto key = [](const CurveTable& c) {
    return std::tie(c.values, c.markLayer, c.changeColour, c.mapOn, c.valueMax, c.valueMin, c.axisMax,
                    c.axisMin, c.liveAxisValue, c.markerStyle, c.markerColour, c.digitalCursorOn,
                    c.analogCursorOn, c.markerSide, c.editable, c.cursorCell, c.livePoint, c.pointCount,
                    c.canvasWidth, c.canvasHeight, c.backgroundColour, c.separatorLines, c.valueDecimals,
                    c.imageNumber, c.markAllMode, c.axisLabelMin, c.axisLabelMax, c.axisUnit, c.valueUnit,
                    c.marksPresent);
  };
  return key(a) == key(b);
}

// Holds a full copy because map records are changed in place; the pointer alone could only reveal
// a switch to another record.
struct DrawnMap {
  const MapTable* record = nullptr;
  int32_t followingCursor = 0;
  MapTable copy;
};
struct DrawnCurve {
  const CurveTable* record = nullptr;
  int32_t followingCursor = 0;
  CurveTable copy;
};
// Keyed by gadget number, not by record, since one canvas can show several records in turn, such
// as the three lambda maps on canvas 280.
std::unordered_map<int, DrawnMap> drawnMaps;
std::unordered_map<int, DrawnCurve> drawnCurves;
DrawnBars drawnBars;
DrawnGauges drawnGauges;

// Both tests are needed: the gadget may still hold the number of an image that no longer exists.
bool GadgetShows(int gadget, int32_t image) {
  return plat::GetGadgetState(gadget) == image && plat::IsImage(image);
}

void DrawMapIfChanged(int gadget, const MapTable& map) {
  auto it = drawnMaps.find(gadget);
  // The cheap tests come first, so the large field comparison runs only when record, cursor state
  // and image all match.
  if (it != drawnMaps.end() && it->second.record == &map && it->second.followingCursor == FollowingCursor &&
      GadgetShows(gadget, map.imageNumber) && SameMap(it->second.copy, map)) {
    return;
  }
  DrawMapGraph(gadget, map);
  // Stored after drawing, so the copy describes what is on screen and becomes the reference for
  // the next tick.
  drawnMaps[gadget] = DrawnMap{&map, FollowingCursor, map};
}

void DrawCurveIfChanged(int gadget, const CurveTable& curve, bool vertical) {
  auto it = drawnCurves.find(gadget);
  if (it != drawnCurves.end() && it->second.record == &curve && it->second.followingCursor == FollowingCursor &&
      GadgetShows(gadget, curve.imageNumber) && SameCurve(it->second.copy, curve)) {
    return;
  }
  if (vertical) DrawCurveGraphVertical(gadget, curve);
  else DrawCurveGraphHorizontal(gadget, curve);
  drawnCurves[gadget] = DrawnCurve{&curve, FollowingCursor, curve};
}

// ---- Gadget writes -----------------------------------------------------------------------------------
void ShowBox(int gadget, const BoxText& t) {
  // Gadgets that do not exist are skipped, so the tables may name boxes that are currently absent.
  if (!plat::IsGadget(gadget)) return;
  // A negative back colour, such as the -1 passed by WriteExtraBoxes, means the present colour is
  // kept.
  if (t.back >= 0) plat::SetControlColour(gadget, 0x000000, t.back);
  if (plat::GetGadgetText(gadget) != t.text) plat::SetGadgetText(gadget, t.text);
}

// ---- The steps of a tick ---------------------------------------------------------------------------
void OnceASecond() {
  // The rate uses the real length of the window, not an assumed second: 120 lines in 1050 ms give
  // 114. It must be computed before the counters are cleared below.
  const int32_t rate = ValuesPerSecond(ReceivedLineCount, rateWindowMs);
  plat::SetWindowTitle(TuningWindowNo, TuningTitleText(Live.mapSetA, MapChanged, rate, TransferErrorCount,
                                                       Live.syncGlitchCount));
  // Repeated with each title refresh, so the page colours follow a change of map set without a
  // separate notification.
  ApplyMapSetColours(Live.mapSetA);
  ReceivedLineCount = 0;
  rateWindowMs = 0;
}

void RefreshStatus() {
  plat::SetMenuItemChecked(kTuningMenu, kMenuOffline, EcuConnected == 0);
  plat::SetMenuItemChecked(kTuningMenu, kMenuOnline, EcuConnected != 0);
  RefreshTuningStatusDateTime();
  RefreshTuningStatusConnection();
  RefreshTuningStatusMapFile();
  RefreshTuningStatusLogFile();
  // Restarts from zero instead of subtracting 500, so a late tick causes one refresh and not a
  // burst of catch-up refreshes.
  statusRefreshMs = 0;
}

void DrawGauge(int gadget, GaugeRecord& record, bool onWindow) {
  if (!plat::IsGadget(gadget)) return;
  if (onWindow) drawnGauges.DrawOnWindow(gadget, TuningWindowNo, record);
  else drawnGauges.DrawOnImage(gadget, record);
}

void DrawGauges() {
  // Slow machines draw straight onto the window; Vista (70) always composes in an image.
  const bool onWindow = CpuClock() < 1500 && OsVersionCode != 70;
  // Slots count from 1 while the gadget array counts from 0, hence slot - 1: slot 5 uses entry 4,
  // gadget 618.
  for (int slot = 1; slot <= 4; ++slot) DrawGauge(kGaugeSlotGadgets[slot - 1], TuningGaugeSlots[slot], onWindow);
  if (TuningWindowExtended == 1) {
    for (int slot = 5; slot <= 8; ++slot) {
      DrawGauge(kGaugeSlotGadgets[slot - 1], TuningGaugeSlots[slot], onWindow);
    }
  }
  if (TuningWindowExtended2 == 1) {
    GaugeRecord* knock[5] = {&smallKnock1Gauge, &smallKnock2Gauge, &smallKnock3Gauge, &smallKnock4Gauge,
                             &smallKnock5Gauge};
    for (int k = 0; k < 5; ++k) DrawGauge(kKnockGaugeGadgets[k], *knock[k], onWindow);
  }
}

// Writes only the boxes belonging to the enabled window extensions. Speed and distance are held in
// tenths, so 873 appears as 87.3.
void WriteExtraBoxes() {
  if (TuningWindowExtended == 1) {
    ShowBox(kGearValueGadget, {std::to_string(Live.gear) + ".", -1});
    ShowBox(kSpeedValueGadget, {DecimalText(Live.vehicleSpeed, 1), -1});
    ShowBox(kDistanceValueGadget, {DecimalText(Live.odometer, 1), -1});
  }
  if (TuningWindowExtended2 == 1) {
    const int32_t times[5] = {Live.cylinderIgnTime1, Live.cylinderIgnTime2, Live.cylinderIgnTime3,
                              Live.cylinderIgnTime4, Live.cylinderIgnTime5};
    for (int k = 0; k < 5; ++k) ShowBox(kIgnitionTimeGadgets[k], {std::to_string(times[k]), -1});
  }
}

// Draws the records currently in focus on this tab. FocusedGrids supplies the gadget and grid id,
// and the canvas table supplies the orientation.
void DrawTabGraphs(int tab) {
  for (const FocusedGrid& g : FocusedGrids()) {
    if (g.tab != tab) continue;
    const TuningCanvasInfo* canvas = FindTuningCanvas(g.gadget);
    // A grid without a canvas entry is treated as a map, and a null record simply draws nothing.
    const CanvasLayout layout = canvas != nullptr ? canvas->layout : CanvasLayout::Map;
    if (layout == CanvasLayout::Map) {
      if (const MapTable* m = FocusedMapRecord(g.id)) DrawMapIfChanged(g.gadget, *m);
    } else if (const CurveTable* c = FocusedCurveRecord(g.id)) {
      DrawCurveIfChanged(g.gadget, *c, layout == CanvasLayout::VerticalCurve);
    }
  }
}

void ShowTab(int tab) {
  const TuningTabContent content = TuningTabContentOf(tab);
  // A reload waits for a tab that has a reload set.
  if (!content.reload.empty() && SetupReloadRequest == 1) {
    // Cleared before the calls run, so a request raised during the reload is kept for a later
    // tick.
    SetupReloadRequest = 0;
    for (ReloadCall call : content.reload) RunReload(call);
  }
  DrawTabGraphs(tab);
  for (const TuningBox& box : content.boxes) ShowBox(box.gadget, TuningBoxText(box, Live));
  for (const TabBar& bar : content.bars) {
    if (plat::IsGadget(bar.gadget)) drawnBars.DrawHorizontal(bar.gadget, *bar.record);
  }
}

// Gadget 408 carries the knock, rpm and air messages, while gadget 409 carries sync, water and
// boost or, failing those, the rpm count.
void ShowWarnings() {
  // An empty result means the held knock message must stay, so the box is left untouched.
  if (auto w = StepKnockWarning(Live, revLimitRpm, warningHoldTicks)) {
    ShowBox(kWaterWarningGadget, {w->text, static_cast<int32_t>(w->back)});
  }
  // During a full write the second box is not updated and keeps its last text.
  if (FullWriteRunning == 0) {
    const WarningText w = SensorWarning(Live, emergencyMaxBoostKpa);
    ShowBox(kRpmWarningGadget, {w.text, static_cast<int32_t>(w.back)});
  }
}

// Sets both tab variables along with the panel, so the next sample step fills the new tab and the
// bitmap writer receives its number.
void SelectWalkTab(int tab) {
  CurrentTab = tab;
  PreviousTab = tab;
  plat::SetGadgetState(kTuningPanel, tab);
}

void ServeRequests() {
  if (PrintRequest == 1) {
    PrintRequest = 0;
    PrintWindowScreenshot(CurrentWindow);
  }
  if (PrintAllRequest == 1) {
    // Count 35 selects tab 3 and count 30 prints it. The five ticks between let the sample step
    // fill the page before the screenshot.
    const WalkStep s = AllTabsWalkStep(PrintSaveCountdown, 5, 0, LastTab);
    if (s.selectTab >= 0) SelectWalkTab(s.selectTab);
    if (s.act) PrintWindowScreenshot(CurrentWindow);
    // The count is tested after the step, so tab 0 is still printed at count 0 before the request
    // is cleared.
    if (PrintSaveCountdown > 0) --PrintSaveCountdown;
    else PrintAllRequest = 0;
  }
  if (SaveScreenRequest == 1) {
    SaveScreenRequest = 0;
    WriteScreenBitmap(CurrentWindow, CurrentTab);
  }
  if (SaveAllScreensRequest == 1) {
    // Same walk with other phases: 27 selects tab 2 and 22 writes its bitmap. The last bitmap
    // falls at count 2, and the request ends at 0.
    const WalkStep s = AllTabsWalkStep(PrintSaveCountdown, 7, 2, LastTab);
    if (s.selectTab >= 0) SelectWalkTab(s.selectTab);
    if (s.act) WriteScreenBitmap(CurrentWindow, CurrentTab);
    if (PrintSaveCountdown > 0) --PrintSaveCountdown;
    else SaveAllScreensRequest = 0;
  }
}

}  // namespace

// ---- Pure pieces ---------------------------------------------------------------------------------------
int32_t ClockDelta(int32_t now, int32_t last) {
  // Subtracts as unsigned so the difference survives a wrap of the millisecond clock: from
  // 2147483647 to -2147483648 is 1 ms. A signed subtraction would overflow.
  return static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(last));
}

int32_t ValuesPerSecond(int32_t lines, int32_t windowMs) {
  // Guards the division; an empty or negative window counts as a rate of 0.
  if (windowMs <= 0) return 0;
  // The product is formed in 64 bits because above 2147483 lines it would no longer fit in 32. The
  // result is truncated, not rounded.
  return static_cast<int32_t>(int64_t{lines} * 1000 / windowMs);
}

// The layout depends on the map set: the sync count appears only for set A with unchanged maps,
// and the changed notice is appended to the full title only for set B.
std::string TuningTitleText(int32_t mapSetA, int32_t mapChanged, int32_t valuesPerSecond,
                            int32_t transferErrors, int32_t syncErrors) {
  const std::string rate = std::to_string(valuesPerSecond);
  const std::string errors = std::to_string(transferErrors);
  if (mapSetA == 1) {
    if (mapChanged == 1) {
      return "  K29 ECU Control  / MAP A active  / Value/s:  " + rate + "  /  " + errors + " / MAP Data changed ";
    }
    return "  K29 ECU Control  / MAP A active  / Value/s: " + rate + "  / COM-Error: " + errors +
           "  / Sync-Error: " + std::to_string(syncErrors);
  }
  std::string title = "  K29 ECU Control  / MAP B active  / Value/s: " + rate + "  / COM-Error: " + errors;
  if (mapChanged == 1) title += " / MAP Data changed ";
  return title;
}

void ApplyMapSetColours(int32_t mapSetA) {
  // Any value other than 1 counts as set B.
  const uint32_t colour = mapSetA == 1 ? kMapSetAColour : kMapSetBColour;
  for (MapTable* m : {&injectionMap, &ignitionMap, &boostPwmMap, &boostTpsMap, &lambdaTargetMap}) {
    // The background is part of the SameMap key, so a new colour alone makes the next
    // DrawMapIfChanged redraw the graph.
    m->backgroundColour = colour;
  }
  // The curve groups that follow the map set: their colour by their switch.
  for (const CurveMirror& mirror : CurveMirrors()) {
    if (mirror.byMapSet) ApplyCurveMirror(mirror.flag);
  }
}

// Turns a pending knock event into a coloured cell of the ignition map and returns true only if a
// cell was marked. With the marker switched off the event stays pending.
bool ApplyKnockMarker(int32_t markerOn, LiveValues& live) {
  if (markerOn != 1 || live.knockEvent != 1) return false;
  // The event is used up before the index check, so one with an unusable cell is dropped rather
  // than tried again each tick.
  live.knockEvent = 0;
  // Limited by both the cells in use and the capacity, so a received index cannot write outside
  // the layer.
  const int32_t cells = std::min<int32_t>(ignitionMap.cellCount, kMapCellCapacity);
  const int32_t cell = live.knockCellIndex;
  if (cell < 0 || cell >= cells) return false;
  ignitionMap.knockLayer[static_cast<std::size_t>(cell)] = kKnockMarkColour;
  return true;
}

// Up to firmware 20 the correction is an amount relative to the calculated time and is converted:
// 50 of 400 gives 12 after truncation. Later firmware passes the value through unchanged. Without
// a positive calculated time the result is 0, which also avoids dividing by zero.
int32_t ComputeInjLambdaPercent(int32_t injLambdaCorr, int32_t injCalcTime, int32_t firmware) {
  if (injCalcTime <= 0) return 0;
  if (firmware <= 20) return SaturateInt32(int64_t{injLambdaCorr} * 100 / injCalcTime);
  return injLambdaCorr;
}

// Value 1234 with 2 decimals becomes 12.34. The division is done in float, so values beyond about
// 16.7 million lose their last digits.
std::string DecimalText(int32_t value, int decimals) {
  float factor = 1.0f;
  for (int k = 0; k < decimals; ++k) factor *= 10.0f;
  return FixedText(static_cast<float>(value) / factor, decimals);
}

// The returned view points to string literals, so it stays valid after the call. Numbers outside 0
// to 4 give "undef".
std::string_view ActiveMapSetText(int32_t activeMapSet) {
  static constexpr std::string_view kNames[] = {"VE MAP", "IDLE MAP", "WOT MAP", "CRANK", "ALS MAP"};
  if (activeMapSet < 0 || activeMapSet >= static_cast<int32_t>(std::size(kNames))) return "undef";
  return kNames[activeMapSet];
}

// Up to firmware 20 the value is shown in hundredths and the suffix is ignored: -125 reads -1.25.
// Later firmware prints the whole number followed by the suffix.
std::string LambdaCorrectionText(int32_t injLambdaCorr, int32_t firmware, std::string_view percentSuffix) {
  if (firmware <= 20) return DecimalText(injLambdaCorr, 2);
  return std::to_string(injLambdaCorr) + std::string(percentSuffix);
}

std::string LambdaPercentText(int32_t injLambdaPercent, int32_t injCalcTime) {
  return injCalcTime > 0 ? std::to_string(injLambdaPercent) + "%" : "0%";
}

BoxText TuningBoxText(const TuningBox& box, const LiveValues& live) {
  // The member takes precedence over the global pointer; a box with neither shows 0.
  const int32_t v = box.member != nullptr ? live.*box.member : (box.global != nullptr ? *box.global : 0);
  BoxText out;
  int32_t shown = v;   // the value grey/orange looks at
  switch (box.format) {
    case F::Plain: out.text = std::to_string(v); break;
    case F::Decimals1: out.text = DecimalText(v, 1); break;
    case F::Decimals2: out.text = DecimalText(v, 2); break;
    case F::Decimals3: out.text = DecimalText(v, 3); break;
    // The input is in tenths, so 147 becomes 14.7 and is shown as 1.00.
    case F::Lambda: out.text = FixedText(static_cast<float>(v) / 10.0f / 14.7f, 2); break;
    case F::MapSetName: out.text = std::string(ActiveMapSetText(v)); break;
    case F::LambdaCorr: out.text = LambdaCorrectionText(v, firmwareVersion, box.suffix); break;
    case F::LambdaPercent: out.text = LambdaPercentText(v, live.injCalcTime); break;
    case F::OnOff: out.text = v == 1 ? "on" : "off"; break;
    case F::OverrideValue:
      // Set 0 shows ilvLastValue, set 1 iliLastValue and other sets 0.00. Replacing shown as well
      // makes the grey or orange choice follow the printed value, not the set number.
      shown = v == 0 ? live.ilvLastValue : (v == 1 ? live.iliLastValue : 0);
      out.text = DecimalText(shown, 2);
      break;
    case F::SensorMv: {
      const bool error = box.errorFlag != nullptr && live.*box.errorFlag != 0;
      out.text = error ? "Error" : std::to_string(v);
      out.back = static_cast<int32_t>(error ? kBoxRed : kBoxWhite);
      // Returns early because text and colour are already settled by the error flag; the suffix
      // and colour steps below do not apply.
      return out;
    }
  }
  // LambdaCorrectionText has already dealt with the suffix; adding it here would print it twice or
  // put it on the older format.
  if (box.format != F::LambdaCorr) out.text += box.suffix;
  switch (box.colour) {
    case C::Keep: break;
    case C::GreyOrange: out.back = static_cast<int32_t>(shown == 0 ? kBoxGrey : kBoxOrange); break;
    // Depends on the closed loop switch, not on the value, so a correction of 0 still shows orange
    // while the loop is on.
    case C::ClosedLoop: out.back = static_cast<int32_t>(lambdaClosedLoopOn == 1 ? kBoxOrange : kBoxGrey); break;
    case C::ErrorWhite: out.back = static_cast<int32_t>(kBoxWhite); break;
  }
  return out;
}

TuningTabContent TuningTabContentOf(int tab) {
  // Tabs without a row, such as number 13, get empty content, so ShowTab writes no boxes or bars
  // and serves no reload.
  if (tab < 0 || tab >= static_cast<int>(std::size(kTabs))) return {};
  return kTabs[tab];
}

// Returns the text for the first warning box, or nothing while a knock message is being held. The
// caller keeps holdTicks between calls.
std::optional<WarningText> StepKnockWarning(const LiveValues& live, int32_t revLimit, int32_t& holdTicks) {
  // After a knock the next 20 calls only count down and return nothing, so a brief knock stays
  // readable; the call after those judges the values again.
  if (holdTicks != 0) {
    if (holdTicks > 0) --holdTicks;
    else holdTicks = 0;
    return std::nullopt;
  }
  // Both limits are exclusive: 2500 mV or 2500 rpm exactly is not a knock. Being tested first,
  // knock outranks the rpm and air messages.
  if (live.knockMv > 2500 && live.engineRpm > 2500) {
    holdTicks = kKnockHoldTicks;
    return WarningText{"! Knock !", kBoxRed};
  }
  if (live.engineRpm > revLimit) return WarningText{"! RPM !", kBoxRed};
  if (live.airTemp > 60) return WarningText{"! AIR !", kBoxRed};
  // Empty text on orange is a real result, and it is what removes an earlier warning.
  return WarningText{"", kBoxOrange};
}

// The first match wins, in the order sync, water, boost. Without a fault the box serves as a plain
// rpm count display.
WarningText SensorWarning(const LiveValues& live, int32_t emergencyMaxBoost) {
  if (live.syncSensorError != 0) return {"Sync Sensor", kBoxRed};
  if (live.waterTemp > 100) return {"! Water !", kBoxRed};
  if (live.boostKpa > emergencyMaxBoost) return {"! Boost !", kBoxRed};
  return {std::to_string(live.rpmCount), kBoxOrange};
}

// Splits the countdown into tab (tens) and phase (units): 35 is tab 3, phase 5. As the count
// falls, selectPhase must be greater than actPhase for a tab to be selected before it is used.
// Tabs are walked from high to low.
WalkStep AllTabsWalkStep(int32_t countdown, int selectPhase, int actPhase, int32_t lastTab) {
  WalkStep s;
  if (countdown < 0) return s;
  const int32_t tab = countdown / 10;
  const int32_t phase = countdown % 10;
  // Counts belonging to tabs beyond the last one pass without any action.
  if (tab > lastTab) return s;
  if (phase == selectPhase) s.selectTab = tab;
  if (phase == actPhase) {
    s.act = true;
    s.actTab = tab;
  }
  return s;
}

// ---- The tick --------------------------------------------------------------------------------------------
void ForgetTuningTimerDrawings() {
  // Dropping the copies makes the next tick draw the graphs afresh, even if their records have not
  // changed.
  drawnMaps.clear();
  drawnCurves.clear();
  drawnBars.Forget();
  drawnGauges.Forget();
}

// The derived values are computed before anything is drawn, so gauges, boxes and graphs of one
// tick show the same sample.
void TuningSampleStep() {
  ConvertAllSensors();
  ComputeLiveMapCell();
  ComputeLiveTpsCells();
  CopyLiveCurveIndexes();
  Live.injLambdaPercent = ComputeInjLambdaPercent(Live.injLambdaCorr, Live.injCalcTime, firmwareVersion);
  RefreshInjectorDuty();
  if (SwitchFlagsRefresh == 1) RefreshSetupCheckboxes();
  CopyLiveValuesToTuningDisplays();
  DrawGauges();
  WriteExtraBoxes();
  // The range check covers a tab number that is negative or past the last tab; the gauges and
  // extra boxes are updated regardless.
  if (CurrentTab >= 0 && CurrentTab <= LastTab) ShowTab(CurrentTab);
  // Needs both the open flag and a chosen curve, since the pointer is dereferenced for the call.
  if (Map2dWindowOpen == 1 && Map2dCurve != nullptr) DrawMap2d(kMap2dGraphGadget, *Map2dCurve);
  if (Map3dWindowOpen == 1 && Map3dMap != nullptr) DrawMap3d(kMap3dGadget, *Map3dMap);
}

void OnTuningWindowTimer() {
  TuningCatchUpTimer = 0;
  const int32_t now = plat::ClockRead();
  const int32_t delta = ClockDelta(now, lastClockReadMs);
  // Saved at once, so the next delta starts here and time spent in the rest of this tick is
  // counted then.
  lastClockReadMs = now;

  rateWindowMs = AddClamped(rateWindowMs, delta);
  if (rateWindowMs >= kRateWindowMs) OnceASecond();
  statusRefreshMs = AddClamped(statusRefreshMs, delta);
  if (statusRefreshMs >= kStatusRefreshMs) RefreshStatus();

  // Runs ahead of the sample step so that a new mark is already in the ignition map when its graph
  // is compared and drawn.
  ApplyKnockMarker(KnockMarkerOn, Live);

  // The engine runs the sample step, then writes or plays a record of the log strip.
  LogSessionTick(LogHost::TuningStrip, TuningSampleStep);

  ShowWarnings();
  // Comes last so that a screenshot shows the values and warnings of this tick. A tab selected
  // here is filled by a later sample step.
  ServeRequests();
}

}  // namespace k29
