// The keyboard shortcuts of the tuning window: the 25 keys registered on window 2 and
// what each does on the tab shown and the grid focused. Every key is first turned into
// a plan (an operation, the record it acts on, the input fields it reads and empties),
// which a small engine then carries out; the plan alone is what the key means.
#pragma once

#include <cstdint>
#include <span>

namespace k29 {

struct MapTable;
struct CurveTable;

// One registration: the key code (with modifiers) and the event number it delivers.
struct TuningKeyBinding {
  int key;
  int event;
};
// The 25 shortcuts of window 2 in the order they are registered.
std::span<const TuningKeyBinding> TuningKeyBindings();

// The event numbers of the keys.
enum TuningKeyEvent : int {
  kKeyUp = 2500,
  kKeyDown = 2501,
  kKeyLeft = 2502,
  kKeyRight = 2503,
  kKeyShiftUp = 2504,
  kKeyShiftDown = 2505,
  kKeyShiftLeft = 2506,
  kKeyShiftRight = 2507,
  kKeyPadPlus = 2508,
  kKeyPadMinus = 2509,
  kKeyShiftPadPlus = 2510,
  kKeyShiftPadMinus = 2511,
  kKeyReturn = 2515,
  kKeyNever = 2516,   // Shift with no key: registered, no keystroke produces it
  kKeyShiftReturn = 2517,
  kKeyCtrlRight = 2518,
  kKeyCtrlLeft = 2519,
  kKeyCtrlR = 2520,
  kKeyCtrlA = 2521,
  kKeyCtrlD = 2522,
  kKeyF1 = 2523,
  kKeyF10 = 2532,
  kKeyEscape = 2533,
  kKeyG = 2534,
  kKeyShiftG = 2535,
};

enum class KeyOp : uint8_t {
  None,
  MapCursorUp, MapCursorDown, MapCursorRight, MapCursorLeft,
  CurveCursorUp, CurveCursorDown, CurveCursorRight, CurveCursorLeft,
  MapPlusOne, MapMinusOne, CurvePlusOne, CurveMinusOne, CurvePlusTen, CurveMinusTen,
  LivePlusOne, LiveMinusOne,
  SetMap, SetCurve, SetCurveByTen, SetLive, SetSensorCells,
  ScaleMap, ScaleCurve,
  RaiseMapTwoPercent, LowerMapTwoPercent, RaiseCurveTwoPercent, LowerCurveTwoPercent,
  NextTab, PreviousTab, ResetPeaks, ToggleAnalogCursors, ToggleDigitalCursors,
  ShowManual, Map2dWindow, Map3dWindow, PlaySound,
};

// What one key does now.
struct KeyPlan {
  KeyOp op = KeyOp::None;
  MapTable* map = nullptr;       // the map the operation acts on
  CurveTable* curve = nullptr;   // the curve the operation acts on
  int32_t singleMarkMode = -1;   // written into `map` before a map cursor step; -1 none
  int32_t tabMapId = 0;          // the tab map's id a Right/Left map step is given
  int valueField = 0;            // input field whose text is the operation's number
  bool valueRequired = false;    // an empty or "-" text runs no operation
  int prepareField = 0;          // input field focused and emptied afterwards
  bool setsMapChanged = false;
};

// The plan of key event `event` on tab `tab` with grid `focusedId` focused. Cursor keys
// act on CurrentMapRecord / CurrentCurveRecord; value keys on the fixed record of the id.
KeyPlan PlanTuningKey(int event, int tab, int32_t focusedId, int32_t followingCursor);

// Carries out a plan: MapChanged, the typed number, the operation, the input field.
void RunKeyPlan(const KeyPlan& plan);

// Sets the marked cells of a sensor table to `value` when it lies within the table's
// range; nothing is sent and a value outside is dropped without a word.
void SetMarkedSensorCells(MapTable& table, int32_t value);

// Toggles the analog (Ctrl+A) or digital (Ctrl+D) live cursor of the maps and curves
// the keys reach, each record's own flag.
void ToggleAnalogCursors();
void ToggleDigitalCursors();

}  // namespace k29
