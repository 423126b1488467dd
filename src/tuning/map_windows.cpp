/*
 * Lets the user edit one curve or one map from the keyboard, each in a window with its own event
 * loop. A run operation stores its record in a file-level pointer, because the callbacks it gives
 * to RunWindowLoop capture nothing, and the loop then calls start, the event handler and stop. The
 * handlers turn keys into cursor steps, value changes or view changes and return true to end the
 * loop. Cursor and editing meet in the record's markLayer: a step moves the mark, and the
 * operations on marked cells then act there.
 */
#include "tuning/map_windows.h"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "core/map_catalogue.h"
#include "core/printing.h"
#include "core/window_loop.h"
#include "platform/ui.h"
#include "tuning/cell_edits.h"
#include "tuning/map2d_window.h"
#include "tuning/map3d.h"
#include "tuning/map_graphs.h"
#include "tuning/mark_layers.h"
#include "tuning/tuning_loop.h"

namespace k29 {

int32_t Map2dWindowOpen = 0;
int32_t Map3dWindowOpen = 0;
// Keeps pointing at the last curve after its window has closed, because stop resets only the open
// flag. Map2dWindowOpen tells whether the window is running; this pointer does not.
CurveTable* Map2dCurve = nullptr;
MapTable* Map3dMap = nullptr;

namespace {

// Program-wide event numbers of the keys both windows register.
constexpr int kUp = 2500, kDown = 2501, kLeft = 2502, kRight = 2503;
constexpr int kPadPlus = 2508, kPadMinus = 2509, kReturn = 2515;
constexpr int kF10 = 2532, kEscape = 27;
// The 3-D window's view keys.
constexpr int kTurnBoth = 2536, kTurnBothBack = 2537, kRpmAngleUp = 2538, kRpmAngleDown = 2539;
constexpr int kLoadAngleUp = 2540, kLoadAngleDown = 2541, kKeyQ = 2542, kKeyW = 2543, kKeyO = 2544, kKeyP = 2545;
constexpr int kMoveUp = 2546, kMoveDown = 2547, kMoveRight = 2548, kMoveLeft = 2549;
constexpr int kTiltUp = 2550, kTiltDown = 2551, kTiltRight = 2552, kTiltLeft = 2553;

constexpr int kMap2dInput = 1537, kMap2dClose = 1529, kMap2dSend = 1530;
constexpr int kMap3dClose = 1539, kMap3dSend = 1540, kMap3dPrint = 1550;

constexpr uint32_t kWhite = 0xFFFFFF;
// The colour this code writes for a marked cell. When marks are read, any colour other than kWhite
// counts as marked.
constexpr uint32_t kMarked = 255;

constexpr ShortcutDef kCommonKeys[] = {
    {plat::KeyUp, kUp},       {plat::KeyDown, kDown},          {plat::KeyRight, kRight},
    {plat::KeyLeft, kLeft},   {plat::KeyPadAdd, kPadPlus},     {plat::KeyPadSubtract, kPadMinus},
    {plat::KeyReturn, kReturn}, {plat::KeyF1 + 9, kF10},       {plat::KeyEscape, kEscape},
};
// Registered for the 3-D window in addition to kCommonKeys. Plain arrow keys step the cursor
// there, with Shift they move the surface and with Ctrl they tilt it, so each combination needs
// its own event number.
constexpr ShortcutDef kViewKeys[] = {
    {'R', kTurnBoth},     {'L', kTurnBothBack},  {'X', kRpmAngleUp},   {'Y', kRpmAngleDown},
    {'A', kLoadAngleUp},  {'S', kLoadAngleDown}, {'Q', kKeyQ},         {'W', kKeyW},
    {'O', kKeyO},         {'P', kKeyP},
    {plat::ModShift | plat::KeyUp, kMoveUp},       {plat::ModShift | plat::KeyDown, kMoveDown},
    {plat::ModShift | plat::KeyRight, kMoveRight}, {plat::ModShift | plat::KeyLeft, kMoveLeft},
    {plat::ModCtrl | plat::KeyUp, kTiltUp},        {plat::ModCtrl | plat::KeyDown, kTiltDown},
    {plat::ModCtrl | plat::KeyRight, kTiltRight},  {plat::ModCtrl | plat::KeyLeft, kTiltLeft},
};

// The record each open window edits; the loops run one at a time.
CurveTable* openCurve = nullptr;
MapTable* openMap = nullptr;

// On opening only the record's own marks stay: the tab's grids are cleared and the record's
// marks put back; a record without marks that can be edited gets its first cell marked.
void KeepOnlyOwnMarks(std::span<uint32_t> marks, int32_t& cursorCell, int32_t editable, int clearTab) {
  // The copy is taken first because the record may itself belong to the tab, in which case
  // ClearMarksOfTab whitens its layer too.
  const std::vector<uint32_t> saved(marks.begin(), marks.end());
  const bool anyMarked = std::any_of(saved.begin(), saved.end(), [](uint32_t c) { return c != kWhite; });
  // A negative tab means that the current tab has no grids of this kind; other grids then keep
  // their marks.
  if (clearTab >= 0) ClearMarksOfTab(clearTab);
  std::copy(saved.begin(), saved.end(), marks.begin());
  // The cursor is reset only together with a new first mark. A record that already has marks keeps
  // its cursorCell, and an empty or read-only one gets no mark at all.
  if (!anyMarked && editable == 1 && !marks.empty()) {
    marks[0] = kMarked;
    cursorCell = 0;
  }
}

// A single mark at `cell`.
void MarkOnly(std::span<uint32_t> marks, int cell) {
  // Every old mark goes even when `cell` is out of range, so a bad index leaves the span without
  // marks.
  std::fill(marks.begin(), marks.end(), kWhite);
  if (cell >= 0 && cell < static_cast<int>(marks.size())) marks[static_cast<size_t>(cell)] = kMarked;
}

// The clamp keeps the span's first() valid, since asking for more entries than the layer holds is
// undefined behaviour. A negative count becomes 0 and gives an empty span.
int CurvePoints(const CurveTable& c) { return std::clamp(c.pointCount, 0, static_cast<int>(kCurvePointCapacity)); }
int MapCells(const MapTable& m) { return std::clamp(m.cellCount, 0, static_cast<int>(kMapCellCapacity)); }

// Compares addresses, so only the catalogue's own record counts; a copy of it would be stepped in
// single units.
bool IsIdleRpmCurve(const CurveTable& c) { return &c == &idleRpmCurve; }

// ---- The 2-D window ----------------------------------------------------------------------------

void StepCurveCursor(CurveTable& c, int delta) {
  // A step past either end is refused, with no wrapping: with 16 points and the cursor at 15,
  // Right gives 16 and nothing moves. The cursor also stands still in mark-all mode, where moving
  // it would reduce the marks to one.
  const int target = c.cursorCell + delta;
  if (target >= 0 && target < CurvePoints(c) && c.markAllMode == 0 && c.editable == 1) {
    c.cursorCell = target;
    MarkOnly(std::span<uint32_t>(c.markLayer).first(static_cast<size_t>(CurvePoints(c))), target);
  }
  // Runs after a refused step as well, so the input field is prepared after each Left or Right
  // key.
  PrepareInputField(kMap2dInput);
}

// The idle-rpm curve is kept in tens of rpm: its steps are 10 rpm.
void StepCurveValues(CurveTable& c, bool up) {
  if (IsIdleRpmCurve(c)) {
    up ? IncrementMarkedCurveCellsByTen(c) : DecrementMarkedCurveCellsByTen(c);
  } else {
    up ? IncrementMarkedCurveCells(c) : DecrementMarkedCurveCells(c);
  }
}

void TypeCurveValue(CurveTable& c) {
  int32_t value = 0;
  if (TypedInputNumber(kMap2dInput, value)) {
    IsIdleRpmCurve(c) ? SetMarkedCurveCellsByTen(c, value) : SetMarkedCurveCells(c, value);
  }
  // Emptied whether or not the text was a number, so a rejected entry does not stay in front of
  // the next one.
  plat::SetGadgetText(kMap2dInput, "");
}

// Returns true to end the loop. Registered keys arrive as menu events, buttons and the input field
// as gadget events. Up and Down change values here, whereas in the 3-D window they move the
// cursor.
bool OnMap2dEvent(int event) {
  CurveTable& c = *openCurve;
  if (event == plat::MenuEvent) {
    switch (plat::EventMenu()) {
      case kF10:
      case kEscape: return true;
      case kRight: StepCurveCursor(c, 1); break;
      case kLeft: StepCurveCursor(c, -1); break;
      case kUp:
      case kPadPlus: StepCurveValues(c, true); break;
      case kDown:
      case kPadMinus: StepCurveValues(c, false); break;
      case kReturn: TypeCurveValue(c); break;
      default: break;
    }
    return false;
  }
  if (event != plat::GadgetEvent) return false;
  switch (plat::EventGadget()) {
    case kMap2dClose:
    case kMap2dSend: return true;
    case kMap2dInput: FilterNumericInputField(kMap2dInput); break;
    default: break;
  }
  return false;
}

// ---- The 3-D window ----------------------------------------------------------------------------

std::span<uint32_t> MapMarks(MapTable& m) { return std::span<uint32_t>(m.markLayer).first(static_cast<size_t>(MapCells(m))); }

// Right/Left (+-rpmCount) and Up/Down (+-1): a single mark moves with the cursor; in row mode
// Right and Left move the marked load line instead.
void StepMapCursor(MapTable& m, int delta, bool loadStep) {
  const int cells = MapCells(m);
  const int rpms = std::max(1, m.rpmCount);
  // Cells are stored load line by load line, so a delta of rpmCount changes the line and a delta
  // of 1 the rpm column. Only the total range is checked: with 18 columns, Up from cell 17 goes to
  // cell 18, the first column of the next line.
  const int target = m.cursorCell + delta;
  if (target >= 0 && target < cells && FollowingCursor == 0 && m.rowMode == 0 && m.editable == 1) {
    m.cursorCell = target;
    MarkOnly(MapMarks(m), target);
  } else if (loadStep && m.rowMode == 1) {
    // Only the sign of delta counts, because row mode steps through whole lines and not through
    // cells.
    const int line = m.rowModeLoadIndex + (delta > 0 ? 1 : -1);
    if (line >= 0 && line < m.loadCount) {
      m.rowModeLoadIndex = line;
      std::span<uint32_t> marks = MapMarks(m);
      std::fill(marks.begin(), marks.end(), kWhite);
      for (int j = 0; j < rpms; ++j) {
        const int k = line * rpms + j;
        if (k < cells) marks[static_cast<size_t>(k)] = kMarked;
      }
    }
  }
  PrepareInputField(kMap3dInputField);
}

// The angles add up without a limit here; the projection has to be computed again before the
// change can be seen.
void Turn(MapTable& m, int32_t load, int32_t rpm) {
  m.viewAngleLoad += load;
  m.viewAngleRpm += rpm;
  ProjectMap3d(m);
}

// The caller works out `possible` from the frame bounds of the last projection. When it is false,
// neither the offset nor the projection changes.
void Move(MapTable& m, bool possible, int32_t dx, int32_t dy) {
  if (!possible) return;
  m.viewOffsetX += dx;
  m.viewOffsetY += dy;
  ProjectMap3d(m);
}

void TypeMapValue(MapTable& m) {
  int32_t value = 0;
  if (TypedInputNumber(kMap3dInputField, value)) {
    // While the cursor follows the engine, the number goes to the live cell and the marked cells
    // stay as they are. The "+" and "-" keys make the same choice.
    FollowingCursor != 0 ? SetLiveMapCell(m, value) : SetMarkedMapCells(m, value);
  }
  PrepareInputField(kMap3dInputField);
}

bool OnMap3dEvent(int event) {
  MapTable& m = *openMap;
  if (event == plat::MenuEvent) {
    switch (plat::EventMenu()) {
      case kF10:
      case kEscape: return true;
      case kRight: StepMapCursor(m, std::max(1, m.rpmCount), true); break;
      case kLeft: StepMapCursor(m, -std::max(1, m.rpmCount), true); break;
      case kUp: StepMapCursor(m, 1, false); break;
      case kDown: StepMapCursor(m, -1, false); break;
      case kPadPlus: FollowingCursor != 0 ? IncrementLiveMapCell(m) : IncrementMarkedMapCells(m); break;
      case kPadMinus: FollowingCursor != 0 ? DecrementLiveMapCell(m) : DecrementMarkedMapCells(m); break;
      case kReturn: TypeMapValue(m); break;
      case kTurnBoth: Turn(m, 1, 1); break;
      case kTurnBothBack: Turn(m, -1, -1); break;
      case kRpmAngleUp: Turn(m, 0, 1); break;
      case kRpmAngleDown: Turn(m, 0, -1); break;
      case kLoadAngleUp: Turn(m, 1, 0); break;
      case kLoadAngleDown: Turn(m, -1, 0); break;
      case kKeyO: IgnoreMap3dKey(m, 1); break;
      case kKeyP: IgnoreMap3dKey(m, -1); break;
      // The surface moves until the last drawn frame touches an edge of the image.
      case kMoveUp: Move(m, m.frameMinY > 0, 0, -1); break;
      case kMoveDown: Move(m, m.frameMaxY < kMap3dImageHeight, 0, 1); break;
      case kMoveRight: Move(m, m.frameMaxX < kMap3dImageWidth, 1, 0); break;
      case kMoveLeft: Move(m, m.frameMinX > 0, -1, 0); break;
      case kTiltUp: TiltMap3dRows(m, 1); break;
      case kTiltDown: TiltMap3dRows(m, -1); break;
      case kTiltRight: TiltMap3dColumns(m, 1); break;
      case kTiltLeft: TiltMap3dColumns(m, -1); break;
      default: break;
    }
    return false;
  }
  if (event != plat::GadgetEvent) return false;
  switch (plat::EventGadget()) {
    case kMap3dClose:
    case kMap3dSend: return true;
    case kMap3dInputField: FilterNumericInputField(kMap3dInputField); break;
    case kMap3dPrint:
      if (ConfirmPrintScreen() == 6) PrintRequest = 1;
      break;
    default: break;
  }
  return false;
}

}  // namespace

// mapOn is tested first, so a curve that cannot be edited but has mapOn set is titled "MAP on" and
// not "Read only".
std::string Map2dWindowTitle(const CurveTable& curve) {
  const char* state = curve.mapOn == 1 ? "  /  MAP on" : curve.editable == 1 ? "  /  MAP off" : "  /  Read only";
  return "  " + curve.name + state;
}

std::string Map3dWindowTitle(const MapTable& map) {
  return "  " + map.name + (map.editable != 1 ? "  /  Read only" : "");
}

int RunMap2dWindow(int caller, CurveTable& curve) {
  // Must be set before RunWindowLoop, because start and the event handler dereference it without a
  // null check. Map2dCurve keeps the address after the return, so the curve has to outlive this
  // call.
  openCurve = &curve;
  WindowLoopDef def;
  def.window = Map2dWindowNo;
  def.open = OpenMap2dWindow;
  def.start = [] {
    CurveTable& c = *openCurve;
    RegisterShortcuts(Map2dWindowNo, kCommonKeys, static_cast<int>(std::size(kCommonKeys)));
    plat::SetWindowTitle(Map2dWindowNo, Map2dWindowTitle(c));
    DrawMap2d(kMap2dGraphGadget, c);
    PrepareInputField(kMap2dInput);
    // The curve tabs are 0..7.
    const int tab = CurrentTab >= 0 && CurrentTab <= 7 ? CurrentTab : -1;
    KeepOnlyOwnMarks(std::span<uint32_t>(c.markLayer).first(static_cast<size_t>(CurvePoints(c))), c.cursorCell,
                     c.editable, tab);
    Map2dCurve = &c;
    // Raised last, once Map2dCurve is set, because the tuning timer redraws the window as soon as
    // it sees the flag.
    Map2dWindowOpen = 1;
  };
  def.stop = [] { Map2dWindowOpen = 0; };
  def.onEvent = OnMap2dEvent;
  RunWindowLoop(def, caller);
  openCurve = nullptr;
  return 0;
}

int RunMap3dWindow(int caller, MapTable& map) {
  openMap = &map;
  WindowLoopDef def;
  def.window = Map3dWindowNo;
  def.open = OpenMap3dWindow;
  // Works like the start of the 2-D window but registers a second key table and draws no first
  // picture itself. Here too the record pointer is set before the open flag.
  def.start = [] {
    MapTable& m = *openMap;
    RegisterShortcuts(Map3dWindowNo, kCommonKeys, static_cast<int>(std::size(kCommonKeys)));
    RegisterShortcuts(Map3dWindowNo, kViewKeys, static_cast<int>(std::size(kViewKeys)));
    plat::SetWindowTitle(Map3dWindowNo, Map3dWindowTitle(m));
    PrepareInputField(kMap3dInputField);
    // The map tabs are 0..4 (the AUX maps have no tab of their own here).
    const int tab = CurrentTab >= 0 && CurrentTab <= 4 ? CurrentTab : -1;
    KeepOnlyOwnMarks(MapMarks(m), m.cursorCell, m.editable, tab);
    Map3dMap = &m;
    Map3dWindowOpen = 1;
  };
  def.stop = [] { Map3dWindowOpen = 0; };
  def.onEvent = OnMap3dEvent;
  RunWindowLoop(def, caller);
  openMap = nullptr;
  return 0;
}

}  // namespace k29
