// The cell of the real-time tuning window: the map or curve cell the engine runs on now, in
// the map set the ECU reports as active, the four one-step edits of it and what the window
// shows about the active set. Plain functions over the live values, the records and the
// calibration; the window only wires its buttons and texts to them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/map_catalogue.h"

namespace k29 {

// Map sets the ECU reports in `activeMapSet`.
enum ActiveMapSet : int32_t { kMapSetVe = 0, kMapSetIdle = 1, kMapSetWot = 2, kMapSetCrank = 3, kMapSetAls = 4 };

// The records and the index of the active cell: the main maps at liveCellMain (set 0), the
// idle curves at liveIndexCurve10 (set 1), the WOT curves at liveIndexCurve16 (set 2). The
// index is as reported; `inRange` tells whether both records hold a cell there.
struct ActiveCell {
  const RecordDescriptor* injection = nullptr;
  const RecordDescriptor* ignition = nullptr;
  int32_t index = 0;
  bool inRange = false;
};
// Nothing for the crank and ALS sets and any other number.
std::optional<ActiveCell> FindActiveCell(int32_t activeMapSet);

// The four buttons of the window.
enum class CellEdit : uint8_t {
  InjectionUp,      // "Inj +": up to the record's valueMax
  InjectionDown,    // "Inj -": down to the record's valueMin
  IgnitionAdvance,  // "Ign adv": up to maxIgnitionAdvanceDeg
  IgnitionRetard,   // "Ign ret": down to maxIgnitionRetardDeg
};

// One step of the active cell: the value changes by one when it is inside the edit's bound
// and is then stored and sent at once as a signed cell line of the record's tag. Only the
// value changes (no compare copy, colour layer or MapChanged). Nothing happens for a set
// without a cell, an index outside the record's cells or a value at its bound. True when a
// value was stored and sent.
bool ApplyRealTimeCellEdit(CellEdit edit, int32_t activeMapSet);

// The four texts of the active map set: its name, the position, the injection and the
// ignition value. For the map and curve sets an index outside the records shows the index
// and "-" for both values. Nothing (the texts stay) for a set number above 4 or below 0.
struct ActiveMapTexts {
  std::string name, position, injection, ignition;
  bool operator==(const ActiveMapTexts&) const = default;
};
std::optional<ActiveMapTexts> ActiveMapSetTexts(int32_t activeMapSet);

}  // namespace k29
