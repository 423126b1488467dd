/*
 * Finds the calibration cell in use for the active set, shows it as text and changes it by single
 * steps. FindActiveCell leads from the set to its injection and ignition records and takes the
 * index from Live; the edit and the texts both go through it and read a cell only when it is
 * marked in range. An accepted edit changes the record in memory and sends the same value to the
 * ECU. The CRANK and ALS sets have no cell, so they can be shown but not edited here.
 */
#include "live/realtime_cells.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "core/calibration.h"
#include "ecu_link/live_values.h"
#include "ecu_link/senders.h"

namespace k29 {

namespace {

// The map and curve sets: the records edited and shown, and the live index of their cell.
struct CellSetRow {
  int32_t set;
  const char* name;
  std::string_view injection;
  std::string_view ignition;
  // Names a field of Live instead of holding a number, so each lookup reads the current index.
  int32_t LiveValues::*index;
};

constexpr CellSetRow kCellSets[] = {
    {kMapSetVe, "VE", "injectionMap", "ignitionMap", &LiveValues::liveCellMain},
    {kMapSetIdle, "IDLE", "idleInjectionCurve", "idleIgnitionCurve", &LiveValues::liveIndexCurve10},
    {kMapSetWot, "WOT", "wotInjectionCurve", "wotIgnitionCurve", &LiveValues::liveIndexCurve16},
};

// The sets without a cell show fixed setup values.
struct SetupSetRow {
  int32_t set;
  const char* name;
  const char* position;
  // Pointers, so that the texts follow later changes of the setup values.
  const int32_t* injection;
  const int32_t* ignition;
};

const SetupSetRow kSetupSets[] = {
    {kMapSetCrank, "CRANK", "Crank", &crankInjection, &crankIgnitionDeg},
    {kMapSetAls, "ALS", "ALS", &alsInjectionTime, &alsIgnitionRetardDeg},
};

const CellSetRow* FindCellSet(int32_t set) {
  const auto it = std::find_if(std::begin(kCellSets), std::end(kCellSets),
                               [set](const CellSetRow& row) { return row.set == set; });
  return it == std::end(kCellSets) ? nullptr : &*it;
}

// The cells a record uses, never more than it holds.
bool HoldsCell(const RecordDescriptor& record, int32_t index) {
  // The negative test matters because CellValue casts the index to an unsigned type, where -1
  // would become a huge offset.
  return index >= 0 && index < std::min(RecordCellCount(record), RecordCapacity(record));
}

// Returns a reference into the record's storage without checking the index; callers have to
// establish the range first.
int32_t& CellValue(const RecordDescriptor& record, int32_t index) {
  return RecordValues(record)[static_cast<std::size_t>(index)];
}

int32_t UpperInputBound(const RecordDescriptor& record) {
  return record.curve != nullptr ? record.curve->valueMax : record.map->valueMax;
}

int32_t LowerInputBound(const RecordDescriptor& record) {
  return record.curve != nullptr ? record.curve->valueMin : record.map->valueMin;
}

}  // namespace

std::optional<ActiveCell> FindActiveCell(int32_t activeMapSet) {
  const CellSetRow* row = FindCellSet(activeMapSet);
  if (row == nullptr) return std::nullopt;
  ActiveCell cell;
  cell.injection = FindRecordById(row->injection);
  cell.ignition = FindRecordById(row->ignition);
  if (cell.injection == nullptr || cell.ignition == nullptr) return std::nullopt;
  cell.index = Live.*(row->index);
  // The index must fit both records, even though an edit touches one of them. An index out of
  // range still yields a cell, so its number can be displayed.
  cell.inRange = HoldsCell(*cell.injection, cell.index) && HoldsCell(*cell.ignition, cell.index);
  return cell;
}

bool ApplyRealTimeCellEdit(CellEdit edit, int32_t activeMapSet) {
  const std::optional<ActiveCell> cell = FindActiveCell(activeMapSet);
  // An index from a damaged line or log would read and write outside the record and would
  // not fit the three digits of the cell line.
  if (!cell || !cell->inRange) return false;
  const bool injection = edit == CellEdit::InjectionUp || edit == CellEdit::InjectionDown;
  const RecordDescriptor& record = injection ? *cell->injection : *cell->ignition;
  int32_t& value = CellValue(record, cell->index);
  int32_t next = value;
  switch (edit) {
    case CellEdit::InjectionUp:
      if (value < UpperInputBound(record)) next = value + 1;
      break;
    case CellEdit::InjectionDown:
      if (value > LowerInputBound(record)) next = value - 1;
      break;
    case CellEdit::IgnitionAdvance:
      // Ignition stops at the calibration's own limits, injection at the bounds of its record.
      // With a limit of 40, 39 becomes 40 and the next step changes nothing.
      if (value < maxIgnitionAdvanceDeg) next = value + 1;
      break;
    case CellEdit::IgnitionRetard:
      if (value > maxIgnitionRetardDeg) next = value - 1;
      break;
  }
  // At a limit nothing is stored or sent, and false reports that to the caller.
  if (next == value) return false;
  value = next;
  SendEcuValue(record.ecuCode, cell->index, 1, next);
  return true;
}

std::optional<ActiveMapTexts> ActiveMapSetTexts(int32_t activeMapSet) {
  // Checked first, because FindActiveCell returns nothing for these sets.
  for (const SetupSetRow& row : kSetupSets) {
    if (row.set == activeMapSet) {
      return ActiveMapTexts{row.name, row.position, std::to_string(*row.injection), std::to_string(*row.ignition)};
    }
  }
  const CellSetRow* row = FindCellSet(activeMapSet);
  const std::optional<ActiveCell> cell = FindActiveCell(activeMapSet);
  if (row == nullptr || !cell) return std::nullopt;
  // The dashes stay when the index lies outside a record, so the position is shown without reading
  // a cell.
  ActiveMapTexts texts{row->name, std::to_string(cell->index), "-", "-"};
  if (cell->inRange) {
    texts.injection = std::to_string(CellValue(*cell->injection, cell->index));
    texts.ignition = std::to_string(CellValue(*cell->ignition, cell->index));
  }
  return texts;
}

}  // namespace k29
