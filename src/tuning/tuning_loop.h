// The TuningWindow's run operation: the opening steps, the event loop that hands every
// event to a handler table, the closing, the window-wide state the tuning parts share
// and the tab change.
//
// Handler families plug in by number: each family defines its table function (declared
// below) in its own file; the loop looks a number up in the tables of its range. A
// number no table names does nothing.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "live/display_slots.h"
#include "tuning/tuning_state.h"

namespace k29 {

struct MapTable;
struct CurveTable;

// ---- Window-wide state ----------------------------------------------------------------------
extern intptr_t TuningWindowHandle;   // result of OpenTuningWindow, 0 = not created
extern int32_t LastEventGadget;       // gadget of the current gadget event
extern int32_t CurrentTab;            // tab of panel 87 shown now, 0..11
extern int32_t LastTab;               // highest tab that may become current (11)
extern int32_t PreviousTab;           // last tab accepted by a tab change
extern MapTable* CurrentMapRecord;    // the map that map keys, popups and "3D-Grafik" act on
extern CurveTable* CurrentCurveRecord;
extern int32_t FocusedMapId;          // grid that got the last click (FocusedGrids())
extern int32_t CurveSwitchIndex;      // 1..12, option flag that "Map On" toggles
// Which record a shared canvas shows; kept over reopenings.
extern int32_t InjectionMapView;        // 0 injectionMap, 1 injVeCorrMap
extern int32_t IdleInjectionCurveView;  // 0 idleInjectionCurve, 1 idleInjVeCorrCurve
extern int32_t LambdaMapView;           // 0 lambdaTargetMap, 1 lambdaMeasMap, 2 injLambdaStartMap
extern int32_t IdleLambdaCurveView;     // 0 idleLambdaCurve, 1 idleLambdaMeasCurve, 2 idleLambdaStartCurve
extern int32_t FollowingCursor;       // "Following Cursor": edits act on the LiveCell
// PopupSlotNumber (the gauge position whose popup was opened last) is the live displays' one
// number for every window: live/display_slots.h.
extern std::string HelpTopic;         // help topic stored when a popup is shown
extern int32_t TuningWindowTop;       // window's top edge at opening; later resizes keep it
// Check boxes of the map pages.
// StoreValuesOn, "store Values" (400), is read by the live cells: tuning/tuning_state.h.
extern int32_t KnockMarkerOn;         // "Knock Marker" (1229)
extern int32_t BoostPwmMarkerOn;      // "Boost Marker" (481)
extern int32_t BoostTpsMarkerOn;      // "Boost Marker" (1242)
// Set by a handler to end the loop after the current event.
extern int32_t TuningWindowQuit;

// ---- Handler tables -------------------------------------------------------------------------
// Numbers first..last run `run` with the number of the event (the gadget, menu item,
// key event or popup item).
struct TuningHandler {
  int first;
  int last;
  void (*run)(int number);
};
// Event-13101 ranges.
inline constexpr int kTuningKeyFirst = 2500, kTuningKeyLast = 2535;
inline constexpr int kPopupItemsAFirst = 2569, kPopupItemsALast = 2609;
inline constexpr int kPopupItemsBFirst = 2682, kPopupItemsBLast = 2708;
inline constexpr int kKeyQuitF10 = 2532;
inline constexpr int kKeyQuitEscape = 2533;

// The families' tables, each defined in its family's file.
std::span<const TuningHandler> TuningMenuCommands();     // menu items 47-86
std::span<const TuningHandler> TuningKeyActions();       // 2500-2535
std::span<const TuningHandler> TuningPopupItems();       // 2569-2609, 2682-2708
std::span<const TuningHandler> MapPageGadgetHandlers();  // map and curve pages, gauges, panel
std::span<const TuningHandler> SetupGadgetHandlers();    // setup fields and send buttons
std::span<const TuningHandler> SensorPageGadgetHandlers();
std::span<const TuningHandler> TuningGaugeGadgetHandlers();   // the gauge positions' popups
// The input-field step run on every gadget event before the gadget's handler.
void TuningInputFieldStep(int gadget, int eventType);
// Registration of the window's keyboard shortcuts and its popup menus at opening.
void RegisterTuningKeys();
void BuildTuningPopupMenus();

// Runs the handler of `number` from the tables given, the first match; false when none.
bool RunTuningHandler(std::span<const std::span<const TuningHandler>> tables, int number);
// The dispatch of one event of the loop (any window's); true ends the loop.
bool DispatchTuningEvent(int event);

// ---- Focused grids, input fields, tabs --------------------------------------------------------
// One grid that FocusedMapId can name: its canvas (whose records, by view, are in
// TuningCanvases()), its tab, the view selector (nullptr when the grid shows one record),
// and for the sensor grids of "Set 3" the sensor table.
struct FocusedGrid {
  int id;
  int gadget;
  int tab;
  const int32_t* view;
  MapTable* sensorTable;
};
std::span<const FocusedGrid> FocusedGrids();
const FocusedGrid* FindFocusedGrid(int id);
// The record a grid shows now (by its view, bounded); nullptr for the other kind or an
// unknown id.
MapTable* FocusedMapRecord(int id);
CurveTable* FocusedCurveRecord(int id);
// The string gadget into which values for the grid `id` are typed; 0 for none.
int InputFieldOfGrid(int id);
// The input field of a tab 0-7; 0 for the others.
int InputFieldOfTab(int tab);

// Refresh calls of a tab change, in the order they run.
enum class TabRefresh : uint8_t { OptionGroups, Checkboxes, SpinGadgets, LimitSliders };
std::span<const TabRefresh> TabRefreshCalls(int tab);
// The grid id whose record becomes CurrentMapRecord on a change to `tab`; 0: unchanged.
int TabMapGridId(int tab);

// The steps after every change of CurrentTab: the tab's refresh calls and its map.
void ActivateTuningTab();
// The user's change of panel 87: CurrentTab := the panel's tab; above LastTab it goes back
// to PreviousTab (and the panel with it), else PreviousTab := CurrentTab; then
// ActivateTuningTab.
void OnTuningTabChanged();
// Ctrl+Right (+1) and Ctrl+Left (-1): step CurrentTab within 0..LastTab, show it, and
// ActivateTuningTab (also when the step was not possible).
void StepTuningTab(int delta);

// Titles and range texts of canvases 91 and 280 for the records their views show.
void WriteCanvasViewTexts();

// Setup gadgets the opening disables besides " MAF Load" (847), by the engine code and
// the firmware level, in the order they are disabled.
std::vector<int> OpeningDisabledGadgets(std::string_view engineCode, int32_t firmwareVersion);

// ---- Run operation ------------------------------------------------------------------------------
void StartTuningWindowTimer();
void StopTuningWindowTimer();
int RunTuningWindow(int caller);

}  // namespace k29
