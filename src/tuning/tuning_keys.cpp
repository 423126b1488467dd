/*
 * Turns the tuning window's keyboard shortcuts into cursor moves, value edits and window commands,
 * in two steps. A shortcut raises an event, PlanTuningKey turns the event, tab, focused grid and
 * follow mode into a KeyPlan, and RunKeyPlan carries that plan out. The plans for grid keys rest
 * on kGrids, which tells which grid lies on which tab and what the keys may do there. Cursor keys
 * work on CurrentMapRecord or CurrentCurveRecord, while value keys work on the record fixed in the
 * table. RunKeyPlan reads the typed number before the operation and prepares the input field after
 * it.
 */
#include "tuning/tuning_keys.h"

#include <algorithm>
#include <string>

#include "core/map_catalogue.h"
#include "core/window_loop.h"
#include "live/display_slots.h"
#include "platform/host.h"
#include "platform/ui.h"
#include "tuning/cell_edits.h"
#include "tuning/cursor_steps.h"
#include "tuning/tuning_loop.h"
#include "tuning/tuning_menu.h"
#include "tuning/map_windows.h"
#include "tuning/tuning_services.h"
#include "tuning/tuning_state.h"

namespace k29 {

namespace {

using plat::ModCtrl;
using plat::ModShift;

// Each event here needs a case in PlanTuningKey to have an effect through RunKeyEvent; Escape and
// F10 have none and give an empty plan. KeyF1 + 9 relies on the function key codes being
// consecutive.
const TuningKeyBinding kBindings[] = {
    {plat::KeyUp, kKeyUp},
    {plat::KeyDown, kKeyDown},
    {plat::KeyRight, kKeyRight},
    {plat::KeyLeft, kKeyLeft},
    {ModShift | plat::KeyUp, kKeyShiftUp},
    {ModShift | plat::KeyDown, kKeyShiftDown},
    {ModShift | plat::KeyRight, kKeyShiftRight},
    {ModShift | plat::KeyLeft, kKeyShiftLeft},
    {plat::KeyReturn, kKeyReturn},
    {ModShift | plat::KeyReturn, kKeyShiftReturn},
    {ModShift | plat::KeyPadAdd, kKeyShiftPadPlus},
    {ModShift | plat::KeyPadSubtract, kKeyShiftPadMinus},
    {plat::KeyPadAdd, kKeyPadPlus},
    {plat::KeyPadSubtract, kKeyPadMinus},
    {ModCtrl | plat::KeyRight, kKeyCtrlRight},
    {ModCtrl | plat::KeyLeft, kKeyCtrlLeft},
    {ModCtrl | 'R', kKeyCtrlR},
    {ModCtrl | 'A', kKeyCtrlA},
    {ModCtrl | 'D', kKeyCtrlD},
    {plat::KeyEscape, kKeyEscape},
    {plat::KeyF1 + 9, kKeyF10},
    {plat::KeyF1, kKeyF1},
    {'G', kKeyG},
    {ModShift | 'G', kKeyShiftG},
    {ModShift, kKeyNever},
};

// What the keys may do with a grid (bits of KeyGrid::keys).
enum : uint8_t {
  kUpDown = 1,        // plain Up/Down move its cursor
  kShiftUpDown = 2,   // Shift+Up/Down too
  kLeftRight = 4,     // Right/Left move its cursor (horizontal curves)
  kPercent = 8,       // Shift+Return and the 2 % keys
  kByTen = 16,        // steps and typed values in tens
};

// The grids the keys reach, by tab and FocusedMapId, with the fixed record the value
// keys change (a shared canvas's view plays no part). The map of tabs 0-4 comes first.
struct KeyGrid {
  // The pair of tab and id identifies a row. Exactly one of map and curve is set, and the planners
  // tell the two kinds of grid apart by testing map for null.
  int tab;
  int32_t id;
  MapTable* map;
  CurveTable* curve;
  // For a map only kPercent is looked at; cursor and step keys reach it even with 0 here. The
  // other bits matter for curves.
  uint8_t keys;
};

constexpr uint8_t kVertical = kUpDown | kShiftUpDown;

// Tabs 0 to 4 have one map row each, and TabMap depends on that: it returns the first map it
// meets. A second map on a tab would be passed over by the Right/Left keys and the live edits.
const KeyGrid kGrids[] = {
    {0, 1, &injectionMap, nullptr, kPercent},
    {0, 2, nullptr, &waterTempInjCorrCurve, kVertical},
    {0, 3, nullptr, &exhaustTempInjCorrCurve, kVertical},
    {1, 4, &ignitionMap, nullptr, 0},
    {1, 5, nullptr, &waterTempIgnCorrCurve, kVertical},
    {1, 6, nullptr, &boostIgnCorrCurve, kVertical},
    {1, 7, nullptr, &airTempIgnCorrCurve, kVertical},
    {2, 8, &boostPwmMap, nullptr, 0},
    {3, 9, &boostTpsMap, nullptr, 0},
    {3, 10, nullptr, &waterTempBoostCorrCurve, kVertical},
    {3, 11, nullptr, &airTempBoostCorrCurve, kVertical},
    {4, 12, &lambdaTargetMap, nullptr, 0},
    {4, 43, nullptr, &idleLambdaCurve, kUpDown},
    {5, 14, nullptr, &wotInjectionCurve, kVertical | kPercent},
    {5, 15, nullptr, &wotIgnitionCurve, kVertical},
    {5, 16, nullptr, &idleInjectionCurve, kVertical | kPercent},
    {5, 17, nullptr, &idleIgnitionCurve, kVertical},
    {5, 44, nullptr, &injectionEndCurve, kUpDown},
    {6, 18, nullptr, &warmupCurve, kLeftRight},
    {6, 19, nullptr, &postStartCurve, kLeftRight},
    {6, 20, nullptr, &idleRpmCurve, kLeftRight | kByTen},
    {6, 38, nullptr, &idlePwmCurve, kLeftRight},
    {7, 21, nullptr, &accMinCurve, kVertical},
    {7, 39, nullptr, &accTimeCurve, kVertical},
    {7, 40, nullptr, &accSpeedCurve, kUpDown},
    {7, 41, nullptr, &accMaxCurve, kUpDown},
    {7, 22, nullptr, &coldAccCurve, kLeftRight},
};

// Both values must match, so a focus id that belongs to another tab's grid finds nothing and the
// key leaves the records alone.
const KeyGrid* FindGrid(int tab, int32_t id) {
  for (const KeyGrid& g : kGrids) {
    if (g.tab == tab && g.id == id) return &g;
  }
  return nullptr;
}

// The map of tabs 0-4; nullptr on the others.
const KeyGrid* TabMap(int tab) {
  for (const KeyGrid& g : kGrids) {
    if (g.tab == tab && g.map != nullptr) return &g;
  }
  return nullptr;
}

constexpr int kLastMapTab = 4;
// The arrow, step and Return planners treat tabs above this as having no grid, apart from the
// sensor tab in PlanReturn.
constexpr int kLastCurveTab = 7;
constexpr int kSensorTab = 11;

// Accepts null so that the result of FindGrid can be passed straight in.
bool Has(const KeyGrid* g, uint8_t bit) { return g != nullptr && (g->keys & bit) != 0; }

// The records Ctrl+A and Ctrl+D toggle; aux1PwmMap takes Ctrl+A only.
MapTable* const kCursorMaps[] = {&injectionMap,         &ignitionMap,         &boostPwmMap,
                                 &boostTpsMap,          &lambdaTargetMap,     &measuredInjectionMap,
                                 &measuredIgnitionMap,  &measuredBoostPwmMap, &measuredBoostTpsMap,
                                 &measuredLambdaMap,    &measuredKnockMap};
CurveTable* const kCursorCurves[] = {
    &waterTempInjCorrCurve,   &exhaustTempInjCorrCurve, &waterTempIgnCorrCurve, &airTempIgnCorrCurve,
    &boostIgnCorrCurve,       &waterTempBoostCorrCurve, &airTempBoostCorrCurve, &wotInjectionCurve,
    &wotIgnitionCurve,        &idleInjectionCurve,      &idleIgnitionCurve,     &warmupCurve,
    &postStartCurve,          &idleRpmCurve,            &idlePwmCurve,          &coldAccCurve};

// ---- Plans by key family --------------------------------------------------------------------
KeyPlan PlanUpDown(bool up, bool shift, int tab, int32_t id) {
  KeyPlan p;
  // Tab 6 holds only horizontal curves; with Shift the plan stays empty there and not even the
  // input field is prepared.
  if (tab < 0 || tab > kLastCurveTab || (shift && tab == 6)) return p;
  // Set before the grid is looked up, so the key prepares the tab's input field even when no
  // cursor moves.
  p.prepareField = InputFieldOfTab(tab);
  const KeyGrid* g = FindGrid(tab, id);
  if (g != nullptr && g->map != nullptr) {
    p.op = up ? KeyOp::MapCursorUp : KeyOp::MapCursorDown;
    // The pointer is taken when the plan is made and may be null; HasRecord then drops the
    // operation.
    p.map = CurrentMapRecord;
    // Plain arrows switch single marking on and Shift switches it off. RunKeyPlan stores this in
    // the map before the cursor moves.
    p.singleMarkMode = shift ? 0 : 1;
  } else if (Has(g, shift ? kShiftUpDown : kUpDown)) {
    p.op = up ? KeyOp::CurveCursorUp : KeyOp::CurveCursorDown;
    p.curve = CurrentCurveRecord;
  }
  return p;
}

KeyPlan PlanRightLeft(bool right, bool shift, int tab, int32_t id) {
  KeyPlan p;
  // On a map tab the focused grid is ignored. With tab 0 and the curve of id 2 focused, Right
  // still plans MapCursorRight with tabMapId 1.
  if (const KeyGrid* m = TabMap(tab)) {
    p.op = right ? KeyOp::MapCursorRight : KeyOp::MapCursorLeft;
    p.map = CurrentMapRecord;
    p.singleMarkMode = shift ? 0 : 1;
    p.tabMapId = m->id;
    return p;
  }
  if (tab == 6 && !shift) p.prepareField = InputFieldOfTab(tab);
  // Shift is not tested here, so Shift+Right moves a horizontal curve's cursor just as Right does;
  // on tab 6 it only skips preparing the input field.
  if (Has(FindGrid(tab, id), kLeftRight)) {
    p.op = right ? KeyOp::CurveCursorRight : KeyOp::CurveCursorLeft;
    p.curve = CurrentCurveRecord;
  }
  return p;
}

KeyPlan PlanStep(bool plus, int tab, int32_t id, int32_t following) {
  KeyPlan p;
  p.setsMapChanged = true;
  if (tab < 0 || tab > kLastCurveTab) return p;
  const KeyGrid* m = TabMap(tab);
  // While the edits follow the live cell, the tab's map takes the step whatever grid has the
  // focus: tab 0, id 2 and following 1 give LivePlusOne on injectionMap. Tabs 5 to 7 have no map,
  // so following changes nothing there.
  if (m != nullptr && following == 1) {
    p.op = plus ? KeyOp::LivePlusOne : KeyOp::LiveMinusOne;
    p.map = m->map;
    return p;
  }
  const KeyGrid* g = FindGrid(tab, id);
  if (g == nullptr) return p;
  if (g->map != nullptr) {
    p.op = plus ? KeyOp::MapPlusOne : KeyOp::MapMinusOne;
    p.map = g->map;
  } else if (Has(g, kByTen)) {
    // Tab 6 with id 20 is the row with kByTen, so keypad plus there becomes CurvePlusTen on
    // idleRpmCurve.
    p.op = plus ? KeyOp::CurvePlusTen : KeyOp::CurveMinusTen;
    p.curve = g->curve;
  } else {
    p.op = plus ? KeyOp::CurvePlusOne : KeyOp::CurveMinusOne;
    p.curve = g->curve;
  }
  return p;
}

KeyPlan PlanReturn(int tab, int32_t id, int32_t following) {
  KeyPlan p;
  p.setsMapChanged = true;
  // Return without a readable number must not write cells; this makes RunKeyPlan drop the
  // operation in that case.
  p.valueRequired = true;
  if (tab == kSensorTab) {
    // The sensor tables of "Set 3" (the grids 30-36) share two input fields.
    const FocusedGrid* grid = FindFocusedGrid(id);
    // A focused grid without a sensor table ends here, before any input field is named, so nothing
    // is read or prepared.
    if (grid == nullptr || grid->sensorTable == nullptr) return p;
    p.op = KeyOp::SetSensorCells;
    p.map = grid->sensorTable;
    p.valueField = p.prepareField = InputFieldOfGrid(id);
    return p;
  }
  if (tab < 0 || tab > kLastCurveTab) return p;
  // The field is named before the grid lookup, so it is prepared afterwards even if the focus
  // matches no grid.
  p.valueField = p.prepareField = InputFieldOfTab(tab);
  const KeyGrid* m = TabMap(tab);
  if (m != nullptr && following == 1) {
    p.op = KeyOp::SetLive;
    p.map = m->map;
    return p;
  }
  const KeyGrid* g = FindGrid(tab, id);
  if (g == nullptr) return p;
  if (g->map != nullptr) {
    p.op = KeyOp::SetMap;
    p.map = g->map;
  } else {
    p.op = Has(g, kByTen) ? KeyOp::SetCurveByTen : KeyOp::SetCurve;
    p.curve = g->curve;
  }
  return p;
}

// Shift+Return (percentage) and the two-percent keys: the grids marked kPercent, the
// map only while the edits do not follow the live cell.
KeyPlan PlanPercent(KeyOp mapOp, KeyOp curveOp, bool typed, int tab, int32_t id, int32_t following) {
  KeyPlan p;
  // Looks at the whole tab first: only tabs 0 and 5 have a kPercent row, and elsewhere the plan
  // stays empty. On tab 0 with id 2 focused, Shift+Return still prepares the field but scales
  // nothing.
  const bool tabHasPercent = std::any_of(std::begin(kGrids), std::end(kGrids),
                                         [tab](const KeyGrid& g) { return g.tab == tab && (g.keys & kPercent); });
  if (!tabHasPercent) return p;
  if (typed) p.valueField = p.prepareField = InputFieldOfTab(tab);
  const KeyGrid* g = FindGrid(tab, id);
  if (!Has(g, kPercent)) return p;
  if (g->map != nullptr) {
    // Only maps are held back while following; a curve is scaled in either mode.
    if (following != 0) return p;
    p.op = mapOp;
    p.map = g->map;
  } else {
    p.op = curveOp;
    p.curve = g->curve;
  }
  return p;
}

KeyPlan Plain(KeyOp op) {
  KeyPlan p;
  p.op = op;
  return p;
}

// ---- Carrying out ---------------------------------------------------------------------------
void RunOp(const KeyPlan& p, int32_t value) {
  // The record pointers are dereferenced below without a test, so RunKeyPlan must have asked
  // HasRecord first.
  MapTable* m = p.map;
  CurveTable* c = p.curve;
  switch (p.op) {
    case KeyOp::None: break;
    case KeyOp::MapCursorUp: MoveMapCursorUp(*m); break;
    case KeyOp::MapCursorDown: MoveMapCursorDown(*m); break;
    case KeyOp::MapCursorRight: MoveMapCursorRight(*m, p.tabMapId); break;
    case KeyOp::MapCursorLeft: MoveMapCursorLeft(*m, p.tabMapId); break;
    case KeyOp::CurveCursorUp: MoveCurveCursorUp(*c); break;
    case KeyOp::CurveCursorDown: MoveCurveCursorDown(*c); break;
    case KeyOp::CurveCursorRight: MoveCurveCursorRight(*c); break;
    case KeyOp::CurveCursorLeft: MoveCurveCursorLeft(*c); break;
    case KeyOp::MapPlusOne: IncrementMarkedMapCells(*m); break;
    case KeyOp::MapMinusOne: DecrementMarkedMapCells(*m); break;
    case KeyOp::CurvePlusOne: IncrementMarkedCurveCells(*c); break;
    case KeyOp::CurveMinusOne: DecrementMarkedCurveCells(*c); break;
    case KeyOp::CurvePlusTen: IncrementMarkedCurveCellsByTen(*c); break;
    case KeyOp::CurveMinusTen: DecrementMarkedCurveCellsByTen(*c); break;
    case KeyOp::LivePlusOne: IncrementLiveMapCell(*m); break;
    case KeyOp::LiveMinusOne: DecrementLiveMapCell(*m); break;
    case KeyOp::SetMap: SetMarkedMapCells(*m, value); break;
    case KeyOp::SetCurve: SetMarkedCurveCells(*c, value); break;
    case KeyOp::SetCurveByTen: SetMarkedCurveCellsByTen(*c, value); break;
    case KeyOp::SetLive: SetLiveMapCell(*m, value); break;
    case KeyOp::SetSensorCells: SetMarkedSensorCells(*m, value); break;
    case KeyOp::ScaleMap: ScaleMarkedMapCells(*m, value); break;
    case KeyOp::ScaleCurve: ScaleMarkedCurveCells(*c, value); break;
    case KeyOp::RaiseMapTwoPercent: RaiseMarkedMapCellsTwoPercent(*m); break;
    case KeyOp::LowerMapTwoPercent: LowerMarkedMapCellsTwoPercent(*m); break;
    case KeyOp::RaiseCurveTwoPercent: RaiseMarkedCurveCellsTwoPercent(*c); break;
    case KeyOp::LowerCurveTwoPercent: LowerMarkedCurveCellsTwoPercent(*c); break;
    case KeyOp::NextTab: StepTuningTab(+1); break;
    case KeyOp::PreviousTab: StepTuningTab(-1); break;
    case KeyOp::ResetPeaks:
      // Gauge positions count from 1, so the last one equals count(). Each peak drops to its own
      // gauge's minimum, not to 0.
      for (int position = 1; position <= TuningGaugeSlots.count(); ++position) {
        GaugeRecord& record = TuningGaugeSlots[position];
        record.peakValue = record.minValue;
      }
      break;
    case KeyOp::ToggleAnalogCursors: ToggleAnalogCursors(); break;
    case KeyOp::ToggleDigitalCursors: ToggleDigitalCursors(); break;
    case KeyOp::ShowManual: ShowManual(); break;
    case KeyOp::Map2dWindow:
      // The two window operations test the current record themselves, because their plans carry no
      // record and HasRecord lets them through.
      if (CurrentCurveRecord != nullptr) RunMap2dWindow(TuningWindowNo, *CurrentCurveRecord);
      break;
    case KeyOp::Map3dWindow:
      if (CurrentMapRecord != nullptr) RunMap3dWindow(TuningWindowNo, *CurrentMapRecord);
      break;
    case KeyOp::PlaySound: plat::PlaySound(1); break;
  }
}

// The operations that need a record have one: a plan is carried out only then.
bool HasRecord(const KeyPlan& p) {
  // A new operation that uses p.map or p.curve must be listed here. Otherwise it falls to the
  // default, counts as ready, and RunOp would dereference a null pointer.
  switch (p.op) {
    case KeyOp::MapCursorUp: case KeyOp::MapCursorDown: case KeyOp::MapCursorRight: case KeyOp::MapCursorLeft:
    case KeyOp::MapPlusOne: case KeyOp::MapMinusOne: case KeyOp::LivePlusOne: case KeyOp::LiveMinusOne:
    case KeyOp::SetMap: case KeyOp::SetLive: case KeyOp::SetSensorCells: case KeyOp::ScaleMap:
    case KeyOp::RaiseMapTwoPercent: case KeyOp::LowerMapTwoPercent:
      return p.map != nullptr;
    case KeyOp::CurveCursorUp: case KeyOp::CurveCursorDown: case KeyOp::CurveCursorRight:
    case KeyOp::CurveCursorLeft: case KeyOp::CurvePlusOne: case KeyOp::CurveMinusOne: case KeyOp::CurvePlusTen:
    case KeyOp::CurveMinusTen: case KeyOp::SetCurve: case KeyOp::SetCurveByTen: case KeyOp::ScaleCurve:
    case KeyOp::RaiseCurveTwoPercent: case KeyOp::LowerCurveTwoPercent:
      return p.curve != nullptr;
    default:
      return true;
  }
}

// Tab, focus and follow mode are read once, when the event arrives, and the planners work from
// these arguments.
void RunKeyEvent(int event) { RunKeyPlan(PlanTuningKey(event, CurrentTab, FocusedMapId, FollowingCursor)); }

const TuningHandler kKeyHandlers[] = {{kTuningKeyFirst, kTuningKeyLast, RunKeyEvent}};

}  // namespace

std::span<const TuningKeyBinding> TuningKeyBindings() { return kBindings; }

// Takes the window state as arguments so that the choice stays apart from the edit. For example,
// kKeyReturn with tab 5, id 14 and following 0 gives SetCurve on wotInjectionCurve, with the tab's
// input field as both the source of the value and the field to prepare.
KeyPlan PlanTuningKey(int event, int tab, int32_t focusedId, int32_t followingCursor) {
  switch (event) {
    case kKeyUp: return PlanUpDown(true, false, tab, focusedId);
    case kKeyDown: return PlanUpDown(false, false, tab, focusedId);
    case kKeyShiftUp: return PlanUpDown(true, true, tab, focusedId);
    case kKeyShiftDown: return PlanUpDown(false, true, tab, focusedId);
    case kKeyRight: return PlanRightLeft(true, false, tab, focusedId);
    case kKeyLeft: return PlanRightLeft(false, false, tab, focusedId);
    case kKeyShiftRight: return PlanRightLeft(true, true, tab, focusedId);
    case kKeyShiftLeft: return PlanRightLeft(false, true, tab, focusedId);
    case kKeyPadPlus: return PlanStep(true, tab, focusedId, followingCursor);
    case kKeyPadMinus: return PlanStep(false, tab, focusedId, followingCursor);
    case kKeyReturn: return PlanReturn(tab, focusedId, followingCursor);
    case kKeyShiftReturn:
      return PlanPercent(KeyOp::ScaleMap, KeyOp::ScaleCurve, true, tab, focusedId, followingCursor);
    case kKeyShiftPadPlus:
      return PlanPercent(KeyOp::RaiseMapTwoPercent, KeyOp::RaiseCurveTwoPercent, false, tab, focusedId,
                         followingCursor);
    case kKeyShiftPadMinus:
      return PlanPercent(KeyOp::LowerMapTwoPercent, KeyOp::LowerCurveTwoPercent, false, tab, focusedId,
                         followingCursor);
    case kKeyCtrlRight: return Plain(KeyOp::NextTab);
    case kKeyCtrlLeft: return Plain(KeyOp::PreviousTab);
    case kKeyCtrlR: return Plain(KeyOp::ResetPeaks);
    case kKeyCtrlA: return Plain(KeyOp::ToggleAnalogCursors);
    case kKeyCtrlD: return Plain(KeyOp::ToggleDigitalCursors);
    case kKeyF1: return Plain(KeyOp::ShowManual);
    case kKeyG: return Plain(KeyOp::Map2dWindow);
    case kKeyShiftG: return Plain(KeyOp::Map3dWindow);
    case kKeyNever: return Plain(KeyOp::PlaySound);
    default: return {};
  }
}

void RunKeyPlan(const KeyPlan& p) {
  // Set before the number is checked, so plans from Return and the keypad steps raise it even if
  // no cell is written in the end.
  if (p.setsMapChanged) MapChanged = 1;
  int32_t value = 0;
  bool valueOk = true;
  // A failed read blocks the operation only if the plan requires a value. Plans without a value
  // field skip the read and run with 0, which their operations do not use.
  if (p.valueField != 0) valueOk = TypedInputNumber(p.valueField, value) || !p.valueRequired;
  if (valueOk && HasRecord(p)) {
    // Only the map cursor plans fill in this mode, so HasRecord has already checked p.map. It must
    // be stored before RunOp so that the move works with the new mode.
    if (p.singleMarkMode >= 0) p.map->singleMarkMode = p.singleMarkMode;
    RunOp(p, value);
  }
  // Comes last because the typed number has to be read from the field first. It also runs when the
  // operation was dropped.
  if (p.prepareField != 0) PrepareInputField(p.prepareField);
}

void SetMarkedSensorCells(MapTable& table, int32_t value) {
  const EditableCells cells = CellsOf(table);
  // A value outside the table's limits is refused as a whole, not clamped; both limits themselves
  // are allowed.
  if (value < table.valueMin || value > table.valueMax) return;
  for (int32_t i = 0; i < cells.count; ++i) {
    // A cell counts as marked when its entry in the mark layer has any colour but white.
    if (table.markLayer[static_cast<std::size_t>(i)] != kColourWhite) table.values[static_cast<std::size_t>(i)] = value;
  }
}

void ToggleAnalogCursors() {
  // Each record flips its own flag, so records that differ before the key still differ after it;
  // they are not brought to a common state.
  for (MapTable* m : kCursorMaps) m->analogCursorOn = ToggleFlag(m->analogCursorOn);
  aux1PwmMap.analogCursorOn = ToggleFlag(aux1PwmMap.analogCursorOn);
  for (CurveTable* c : kCursorCurves) c->analogCursorOn = ToggleFlag(c->analogCursorOn);
}

void ToggleDigitalCursors() {
  for (MapTable* m : kCursorMaps) m->digitalCursorOn = ToggleFlag(m->digitalCursorOn);
  for (CurveTable* c : kCursorCurves) c->digitalCursorOn = ToggleFlag(c->digitalCursorOn);
}

void RegisterTuningKeys() {
  // The shortcut carries only the event number; the work starts when that event reaches
  // RunKeyEvent through the handler from TuningKeyActions.
  for (const TuningKeyBinding& b : kBindings) plat::AddKeyboardShortcut(TuningWindowNo, b.key, b.event);
}

// One entry covers the event range from kTuningKeyFirst to kTuningKeyLast, so a new key event
// needs a number inside it to reach RunKeyEvent.
std::span<const TuningHandler> TuningKeyActions() { return kKeyHandlers; }

}  // namespace k29
