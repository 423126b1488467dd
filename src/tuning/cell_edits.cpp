/*
 * Turns a user's edit command into changed cells. Each named command wraps its map or curve in an
 * EditableCells view through CellsOf, then calls EditMarkedCells for the marked cells or
 * EditOneCell for the live cell. Both hand every cell to EditCell, which gets the new value from
 * NewCellValue, stores it, colours it and sends it, while kStepRules says how the step is sent and
 * whether a refusal is reported. The functions at the end read and clean the typed numbers such
 * commands work with.
 */
#include "tuning/cell_edits.h"

#include <algorithm>

#include "core/map_catalogue.h"
#include "core/numeric_input.h"
#include "core/number_reader.h"
#include "core/window_loop.h"
#include "ecu_link/senders.h"
#include "platform/ui.h"

namespace k29 {

namespace {

constexpr int kFocusEvent = 14000;
constexpr int kChangeEvent = 768;

struct StepRule {
  CellEditStep step;
  bool sentInTens;   // the ECU takes the value in tens of the stored unit
  bool rangeBox;     // a refused typed value shows the range message
};

constexpr StepRule kStepRules[] = {
    {CellEditStep::PlusOne, false, false},
    {CellEditStep::MinusOne, false, false},
    {CellEditStep::PlusTen, true, false},
    {CellEditStep::MinusTen, true, false},
    {CellEditStep::RaiseTwoPercent, false, false},
    {CellEditStep::LowerTwoPercent, false, false},
    {CellEditStep::SetValue, false, true},
    {CellEditStep::SetValueByTen, true, true},
    {CellEditStep::ScalePercent, false, false},
};

// The result of the search is dereferenced unchecked, so each CellEditStep needs a row in
// kStepRules; add the row together with a new step.
const StepRule& RuleOf(CellEditStep step) {
  return *std::find_if(std::begin(kStepRules), std::end(kStepRules),
                       [step](const StepRule& r) { return r.step == step; });
}

// The new value of a cell, or nothing when the step's condition refuses it. Worked in
// 64 bits so that large values and percentages cannot wrap before the test.
bool NewCellValue(CellEditStep step, int64_t v, int64_t a, int64_t lo, int64_t hi,
                  int64_t& out) {
  // The steps by one and ten test the old value, the two-percent steps test the result. On a
  // refusal out may already be written, so the caller must ignore it when the return is false.
  switch (step) {
    case CellEditStep::PlusOne: out = v + 1; return v < hi;
    case CellEditStep::MinusOne: out = v - 1; return v > lo;
    case CellEditStep::PlusTen: out = v + 10; return v < hi;
    case CellEditStep::MinusTen: out = v - 10; return v > lo;
    // Adding 25 before dividing by 50 rounds two percent to the nearest whole for values from zero
    // up: 100 gives 125 / 50 = 2 and becomes 102, while 24 gives 49 / 50 = 0 and stays 24. A
    // result equal to hi is refused.
    case CellEditStep::RaiseTwoPercent: out = v + (v + 25) / 50; return out < hi;
    case CellEditStep::LowerTwoPercent: out = v - (v + 25) / 50; return out > lo;
    case CellEditStep::SetValue: out = a; return lo <= a && a <= hi;
    // The rounded number is tested, not the typed one: with hi = 100, a typed 105 becomes 100 and
    // is accepted.
    case CellEditStep::SetValueByTen: out = (a / 10) * 10; return lo <= out && out <= hi;
    case CellEditStep::ScalePercent: {
      // The argument is a relative change, not a target: v = 150 with a = 5 gives (750 + 50) / 100
      // = 8, so 158.
      const int64_t n = v + (v * a + 50) / 100;
      // A result outside the range is pinned to the nearer end instead of refused, so this step
      // reports success for every cell.
      out = (lo <= n && n <= hi) ? n : (n < hi ? lo : hi);
      return true;
    }
  }
  return false;
}

// Saturates where a plain cast could change the number, for instance when a step of ten starts
// close to INT32_MAX.
int32_t ToInt32(int64_t n) {
  return static_cast<int32_t>(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
}

// Gate of both engines: the later code dereferences values and ecuCode without a further check.
// Any editable number other than 1 blocks the edit.
bool Usable(const EditableCells& cells) {
  return cells.editable == 1 && cells.ecuCode != nullptr && !cells.ecuCode->empty() &&
         cells.values != nullptr;
}

// One cell: the step, the colour against the compare copy, the line. False when the
// step's condition refused the cell.
bool EditCell(const EditableCells& cells, int32_t cell, const StepRule& rule, int32_t argument) {
  int64_t n = 0;
  // A refused cell keeps its value and colour, and nothing is sent for it.
  if (!NewCellValue(rule.step, cells.values[cell], argument, cells.valueMin, cells.valueMax, n))
    return false;
  const int32_t stored = ToInt32(n);
  cells.values[cell] = stored;
  // A cell edited back to the value in the compare copy turns white again, so the colour shows a
  // difference and not merely that an edit took place.
  cells.changeColour[cell] = stored == cells.compareCopy[cell] ? kColourWhite : kColourChanged;
  // The table keeps the stored unit and only the sent number is divided: a stored 120 goes out as
  // 12. The division drops the remainder, so 125 also goes out as 12.
  SendEcuValue(*cells.ecuCode, cell, 1, rule.sentInTens ? stored / 10 : stored);
  return true;
}

void ShowRangeBox(const EditableCells& cells) {
  plat::MessageBox("Error", "Input out of range  min: " + std::to_string(cells.valueMin) +
                                "  max: " + std::to_string(cells.valueMax));
}

}  // namespace

// The view points into the record and copies no cells, so it must not outlive the map. Clamping
// the count here keeps the engines' loops and bounds tests inside the arrays even if cellCount is
// negative or too large. The map's rowMode becomes runMode.
EditableCells CellsOf(MapTable& map) {
  return {map.values.data(), map.compareCopy.data(), map.markLayer.data(),
          map.changeColour.data(), std::clamp(map.cellCount, 0, kMapCellCapacity),
          map.valueMin, map.valueMax, map.editable, map.rowMode, &map.ecuCode};
}

// Same contract as for a map, with the curve's own capacity; markAllMode takes the place of
// rowMode as runMode.
EditableCells CellsOf(CurveTable& curve) {
  return {curve.values.data(), curve.compareCopy.data(), curve.markLayer.data(),
          curve.changeColour.data(), std::clamp(curve.pointCount, 0, kCurvePointCapacity),
          curve.valueMin, curve.valueMax, curve.editable, curve.markAllMode, &curve.ecuCode};
}

void EditMarkedCells(const EditableCells& cells, CellEditStep step, int32_t argument) {
  if (!Usable(cells)) return;
  const StepRule& rule = RuleOf(step);
  // Sent once ahead of the whole run, and before the marks are looked at, so it goes out even when
  // no cell turns out to be marked.
  if (cells.runMode == 1) SendDelayData();
  bool boxShown = false;
  for (int32_t cell = 0; cell < cells.count; ++cell) {
    // Any colour other than white counts as a mark.
    if (cells.markLayer[cell] == kColourWhite) continue;
    // EditCell stands first in the condition so that it runs for every marked cell; boxShown only
    // limits the message to one per command. A refused cell does not end the loop.
    if (!EditCell(cells, cell, rule, argument) && rule.rangeBox && !boxShown) {
      boxShown = true;
      ShowRangeBox(cells);
    }
  }
}

void EditOneCell(const EditableCells& cells, int32_t cell, CellEditStep step, int32_t argument) {
  // The live cell index comes straight from the record, so it is checked against the clamped count
  // before it is used as an index.
  if (!Usable(cells) || cell < 0 || cell >= cells.count) return;
  const StepRule& rule = RuleOf(step);
  if (!EditCell(cells, cell, rule, argument) && rule.rangeBox) ShowRangeBox(cells);
}

// Steps that carry their own amount leave the argument at its default 0, which NewCellValue does
// not read for them.
void IncrementMarkedMapCells(MapTable& m) { EditMarkedCells(CellsOf(m), CellEditStep::PlusOne); }
void DecrementMarkedMapCells(MapTable& m) { EditMarkedCells(CellsOf(m), CellEditStep::MinusOne); }
void RaiseMarkedMapCellsTwoPercent(MapTable& m) {
  EditMarkedCells(CellsOf(m), CellEditStep::RaiseTwoPercent);
}
void LowerMarkedMapCellsTwoPercent(MapTable& m) {
  EditMarkedCells(CellsOf(m), CellEditStep::LowerTwoPercent);
}
void IncrementMarkedCurveCells(CurveTable& c) {
  EditMarkedCells(CellsOf(c), CellEditStep::PlusOne);
}
void DecrementMarkedCurveCells(CurveTable& c) {
  EditMarkedCells(CellsOf(c), CellEditStep::MinusOne);
}
void IncrementMarkedCurveCellsByTen(CurveTable& c) {
  EditMarkedCells(CellsOf(c), CellEditStep::PlusTen);
}
void DecrementMarkedCurveCellsByTen(CurveTable& c) {
  EditMarkedCells(CellsOf(c), CellEditStep::MinusTen);
}
void RaiseMarkedCurveCellsTwoPercent(CurveTable& c) {
  EditMarkedCells(CellsOf(c), CellEditStep::RaiseTwoPercent);
}
void LowerMarkedCurveCellsTwoPercent(CurveTable& c) {
  EditMarkedCells(CellsOf(c), CellEditStep::LowerTwoPercent);
}
// Works on liveCell whatever the mark layer holds, and leaves the marks as they are.
void IncrementLiveMapCell(MapTable& m) {
  EditOneCell(CellsOf(m), m.liveCell, CellEditStep::PlusOne);
}
void DecrementLiveMapCell(MapTable& m) {
  EditOneCell(CellsOf(m), m.liveCell, CellEditStep::MinusOne);
}
void SetMarkedMapCells(MapTable& m, int32_t value) {
  EditMarkedCells(CellsOf(m), CellEditStep::SetValue, value);
}
void ScaleMarkedMapCells(MapTable& m, int32_t percent) {
  EditMarkedCells(CellsOf(m), CellEditStep::ScalePercent, percent);
}
void SetMarkedCurveCells(CurveTable& c, int32_t value) {
  EditMarkedCells(CellsOf(c), CellEditStep::SetValue, value);
}
void SetMarkedCurveCellsByTen(CurveTable& c, int32_t value) {
  EditMarkedCells(CellsOf(c), CellEditStep::SetValueByTen, value);
}
void ScaleMarkedCurveCells(CurveTable& c, int32_t percent) {
  EditMarkedCells(CellsOf(c), CellEditStep::ScalePercent, percent);
}
void SetLiveMapCell(MapTable& m, int32_t value) {
  EditOneCell(CellsOf(m), m.liveCell, CellEditStep::SetValue, value);
}

std::string InputFieldText(int gadget) { return FilterNumericField(gadget, kSignedIntegerField); }

bool TypedInputNumber(int gadget, int32_t& value) {
  const std::string text = InputFieldText(gadget);
  // The value is written even when the function returns false, so callers must go by the return
  // and not by the number.
  value = ReadInt32(text);
  return !text.empty() && text != "-";
}

// The field was emptied by the layer when the user gave it the focus; what stands in it when an
// event of it is taken (a paste may bring several characters) is filtered where it stands.
int32_t FilterNumericInputField(int gadget, int eventType) {
  // Other events leave the field untouched and return 0, which a caller cannot tell from a typed
  // 0.
  if (eventType != kFocusEvent && eventType != kChangeEvent) return 0;
  return ReadInt32(InputFieldText(gadget));
}

int32_t FilterNumericInputField(int gadget) { return FilterNumericInputField(gadget, LastEvent); }

void PrepareInputField(int field) {
  plat::SetActiveGadget(field);
  plat::SetGadgetText(field, "");
}

}  // namespace k29
