/*
 * Builds the popup menus of the tuning window, prepares one for the canvas under a right click and
 * carries out the item chosen from it. The item arrives after the popup was prepared, so the two
 * steps share state: PrepareCanvasPopup stores the record in CurrentMapRecord or
 * CurrentCurveRecord and, for a curve, the option number in CurveSwitchIndex, and the item
 * handlers work on those. kCanvasPopups ties a canvas to its menu, help topic and disabled items;
 * kItemHandlers ties item numbers to functions. The menus must be built before the first click,
 * because preparing one changes its marks and enabled items in place.
 */
#include "tuning/tuning_popups.h"

#include <algorithm>
#include <span>
#include <string>

#include "core/calibration.h"
#include "core/map_catalogue.h"
#include "core/program_state.h"
#include "core/window_loop.h"
#include "ecu_link/switch_words.h"
#include "live/display_slots.h"
#include "platform/ui.h"
#include "tuning/axis_scales.h"
#include "tuning/cursor_steps.h"
#include "tuning/map_page_handlers.h"
#include "tuning/mark_layers.h"
#include "tuning/tuning_loop.h"
#include "tuning/tuning_menu.h"
#include "tuning/map_windows.h"
#include "tuning/tuning_services.h"
#include "tuning/tuning_state.h"
#include "tuning/tuning_window.h"

namespace k29 {

namespace {

// ---- The menus ---------------------------------------------------------------------------
// An item of a popup; number 0 is a separator bar.
struct PopupItem {
  int number;
  const char* text;
};
constexpr PopupItem kBar{0, nullptr};

constexpr PopupItem kMapViewItems[] = {
    {kItemMapAnalogCursor, "Analog Cursor"}, {kItemMapDigitalCursor, "Digital Cursor"}, kBar,
    {kItemLoadPercent, "Load %"},            {kItemLoadKpa, "Load kPa"},               kBar,
    {kItem3dGraphic, "3D-Grafik"}};
// The leading bar sets these items off from kMapViewItems, which CreateInjectionMapPopupMenu puts
// in front of them.
constexpr PopupItem kInjectionViewItems[] = {kBar, {kItemInjVeMap, "Inj VE Map"}, {kItemInjVeCorrMap, "Inj VE corr Map"}};
constexpr PopupItem kLambdaViewItems[] = {kBar,
                                          {kItemLambdaTargetMap, "Lambda Target Map"},
                                          {kItemLambdaMeasMap, "Lambda meas Map"},
                                          {kItemLambdaStartMap, "Lambda start Map"}};
constexpr PopupItem kAuxViewItems[] = {kBar, {kItemAux1PwmMap, "AUX1 PWM Map"}, {kItemAux2PwmMap, "AUX2 PWM Map"}};
constexpr PopupItem kCurveItems[] = {{kItemMarkAll, "Mark all"},
                                     kBar,
                                     {kItemCurveAnalogCursor, "Analog Cursor"},
                                     {kItemCurveDigitalCursor, "Digital Cursor"},
                                     kBar,
                                     {kItemMapOn, "Map On"},
                                     kBar,
                                     {kItem2dGraphic, "2D-Grafik"}};
constexpr PopupItem kHelpItems[] = {kBar, {kItemHelp, "Help"}};

// The measured maps' items carry the records' own popup item ids.
struct MeasuredItem {
  // A pointer instead of a number, so the item id is read from the record when the menu is built.
  const MapTable* map;
  const char* text;
};
const MeasuredItem kMeasuredItems[] = {
    {&measuredInjectionMap, "Injection MAP"}, {&measuredInjExtMap, "Inj ext. MAP"},
    {&measuredIgnitionMap, "Ignition MAP"},   {&measuredIgnExtMap, "Ign ext. MAP"},
    {&measuredBoostPwmMap, "Boost PWM MAP"},  {&measuredBoostTpsMap, "Boost TPS MAP"},
    {&measuredLambdaMap, "Lambda MAP"},       {&measuredLambdaPercentMap, "Lambda % MAP"},
    {&measuredKnockMap, "Knock MAP"}};

void AddItems(std::span<const PopupItem> items) {
  for (const PopupItem& i : items) {
    // A bar has no text, so number 0 has to be caught before the text is used.
    if (i.number == 0) plat::AddMenuSeparator();
    else plat::AddMenuItem(i.number, i.text);
  }
}

// Creates popup `menu` from its parts in order, then "Help"; without a menu no item is
// added.
int CreatePopup(int menu, std::initializer_list<std::span<const PopupItem>> parts) {
  // The result is 0 on both paths, so a caller cannot tell from it whether the menu was created.
  if (!plat::CreatePopupMenu(menu)) return 0;
  for (std::span<const PopupItem> part : parts) AddItems(part);
  AddItems(kHelpItems);
  return 0;
}

// ---- Right clicks ----------------------------------------------------------------------------
const CanvasPopup kCanvasPopups[] = {
    {91, kInjectionMapPopupMenu, 0, "Injection_Map.htm", 0},
    {159, kMapViewPopupMenu, 0, "Ignition_Map.htm", 0},
    {251, kMapViewPopupMenu, 0, "BoostPWM_Map.htm", 0},
    {309, kMapViewPopupMenu, 0, "BoostTPS_Map.htm", kNoLoadUnits},
    {280, kLambdaMapPopupMenu, 0, "Lambda_Map.htm", 0},
    {104, kCurvePopupMenu, 1, "Water_Correction_Map.htm", 0},
    {105, kCurvePopupMenu, 2, "Exhaust_Correction_Map.htm", 0},
    {172, kCurvePopupMenu, 1, "Water_Correction_Map.htm", 0},
    {173, kCurvePopupMenu, 4, "Boost_Correction_Map.htm", 0},
    {236, kCurvePopupMenu, 3, "Air_Correction_Map.htm", 0},
    {488, kCurvePopupMenu, 1, "Water_Correction_Map.htm", 0},
    {489, kCurvePopupMenu, 3, "Air_Correction_Map.htm", 0},
    // The measured and start views of the idle lambda canvas are read-only.
    {633, kCurvePopupMenu, 6, "Lambda_Map.htm", kViewMarkAll},
    {522, kCurvePopupMenu, 5, nullptr, 0},
    {523, kCurvePopupMenu, 5, nullptr, 0},
    {549, kCurvePopupMenu, 6, "Idle_Map.htm", kViewReadOnly},
    {550, kCurvePopupMenu, 6, "Idle_Map.htm", 0},
    {1124, kCurvePopupMenu, 7, "WU_Map.htm", 0},
    {1125, kCurvePopupMenu, 8, "PS_Map.htm", 0},
    {1152, kCurvePopupMenu, 9, "Idle_RPM_Map.htm", 0},
    {1153, kCurvePopupMenu, 9, "Idle_RPM_Map.htm", 0},
    {1331, kCurvePopupMenu, 12, nullptr, kNoMapOn},
    {1059, kCurvePopupMenu, 10, "Acc.htm", kNoAnalogCursorOr2d},
    {1060, kCurvePopupMenu, 10, "Acc.htm", kNoAnalogCursorOr2d},
    {1061, kCurvePopupMenu, 10, "Acc.htm", kNoAnalogCursorOr2d},
    {1058, kCurvePopupMenu, 10, "Acc.htm", kNoAnalogCursorOr2d},
    {1027, kCurvePopupMenu, 11, "Acc.htm", 0},
};

constexpr const char* kGaugeHelpTopic = "Select_Gauge.htm";

// The view items of a map popup: item i is checked while the view is i.
struct ViewChecks {
  int menu;
  // Read through the pointer while the popup is prepared, so the mark follows a view changed since
  // the menu was built.
  const int32_t* view;
  // The position in the array is the view number. A 0 fills the place of a view that does not
  // exist, as in the injection row.
  int items[3];
};
const ViewChecks kViewChecks[] = {
    {kInjectionMapPopupMenu, &InjectionMapView, {kItemInjVeMap, kItemInjVeCorrMap, 0}},
    {kLambdaMapPopupMenu, &LambdaMapView, {kItemLambdaTargetMap, kItemLambdaMeasMap, kItemLambdaStartMap}},
};

// Searches by gadget number. A canvas without a grid gives nullptr, on which PrepareCanvasPopup
// shows no popup.
const FocusedGrid* GridOfCanvas(int gadget) {
  for (const FocusedGrid& g : FocusedGrids()) {
    if (g.gadget == gadget) return &g;
  }
  return nullptr;
}

void Check(int menu, int item, bool on) { plat::SetMenuItemChecked(menu, item, on); }
void Disable(int menu, int item) { plat::DisableMenuItem(menu, item, true); }

// Sets marks both on and off, since several maps share one menu and it still carries the marks of
// the map it was last opened for.
void PrepareMapRule(const CanvasPopup& row, const MapTable& map) {
  Check(row.menu, kItemMapAnalogCursor, map.analogCursorOn != 0);
  Check(row.menu, kItemMapDigitalCursor, map.digitalCursorOn != 0);
  Check(row.menu, kItemLoadPercent, LoadAxisInPercent == 1);
  Check(row.menu, kItemLoadKpa, LoadAxisInPercent == 0);
  // Canvas 309 has this bit: its load items keep the mark of the current unit but cannot be
  // chosen.
  if (row.disables & kNoLoadUnits) {
    Disable(row.menu, kItemLoadPercent);
    Disable(row.menu, kItemLoadKpa);
  }
  for (const ViewChecks& v : kViewChecks) {
    if (v.menu != row.menu) continue;
    for (int i = 0; i < 3; ++i) {
      // With LambdaMapView at 1 this unchecks the target item, checks the measured one and
      // unchecks the start one.
      if (v.items[i] != 0) Check(row.menu, v.items[i], *v.view == i);
    }
  }
}

void PrepareCurveRule(const CanvasPopup& row, const FocusedGrid& grid, const CurveTable& curve) {
  // The later "Map On" event carries just the item number, so the option it belongs to is
  // remembered here. Canvas 173 stores 4, which CurveSwitchFlag turns into boostCorrMapOn.
  CurveSwitchIndex = row.switchIndex;
  // A canvas without a view pointer counts as editable, and so does view 0; a view above 0 is
  // read-only.
  const bool readOnlyView = grid.view != nullptr && *grid.view != 0;
  // MarkWholeCurve does nothing while the cursor is followed, so the item is disabled then as
  // well. On canvases 549 and 633 a read-only view has the same effect.
  if (FollowingCursor == 1 || (readOnlyView && (row.disables & (kViewReadOnly | kViewMarkAll))))
    Disable(row.menu, kItemMarkAll);
  // kViewMarkAll does not count here: canvas 633 keeps "Map On" in its read-only views while
  // canvas 549 loses it.
  if ((row.disables & kNoMapOn) || (readOnlyView && (row.disables & kViewReadOnly))) Disable(row.menu, kItemMapOn);
  if (row.disables & kNoAnalogCursorOr2d) {
    Disable(row.menu, kItemCurveAnalogCursor);
    Disable(row.menu, kItem2dGraphic);
  }
  Check(row.menu, kItemCurveAnalogCursor, curve.analogCursorOn != 0);
  Check(row.menu, kItemCurveDigitalCursor, curve.digitalCursorOn != 0);
  Check(row.menu, kItemMapOn, curve.mapOn != 0);
}

void StoreHelpTopic(const char* topic) {
  // Canvases 522, 523 and 1331 have no topic of their own, so the one stored by an earlier click
  // stays in force.
  if (topic == nullptr) return;
  helpFilePath = BaseFolder + "k29_Manual.chm";
  HelpTopic = topic;
}

// ---- Items ---------------------------------------------------------------------------------
int32_t* const kCurveSwitchFlags[] = {&waterCorrMapOn, &exhaustCorrMapOn, &airCorrMapOn,   &boostCorrMapOn,
                                      &wotMapOn,       &idleMapOn,        &warmupMapOn,    &postStartMapOn,
                                      &idleValveOn,    &accMapOn,         &coldAccMapOn};

// The tabs whose marks "Mark all" clears first; the lambda tab keeps its marks.
constexpr int kMarkAllClearedTabs[] = {0, 1, 3, 5, 6, 7};

struct ViewItem {
  int item;
  // The map and the idle curve get the same view number, so both switch together.
  int32_t* mapView;
  int32_t* curveView;
  int32_t view;
  bool clearLambdaMarks;   // the read-only lambda views start without marks
  int grid;                // the canvas whose record becomes CurrentMapRecord
};
// The last column is a grid id as FocusedMapRecord takes it, not a gadget number: 1 for the
// injection rows, 12 for the lambda rows.
const ViewItem kViewItems[] = {
    {kItemInjVeMap, &InjectionMapView, &IdleInjectionCurveView, 0, false, 1},
    {kItemInjVeCorrMap, &InjectionMapView, &IdleInjectionCurveView, 1, false, 1},
    {kItemLambdaTargetMap, &LambdaMapView, &IdleLambdaCurveView, 0, false, 12},
    {kItemLambdaMeasMap, &LambdaMapView, &IdleLambdaCurveView, 1, true, 12},
    {kItemLambdaStartMap, &LambdaMapView, &IdleLambdaCurveView, 2, true, 12},
};

// Serves two items, and whatever is not the analog one counts as the digital one. The flag is a
// reference into the record, so the choice is kept per map.
void ToggleMapCursor(int item) {
  if (CurrentMapRecord == nullptr) return;
  int32_t& flag = item == kItemMapAnalogCursor ? CurrentMapRecord->analogCursorOn : CurrentMapRecord->digitalCursorOn;
  flag = ToggleFlag(flag);
}

void ToggleCurveCursor(int item) {
  // Until a curve popup has been prepared there is no record to change.
  if (CurrentCurveRecord == nullptr) return;
  int32_t& flag =
      item == kItemCurveAnalogCursor ? CurrentCurveRecord->analogCursorOn : CurrentCurveRecord->digitalCursorOn;
  flag = ToggleFlag(flag);
}

void SetLoadUnit(int item) {
  // The unit is stored first so that the breakpoints are computed for the new one.
  LoadAxisInPercent = item == kItemLoadPercent ? 1 : 0;
  ComputeLoadAxisBreakpoints();
}

// A row covers the item numbers from its first to its last, so the ranges depend on the enum
// values staying adjacent: 2700 to 2704 are the five view items, 2707 and 2708 the two load units.
// Giving a new item a number inside such a range would send it to that range's function.
const TuningHandler kItemHandlers[] = {
    // Gauge records, peak items and "default Gauge": the display slots' one handler.
    {kPopupItemsAFirst, kPopupItemsALast, [](int item) { HandleSlotMenuItem(TuningWindowNo, item); }},
    {kItemCurveAnalogCursor, kItemCurveDigitalCursor, ToggleCurveCursor},
    {kItemMapAnalogCursor, kItemMapDigitalCursor, ToggleMapCursor},
    {kItemMarkAll, kItemMarkAll, [](int) { MarkWholeCurve(); }},
    {kItemHelp, kItemHelp, [](int) { ShowManual(); }},
    {kItem2dGraphic, kItem2dGraphic, [](int) { if (CurrentCurveRecord) RunMap2dWindow(TuningWindowNo, *CurrentCurveRecord); }},
    {kItem3dGraphic, kItem3dGraphic, [](int) { if (CurrentMapRecord) RunMap3dWindow(TuningWindowNo, *CurrentMapRecord); }},
    {kItemMapOn, kItemMapOn, [](int) { ToggleCurveSwitch(); }},
    {kItemInjVeCorrMap, kItemLambdaStartMap, SelectCanvasView},
    {kItemLoadPercent, kItemLoadKpa, SetLoadUnit},
};

// The handler receives the gadget alone, so the kind of click is taken from LastEvent, which must
// still belong to the event being handled.
void RunGaugePosition(int gadget) { OpenTuningGaugePopup(gadget, LastEvent); }

}  // namespace

// ---- Menus ---------------------------------------------------------------------------------------
int CreateMeasuredMapPopupMenu() {
  if (!plat::CreatePopupMenu(kMeasuredMapPopupMenu)) return 0;
  // The ids come from the records, so item and map cannot drift apart through a second list of
  // numbers.
  for (const MeasuredItem& m : kMeasuredItems) plat::AddMenuItem(m.map->popupItemId, m.text);
  AddItems(kHelpItems);
  return 0;
}
int CreateMapViewPopupMenu() { return CreatePopup(kMapViewPopupMenu, {kMapViewItems}); }
int CreateInjectionMapPopupMenu() { return CreatePopup(kInjectionMapPopupMenu, {kMapViewItems, kInjectionViewItems}); }
int CreateLambdaMapPopupMenu() { return CreatePopup(kLambdaMapPopupMenu, {kMapViewItems, kLambdaViewItems}); }
int CreateAuxMapPopupMenu() { return CreatePopup(kAuxMapPopupMenu, {kMapViewItems, kAuxViewItems}); }
int CreateCurvePopupMenu() { return CreatePopup(kCurvePopupMenu, {kCurveItems}); }

// The results are ignored, so a menu that could not be created does not keep the following ones
// from being built.
void BuildTuningPopupMenus() {
  CreateTuningGaugePopupMenu();
  CreateMeasuredMapPopupMenu();
  CreateMapViewPopupMenu();
  CreateInjectionMapPopupMenu();
  CreateLambdaMapPopupMenu();
  CreateAuxMapPopupMenu();
  CreateCurvePopupMenu();
}

// ---- Opening -------------------------------------------------------------------------------------
const CanvasPopup* FindCanvasPopup(int gadget) {
  // No gadget number occurs twice in the table, so the first match is the only one.
  for (const CanvasPopup& p : kCanvasPopups) {
    if (p.gadget == gadget) return &p;
  }
  return nullptr;
}

// Works in a fixed order: find the table row and grid, enable the items, store the record the
// canvas shows, then apply that row's marks and disabled items. A missing row or grid returns
// before anything is changed.
int PrepareCanvasPopup(int gadget) {
  const CanvasPopup* row = FindCanvasPopup(gadget);
  const FocusedGrid* grid = GridOfCanvas(gadget);
  if (row == nullptr || grid == nullptr) return 0;
  // Every item a row does not disable is enabled while the popup is shown.
  for (int item : plat::PopupMenuItems(row->menu)) {
    // One menu serves many canvases, so what the last one disabled must be undone first. Without
    // this, "Map On" disabled for canvas 1331 would stay disabled for canvas 104. Number 0 is a
    // separator and is skipped.
    if (item != 0) plat::DisableMenuItem(row->menu, item, false);
  }
  // The table uses a single curve menu; its other menus belong to maps.
  if (row->menu == kCurvePopupMenu) {
    CurveTable* curve = FocusedCurveRecord(grid->id);
    if (curve == nullptr) return 0;
    // Stored before the popup is shown, because the item handlers find their curve through this
    // pointer.
    CurrentCurveRecord = curve;
    PrepareCurveRule(*row, *grid, *curve);
  } else {
    MapTable* map = FocusedMapRecord(grid->id);
    if (map == nullptr) return 0;
    CurrentMapRecord = map;
    PrepareMapRule(*row, *map);
  }
  return row->menu;
}

void OnTuningCanvasRightClick(int canvas) {
  const int menu = PrepareCanvasPopup(canvas);
  if (menu == 0) return;
  plat::DisplayPopupMenu(menu, TuningWindowNo);
  // The lookup cannot fail here, since a menu other than 0 means PrepareCanvasPopup found the same
  // row.
  StoreHelpTopic(FindCanvasPopup(canvas)->helpTopic);
}

bool OpenTuningGaugePopup(int gadget, int eventType) {
  if (eventType != plat::RightClick && eventType != plat::LeftDoubleClick) return false;
  // The help topic is left alone when no popup came up, so "Help" does not jump to the gauge page
  // after a click without effect.
  if (!OpenSlotPopup(TuningWindowNo, gadget, eventType)) return false;
  StoreHelpTopic(kGaugeHelpTopic);
  return true;
}

// ---- Items -----------------------------------------------------------------------------------------
int32_t* CurveSwitchFlag(int32_t index) {
  // Indexes count from 1, so index 4 reads entry 3. Index 12, used by canvas 1331, lies past the
  // 11 entries and gives nullptr, as 0 does.
  return index >= 1 && index <= static_cast<int32_t>(std::size(kCurveSwitchFlags)) ? kCurveSwitchFlags[index - 1]
                                                                                 : nullptr;
}

void ToggleCurveSwitch() {
  if (int32_t* flag = CurveSwitchFlag(CurveSwitchIndex)) *flag = ToggleFlag(*flag);
  // Follows the toggle so that the check boxes show the new value.
  RefreshSetupCheckboxes();
  // Both words go out whichever flag changed (or none did).
  SendSwitchWord1();
  SendSwitchWord2();
}

void MarkWholeCurve() {
  // The item is disabled in this state already; the test also covers a change between opening the
  // popup and choosing from it.
  if (FollowingCursor != 0 || CurrentCurveRecord == nullptr) return;
  CurveTable& curve = *CurrentCurveRecord;
  curve.markAllMode = 1;
  // The old marks go before the new ones are set; clearing afterwards would wipe the curve just
  // marked.
  if (std::find(std::begin(kMarkAllClearedTabs), std::end(kMarkAllClearedTabs), CurrentTab) !=
      std::end(kMarkAllClearedTabs))
    ClearMarksOfTab(CurrentTab);
  // Keeps the loop inside the mark array: a negative count marks nothing and one above the
  // capacity stops at the capacity.
  const int32_t points = std::clamp(curve.pointCount, 0, kCurvePointCapacity);
  for (int32_t i = 0; i < points; ++i) curve.markLayer[static_cast<std::size_t>(i)] = kMarkRed;
  curve.marksPresent = 1;
}

// Looks the item up in kViewItems; an item not listed there changes nothing. The "Lambda meas Map"
// item, for instance, sets both lambda views to 1 and clears the lambda tab's marks.
void SelectCanvasView(int item) {
  for (const ViewItem& v : kViewItems) {
    if (v.item != item) continue;
    *v.mapView = v.view;
    *v.curveView = v.view;
    if (v.clearLambdaMarks) ClearMarksLambdaTab();
    // Asked for after the view was changed, so that the record found belongs to the new view.
    // Without one the current map stays as it was.
    if (MapTable* m = FocusedMapRecord(v.grid)) CurrentMapRecord = m;
    WriteCanvasViewTexts();
    return;
  }
}

std::span<const TuningHandler> TuningPopupItems() { return kItemHandlers; }

std::span<const TuningHandler> TuningGaugeGadgetHandlers() {
  // Two ranges because the gauge numbers 381-384 and 618-621 are not adjacent. The array is static
  // since the returned span points into it.
  static const TuningHandler kGauges[] = {
      {kGaugeSlotGadgets[0], kGaugeSlotGadgets[3], RunGaugePosition},
      {kGaugeSlotGadgets[4], kGaugeSlotGadgets[7], RunGaugePosition},
  };
  return kGauges;
}

}  // namespace k29
