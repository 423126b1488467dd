/*
 * Shows the live engine values as needles, texts and warning fields, refreshed by a window timer.
 * Opening builds the gadgets in a hidden window and clears what is remembered about their looks
 * before showing it; the start step then adds shortcuts, popup menus and the timer. A tick hands
 * SampleGaugeWindow to the log session, then sets the shift light and the two warnings. Within the
 * sample the order matters: the conversions fill Live, the copy moves Live into the gauge records,
 * and the needles are drawn from those records.
 */
#include "live/gauge_window.h"

#include <array>

#include "core/calibration.h"
#include "core/gadget_rows.h"
#include "core/window_loop.h"
#include "ecu_link/live_values.h"
#include "ecu_link/senders.h"
#include "live/display_slots.h"
#include "live/gauge_catalogue.h"
#include "live/live_window_steps.h"
#include "live/simulation_window.h"
#include "logging/log_session.h"
#include "platform/ui.h"

namespace k29 {

int32_t GaugeWindowWarningHold = 0;

namespace {

using plat::GadgetKind;

constexpr int kTimerId = 2;
// Holds are counted in these ticks, so the 20-tick knock hold covers about 1.8 s; changing the
// period changes how long a knock warning stays.
constexpr int kTimerPeriodMs = 90;

// The shortcuts arrive as menu events with these numbers, beside the items of the popup menus.
// They are tested first, so a popup item with the same number would not reach HandleSlotMenuItem.
constexpr int kEventF10 = 2532;
constexpr int kEventEscape = 27;
constexpr int kEventCtrlR = 2520;

// These numbers tie OnGaugeWindowEvent to the button rows of kGadgets and have to change together
// with them.
constexpr int kExitButton = 1484;
constexpr int kResetFuelButton = 1485;
constexpr int kSimulationButton = 1486;
constexpr int kResetPeaksButton = 1487;
constexpr int kResetDayButton = 1527;
// Gadget before position 1: position n is drawn into 1472 + n.
constexpr int kGaugeGadgetBefore = 1472;
// The table creates these three with the plain face because their back colour belongs to
// ShowFieldLook, which switches it between red and the window's colour.
constexpr int kShiftLightField = 1501;
constexpr int kFirstWarningField = 1498;
constexpr int kSecondWarningField = 1499;

// The one-word commands, written as they stand (no carriage-return run, no answer awaited).
constexpr const char* kResetFuelCommand = "ref\n\r";
constexpr const char* kResetDayCommand = "rek\n\r";

// ---- The gadgets -------------------------------------------------------------------------------
constexpr GadgetKind kImage = GadgetKind::Image;
constexpr GadgetKind kButton = GadgetKind::Button;
constexpr GadgetKind kFrame = GadgetKind::Frame;
constexpr GadgetKind kText = GadgetKind::Text;
constexpr FieldFace kPlain = FieldFace::Plain;
constexpr FieldFace kOrange = FieldFace::Orange;

// In number order.
constexpr LiveWindowGadget kGadgets[] = {
    {kImage, 1473, 15, 5, 200, 172, "", 0, kPlain, 83},
    {kImage, 1474, 300, 5, 200, 172, "", 0, kPlain, 84},
    {kImage, 1475, 585, 5, 200, 172, "", 0, kPlain, 85},
    {kImage, 1476, 15, 190, 140, 120, "", 0, kPlain, 86},
    {kImage, 1477, 165, 190, 140, 120, "", 0, kPlain, 87},
    {kImage, 1478, 15, 320, 140, 120, "", 0, kPlain, 88},
    {kImage, 1479, 165, 320, 140, 120, "", 0, kPlain, 89},
    {kImage, 1480, 495, 190, 140, 120, "", 0, kPlain, 90},
    {kImage, 1481, 645, 190, 140, 120, "", 0, kPlain, 91},
    {kImage, 1482, 495, 320, 140, 120, "", 0, kPlain, 92},
    {kImage, 1483, 645, 320, 140, 120, "", 0, kPlain, 93},
    {kButton, 1484, 10, 535, 85, 30, "Exit", 10, kPlain, 0},
    {kButton, 1485, 105, 535, 85, 30, "Reset Fuel", 10, kPlain, 0},
    {kButton, 1486, 295, 535, 85, 30, "Simul. ECU", 10, kPlain, 0},
    {kButton, 1487, 200, 535, 85, 30, "Reset max.", 10, kPlain, 0},
    {kFrame, 1488, 10, 465, 85, 50, "Fuel Pump", 10, kPlain, 0},
    {kText, 1489, 20, 485, 65, 25, "off", 16, kOrange, 0},
    {kFrame, 1490, 105, 465, 85, 50, "Fan 1", 10, kPlain, 0},
    {kText, 1491, 115, 485, 65, 25, "off", 16, kOrange, 0},
    {kFrame, 1492, 200, 465, 85, 50, "Fan 2", 10, kPlain, 0},
    {kText, 1493, 210, 485, 65, 25, "off", 16, kOrange, 0},
    {kFrame, 1494, 330, 385, 140, 75, "Time / Date", 10, kPlain, 0},
    {kText, 1495, 340, 405, 120, 25, "", 16, kOrange, 0},
    {kText, 1496, 340, 430, 120, 25, "", 14, kOrange, 0},
    {kFrame, 1497, 330, 240, 140, 85, "Warning", 10, kPlain, 0},
    {kText, 1498, 340, 260, 120, 30, "", 16, kPlain, 0},
    {kText, 1499, 340, 290, 120, 30, "", 16, kPlain, 0},
    {kFrame, 1500, 330, 185, 140, 50, "Gear      Shift Light", 10, kPlain, 0},
    {kText, 1501, 380, 205, 80, 25, "", 16, kPlain, 0},
    {kText, 1502, 340, 205, 30, 25, "5", 16, kOrange, 0},
    {kFrame, 1503, 295, 465, 85, 50, "Water Inj", 10, kPlain, 0},
    {kText, 1504, 305, 485, 65, 25, "off", 16, kOrange, 0},
    {kFrame, 1505, 475, 465, 75, 50, "AUX1 out", 10, kPlain, 0},
    {kText, 1506, 485, 485, 55, 25, "off", 16, kOrange, 0},
    {kFrame, 1507, 555, 465, 75, 50, "AUX2 out", 10, kPlain, 0},
    {kText, 1508, 565, 485, 55, 25, "off", 16, kOrange, 0},
    {kFrame, 1509, 635, 465, 75, 50, "AUX3 out", 10, kPlain, 0},
    {kText, 1510, 645, 485, 55, 25, "off", 16, kOrange, 0},
    {kFrame, 1511, 715, 465, 75, 50, "AUX4 out", 10, kPlain, 0},
    {kText, 1512, 725, 485, 55, 25, "off", 16, kOrange, 0},
    {kFrame, 1513, 475, 520, 75, 50, "Auto_1", 10, kPlain, 0},
    {kText, 1514, 485, 540, 55, 25, "off", 16, kOrange, 0},
    {kFrame, 1515, 555, 520, 75, 50, "Auto_2", 10, kPlain, 0},
    {kText, 1516, 565, 540, 55, 25, "off", 16, kOrange, 0},
    {kFrame, 1517, 635, 520, 75, 50, "AUX3 in", 10, kPlain, 0},
    {kText, 1518, 645, 540, 55, 25, "off", 16, kOrange, 0},
    {kFrame, 1519, 715, 520, 75, 50, "AUX4 in", 10, kPlain, 0},
    {kText, 1520, 725, 540, 55, 25, "off", 16, kOrange, 0},
    {kFrame, 1521, 395, 465, 75, 50, "MAP", 10, kPlain, 0},
    {kText, 1522, 405, 485, 55, 25, "A", 16, kOrange, 0},
    {kFrame, 1523, 395, 520, 75, 50, "Klima Sig", 10, kPlain, 0},
    {kText, 1524, 405, 540, 55, 25, "off", 16, kOrange, 0},
    {kFrame, 1525, 330, 330, 140, 50, "km Day", 10, kPlain, 0},
    {kText, 1526, 340, 350, 95, 25, "", 16, kOrange, 0},
    {kButton, 1527, 440, 350, 25, 25, "R", 10, kPlain, 0},
};

// The AUX fields and their frames: the ECU reports nothing for them.
constexpr int kDisabledGadgets[] = {1518, 1520, 1517, 1519, 1506, 1508, 1510, 1512, 1505, 1507, 1509, 1511};
// The fields the timer recolours. A field added to the timer's looks belongs here too, or a colour
// remembered from an earlier opening could suppress its first write in the new window.
constexpr int kLookFields[] = {kShiftLightField, kFirstWarningField, kSecondWarningField};

// ---- The copy ------------------------------------------------------------------------------------
// A gauge whose picture would not change keeps the one its gadget shows.
DrawnGauges drawnGauges;

// In the order of the copy; the oil gauges have no live source and show 0.
GaugeRecord* const kCopied[] = {
    &mediumAfrGauge,   &mediumBoostGauge,      &mediumTpsGauge,          &mediumAirGauge,
    &mediumItcGauge,   &mediumWaterGauge,      &mediumRpmGauge,          &mediumDutyGauge,
    &mediumKnockGauge, &mediumExhaustGauge,    &mediumInjGauge,          &mediumIgnGauge,
    &mediumOilTempGauge, &mediumOilPressureGauge, &mediumSpeedGauge,     &mediumFuelGauge,
    &mediumFuelPerHourGauge, &mediumBatteryGauge, &mediumFuelPer100KmGauge, &largeRpmGauge,
    &largeAfrGauge,    &largeKnockGauge,       &largeBoostGauge,         &largeSpeedGauge,
};

// ---- The texts -----------------------------------------------------------------------------------
struct GaugeWindowText {
  int gadget;
  // Called anew for each use, so the table holds no values itself and the text reflects Live at
  // that moment.
  std::string (*text)();
};

// The captions and the live fields are numbered differently: the "Klima Sig" field 1524 shows
// aux1In, "Auto_1" (1514) shows aux2In and "Auto_2" (1516) shows aux3In.
const GaugeWindowText kTexts[] = {
    {1495, [] { return currentTimeText; }},
    {1496, [] { return currentDateText; }},
    {1502, [] { return std::to_string(Live.gear); }},
    {1526, [] { return DayDistanceText(Live.tripDistance); }},
    {1489, [] { return std::string(OnOffText(Live.fuelPump)); }},
    {1491, [] { return std::string(OnOffText(Live.fan1)); }},
    {1493, [] { return std::string(OnOffText(Live.fan2)); }},
    {1504, [] { return std::string(OnOffText(Live.waterInjection)); }},
    {1524, [] { return std::string(OnOffText(Live.aux1In)); }},
    {1514, [] { return std::string(OnOffText(Live.aux2In)); }},
    {1516, [] { return std::string(OnOffText(Live.aux3In)); }},
    {1522, [] { return std::string(MapSetText(Live.mapSetA)); }},
};

// ---- The warnings --------------------------------------------------------------------------------
bool RpmWarningRaised() { return Live.engineRpm > revLimitRpm; }

// The first field holds a knock warning; this window checks the rev limit before the air.
constexpr WarningRule kFirstWarnings[] = {
    {KnockWarningRaised, "! Knock !", kKnockWarningHoldTicks},
    {RpmWarningRaised, "! RPM !", 0},
    {AirWarningRaised, "! AIR !", 0},
};
// The order is the priority: with water at 101 and exhaust at 850 the field shows "! Water !"
// alone, and "Exhaust" appears once the water is back at 100. The hold counts have no effect here,
// as FirstRaisedWarning does not read them.
constexpr WarningRule kSecondWarnings[] = {
    {WaterWarningRaised, "! Water !", 0},
    {BoostWarningRaised, "! Boost !", 0},
    {ExhaustWarningRaised, "Exhaust", 0},
};

// ---- The loop ------------------------------------------------------------------------------------
bool OnGaugeWindowEvent(int event) {
  if (event == plat::MenuEvent) {
    const int item = plat::EventMenu();
    // True ends the window loop, as it does for the Exit button below.
    if (item == kEventF10 || item == kEventEscape) return true;
    if (item == kEventCtrlR) ResetGaugeWindowPeaks();
    else HandleSlotMenuItem(GaugeWindowNo, item);   // "Help" and other numbers do nothing
    return false;
  }
  if (event != plat::GadgetEvent) return false;
  const int gadget = plat::EventGadget();
  switch (gadget) {
    case kExitButton: return true;
    case kResetFuelButton: WriteEcuBytes(kResetFuelCommand); break;
    // Just the command is sent. Live.tripDistance is not touched here, so the "km Day" field
    // changes when Live does and not with the click.
    case kResetDayButton: WriteEcuBytes(kResetDayCommand); break;
    case kResetPeaksButton: ResetGaugeWindowPeaks(); break;
    case kSimulationButton: RunSimulateInputWindow(GaugeWindowNo); break;
    // Gadgets without a case of their own, gauge images and text fields alike, are passed on with
    // their event type; a new button therefore needs a case above.
    default: OpenSlotPopup(GaugeWindowNo, gadget, plat::EventType()); break;
  }
  return false;
}

// The timer comes last, so that the first tick finds the menus created and the unused fields
// already disabled.
void StartGaugeWindow() {
  // The function keys are numbered on from F1, which makes KeyF1 + 9 the F10 key.
  constexpr ShortcutDef kKeys[] = {
      {plat::KeyF1 + 9, kEventF10},
      {plat::KeyEscape, kEventEscape},
      {plat::ModCtrl | 'R', kEventCtrlR},
  };
  RegisterShortcuts(GaugeWindowNo, kKeys, static_cast<int>(std::size(kKeys)));
  CreateGaugeWindowMediumGaugePopupMenu();
  CreateGaugeWindowLargeGaugePopupMenu();
  for (const int gadget : kDisabledGadgets) plat::DisableGadget(gadget, true);
  StartGaugeWindowTimer();
}

}  // namespace

// Returns the window's handle, or 0 on failure. When the gadgets cannot be created the window is
// closed again, so a failed opening leaves no hidden window behind.
intptr_t OpenGaugeWindow() {
  // Created invisible and shown at the very end, so the user does not see the gadgets being built
  // or the fields in a stale colour.
  const intptr_t handle = plat::OpenWindow(GaugeWindowNo, 0, 0, 800, 580, "  Gauge Window",
                                           plat::WindowCentred | plat::WindowInvisible);
  if (handle == 0) return 0;
  const GadgetRows rows = LiveWindowRows(kGadgets);
  if (!CreateGadgetRows(rows)) {
    plat::CloseWindow(GaugeWindowNo);
    return 0;
  }
  // The warning and shift fields may still carry the red of an earlier opening.
  ResetFieldLooks(kLookFields);
  drawnGauges.Forget();   // its gauge gadgets show no drawing of this window yet
  plat::ShowWindow(GaugeWindowNo);
  return handle;
}

int RunGaugeWindow(int caller) {
  WindowLoopDef def;
  def.window = GaugeWindowNo;
  def.open = OpenGaugeWindow;
  def.start = StartGaugeWindow;
  // Counterpart of the start step, which added the timer: without it ticks would go on for a
  // window whose loop has ended.
  def.stop = StopGaugeWindowTimer;
  def.onEvent = OnGaugeWindowEvent;
  def.returnToCurrent = true;
  return RunWindowLoop(def, caller);
}

void StartGaugeWindowTimer() { plat::AddWindowTimer(GaugeWindowNo, kTimerId, kTimerPeriodMs, OnGaugeWindowTimer); }

// Window and timer number together identify the timer, so both must match the pair given to
// AddWindowTimer.
void StopGaugeWindowTimer() { plat::RemoveWindowTimer(GaugeWindowNo, kTimerId); }

int CopyLiveValuesToGaugeWindowDisplays() {
  CopyLiveGaugeValues(kCopied);
  // CopyLiveGaugeValues writes a record's `value` and nothing else, so the second line of the
  // large speed gauge needs its own assignment.
  largeSpeedGauge.extraValue = Live.odometer;
  return 0;
}

// Walks the same table as SampleGaugeWindow, so a row added to kTexts appears both here and on the
// window.
std::vector<std::pair<int, std::string>> GaugeWindowTexts() {
  std::vector<std::pair<int, std::string>> texts;
  texts.reserve(std::size(kTexts));
  for (const GaugeWindowText& t : kTexts) texts.emplace_back(t.gadget, t.text());
  return texts;
}

void SampleGaugeWindow() {
  ConvertLiveSample();
  CopyLiveValuesToGaugeWindowDisplays();
  // The copy before this fills all 24 records although just those in the slots are drawn, so a
  // gauge the user picks later already holds a current value.
  DrawGaugeSlots(GaugeWindowSlots, kGaugeGadgetBefore, GaugeWindowNo, drawnGauges);
  // The texts are worked out on every tick, but ShowText skips those that equal what the gadget
  // shows, so a steady value causes no repainting.
  for (const GaugeWindowText& t : kTexts) ShowText(t.gadget, t.text());
}

void OnGaugeWindowTimer() {
  // Comes first because the looks below read Live, which the conversions in the sample bring up to
  // date.
  LogSessionTick(LogHost::GaugeWindow, SampleGaugeWindow);
  ShowFieldLook(kShiftLightField, ShiftLightLook(Live.shiftLight));
  // No look means that a hold is running and the field must stay as it is. A look with empty text
  // is different: it is applied and clears the warning.
  if (const auto look = StepGaugeWindowFirstWarning(GaugeWindowWarningHold)) {
    ShowFieldLook(kFirstWarningField, *look);
  }
  ShowFieldLook(kSecondWarningField, GaugeWindowSecondWarning());
}

// The counter is a parameter, so the rules can be stepped with a caller's own count without
// disturbing the window's.
std::optional<FieldLook> StepGaugeWindowFirstWarning(int32_t& hold) { return StepHeldWarning(kFirstWarnings, hold); }

// Without a hold the warning disappears on the first tick on which its condition no longer
// applies.
FieldLook GaugeWindowSecondWarning() { return FirstRaisedWarning(kSecondWarnings); }

// Works through the slots, so a gauge that is not placed in this window keeps its peak.
void ResetGaugeWindowPeaks() { ResetSlotPeaks(GaugeWindowSlots); }

}  // namespace k29
