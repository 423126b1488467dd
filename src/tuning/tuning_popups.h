// The popup menus of the tuning window: the seven menus built at every opening, the
// right click (and, on the gauges, the double click) that prepares and shows one at the
// mouse, and the items, which arrive later as menu events of the loop.
#pragma once

#include <cstdint>

namespace k29 {

struct MapTable;
struct CurveTable;

// ---- Menus and items -------------------------------------------------------------------
enum TuningPopupMenu : int {
  kGaugePopupMenu = 2554,
  kMeasuredMapPopupMenu = 2555,   // built, never opened (its tab is removed)
  kCurvePopupMenu = 2562,
  kMapViewPopupMenu = 2563,
  kInjectionMapPopupMenu = 2566,
  kLambdaMapPopupMenu = 2567,
  kAuxMapPopupMenu = 2568,        // built, never opened (its tab is removed)
};

enum TuningPopupItem : int {
  kItemCurveAnalogCursor = 2691,
  kItemCurveDigitalCursor = 2692,
  kItemMapAnalogCursor = 2693,
  kItemMapDigitalCursor = 2694,
  kItemMarkAll = 2695,
  kItemHelp = 2696,
  kItem2dGraphic = 2697,
  kItem3dGraphic = 2698,
  kItemMapOn = 2699,
  kItemInjVeCorrMap = 2700,
  kItemInjVeMap = 2701,
  kItemLambdaTargetMap = 2702,
  kItemLambdaMeasMap = 2703,
  kItemLambdaStartMap = 2704,
  kItemAux1PwmMap = 2705,
  kItemAux2PwmMap = 2706,
  kItemLoadPercent = 2707,
  kItemLoadKpa = 2708,
};

int CreateMeasuredMapPopupMenu();
int CreateMapViewPopupMenu();
int CreateInjectionMapPopupMenu();
int CreateLambdaMapPopupMenu();
int CreateAuxMapPopupMenu();
int CreateCurvePopupMenu();

// ---- Opening --------------------------------------------------------------------------
// The popup a right click on a map or curve canvas opens, what it prepares and the help
// topic stored afterwards (nullptr: the topic stays).
struct CanvasPopup {
  int gadget;
  int menu;
  int32_t switchIndex;     // curves: the option flag "Map On" toggles
  const char* helpTopic;
  uint8_t disables;        // CanvasPopupDisable bits
};
enum CanvasPopupDisable : uint8_t {
  kNoLoadUnits = 1,          // "Load %" and "Load kPa"
  kNoMapOn = 2,              // "Map On"
  kNoAnalogCursorOr2d = 4,   // "Analog Cursor" and "2D-Grafik"
  kViewReadOnly = 8,         // "Map On" and "Mark all" while the canvas shows a read-only view
  kViewMarkAll = 16,         // "Mark all" while the canvas shows a read-only view
};
const CanvasPopup* FindCanvasPopup(int gadget);

// Prepares the popup of canvas `gadget` for the record it shows now (current map or
// curve, switch index, check marks, enabled items). Returns the menu, 0 for no canvas.
int PrepareCanvasPopup(int gadget);

// OnTuningCanvasRightClick (map_page_handlers.h), run by a canvas's handler after the
// click made its grid the focused one: prepares the popup, shows it at the mouse and
// then stores the help topic.
// A right or double click on gauge position `gadget` (381-384, 618-621) of window 2:
// the gauge popup of the display slots, then the gauge help topic. True when a popup
// was shown.
bool OpenTuningGaugePopup(int gadget, int eventType);

// ---- Items -----------------------------------------------------------------------------
// The option flag that "Map On" toggles for switch index 1-11; nullptr for any other.
int32_t* CurveSwitchFlag(int32_t index);
// "Map On": toggles the flag of CurveSwitchIndex, refreshes the check boxes and sends
// both switch words "sws" and "sw2".
void ToggleCurveSwitch();
// "Mark all": while the edits do not follow the live cell, clears the current tab's
// marks and marks every point of CurrentCurveRecord.
void MarkWholeCurve();
// The view items 2700-2704 of the injection and lambda canvases.
void SelectCanvasView(int item);

}  // namespace k29
