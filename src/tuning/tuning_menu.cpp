#include "tuning/tuning_menu.h"

#include <span>

#include "core/about_window.h"
#include "core/calibration.h"
#include "core/launcher_window.h"
#include "core/map_catalogue.h"
#include "core/map_file.h"
#include "core/printing.h"
#include "core/program_state.h"
#include "core/startup.h"
#include "core/status_sheet.h"
#include "core/window_loop.h"
#include "ecu_link/connection_supervisor.h"
#include "ecu_link/link_state.h"
#include "ecu_link/senders.h"
#include "ecu_link/serial_port.h"
#include "ecu_link/upload.h"
#include "ecu_link/usb_map.h"
#include "live/adc_window.h"
#include "live/live_services.h"
#include "live/live_state.h"
#include "live/simulation_window.h"
#include "logging/logging_services.h"
#include "platform/host.h"
#include "platform/ui.h"
#include "tuning/axis_scales.h"
#include "tuning/tuning_loop.h"
#include "tuning/tuning_state.h"
#include "tuning/tuning_window.h"

namespace k29 {

namespace {

constexpr TuningWindowSize kSizes[] = {
    {kMenuSizeDefault, 800, 580, 0, 0},
    {kMenuSizeExtended, 930, 580, 1, 0},
    {kMenuSizeExtended2, 930, 700, 1, 1},
};

// The raw commands of the "&File" and "&Edit" menus.
struct RawCommand {
  int item;
  EcuCommand command;
};
constexpr RawCommand kRawCommands[] = {
    {kMenuBackupEeprom, EcuCommand::BackupEeprom},
    {kMenuLoadBackupEeprom, EcuCommand::LoadBackupEeprom},
    {kMenuCopyAToB, EcuCommand::CopyMapAToB},
};

void SaveToEcu() {
  CurrentWindow = TuningWindowNo;
  SendLiveDataStopUntilRestart();
  UploadAllToEcu(TuningWindowNo);
  SendLiveDataStart();
}

void SaveToFile() {
  if (IsNoMapFileName(mapFileName)) SaveMapFileAs("Save MAP File");
  else WriteMapFile();
}

void GoOffline() {
  EcuConnected = 0;
  // No "K29 connect" follows ("Online" starts a new session): the silence counts.
  SendLiveDataStop();
  plat::SetMenuItemChecked(kTuningMenu, kMenuOffline, true);
  plat::SetMenuItemChecked(kTuningMenu, kMenuOnline, false);
}

// The tool windows of the "&Show Values" menu share the ADC window's port readings:
// neither opens while it is open.
void RunUnlessAdcOpen(int (*run)(int)) {
  if (AdcWindowOpen == 0) run(TuningWindowNo);
}

void PrintCurrent() {
  if (ConfirmPrintScreen() == plat::AnswerYes) PrintRequest = 1;
}

void PrintStatus() {
  if (ConfirmPrintScreen() == plat::AnswerYes) PrintStatusSheet();
}

void PrintAll() {
  PrintSaveCountdown = PrintAllCountdown();
  PrintAllRequest = 1;
}

void SaveAllScreens() {
  PrintSaveCountdown = SaveAllCountdown();
  SaveAllScreensRequest = 1;
}

// One row per menu item; a number names one command. "Exit" (54) ends the loop before
// the table is asked; 57-60 stay disabled and have no command.
const TuningHandler kCommands[] = {
    {kMenuLoadFromEcu, kMenuLoadFromEcu, [](int) { StartEcuSession(TuningWindowNo); }},
    {kMenuSaveToEcu, kMenuSaveToEcu, [](int) { SaveToEcu(); }},
    {kMenuLoadFromFile, kMenuLoadFromFile, [](int) { LoadMapFileIntoTuningWindow(); }},
    {kMenuSaveToFile, kMenuSaveToFile, [](int) { SaveToFile(); }},
    {kMenuSaveAsToFile, kMenuSaveAsToFile, [](int) { SaveMapFileAs("Save as MAP File"); }},
    {kMenuBackupEeprom, kMenuLoadBackupEeprom, SendRawEcuCommand},
    {kMenuCopyAToB, kMenuCopyAToB, SendRawEcuCommand},
    {kMenuSimulate, kMenuSimulate, [](int) { RunSimulateInputWindow(TuningWindowNo); }},
    {kMenuTerminal, kMenuTerminal, [](int) { RunTerminalWindow(TuningWindowNo); }},
    {kMenuErrorList, kMenuErrorList, [](int) { RunErrorListWindow(TuningWindowNo); }},
    {kMenuSaveUsbMap, kMenuSaveUsbMap, [](int) { WriteUsbMapFile(); }},
    {kMenuAdcValues, kMenuAdcValues, [](int) { RunUnlessAdcOpen(RunAdcSwitchWindow); }},
    {kMenuStatistic, kMenuStatistic, [](int) { RunUnlessAdcOpen(RunStatisticWindow); }},
    {kMenuOffline, kMenuOffline, [](int) { GoOffline(); }},
    {kMenuOnline, kMenuOnline, [](int) { StartEcuSession(TuningWindowNo); }},
    {kMenuSizeDefault, kMenuSizeExtended2, ApplyTuningWindowSize},
    {kMenuPrintCurrent, kMenuPrintCurrent, [](int) { PrintCurrent(); }},
    {kMenuPrintAll, kMenuPrintAll, [](int) { PrintAll(); }},
    {kMenuPrintStatus, kMenuPrintStatus, [](int) { PrintStatus(); }},
    {kMenuSaveCurrentScreen, kMenuSaveCurrentScreen, [](int) { SaveScreenRequest = 1; }},
    {kMenuSaveAllScreens, kMenuSaveAllScreens, [](int) { SaveAllScreens(); }},
    {kMenuCarData, kMenuCarData, [](int) { RunCarDataWindow(TuningWindowNo); }},
    {kMenuAbout, kMenuAbout, [](int) { RunAboutWindow(TuningWindowNo); }},
    {kMenuHelp, kMenuHelp, [](int) { ShowManual(); }},
};

}  // namespace

void ShowManual() { plat::OpenDocument(BaseFolder + "manual.pdf"); }

const TuningWindowSize* FindTuningWindowSize(int item) {
  for (const TuningWindowSize& s : kSizes) {
    if (s.item == item) return &s;
  }
  return nullptr;
}

void ApplyTuningWindowSize(int item) {
  const TuningWindowSize* size = FindTuningWindowSize(item);
  // On a narrow screen the size items are disabled; an item that arrives all the same
  // changes nothing.
  if (size == nullptr || plat::IsMenuItemDisabled(kTuningMenu, item)) return;
  plat::ActivateWindow(TuningWindowNo);
  for (const TuningWindowSize& s : kSizes) plat::SetMenuItemChecked(kTuningMenu, s.item, s.item == item);
  plat::ResizeWindow(TuningWindowNo, size->width, size->height);
  plat::MoveWindow(TuningWindowNo, (ScreenWidth - size->width) / 2, TuningWindowTop);
  TuningWindowExtended = size->extended;
  TuningWindowExtended2 = size->extended2;
}

// The walks show a tab every ten ticks from LastTab down to 0; a tab removed at opening
// is never shown.
int32_t PrintAllCountdown() { return LastTab * 10 + 5; }
int32_t SaveAllCountdown() { return LastTab * 10 + 10; }

bool LoadMapFileIntoTuningWindow() {
  if (!LoadMapFileFromDisk()) return false;
  RecolourChangedCells();
  ComputeLoadAxisBreakpoints();
  return true;
}

void SendRawEcuCommand(int item) {
  for (const RawCommand& c : kRawCommands) {
    if (c.item != item) continue;
    // Lines written to no port would vanish as if the ECU had them.
    if (!EcuPortIsOpen()) {
      plat::MessageBox("Error", "COM_Port Error", plat::BoxOk);
      return;
    }
    SendEcuCommand(c.command);
    return;
  }
}

std::span<const TuningHandler> TuningMenuCommands() { return kCommands; }

}  // namespace k29
