/*
 * Handles the gadget events of the map pages: clicks on the map and curve canvases, the plus and
 * minus buttons, the load column buttons and the check boxes. The handler list is built from
 * static tables once, and each entry maps a range of gadget numbers to a function. Canvas events
 * and column buttons leave the focused grid's id in FocusedMapId, and the plus and minus buttons
 * later use it to pick the record they change. FollowingCursor cuts across this: while it is 1,
 * those buttons step the live cell on pages with a map, and mouse or column selection is off.
 */
#include "tuning/map_page_handlers.h"

#include <algorithm>
#include <iterator>
#include <span>
#include <vector>

#include "core/map_catalogue.h"
#include "core/window_loop.h"
#include "ecu_link/live_values.h"
#include "ecu_link/senders.h"
#include "logging/logging_services.h"
#include "platform/ui.h"
#include "tuning/cell_edits.h"
#include "tuning/cursor_steps.h"
#include "tuning/hit_tests.h"
#include "tuning/mark_layers.h"
#include "tuning/tuning_loop.h"
#include "tuning/tuning_state.h"
#include "tuning/tuning_window.h"

namespace k29 {

namespace {

// The two event types that TuningInputFieldStep lets through to the numeric filter.
constexpr int kFocusEvent = 14000;
constexpr int kChangeEvent = 768;

// The numeric input fields of the map, curve and sensor pages.
constexpr int kNumericInputFields[] = {1223, 1213, 479, 1240, 519, 593, 1178, 1082, 798, 832, 739};

// A grid a "+"/"-" button acts on when FocusedMapId names it.
struct PageGrid {
  // Compared with FocusedMapId, so it has to be the same id that FocusedGrids gives this grid.
  int id;
  // Each entry sets either map or curve and leaves the other null. StepGrid tests map first and
  // then dereferences curve unchecked, so an entry with both null would crash.
  MapTable* map;
  CurveTable* curve;
  // Read for curves only; an entry with a map ignores it.
  bool byTen;
};

// The span only points at one of the arrays below, so those arrays need static lifetime.
struct PlusMinusRow {
  int plus;
  int minus;
  MapTable* liveMap;   // the map of "Following Cursor", none on curve-only pages
  std::span<const PageGrid> grids;
};

const PageGrid kInjectionGrids[] = {{1, &injectionMap, nullptr, false},
                                       {2, nullptr, &waterTempInjCorrCurve, false},
                                       {3, nullptr, &exhaustTempInjCorrCurve, false}};
const PageGrid kIgnitionGrids[] = {{4, &ignitionMap, nullptr, false},
                                      {5, nullptr, &waterTempIgnCorrCurve, false},
                                      {6, nullptr, &boostIgnCorrCurve, false},
                                      {7, nullptr, &airTempIgnCorrCurve, false}};
const PageGrid kBoostPwmGrids[] = {{8, &boostPwmMap, nullptr, false}};
const PageGrid kBoostTpsGrids[] = {{9, &boostTpsMap, nullptr, false},
                                      {10, nullptr, &waterTempBoostCorrCurve, false},
                                      {11, nullptr, &airTempBoostCorrCurve, false}};
const PageGrid kLambdaGrids[] = {{12, &lambdaTargetMap, nullptr, false}};
const PageGrid kIdleWotGrids[] = {{14, nullptr, &wotInjectionCurve, false},
                                     {15, nullptr, &wotIgnitionCurve, false},
                                     {16, nullptr, &idleInjectionCurve, false},
                                     {17, nullptr, &idleIgnitionCurve, false},
                                     {44, nullptr, &injectionEndCurve, false}};
// idleRpmCurve is the one grid in these tables that is stepped by ten.
const PageGrid kWarmupGrids[] = {{18, nullptr, &warmupCurve, false},
                                    {19, nullptr, &postStartCurve, false},
                                    {38, nullptr, &idlePwmCurve, false},
                                    {20, nullptr, &idleRpmCurve, true}};
const PageGrid kAccelGrids[] = {{21, nullptr, &accMinCurve, false},
                                   {39, nullptr, &accTimeCurve, false},
                                   {40, nullptr, &accSpeedCurve, false},
                                   {41, nullptr, &accMaxCurve, false},
                                   {22, nullptr, &coldAccCurve, false}};

// The lookup takes the first row holding the gadget as plus or minus, so a gadget number may
// appear only once. The two numbers of a pair need not be adjacent, as 458 and 505 show.
const PlusMinusRow kPlusMinusButtons[] = {
    {1210, 1211, &injectionMap, kInjectionGrids},  {458, 505, &ignitionMap, kIgnitionGrids},
    {476, 477, &boostPwmMap, kBoostPwmGrids},      {579, 1200, &boostTpsMap, kBoostTpsGrids},
    {516, 517, &lambdaTargetMap, kLambdaGrids},    {595, 596, nullptr, kIdleWotGrids},
    {1180, 1181, nullptr, kWarmupGrids},           {1084, 1085, nullptr, kAccelGrids},
};

// Both ends of the range belong to the row, and a button's column is its gadget number minus
// first. The numbers in a row therefore have to run without gaps in column order; 310 to 313 gives
// columns 0 to 3.
struct LoadColumnRow {
  int first;
  int last;
  int mapId;
  int inputField;
};
const LoadColumnRow kLoadColumnButtons[] = {
    {92, 103, 1, 1223}, {160, 171, 4, 1213}, {252, 263, 8, 479}, {281, 292, 12, 519}, {310, 313, 9, 1240},
};

void StepGrid(const PageGrid& g, bool up) {
  if (g.map) {
    up ? IncrementMarkedMapCells(*g.map) : DecrementMarkedMapCells(*g.map);
  } else if (g.byTen) {
    up ? IncrementMarkedCurveCellsByTen(*g.curve) : DecrementMarkedCurveCellsByTen(*g.curve);
  } else {
    up ? IncrementMarkedCurveCells(*g.curve) : DecrementMarkedCurveCells(*g.curve);
  }
}

// ---- Canvases -------------------------------------------------------------------------------
// A left click selects only while "Following Cursor" is off and only on an editable record
// (the VE correction views of the injection and idle canvases are read-only); the lambda
// canvases select only while they show the target map and curve.
constexpr int kDefaultViewOnlyCanvases[] = {kCanvasLambda, kCanvasIdleLambda};

// The map and curve grids of the map pages (the sensor grids of "Set 3" have their own
// handlers).
bool IsMapPageGrid(const FocusedGrid& g) { return g.tab >= 0 && g.tab <= 7; }

// Yields the first grid on that canvas, or null when the canvas has none on tabs 0 to 7. The
// pointer refers to an element of FocusedGrids, so it is only good while that storage lives.
const FocusedGrid* GridOfCanvas(int canvas) {
  for (const FocusedGrid& g : FocusedGrids()) {
    if (g.gadget == canvas && IsMapPageGrid(g)) return &g;
  }
  return nullptr;
}

// Any nonzero FollowingCursor blocks selection here, while the button handlers test for exactly 1.
bool ClickSelects(const FocusedGrid& g, int32_t editable) {
  if (FollowingCursor != 0 || editable != 1) return false;
  const bool defaultViewOnly = std::find(std::begin(kDefaultViewOnlyCanvases), std::end(kDefaultViewOnlyCanvases),
                                         g.gadget) != std::end(kDefaultViewOnlyCanvases);
  // A grid without a view pointer counts as showing its default view; otherwise view 0 is the one
  // that selects.
  return !defaultViewOnly || g.view == nullptr || *g.view == 0;
}

// After a selection the tab's input field takes the next typed value from empty.
void LeftClickMap(const FocusedGrid& g, MapTable& m) {
  // The record is made current and its cursor cell set to the pressed cell before the drag starts.
  // singleMarkMode is written after the drag, so 1 is the value that remains whatever the drag did
  // to it.
  CurrentMapRecord = &m;
  m.rowMode = 0;
  m.cursorCell = GetMapCellFromMouse(kTuningPanel, g.gadget, TuningWindowNo, m);
  DragSelectMapCells(kTuningPanel, g.gadget, m);
  m.singleMarkMode = 1;
  PrepareInputField(InputFieldOfGrid(g.id));
}

void LeftClickCurve(const FocusedGrid& g, CanvasLayout layout, CurveTable& c) {
  CurrentCurveRecord = &c;
  c.markAllMode = 0;
  // Every layout other than HorizontalCurve is read by the mouse's Y position. RunCanvas has
  // already kept the Map layout out.
  if (layout == CanvasLayout::HorizontalCurve) {
    c.cursorCell = GetCurveCellFromMouseX(kTuningPanel, g.gadget, TuningWindowNo, c);
    DragSelectCurveCellsX(kTuningPanel, g.gadget, c);
  } else {
    c.cursorCell = GetCurveCellFromMouseY(kTuningPanel, g.gadget, TuningWindowNo, c);
    DragSelectCurveCellsY(kTuningPanel, g.gadget, c);
  }
  PrepareInputField(InputFieldOfGrid(g.id));
}

void RunCanvas(int canvas) {
  const FocusedGrid* g = GridOfCanvas(canvas);
  const TuningCanvasInfo* info = FindTuningCanvas(canvas);
  if (g == nullptr || info == nullptr) return;
  // Focus moves on every event the canvas delivers, not just on clicks, and before the checks that
  // may refuse a selection. A read-only record can thus have the focus.
  FocusedMapId = g->id;
  MapTable* map = FocusedMapRecord(g->id);
  CurveTable* curve = FocusedCurveRecord(g->id);
  // A canvas with views makes the record it shows current on every event.
  if (g->view != nullptr) {
    // A null record leaves the current pointer as it was. Grids without views change it only
    // through a selecting left click.
    if (map) CurrentMapRecord = map;
    if (curve) CurrentCurveRecord = curve;
  }
  const int type = plat::EventType();
  if (type == plat::LeftClick) {
    // The layout and the kind of record must agree; if the id yields no record of the matching
    // kind, the click selects nothing.
    if (info->layout == CanvasLayout::Map && map && ClickSelects(*g, map->editable)) {
      LeftClickMap(*g, *map);
    } else if (info->layout != CanvasLayout::Map && curve && ClickSelects(*g, curve->editable)) {
      LeftClickCurve(*g, info->layout, *curve);
    }
  } else if (type == plat::RightClick) {
    // Right clicks are passed on without the FollowingCursor and editable checks that left clicks
    // go through.
    OnTuningCanvasRightClick(canvas);
  }
}

// ---- Check boxes and buttons --------------------------------------------------------------------
// The map pages whose marks "Following Cursor" clears; the WU page keeps its marks.
constexpr void (*kFollowingCursorClears[])() = {ClearMarksInjectionTab, ClearMarksIgnitionTab, ClearMarksBoostPwmTab,
                                                ClearMarksBoostTpsTab,  ClearMarksLambdaTab,   ClearMarksWotIdleTab,
                                                ClearMarksAccelTab};

// Marks are cleared only when the box goes to 1; switching it off leaves them alone. The refresh
// flag is set in both directions.
void OnFollowingCursorBox(int) {
  FollowingCursor = plat::GetGadgetState(kFollowingCursorBox);
  if (FollowingCursor == 1) {
    for (auto clear : kFollowingCursorClears) clear();
  }
  SwitchFlagsRefresh = 1;
}

// Points of the idle VE correction curve the ECU's reset covers.
constexpr int32_t kIdleVeCorrPoints = 10;
// Keeps the fill in OnResetVeCorrButton from running past the end of the curve's values if the
// point count is raised.
static_assert(kIdleVeCorrPoints <= kCurvePointCapacity);

// Zeroes the program's own copy along with sending the command. The map loses every value, the
// curve only points 0 to 9; later points keep theirs.
void OnResetVeCorrButton(int) {
  injVeCorrMap.values.fill(0);
  std::fill_n(idleInjVeCorrCurve.values.begin(), kIdleVeCorrPoints, 0);
  SendEcuCommand(EcuCommand::ResetVeCorr);
}

void OnRecPlayButton(int) { RunLogPlayWindow(TuningWindowNo); }

// The boost pages' "Boost Marker" boxes only keep their state (their "Reset" buttons 482
// and 1243 have nothing to do).
void OnBoostMarkerBox(int gadget) {
  // Any gadget other than kBoostPwmMarkerBox lands in BoostTpsMarkerOn, so a further box
  // registered for this handler would overwrite that flag.
  const int32_t state = plat::GetGadgetState(gadget);
  (gadget == kBoostPwmMarkerBox ? BoostPwmMarkerOn : BoostTpsMarkerOn) = state;
}

// These wrappers drop the bool result so that the functions fit the handler signature.
void RunPlusMinus(int gadget) { RunPlusMinusButton(gadget); }
void RunLoadColumn(int gadget) { RunLoadColumnButton(gadget); }

// An entry is first gadget, last gadget, function; a single gadget is a range with equal ends.
// Only the load column rows use real ranges.
std::vector<TuningHandler> BuildHandlers() {
  std::vector<TuningHandler> out;
  for (const FocusedGrid& g : FocusedGrids()) {
    if (IsMapPageGrid(g)) out.push_back({g.gadget, g.gadget, RunCanvas});
  }
  for (const PlusMinusRow& r : kPlusMinusButtons) {
    out.push_back({r.plus, r.plus, RunPlusMinus});
    out.push_back({r.minus, r.minus, RunPlusMinus});
  }
  for (const LoadColumnRow& r : kLoadColumnButtons) out.push_back({r.first, r.last, RunLoadColumn});
  out.push_back({kStoreValuesBox, kStoreValuesBox, OnStoreValuesBox});
  out.push_back({kClearValuesButton, kClearValuesButton, OnClearValuesButton});
  out.push_back({kKnockMarkerBox, kKnockMarkerBox, OnKnockMarkerBox});
  out.push_back({kKnockResetButton, kKnockResetButton, OnKnockResetButton});
  out.push_back({kFollowingCursorBox, kFollowingCursorBox, OnFollowingCursorBox});
  out.push_back({kResetVeCorrButton, kResetVeCorrButton, OnResetVeCorrButton});
  out.push_back({kRecPlayButton, kRecPlayButton, OnRecPlayButton});
  out.push_back({kBoostPwmMarkerBox, kBoostPwmMarkerBox, OnBoostMarkerBox});
  out.push_back({kBoostTpsMarkerBox, kBoostTpsMarkerBox, OnBoostMarkerBox});
  return out;
}

}  // namespace

// The result tells whether the gadget is one of these buttons, not whether a cell changed. For
// example, gadget 505 is the minus of the ignition row; with FollowingCursor 0 and FocusedMapId 5
// it decrements the marked cells of waterTempIgnCorrCurve.
bool RunPlusMinusButton(int gadget) {
  const auto row = std::find_if(std::begin(kPlusMinusButtons), std::end(kPlusMinusButtons),
                                [gadget](const PlusMinusRow& r) { return r.plus == gadget || r.minus == gadget; });
  if (row == std::end(kPlusMinusButtons)) return false;
  const bool up = row->plus == gadget;
  // Set for every known button, even when the focus lies on another page and no grid below
  // matches.
  MapChanged = 1;
  // Curve-only pages have no live map, so their buttons keep working on the marked cells while
  // FollowingCursor is 1.
  if (row->liveMap != nullptr && FollowingCursor == 1) {
    up ? IncrementLiveMapCell(*row->liveMap) : DecrementLiveMapCell(*row->liveMap);
    return true;
  }
  for (const PageGrid& g : row->grids) {
    if (g.id == FocusedMapId) StepGrid(g, up);
  }
  return true;
}

bool RunLoadColumnButton(int gadget) {
  for (const LoadColumnRow& r : kLoadColumnButtons) {
    if (gadget < r.first || gadget > r.last) continue;
    // The button counts as handled, but focus and selection stay untouched.
    if (FollowingCursor == 1) return true;
    FocusedMapId = r.mapId;
    // Gadget 255 falls in 252 to 263, so it selects column 3 with input field 479. Without a
    // current map only the focus moves.
    if (CurrentMapRecord != nullptr) SelectMapColumn(*CurrentMapRecord, r.inputField, gadget - r.first);
    return true;
  }
  return false;
}

void OnStoreValuesBox(int) {
  StoreValuesOn = plat::GetGadgetState(kStoreValuesBox);
  SwitchFlagsRefresh = 1;
}

void OnClearValuesButton(int) { ClearLiveTraces(); }

void OnKnockMarkerBox(int) {
  // Cleared whether the box is switched on or off, so an event noted before the switch does not
  // carry over.
  Live.knockEvent = 0;
  KnockMarkerOn = plat::GetGadgetState(kKnockMarkerBox);
  // The map record holds its own copy of the flag, which has to follow KnockMarkerOn.
  ignitionMap.knockMarkerOn = KnockMarkerOn;
  SwitchFlagsRefresh = 1;
}

void OnKnockResetButton(int) { ClearKnockMarks(ignitionMap); }

// The list is built on the first call and never changed afterwards, so the returned span stays
// valid. Grids added to FocusedGrids after that call would not get a handler.
std::span<const TuningHandler> MapPageGadgetHandlers() {
  static const std::vector<TuningHandler> handlers = BuildHandlers();
  return handlers;
}

// Acts only when both the event type and the gadget are listed; everything else returns without
// effect. A new numeric field on these pages needs an entry in kNumericInputFields to be filtered.
void TuningInputFieldStep(int gadget, int eventType) {
  if (eventType != kFocusEvent && eventType != kChangeEvent) return;
  if (std::find(std::begin(kNumericInputFields), std::end(kNumericInputFields), gadget) ==
      std::end(kNumericInputFields))
    return;
  FilterNumericInputField(gadget, eventType);
}

}  // namespace k29
