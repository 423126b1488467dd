#include "ecu_link/full_read_backup.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/calibration.h"
#include "core/calibration_snapshot.h"
#include "core/map_catalogue.h"
#include "ecu_link/calibration_lines.h"
#include "platform/ui.h"
#include "tuning/tuning_state.h"

namespace k29 {

namespace {

// Members a full read cannot change and that go on living their own life meanwhile
// (the clock texts, the folders, the settings' file name, the program's version).
bool KeptOutOfBackup(const CalibrationMember& m) {
  if (m.group == MemberGroup::FixedConstant) return true;
  constexpr std::string_view kOwnLife[] = {"mapFileFolder", "defaultMapFileName", "currentDateText",
                                           "currentTimeText", "programVersion"};
  for (const std::string_view name : kOwnLife) {
    if (m.name == name) return true;
  }
  return false;
}

struct Backup {
  bool held = false;
  std::vector<int32_t> ints;
  std::vector<float> floats;
  std::vector<std::string> texts;
  std::vector<std::vector<int32_t>> records;  // every catalogue record's cells, in order
  std::array<int32_t, kMafCurveSize> mafCurve{};
};

Backup Kept;

void Take() {
  Kept.ints.clear();
  Kept.floats.clear();
  Kept.texts.clear();
  for (const CalibrationMember& m : CalibrationMembers()) {
    if (KeptOutOfBackup(m)) continue;
    if (m.intValue != nullptr) Kept.ints.push_back(*m.intValue);
    if (m.floatValue != nullptr) Kept.floats.push_back(*m.floatValue);
    if (m.textValue != nullptr) Kept.texts.push_back(*m.textValue);
  }
  Kept.records.clear();
  for (const RecordDescriptor& r : MapCatalogue()) {
    const std::span<int32_t> cells = RecordValues(r);
    Kept.records.emplace_back(cells.begin(), cells.end());
  }
  Kept.mafCurve = MafCalibrationCurve;
  Kept.held = true;
}

void PutBack() {
  const std::string firmwareDuringRead = firmwareText;
  std::size_t i = 0, f = 0, t = 0;
  for (const CalibrationMember& m : CalibrationMembers()) {
    if (KeptOutOfBackup(m)) continue;
    if (m.intValue != nullptr && i < Kept.ints.size()) *m.intValue = Kept.ints[i++];
    if (m.floatValue != nullptr && f < Kept.floats.size()) *m.floatValue = Kept.floats[f++];
    if (m.textValue != nullptr && t < Kept.texts.size()) *m.textValue = Kept.texts[t++];
  }
  std::size_t k = 0;
  for (const RecordDescriptor& r : MapCatalogue()) {
    if (k >= Kept.records.size()) break;
    const std::vector<int32_t>& saved = Kept.records[k++];
    const std::span<int32_t> cells = RecordValues(r);
    for (std::size_t c = 0; c < cells.size() && c < saved.size(); ++c) cells[c] = saved[c];
  }
  MafCalibrationCurve = Kept.mafCurve;
  // The setup fields and the flag boxes show the values put back, the launcher the
  // engine of the firmware put back (its first text while none is known).
  SetupReloadRequest = 1;
  SwitchFlagsRefresh = 1;
  if (firmwareText != firmwareDuringRead) {
    plat::SetGadgetText(kEngineLabelGadget,
                        firmwareText.empty() ? std::string(kEngineLabelFirstText) : EngineLabelText());
  }
}

}  // namespace

void BeginFullRead() {
  if (Kept.held) PutBack();
  else Take();
}

void CompleteFullRead() {
  // The values the read stored stay: the calibration is the ECU's now, and a MAP file's
  // tail kept beside the one before goes with it.
  if (Kept.held) ForgetKeptExtendedSetupTail();
  Kept.held = false;
}

bool AbandonFullRead() {
  if (!Kept.held) return false;
  PutBack();
  Kept.held = false;
  return true;
}

bool FullReadRunning() { return Kept.held; }

}  // namespace k29
