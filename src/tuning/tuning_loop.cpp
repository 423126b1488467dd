// The TuningWindow's run operation and event loop.
#include "tuning/tuning_loop.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/calibration.h"
#include "core/map_catalogue.h"
#include "core/program_state.h"
#include "core/status_bars.h"
#include "core/window_loop.h"
#include "ecu_link/live_values.h"
#include "platform/ui.h"
#include "tuning/axis_scales.h"
#include "tuning/tuning_services.h"
#include "tuning/tuning_state.h"
#include "tuning/tuning_window.h"
#include "tuning/tuning_window_timer.h"

namespace k29 {

// Opens the tuning window, runs its event loop and holds the state its parts share.
// RunTuningWindow hands the opening, the closing and the dispatch to the window loop; menu, key,
// popup and gadget events then go by number to a handler table, and a set TuningWindowQuit ends
// the loop once the handler has returned. Two tables drive the rest: kGrids leads from a focused
// grid to the map or curve it shows, by way of a view selector, and kTabSteps gives the refreshes
// and the map of a tab. Both kinds of tab change end in ActivateTuningTab, which needs CurrentTab
// set beforehand.
intptr_t TuningWindowHandle = 0;
int32_t LastEventGadget = 0;
int32_t CurrentTab = 0;
int32_t LastTab = 11;
int32_t PreviousTab = 0;
// Starts on a real record, and a tab change replaces it only with a non-null one.
MapTable* CurrentMapRecord = &injectionMap;
CurveTable* CurrentCurveRecord = &waterTempInjCorrCurve;
int32_t FocusedMapId = 1;
int32_t CurveSwitchIndex = 1;
int32_t InjectionMapView = 0;
int32_t IdleInjectionCurveView = 0;
int32_t LambdaMapView = 0;
int32_t IdleLambdaCurveView = 0;
int32_t FollowingCursor = 0;
std::string HelpTopic;
int32_t TuningWindowTop = 0;
int32_t KnockMarkerOn = 0;
int32_t BoostPwmMarkerOn = 0;
int32_t BoostTpsMarkerOn = 0;
int32_t TuningWindowQuit = 0;

namespace {

constexpr int kTuningTimerId = 2;
constexpr int kTuningTimerMs = 90;
constexpr int kExtendedClientWidth = 930;
constexpr int kNarrowScreen = 1024;

// ---- Focused grids ---------------------------------------------------------------------------------
const FocusedGrid kGrids[] = {
    {1, 91, 0, &InjectionMapView, nullptr},
    {2, 104, 0, nullptr, nullptr},
    {3, 105, 0, nullptr, nullptr},
    {4, 159, 1, nullptr, nullptr},
    {5, 172, 1, nullptr, nullptr},
    {6, 173, 1, nullptr, nullptr},
    {7, 236, 1, nullptr, nullptr},
    {8, 251, 2, nullptr, nullptr},
    {9, 309, 3, nullptr, nullptr},
    {10, 488, 3, nullptr, nullptr},
    {11, 489, 3, nullptr, nullptr},
    {12, 280, 4, &LambdaMapView, nullptr},
    {43, 633, 4, &IdleLambdaCurveView, nullptr},
    {14, 522, 5, nullptr, nullptr},
    {15, 523, 5, nullptr, nullptr},
    {16, 549, 5, &IdleInjectionCurveView, nullptr},
    {17, 550, 5, nullptr, nullptr},
    {44, 1331, 5, nullptr, nullptr},
    {18, 1124, 6, nullptr, nullptr},
    {19, 1125, 6, nullptr, nullptr},
    {20, 1152, 6, nullptr, nullptr},
    {38, 1153, 6, nullptr, nullptr},
    {21, 1059, 7, nullptr, nullptr},
    {41, 1060, 7, nullptr, nullptr},
    {39, 1061, 7, nullptr, nullptr},
    {40, 1058, 7, nullptr, nullptr},
    {22, 1027, 7, nullptr, nullptr},
    {30, 756, 11, nullptr, &waterSensorCal},
    {31, 766, 11, nullptr, &airSensorCal},
    {32, 776, 11, nullptr, &tpsSensorCal},
    {33, 786, 11, nullptr, &boostSensorCal},
    {34, 800, 11, nullptr, &exhaustSensorCal},
    {35, 810, 11, nullptr, &intercoolerSensorCal},
    {36, 820, 11, nullptr, &altitudeSensorCal},
};

// The records a grid can show: its canvas's, or the sensor table of a "Set 3" grid.
struct GridRecords {
  // The index is the view number. Slots start as nullptr, which ShownRecord takes as "no such
  // view" and answers with slot 0.
  MapTable* maps[3] = {};
  CurveTable* curves[3] = {};
};

// Copies pointers, not tables, so a record reached through the result is the live one. A grid
// whose gadget has no canvas entry gets its sensor table in slot 0 and no curves, which makes a
// curve lookup on it give nullptr.
GridRecords RecordsOf(const FocusedGrid& g) {
  GridRecords r;
  if (const TuningCanvasInfo* c = FindTuningCanvas(g.gadget)) {
    std::copy(std::begin(c->maps), std::end(c->maps), r.maps);
    std::copy(std::begin(c->curves), std::end(c->curves), r.curves);
  } else {
    r.maps[0] = g.sensorTable;
  }
  return r;
}

// The view of a grid, brought into the records it has (a view with no record there
// shows the first).
template <typename T>
T* ShownRecord(const FocusedGrid& g, T* const (&records)[3]) {
  // A grid without a selector shows slot 0. The bounds are tested before the array is read: a view
  // of 3 fails v <= 2 and gives records[0], as does a view whose slot is empty. The result is
  // nullptr when slot 0 is empty too, as for a map lookup on a grid that has only curves.
  const int v = g.view ? *g.view : 0;
  return v >= 0 && v <= 2 && records[v] ? records[v] : records[0];
}

// ---- Tab changes -------------------------------------------------------------------------------------
using enum TabRefresh;
// The order within a list is the order the refreshes run in. kTabSteps keeps spans into these
// arrays, so they need static storage.
constexpr TabRefresh kRefreshChecks[] = {Checkboxes};
constexpr TabRefresh kRefreshGroupsChecks[] = {OptionGroups, Checkboxes};
constexpr TabRefresh kRefreshSwitch[] = {OptionGroups, Checkboxes, SpinGadgets};
constexpr TabRefresh kRefreshSet1[] = {Checkboxes, SpinGadgets, LimitSliders};

struct TabStep {
  std::span<const TabRefresh> refresh;
  int mapGrid;   // 0: CurrentMapRecord stays
};

// Indexed by tab number, so the rows must stay in panel order. No grid has the id 0, which leaves
// it free to mean "keep the map".
const TabStep kTabSteps[12] = {
    {{}, 1},                          // Injection (by InjectionMapView)
    {kRefreshChecks, 4},              // Ignition
    {kRefreshGroupsChecks, 8},        // Bst-PWM
    {kRefreshChecks, 9},              // Bst-TPS
    {kRefreshGroupsChecks, 12},       // Lambda (by LambdaMapView)
    {kRefreshGroupsChecks, 0},        // Idle/Wot
    {kRefreshGroupsChecks, 0},        // WU
    {kRefreshGroupsChecks, 0},        // Acc/Dec
    {kRefreshSwitch, 0},              // Switch
    {kRefreshSet1, 0},                // Set 1
    {kRefreshSwitch, 0},              // Set 2
    {kRefreshChecks, 0},              // Set 3
};

void RunRefresh(TabRefresh r) {
  switch (r) {
    case OptionGroups: RefreshSetupOptionGroups(); break;
    case Checkboxes: RefreshSetupCheckboxes(); break;
    case SpinGadgets: RefreshSetupSpinGadgets(); break;
    case LimitSliders: RefreshSetupLimitSliders(); break;
  }
}

// ---- Canvas view texts ----------------------------------------------------------------------------------
struct ViewText {
  const char* title;
  bool readOnly;
};
constexpr ViewText kInjectionViews[2] = {{"Injection VE MAP ", false}, {"Inj VE corr MAP ", true}};
constexpr ViewText kLambdaViews[3] = {
    {"Lambda Target MAP ", false}, {"Lambda meas MAP ", true}, {"Inj Lambda Start MAP ", true}};

// The grid id must be in kGrids, since the lookup is not checked here, and `views` needs one to
// three entries in the order of the grid's map slots.
void WriteViewText(int gridId, int titleGadget, int rangeGadget, std::span<const ViewText> views) {
  const FocusedGrid* g = FindFocusedGrid(gridId);
  const GridRecords records = RecordsOf(*g);
  // The text is chosen from the record really shown, not from the raw selector, so it still fits
  // when ShownRecord falls back to the first. With LambdaMapView at 1, m is maps[1], the search
  // stops at v = 1 and the title is "Lambda meas MAP " with "Read only". The search ends at the
  // last view at the latest.
  const MapTable* m = ShownRecord(*g, records.maps);
  std::size_t v = 0;
  while (v + 1 < views.size() && records.maps[v] != m) ++v;
  const ViewText& t = views[v];
  plat::SetGadgetText(titleGadget, t.title);
  plat::SetGadgetText(rangeGadget, t.readOnly ? std::string("Read only")
                                              : "Input Range " + std::to_string(m->valueMin) + "-" +
                                                    std::to_string(m->valueMax));
}

// ---- The opening -----------------------------------------------------------------------------------------
void ApplyOpeningWindowSize() {
  const int sizeItems[3] = {kMenuSizeDefault, kMenuSizeExtended, kMenuSizeExtended2};
  // A width of 1024 still counts as wide. Below it the window keeps the size it was created with,
  // and the disabled items also make ApplyTuningWindowSize refuse a later change.
  if (ScreenWidth < kNarrowScreen) {
    plat::DisableGadget(kRecPlayButton, true);
    for (int item : sizeItems) plat::DisableMenuItem(kTuningMenu, item, true);
    return;
  }
  // TuningWindowExtended survives from an earlier opening, while PrepareTuningWindow has just
  // cleared TuningWindowExtended2; the tallest size is therefore never restored, only the default
  // or the wide one.
  const int checked = TuningWindowExtended == 1 ? kMenuSizeExtended : kMenuSizeDefault;
  for (int item : sizeItems) plat::SetMenuItemChecked(kTuningMenu, item, item == checked);
  if (TuningWindowExtended == 1) {
    plat::ActivateWindow(TuningWindowNo);
    plat::ResizeWindow(TuningWindowNo, kExtendedClientWidth, kTuningClientHeight);
    // Centres the window across the screen: at a ScreenWidth of 1280 the left edge is (1280 - 930)
    // / 2 = 175.
    plat::MoveWindow(TuningWindowNo, (ScreenWidth - kExtendedClientWidth) / 2, TuningWindowTop);
  }
}

void PrepareTuningWindow() {
  // Set back before the unused tabs are removed, so that a lower limit from an earlier opening
  // does not carry over.
  LastTab = 11;
  // The flag is still 1 after a close by "Exit"; left so, the first event of the new window would
  // end its loop.
  TuningWindowQuit = 0;
  RemoveUnusedTuningTabs();
  ApplyRpmScale();
  ApplyExhaustAxisLabels();
  plat::DisableGadget(847, true);   // " MAF Load"
  RefreshSetupOptionGroups();
  for (int g : OpeningDisabledGadgets(engineCode, firmwareVersion)) plat::DisableGadget(g, true);
  // These items have no row in the menu's command table, so their numbers would run nothing even
  // if they were enabled.
  for (int item : {kMenuCopyBToA, kMenuResetMapA, kMenuResetMapB, kMenuResetAllData}) {
    plat::DisableMenuItem(kTuningMenu, item, true);
  }
  TuningWindowOpen = 1;
  ForgetTuningTimerDrawings();   // the canvases of the new window show no graph yet
  // Must be read before ApplyOpeningWindowSize, which moves the window to this top edge.
  TuningWindowTop = plat::WindowY(TuningWindowNo);
  TuningWindowExtended2 = 0;
  ApplyOpeningWindowSize();
  // The reset comes first; after the recolouring it would wipe the marks of the changed cells.
  ResetMapCellColours();
  RecolourChangedCells();
  ComputeLoadAxisBreakpoints();
  RegisterTuningKeys();
  DecodeKnockTime(knockIntegratorTime);
  DecodeKnockFrequency(knockFrequency);
  DecodeKnockGain(knockGain);
  RefreshSetupCheckboxes();
  RefreshSetupSpinGadgets();
  RefreshSetupLimitSliders();
  ComputeLoadRangeFromBoostCalibration();
  CurrentMapRecord = &injectionMap;
  CurrentCurveRecord = &waterTempInjCorrCurve;
  // The views are kept from the last opening: the texts of the shared canvases follow them.
  WriteCanvasViewTexts();
  BuildTuningPopupMenus();
  InitTuningStatusBar();
  RefreshTuningStatusDateTime();
  CurrentTab = 0;
  PreviousTab = 0;
  plat::SetWindowTitle(TuningWindowNo, std::string(kTuningWindowTitle) +
                                           (Live.mapSetA == 1 ? "  / MAP A active" : "  / MAP B active"));
  // Last step, so the first tick finds the records, the views and the tab already set.
  StartTuningWindowTimer();
}

void CloseTuningWindow() {
  // The reverse of the opening, where the flag is set before the timer starts: the timer is
  // stopped while TuningWindowOpen is still 1.
  StopTuningWindowTimer();
  TuningWindowOpen = 0;
}

// The loop's own gadget handlers: the tab panel and "Exit".
const TuningHandler kFrameGadgets[] = {
    {kTuningPanel, kTuningPanel, [](int) { OnTuningTabChanged(); }},
    {kExitButton, kExitButton, [](int) { TuningWindowQuit = 1; }},
};

bool InRange(int n, int first, int last) { return n >= first && n <= last; }

}  // namespace

// Works from its parameters alone, which hide the calibration globals of the same names. For an
// engine code other than "3B" and firmware 29 the result is 864, 865, 856, 854, 858, 1397, 1400,
// 1393, 1395; from firmware 30 on it ends at 858.
std::vector<int> OpeningDisabledGadgets(std::string_view engineCode, int32_t firmwareVersion) {
  // The two coil options the engine code rules out (" 1 Coil / Distributor" 864,
  // " 2 Coil / wasted Spark" 865, " 5 Coil / single Coil" 866).
  std::vector<int> out = engineCode == "3B" ? std::vector<int>{865, 866} : std::vector<int>{864, 865};
  // " no Sync Trigger", the missing-teeth field, " CAM Sync".
  out.insert(out.end(), {856, 854, 858});
  // The knock window and sensor gains that older firmware does not know.
  if (firmwareVersion < 30) out.insert(out.end(), {1397, 1400, 1393, 1395});
  return out;
}

// ---- Tables ---------------------------------------------------------------------------------------------
std::span<const FocusedGrid> FocusedGrids() { return kGrids; }

// Searches by id because ids are neither sorted nor without gaps: 43 stands between 12 and 14, and
// there is no 13. Gives nullptr for an unknown id.
const FocusedGrid* FindFocusedGrid(int id) {
  for (const FocusedGrid& g : kGrids) {
    if (g.id == id) return &g;
  }
  return nullptr;
}

MapTable* FocusedMapRecord(int id) {
  const FocusedGrid* g = FindFocusedGrid(id);
  // The temporary GridRecords lives until the end of this expression, and only a pointer to a
  // lasting table leaves it.
  return g ? ShownRecord(*g, RecordsOf(*g).maps) : nullptr;
}

CurveTable* FocusedCurveRecord(int id) {
  const FocusedGrid* g = FindFocusedGrid(id);
  return g ? ShownRecord(*g, RecordsOf(*g).curves) : nullptr;
}

int InputFieldOfTab(int tab) {
  return tab >= 0 && tab < static_cast<int>(std::size(kTabInputFields)) ? kTabInputFields[tab] : 0;
}

int InputFieldOfGrid(int id) {
  // The sensor grids 30 to 36 all lie on tab 11, so the tab could not tell their two fields apart;
  // they are settled before the lookup by tab. Grid 33 gives field A, grid 34 field B.
  if (id >= 30 && id <= 33) return kSensorInputFieldA;
  if (id >= 34 && id <= 36) return kSensorInputFieldB;
  const FocusedGrid* g = FindFocusedGrid(id);
  return g ? InputFieldOfTab(g->tab) : 0;
}

std::span<const TabRefresh> TabRefreshCalls(int tab) {
  return tab >= 0 && tab < 12 ? kTabSteps[tab].refresh : std::span<const TabRefresh>{};
}

int TabMapGridId(int tab) { return tab >= 0 && tab < 12 ? kTabSteps[tab].mapGrid : 0; }

// ---- Tab change -----------------------------------------------------------------------------------------
void ActivateTuningTab() {
  for (TabRefresh r : TabRefreshCalls(CurrentTab)) RunRefresh(r);
  if (const int id = TabMapGridId(CurrentTab); id != 0) {
    // A grid without a map leaves the current one in place. CurrentCurveRecord and FocusedMapId do
    // not follow a tab change at all.
    if (MapTable* m = FocusedMapRecord(id)) CurrentMapRecord = m;
  }
}

void OnTuningTabChanged() {
  CurrentTab = plat::GetGadgetState(kTuningPanel);
  // With LastTab at 8, a click on tab 10 coming from tab 3 puts both CurrentTab and the panel back
  // to 3. PreviousTab stays as it was, and the refreshes below then run for tab 3.
  if (CurrentTab > LastTab || CurrentTab < 0) {
    CurrentTab = PreviousTab;
    plat::SetGadgetState(kTuningPanel, CurrentTab);
  } else {
    PreviousTab = CurrentTab;
  }
  ActivateTuningTab();
}

void StepTuningTab(int delta) {
  const int next = CurrentTab + delta;
  if (next >= 0 && next <= LastTab) {
    plat::SetActiveGadget(kTuningPanel);
    CurrentTab = next;
    plat::SetGadgetState(kTuningPanel, CurrentTab);
    // Counts as an accepted tab, so a click refused later returns here and not to the tab before
    // the step.
    PreviousTab = CurrentTab;
  }
  ActivateTuningTab();
}

void WriteCanvasViewTexts() {
  WriteViewText(1, kMapPageTexts[0].title, kMapPageTexts[0].inputRange, kInjectionViews);
  WriteViewText(12, kMapPageTexts[3].title, kMapPageTexts[3].inputRange, kLambdaViews);
}

// ---- Dispatch ---------------------------------------------------------------------------------------------
bool RunTuningHandler(std::span<const std::span<const TuningHandler>> tables, int number) {
  for (std::span<const TuningHandler> table : tables) {
    for (const TuningHandler& h : table) {
      if (InRange(number, h.first, h.last)) {
        h.run(number);
        return true;
      }
    }
  }
  return false;
}

bool DispatchTuningEvent(int event) {
  if (event == plat::MenuEvent) {
    const int n = plat::EventMenu();
    // F10 and Escape lie inside the key range 2500 to 2535, and "Exit" inside the menu range, so
    // they must be caught before the ranges are tested. They end the loop directly, without
    // setting TuningWindowQuit.
    if (n == kKeyQuitF10 || n == kKeyQuitEscape || n == kMenuExit) return true;
    if (InRange(n, kFirstTuningMenuItem, kLastTuningMenuItem)) {
      const std::span<const TuningHandler> tables[] = {TuningMenuCommands()};
      RunTuningHandler(tables, n);
    } else if (InRange(n, kTuningKeyFirst, kTuningKeyLast)) {
      const std::span<const TuningHandler> tables[] = {TuningKeyActions()};
      RunTuningHandler(tables, n);
    } else if (InRange(n, kPopupItemsAFirst, kPopupItemsALast) || InRange(n, kPopupItemsBFirst, kPopupItemsBLast)) {
      const std::span<const TuningHandler> tables[] = {TuningPopupItems()};
      RunTuningHandler(tables, n);
    }
  } else if (event == plat::GadgetEvent) {
    // The window loop has put the event type into LastEvent.
    LastEventGadget = plat::EventGadget();
    // Runs before the handler, and also for gadgets that no table names.
    TuningInputFieldStep(LastEventGadget, LastEvent);
    const std::span<const TuningHandler> tables[] = {kFrameGadgets, MapPageGadgetHandlers(), SetupGadgetHandlers(),
                                                     SensorPageGadgetHandlers(), TuningGaugeGadgetHandlers()};
    RunTuningHandler(tables, LastEventGadget);
  }
  // Read after the handler, so a handler that sets the flag still finishes its work. Events of
  // other kinds come straight here.
  return TuningWindowQuit != 0;
}

// ---- Run operation -----------------------------------------------------------------------------------------
void StartTuningWindowTimer() {
  // A tick every 90 ms, about eleven a second. StopTuningWindowTimer must name the same window and
  // timer id.
  plat::AddWindowTimer(TuningWindowNo, kTuningTimerId, kTuningTimerMs, OnTuningWindowTimer);
}

void StopTuningWindowTimer() { plat::RemoveWindowTimer(TuningWindowNo, kTuningTimerId); }

int RunTuningWindow(int caller) {
  WindowLoopDef def;
  def.window = TuningWindowNo;
  // The handle is stored as well as returned, so other parts can read it; 0 reports that no window
  // was created.
  def.open = [] {
    TuningWindowHandle = OpenTuningWindow();
    return TuningWindowHandle;
  };
  def.start = PrepareTuningWindow;
  def.stop = CloseTuningWindow;
  def.onEvent = DispatchTuningEvent;
  return RunWindowLoop(def, caller);
}

}  // namespace k29
