#include "ecu_link/calibration_lines.h"

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "core/calibration.h"
#include "core/map_catalogue.h"
#include "core/number_reader.h"
#include "core/text_rules.h"
#include "ecu_link/link_state.h"
#include "ecu_link/live_values.h"
#include "ecu_link/switch_words.h"
#include "platform/ui.h"
#include "tuning/tuning_state.h"

namespace k29 {

void (*ApplyBoostLimitToBarsHook)(int32_t kpa) = nullptr;
int32_t MafCurveReceived = 0;

namespace {

// ---- Facts the member table does not hold ------------------------------------------------

// Parameter lines that do not count for the progress of a full read (values the ECU
// reports besides the calibration proper).
constexpr std::string_view kUncountedParameterTags[] = {
    "icr", "gcr", "lfh", "lfm", "lfs", "ktl", "kti", "kfr", "kws", "kwl", "rhi", "ipm",
    "act", "enl", "ene", "idm", "rfl", "rfh", "fct", "ida", "lcr", "lcs", "lct", "lca",
    "lls", "bcr", "bcs", "bct", "bp1", "bp2", "bp3", "bp4", "bp5", "bp6", "bts", "ivs",
    "ivt", "ima", "imi", "kcp", "kia", "itp", "wlo", "wtp", "rsg", "ssg",
};

// Parameter lines taken only at one exact length, tag included.
struct FixedLengthRow {
  std::string_view tag;
  std::size_t length;
};
constexpr FixedLengthRow kFixedLengthParameters[] = {{"rsg", 7}, {"ssg", 7}};

// Tags the ECU sends without a member: the value is read and thrown away.
struct DiscardedRow {
  std::string_view tag;
  bool counts;
};
constexpr DiscardedRow kDiscardedParameters[] = {
    {"abc", true}, {"ibc", true}, {"lmo", false}, {"ipa", false},
    {"gdc", false}, {"acr", false}, {"enr", false},
};

// Cell lines that never count for the progress.
constexpr std::string_view kUncountedCellTags[] = {"wci"};

// Read-only cell lines whose value the displays also show as a live value.
struct LiveCopyRow {
  std::string_view tag;
  int32_t LiveValues::*member;
};
constexpr LiveCopyRow kLiveCopies[] = {
    {"ilv", &LiveValues::ilvLastValue},
    {"ili", &LiveValues::iliLastValue},
};

// The setter that bounds and cleans each received text.
struct TextSetterRow {
  const std::string* member;
  void (*set)(std::string_view text);
};
const TextSetterRow kTextSetters[] = {
    {&carName, SetCarName},
    {&mapFileName, SetMapFileName},
    {&mapDate, SetMapDate},
    {&mapTime, SetMapTime},
};

constexpr std::size_t kCellLineLength = 10;  // tag, three index characters, four value ones
constexpr std::size_t kCellIndexWidth = 3;
constexpr std::size_t kCellValueWidth = 4;
constexpr std::size_t kPairFieldWidth = 4;

template <typename Range>
bool Contains(const Range& range, std::string_view tag) {
  return std::find(std::begin(range), std::end(range), tag) != std::end(range);
}

void CountProgress(bool counts) {
  if (counts) CountOne(ProgressCount);
}

// ---- Parameter lines ---------------------------------------------------------------------

struct ParameterRow {
  const CalibrationMember* member = nullptr;  // nullptr: the value is discarded
  bool counts = false;
  std::size_t fixedLength = 0;  // 0: any length
};

void HandleParameter(const LineHandler& handler, std::string_view line) {
  const auto& row = *static_cast<const ParameterRow*>(handler.row);
  if (row.fixedLength != 0 && !AcceptLineLength(line, row.fixedLength)) return;
  if (row.member != nullptr) {
    StoreMemberLineValue(*row.member, ReadInt32(ValueText(handler, line)));
    if (row.member->intValue == &emergencyMaxBoostKpa && ApplyBoostLimitToBarsHook != nullptr) {
      ApplyBoostLimitToBarsHook(emergencyMaxBoostKpa);
    }
  }
  CountProgress(row.counts);
}

// ---- Texts, serial number, firmware ---------------------------------------------------------

void HandleText(const LineHandler& handler, std::string_view line) {
  const auto& member = *static_cast<const CalibrationMember*>(handler.row);
  const std::string_view text = ValueText(handler, line);
  const auto setter = std::find_if(std::begin(kTextSetters), std::end(kTextSetters),
                                   [&](const TextSetterRow& r) { return r.member == member.textValue; });
  if (setter != std::end(kTextSetters)) {
    setter->set(text);
  } else {
    *member.textValue = BoundText(text, member.maxChars);
  }
  CountOne(ProgressCount);
}

void HandleSerialNumber(const LineHandler&, std::string_view line) {
  if (ApplySerialNumberLine(line)) {
    SerialNumberReceived = 1;
  } else {
    CountOne(TransferErrorCount);
  }
}

void HandleFirmware(const LineHandler& handler, std::string_view line) {
  ApplyFirmwareText(ValueText(handler, line));
  CountOne(ProgressCount);
  plat::SetGadgetText(kEngineLabelGadget, EngineLabelText());
}

// ---- Switch words -----------------------------------------------------------------------------

void HandleSwitchWord(const LineHandler& handler, std::string_view line) {
  const auto& row = *static_cast<const SwitchWordRow*>(handler.row);
  const int32_t word = ReadInt32(ValueText(handler, line));
  *row.word = word;
  UnpackSwitchWord(row, word);
  SwitchFlagsRefresh = 1;
  CountOne(ProgressCount);
}

// ---- Map and curve cells, the MAF curve ------------------------------------------------------

struct CellRow {
  std::span<int32_t> cells;  // the whole record; an index must lie within it
  int32_t scale = 1;
  bool readOnly = false;     // counts only until the full read is complete
  bool counts = true;
  int32_t LiveValues::*liveCopy = nullptr;
  void (*stored)(int32_t index) = nullptr;  // told of every cell written
};


// The MAF curve's points seen since start-up (or the last reset), one bit each.
uint32_t mafPointsReceived = 0;

void MarkMafPointReceived(int32_t index) {
  mafPointsReceived |= 1u << index;
  if (mafPointsReceived == (1u << kMafCurvePoints) - 1) MafCurveReceived = 1;
}

void HandleCell(const LineHandler& handler, std::string_view line) {
  if (!AcceptLineLength(line, kCellLineLength)) return;
  const auto& row = *static_cast<const CellRow*>(handler.row);
  const std::string_view rest = ValueText(handler, line);
  const int32_t index = FirstField(rest, kCellIndexWidth);
  // An index outside the record would write into memory that is not the record's.
  if (index < 0 || static_cast<std::size_t>(index) >= row.cells.size()) {
    CountOne(TransferErrorCount);
    return;
  }
  const int32_t value = SaturateInt32(int64_t{LastField(rest, kCellValueWidth)} * row.scale);
  row.cells[static_cast<std::size_t>(index)] = value;
  if (row.liveCopy != nullptr) Live.*row.liveCopy = value;
  if (row.stored != nullptr) row.stored(index);
  CountProgress(row.counts && (!row.readOnly || FullReadComplete == 0));
}

// ---- Sensor calibration pairs ------------------------------------------------------------------

struct PairRow {
  MapTable* sensor = nullptr;
  bool highPoint = false;
};

void HandlePair(const LineHandler& handler, std::string_view line) {
  const auto& row = *static_cast<const PairRow*>(handler.row);
  const std::string_view rest = ValueText(handler, line);
  const int32_t value = FirstField(rest, kPairFieldWidth);
  const int32_t mv = LastField(rest, kPairFieldWidth);
  if (row.highPoint) {
    SetSensorHighPoint(*row.sensor, value, mv);
  } else {
    SetSensorLowPoint(*row.sensor, value, mv);
  }
  CountOne(ProgressCount);
}

// ---- The handler list ----------------------------------------------------------------------------

struct Handlers {
  std::vector<LineHandler> list;
  // Rows and tag texts the handlers point to; deques keep their elements in place.
  std::deque<ParameterRow> parameters;
  std::deque<CellRow> cells;
  std::deque<PairRow> pairs;
  std::deque<std::string> tags;

  Handlers();
  Handlers(const Handlers&) = delete;
  Handlers& operator=(const Handlers&) = delete;

  void AddParameter(std::string_view tag, const CalibrationMember* member, bool counts) {
    std::size_t fixedLength = 0;
    for (const FixedLengthRow& r : kFixedLengthParameters) {
      if (r.tag == tag) fixedLength = r.length;
    }
    parameters.push_back({member, counts, fixedLength});
    list.push_back({tag, HandleParameter, &parameters.back()});
  }

  void AddCells(std::string_view tag, std::span<int32_t> values, int32_t scale, bool readOnly,
                void (*stored)(int32_t) = nullptr) {
    CellRow row{values, scale, readOnly, !Contains(kUncountedCellTags, tag), nullptr, stored};
    for (const LiveCopyRow& copy : kLiveCopies) {
      if (copy.tag == tag) row.liveCopy = copy.member;
    }
    cells.push_back(row);
    list.push_back({tag, HandleCell, &cells.back()});
  }

  void AddPair(std::string_view prefix, char point, MapTable* sensor) {
    tags.push_back(std::string(prefix) + point);
    pairs.push_back({sensor, point == '2'});
    list.push_back({tags.back(), HandlePair, &pairs.back()});
  }
};

// Built in place, once: the handlers point into the rows and tags above.
Handlers::Handlers() {
  Handlers& h = *this;
  for (const CalibrationMember& m : CalibrationMembers()) {
    if (m.tag.empty() || m.group == MemberGroup::SwitchWord) continue;
    if (m.kind == MemberKind::Text) {
      h.list.push_back({m.tag, HandleText, &m, 0, true});
    } else if (m.intValue == &ecuSerialNumber) {
      h.list.push_back({m.tag, HandleSerialNumber, &m});
    } else {
      h.AddParameter(m.tag, &m, !Contains(kUncountedParameterTags, m.tag));
    }
  }
  for (const DiscardedRow& r : kDiscardedParameters) h.AddParameter(r.tag, nullptr, r.counts);

  for (const SwitchWordRow& row : SwitchWordTable()) {
    h.list.push_back({row.tag, HandleSwitchWord, &row});
  }

  for (const RecordDescriptor& d : MapCatalogue()) {
    if (d.lineTag.empty()) continue;
    if (d.kind == RecordKind::SensorCalibration) {
      h.AddPair(d.lineTag, '1', d.map);
      h.AddPair(d.lineTag, '2', d.map);
    } else {
      h.AddCells(d.lineTag, RecordValues(d), d.lineScale, d.ecuCode.empty());
    }
  }
  // The MAF curve's points 0..9; the array's spare last element is not a point.
  h.AddCells("ldc", std::span<int32_t>(MafCalibrationCurve).first(kMafCurvePoints), 1, false,
             MarkMafPointReceived);

  h.list.push_back({"Firmware ", HandleFirmware, nullptr, 0, true});
}

}  // namespace

void ResetMafCurveReceived() {
  mafPointsReceived = 0;
  MafCurveReceived = 0;
}

std::span<const LineHandler> CalibrationLineHandlers() {
  static const Handlers handlers;
  return handlers.list;
}

bool ParameterLineCounts(std::string_view tag) {
  for (const LineHandler& h : CalibrationLineHandlers()) {
    if (h.prefix == tag && h.handle == HandleParameter) {
      return static_cast<const ParameterRow*>(h.row)->counts;
    }
  }
  return false;
}

}  // namespace k29
