// The cell edit commands: every change of a map or curve cell the user makes ends in
// one of these. Each changes the marked cells (or the live cell) of one record, sets
// their change colour against the compare copy and sends each changed cell to the ECU
// at once (tag, three-digit cell, signed value). Nothing waits for an answer.
#pragma once

#include <cstdint>
#include <string>

namespace k29 {

struct MapTable;
struct CurveTable;

// What one operation does to a cell (v = old value, a = the caller's number).
enum class CellEditStep {
  PlusOne,         // v + 1 while v < max
  MinusOne,        // v - 1 while v > min
  PlusTen,         // v + 10 while v < max, sent / 10
  MinusTen,        // v - 10 while v > min, sent / 10
  RaiseTwoPercent, // v + (v + 25) / 50 while the result < max
  LowerTwoPercent, // v - (v + 25) / 50 while the result > min
  SetValue,        // a, when min <= a <= max, else the range box
  SetValueByTen,   // a rounded toward zero to tens, sent / 10, else the range box
  ScalePercent,    // v + (v * a + 50) / 100, clamped to the range
};

// The record's cells as the edit engine sees them.
struct EditableCells {
  int32_t* values = nullptr;
  const int32_t* compareCopy = nullptr;
  const uint32_t* markLayer = nullptr;
  uint32_t* changeColour = nullptr;
  int32_t count = 0;       // bounded to the record's capacity
  int32_t valueMin = 0;
  int32_t valueMax = 0;
  int32_t editable = 0;
  int32_t runMode = 0;     // RowMode of a map, "Mark all" of a curve
  const std::string* ecuCode = nullptr;
};
EditableCells CellsOf(MapTable& map);
EditableCells CellsOf(CurveTable& curve);

// The engine: the marked cells in ascending order, "delay Data" first in run mode.
void EditMarkedCells(const EditableCells& cells, CellEditStep step, int32_t argument = 0);
// One cell only, no "delay Data"; nothing when the cell lies outside the record.
void EditOneCell(const EditableCells& cells, int32_t cell, CellEditStep step,
                 int32_t argument = 0);

// The eighteen operations.
void IncrementMarkedMapCells(MapTable& map);
void DecrementMarkedMapCells(MapTable& map);
void RaiseMarkedMapCellsTwoPercent(MapTable& map);
void LowerMarkedMapCellsTwoPercent(MapTable& map);
void IncrementMarkedCurveCells(CurveTable& curve);
void DecrementMarkedCurveCells(CurveTable& curve);
void IncrementMarkedCurveCellsByTen(CurveTable& curve);
void DecrementMarkedCurveCellsByTen(CurveTable& curve);
void RaiseMarkedCurveCellsTwoPercent(CurveTable& curve);
void LowerMarkedCurveCellsTwoPercent(CurveTable& curve);
void IncrementLiveMapCell(MapTable& map);
void DecrementLiveMapCell(MapTable& map);
void SetMarkedMapCells(MapTable& map, int32_t value);
void ScaleMarkedMapCells(MapTable& map, int32_t percent);
void SetMarkedCurveCells(CurveTable& curve, int32_t value);
void SetMarkedCurveCellsByTen(CurveTable& curve, int32_t value);
void ScaleMarkedCurveCells(CurveTable& curve, int32_t percent);
void SetLiveMapCell(MapTable& map, int32_t value);

// The text of a numeric input field, filtered where it stands by the signed whole-number
// rule (core/numeric_input.h): what every key that takes a typed value reads, so that the
// number used is the number the field shows.
std::string InputFieldText(int gadget);
// The number of that text; false (and 0) for an empty field or a lone "-", which set nothing.
bool TypedInputNumber(int gadget, int32_t& value);
// Keeps a numeric input field clean on its focus (14000) and change (768) events and
// returns the number it holds; reads the event type of the last gadget event. The field
// itself is emptied by the layer at the user's focus (an EmptiedOnFocus field); the keys typed
// after it reach it once the program has taken the focus event.
int32_t FilterNumericInputField(int gadget);
int32_t FilterNumericInputField(int gadget, int eventType);
// Prepares input field `field` for a new value: gives it the keyboard focus and empties it.
void PrepareInputField(int field);

}  // namespace k29
