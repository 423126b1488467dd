/*
 * Connects the sensor tables and send buttons of the tuning window to their actions. BuildHandlers
 * turns each sensor grid and each send group of this tab into a handler entry, and the Run
 * functions pass the program-wide LastEvent on or test it. A table click goes from the gadget to
 * its grid, then to the cell, its mark and the input field; a button click goes to its group,
 * whose lines are sent in table order.
 */
#include "tuning/sensor_page.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/map_catalogue.h"
#include "core/window_loop.h"
#include "ecu_link/senders.h"
#include "platform/ui.h"
#include "tuning/axis_scales.h"
#include "tuning/cell_edits.h"
#include "tuning/hit_tests.h"
#include "tuning/mark_layers.h"
#include "tuning/setup_fields.h"
#include "tuning/tuning_loop.h"
#include "tuning/tuning_window.h"

namespace k29 {

namespace {

constexpr std::string_view kBoostSensorPrefix = "bc";
constexpr const char* kSensorHelpTopic = "Setup3.htm";

const FocusedGrid* SensorGridOfGadget(int gadget) {
  for (const FocusedGrid& g : FocusedGrids()) {
    if (g.sensorTable != nullptr && g.gadget == gadget) return &g;
  }
  return nullptr;
}

const SendGroup* SensorGroupOfButton(int button) {
  for (const SendGroup& g : SetupSendGroups()) {
    if (g.button == button && g.tab == kTabSet3) return &g;
  }
  return nullptr;
}

// The two pair lines of one sensor: "<prefix>1" = (cell 1, cell 3), "<prefix>2" =
// (cell 0, cell 2).
void SendSensorPairs(std::string_view prefix) {
  for (const char which : {'1', '2'}) {
    const std::string tag = std::string(prefix) + which;
    const RecordDescriptor* record = FindSensorByPairTag(tag);
    // A tag without a sensor record or table is skipped, and the other line of the pair can still
    // go out.
    if (record == nullptr || record->map == nullptr) continue;
    const MapTable& s = *record->map;
    if (which == '1') {
      SendEcuValuePair(tag, SensorLowValue(s), SensorLowMv(s));
    } else {
      SendEcuValuePair(tag, SensorHighValue(s), SensorHighMv(s));
    }
  }
}

// The store commands of the sensor groups go out without the CR run.
void SendStoreCommand(std::string_view text) {
  for (const EcuCommandRow& row : EcuCommandTable) {
    if (row.text == text && !row.carriageReturnRun) {
      SendEcuCommand(row.command);
      return;
    }
  }
}

void RunSensorTable(int gadget) { OnSensorTableClick(gadget, LastEvent); }
void RunSensorButton(int gadget) {
  if (LastEvent == plat::LeftClick) SendSensorGroup(gadget);
}

std::vector<TuningHandler> BuildHandlers() {
  std::vector<TuningHandler> out;
  for (const FocusedGrid& g : FocusedGrids()) {
    if (g.sensorTable != nullptr) out.push_back({g.gadget, g.gadget, RunSensorTable});
  }
  for (const SendGroup& g : SetupSendGroups()) {
    if (g.tab == kTabSet3) out.push_back({g.button, g.button, RunSensorButton});
  }
  return out;
}

}  // namespace

void OnSensorTableClick(int gadget, int eventType) {
  const FocusedGrid* grid = SensorGridOfGadget(gadget);
  if (grid == nullptr) return;
  // The focus moves to this table on every event, before the filter below drops all but left and
  // right clicks.
  FocusedMapId = grid->id;
  if (eventType != plat::LeftClick && eventType != plat::RightClick) return;
  MapTable& table = *grid->sensorTable;
  if (eventType == plat::LeftClick) table.rowMode = 0;
  const int32_t cell = GetMapCellFromMouse(kTuningPanel, gadget, TuningWindowNo, table);
  // The old marks go before the new one is set; clearing afterwards would wipe the mark just made.
  ClearMarksCalibrationPoints();
  if (eventType == plat::LeftClick) {
    table.markLayer[static_cast<std::size_t>(cell)] = kColourMarked;
    const int field = InputFieldOfGrid(grid->id);
    PrepareInputField(field);
  } else {
    table.markLayer[static_cast<std::size_t>(cell)] = kColourSensorRightMark;
    HelpTopic = kSensorHelpTopic;
  }
}

void SendSensorGroup(int button) {
  const SendGroup* group = SensorGroupOfButton(button);
  if (group == nullptr) return;
  SendDelayData();
  bool boostSensor = false;
  for (const SendGroupLine& line : group->lines) {
    const std::string_view tag = line.tag;
    // The lookup tells sensors from commands: bc is looked up as bc1 and sent as pairs, while
    // Store Cal1 is looked up as Store Cal11, finds no sensor and goes out as a command.
    if (FindSensorByPairTag(std::string(tag) + "1") != nullptr) {
      SendSensorPairs(tag);
      boostSensor = boostSensor || tag == kBoostSensorPrefix;
    } else {
      SendStoreCommand(tag);
    }
  }
  if (boostSensor) ComputeLoadAxisBreakpoints();
}

std::span<const TuningHandler> SensorPageGadgetHandlers() {
  // Built on the first call and kept until the program ends, so the returned span stays valid;
  // later calls do not read the grids or groups again.
  static const std::vector<TuningHandler> handlers = BuildHandlers();
  return handlers;
}

}  // namespace k29
