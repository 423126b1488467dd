/*
 * Builds window 3 from one gadget table and hands it to the shared window loop as a set of hooks.
 * The open hook creates the gadgets and drops what the timer remembers of earlier drawings, the
 * start hook adds popup menus, timer and shortcuts, and the stop hook removes the timer. The event
 * handler edits the active cell, starts a nested window, resets peaks or opens a slot popup, and
 * ends the loop by returning true. Nothing that moves is drawn here; the timer does that.
 */
#include "live/realtime_window.h"

#include <iterator>

#include "core/gadget_rows.h"
#include "core/program_state.h"
#include "core/window_loop.h"
#include "ecu_link/live_values.h"
#include "live/display_slots.h"
#include "live/realtime_window_timer.h"
#include "live/live_window_steps.h"
#include "live/simulation_window.h"
#include "logging/logplay_window.h"
#include "platform/ui.h"

namespace k29 {

namespace {

using plat::GadgetKind;

// Item numbers under which the shortcuts arrive as menu events. StartRealTimeWindow registers them
// and OnRealTimeWindowEvent compares them. Other numbers go on to HandleSlotMenuItem, so a popup
// item must not reuse one of these three.
constexpr int kEventF10 = 2532;
constexpr int kEventEscape = 27;
constexpr int kEventCtrlR = 2520;

// Below this screen width the docked log strip does not fit.
constexpr int32_t kNarrowScreen = 1024;

// ---- The gadgets -------------------------------------------------------------------------------
constexpr GadgetKind kImage = GadgetKind::Image;
constexpr GadgetKind kButton = GadgetKind::Button;
constexpr GadgetKind kText = GadgetKind::Text;
constexpr FieldFace kPlain = FieldFace::Plain;
constexpr FieldFace kOrange = FieldFace::Orange;
constexpr bool kBold = true;

// In number order.
constexpr LiveWindowGadget kGadgets[] = {
    {kImage, 1422, 10, 10, 200, 172, "", 0, kPlain, 67},
    {kImage, 1423, 590, 10, 200, 172, "", 0, kPlain, 68},
    {kImage, 1424, 255, 10, 140, 120, "", 0, kPlain, 69},
    {kImage, 1425, 405, 10, 140, 120, "", 0, kPlain, 70},
    {kImage, 1426, 255, 135, 140, 120, "", 0, kPlain, 71},
    {kImage, 1427, 405, 135, 140, 120, "", 0, kPlain, 72},
    {kImage, 1428, 255, 260, 140, 120, "", 0, kPlain, 73},
    {kImage, 1429, 405, 260, 140, 120, "", 0, kPlain, 74},
    {kImage, 1430, 15, 200, 48, 240, "", 0, kPlain, 75},
    {kImage, 1431, 70, 200, 48, 240, "", 0, kPlain, 76},
    {kImage, 1432, 125, 200, 48, 240, "", 0, kPlain, 77},
    {kImage, 1433, 180, 200, 48, 240, "", 0, kPlain, 78},
    {kImage, 1434, 575, 200, 48, 240, "", 0, kPlain, 79},
    {kImage, 1435, 630, 200, 48, 240, "", 0, kPlain, 80},
    {kImage, 1436, 685, 200, 48, 240, "", 0, kPlain, 81},
    {kImage, 1437, 740, 200, 48, 240, "", 0, kPlain, 82},
    {kText, 1438, 15, 465, 70, 15, "Inj @ Cursor", 8, kOrange, 0},
    {kText, 1439, 15, 480, 70, 25, "0", 18, kOrange, 0},
    {kText, 1440, 90, 465, 65, 15, "active MAP", 0, kOrange, 0},
    {kText, 1441, 90, 480, 65, 25, "CRANK", 12, kOrange, 0, kBold},
    {kText, 1442, 15, 510, 70, 15, "Inj Time", 10, kOrange, 0},
    {kText, 1443, 15, 525, 70, 25, "0", 18, kOrange, 0},
    {kText, 1444, 90, 510, 65, 15, "Duty", 0, kOrange, 0},
    {kText, 1445, 90, 525, 65, 25, "0", 18, kOrange, 0},
    {kText, 1446, 240, 400, 100, 15, "RPM Error", 10, kOrange, 0},
    {kText, 1447, 240, 415, 100, 30, "0", 20, kOrange, 0},
    {kText, 1448, 350, 400, 100, 15, "Knock Count", 10, kOrange, 0},
    {kText, 1449, 350, 415, 100, 30, "0", 20, kOrange, 0},
    {kText, 1450, 350, 455, 100, 15, "Cursor Position ", 10, kOrange, 0},
    {kText, 1451, 350, 470, 100, 30, "0", 20, kOrange, 0},
    {kText, 1452, 240, 455, 100, 15, "", 10, kPlain, 0, kBold},
    {kText, 1453, 240, 470, 100, 30, "", 16, kPlain, 0, kBold},
    {kText, 1454, 645, 465, 70, 15, "Ign @ Cursor", 8, kOrange, 0},
    {kText, 1455, 645, 480, 70, 25, "0", 18, kOrange, 0},
    {kText, 1456, 645, 510, 70, 15, "Ign Time", 10, kOrange, 0},
    {kText, 1457, 645, 525, 70, 25, "0", 18, kOrange, 0},
    {kButton, 1458, 165, 475, 55, 25, "Inj +", 10, kPlain, 0},
    {kButton, 1459, 165, 515, 55, 25, "Inj -", 10, kPlain, 0},
    {kButton, 1460, 580, 475, 55, 25, "Ign adv", 10, kPlain, 0},
    {kButton, 1461, 580, 515, 55, 25, "Ign ret", 10, kPlain, 0},
    {kButton, 1462, 235, 525, 100, 30, "Close Window", 10, kPlain, 0},
    {kButton, 1463, 350, 525, 100, 30, "Simul. ECU", 10, kPlain, 0},
    {kButton, 1464, 465, 525, 100, 30, "Rec / Play Data", 10, kPlain, 0},
    {kText, 1465, 460, 400, 100, 15, "Ign Error", 10, kOrange, 0},
    {kText, 1466, 460, 415, 100, 30, "0", 20, kOrange, 0},
    {kText, 1467, 460, 455, 100, 20, "", 10, kPlain, 0, kBold},
    {kText, 1468, 460, 475, 100, 25, "", 12, kPlain, 0, kBold},
    {kText, 1469, 720, 465, 70, 15, "Gear", 8, kOrange, 0},
    {kText, 1470, 720, 480, 70, 25, "0", 18, kOrange, 0},
    {kText, 1471, 720, 510, 70, 15, "Gear Index", 10, kOrange, 0},
    {kText, 1472, 720, 525, 70, 25, "0", 18, kOrange, 0},
};

// The warning and sensor error fields, which turn red.
constexpr int kLookFields[] = {1452, 1453, 1467, 1468};

// ---- The loop ------------------------------------------------------------------------------------
struct CellEditButton {
  int gadget;
  CellEdit edit;
};

// Looked up by gadget number, so the order of the rows is free. A gadget listed here never reaches
// the switch or the slot popup.
constexpr CellEditButton kCellEditButtons[] = {
    {kRealTimeInjUpButton, CellEdit::InjectionUp},
    {kRealTimeInjDownButton, CellEdit::InjectionDown},
    {kRealTimeIgnAdvanceButton, CellEdit::IgnitionAdvance},
    {kRealTimeIgnRetardButton, CellEdit::IgnitionRetard},
};

// Returns true to end the window, which F10, Esc and "Close Window" do. Events that are neither
// menu nor gadget events get false, so the title bar's close box is left to the window loop.
bool OnRealTimeWindowEvent(int event) {
  if (event == plat::MenuEvent) {
    const int item = plat::EventMenu();
    if (item == kEventF10 || item == kEventEscape) return true;
    if (item == kEventCtrlR) ResetRealTimeGaugePeaks();
    else HandleSlotMenuItem(RealTimeTuningWindowNo, item);   // "Help" and other numbers do nothing
    return false;
  }
  if (event != plat::GadgetEvent) return false;
  const int gadget = plat::EventGadget();
  for (const CellEditButton& b : kCellEditButtons) {
    if (b.gadget == gadget) {
      // The set is read at the click, so the edit goes to the set now in Live, which can be newer
      // than the name drawn at the last tick. With set 3 (crank) there is no active cell and the
      // click changes nothing.
      ApplyRealTimeCellEdit(b.edit, Live.activeMapSet);
      return false;
    }
  }
  switch (gadget) {
    case kRealTimeCloseButton: return true;
    // The nested window gets this window's number as its caller, so that this one is activated
    // again when it closes. The call returns only then, and this handler with it.
    case kRealTimeSimulationButton: RunSimulateInputWindow(RealTimeTuningWindowNo); break;
    case kRealTimeRecPlayButton: RunLogPlayWindow(RealTimeTuningWindowNo); break;
    // Gadgets without a case of their own, the gauge and bar images among them, go to the slot
    // popup together with the event type, which the number alone does not tell.
    default: OpenSlotPopup(RealTimeTuningWindowNo, gadget, plat::EventType()); break;
  }
  return false;
}

void StartRealTimeWindow() {
  // A width of exactly 1024 keeps the button enabled; 1023 disables it.
  if (ScreenWidth < kNarrowScreen) plat::DisableGadget(kRealTimeRecPlayButton, true);
  CreateRealTimeInjectionBarPopupMenu();
  CreateRealTimeIgnitionBarPopupMenu();
  CreateRealTimeMediumGaugePopupMenu();
  CreateRealTimeLargeGaugePopupMenu();
  StartRealTimeTuningWindowTimer();
  constexpr ShortcutDef kKeys[] = {
      {plat::ModCtrl | 'R', kEventCtrlR},
      {plat::KeyF1 + 9, kEventF10},
      {plat::KeyEscape, kEventEscape},
  };
  RegisterShortcuts(RealTimeTuningWindowNo, kKeys, static_cast<int>(std::size(kKeys)));
}

}  // namespace

// A failed build returns 0 and skips the reset of the field looks, which would have no gadgets to
// act on. The remembered drawings are forgotten either way.
intptr_t OpenRealTimeTuningWindow() {
  const GadgetRows rows = LiveWindowRows(kGadgets);
  const intptr_t handle = OpenWindowWithRows(RealTimeTuningWindowNo, 800, 580, "  Real Time Tuning Window",
                                             plat::WindowCentred, rows);
  // The warning and sensor fields may still carry the red of an earlier opening.
  if (handle != 0) ResetFieldLooks(kLookFields);
  ForgetRealTimeDrawings();   // its bar gadgets show no drawing of this window yet
  return handle;
}

int RunRealTimeTuningWindow(int caller) {
  WindowLoopDef def;
  def.window = RealTimeTuningWindowNo;
  def.open = OpenRealTimeTuningWindow;
  def.start = StartRealTimeWindow;
  def.stop = StopRealTimeTuningWindowTimer;
  def.onEvent = OnRealTimeWindowEvent;
  def.returnToCurrent = true;
  return RunWindowLoop(def, caller);
}

// Works on the same slots the timer draws, so the new peaks show with a following tick and not at
// once.
void ResetRealTimeGaugePeaks() { ResetSlotPeaks(RealTimeGaugeSlots); }

}  // namespace k29
