// The launcher window (window 1): the program's main window and the hub of every other
// window.
#include "core/launcher_window.h"

#include <string>

#include "core/about_window.h"
#include "core/calibration.h"
#include "core/com_port_window.h"
#include "core/map_file.h"
#include "core/program_state.h"
#include "core/startup.h"
#include "core/status_bars.h"
#include "core/window_loop.h"
#include "ecu_link/calibration_lines.h"
#include "ecu_link/connection_supervisor.h"
#include "ecu_link/senders.h"
#include "ecu_link/upload.h"
#include "live/adc_window.h"
#include "live/gauge_catalogue.h"
#include "live/gauge_window.h"
#include "live/live_services.h"
#include "logging/logging_services.h"
#include "platform/host.h"
#include "platform/ui.h"
#include "tuning/tuning_loop.h"
#include "tuning/tuning_services.h"
#include "tuning/tuning_state.h"

namespace k29 {

namespace {

using plat::GadgetKind;

// A button of the launcher with the frame drawn around it and the key it carries.
struct LauncherButton {
  int gadget;
  const char* text;
  int x, y;
  int fontSize;
  int frame;
  const char* keyName;   // text of the frame; "" for none
  bool multiLine;
};

constexpr LauncherButton kButtons[] = {
    {1, "Exit", 10, 505, 12, 23, "F10", false},
    {2, "connect ECU", 110, 505, 12, 24, "F3", true},
    {3, "disconnect ECU", 210, 505, 11, 26, "", true},
    {4, "ADC", 410, 505, 12, 29, "", true},
    {5, "2D MAP", 410, 435, 12, 31, "F6", true},
    {6, "Tuning Gauge", 510, 505, 12, 32, "F7", true},
    {7, "  Log   Power Data", 610, 505, 10, 35, "", true},
    {8, "About", 710, 505, 12, 37, "F1", true},
    {9, "Save to Disk as", 210, 435, 12, 30, "", true},
    {10, "Save to ECU", 10, 435, 12, 25, "F4", true},
    {11, "Save to Disk", 110, 435, 12, 27, "F2", true},
    {12, "Load from Disk", 310, 435, 12, 28, "F5", true},
    {13, "Log Data", 610, 435, 12, 33, "F8", false},
    {14, "Drive Gauge", 510, 435, 12, 34, "F9", true},
    {15, "Select COM Port", 310, 505, 12, 36, "", true},
    {16, "Help", 710, 435, 12, 38, "", true},
};

// Gadgets other than the buttons and their key frames. `font` is the point size of
// the font loaded under the gadget's number (0: none); `back` the control colour.
struct LauncherGadget {
  GadgetKind kind;
  int gadget;
  int x, y, w, h;
  const char* text;
  int flags;
  int value;
  int fontSize;
  bool bold;
  int32_t back;   // -2: no colour registration
};

constexpr int32_t kNoColour = -2;

constexpr LauncherGadget kGadgets[] = {
    {GadgetKind::Frame, 39, 165, 70, 470, 325, "", plat::FlatFrame, 0, 0, false, kNoColour},
    {GadgetKind::Frame, 17, 5, 10, 250, 45, "Car Data", 0, 0, 10, true, kNoColour},
    {GadgetKind::Text, 18, 10, 30, 240, 20, "", plat::AlignLeft | plat::LongText, 0, 12, false, 0xC7C0C4},
    {GadgetKind::Frame, 19, 265, 10, 360, 45, "MAP File", 0, 0, 10, true, kNoColour},
    {GadgetKind::Text, 20, 270, 30, 350, 20, "", plat::AlignLeft | plat::LongText, 0, 12, false, 0xC7C0C4},
    {GadgetKind::Frame, 21, 635, 10, 160, 45, "Firmware", 0, 0, 10, true, kNoColour},
    {GadgetKind::Text, 22, 640, 30, 150, 20, "", plat::AlignLeft, 0, 12, false, 0xC7C0C4},
    {GadgetKind::Image, 40, 175, 85, 450, 150, nullptr, 0, 1, 0, false, kNoColour},
    {GadgetKind::Image, 41, 175, 235, 225, 150, nullptr, 0, 2, 0, false, kNoColour},
    {GadgetKind::Image, 42, 400, 235, 225, 150, nullptr, 0, 3, 0, false, kNoColour},
    {GadgetKind::Text, 43, 400, 280, 225, 40, "K29 - ECU", plat::AlignCenter, 0, 24, false, 0xFFFFFF},
    {GadgetKind::Text, kEngineLabelGadget, 400, 330, 225, 20, kEngineLabelFirstText, plat::AlignCenter, 0, 12,
     false, 0xFFFFFF},
    {GadgetKind::Text, 45, 400, 350, 225, 20, "", plat::AlignCenter, 0, 12, false, 0xFFFFFF},
};

constexpr int kFrameFontSize = 10;

bool BuildLauncherGadgets() {
  bool ok = true;
  // Frames first, so the buttons lie on top of them.
  for (const LauncherButton& b : kButtons) {
    const bool named = b.keyName[0] != '\0';
    if (named) plat::LoadFont(b.frame, "Arial", kFrameFontSize);
    const plat::GadgetDef frame{GadgetKind::Frame, b.frame, b.x - 5, b.y - 20, 90, 65, b.keyName, 0, 0,
                                named ? b.frame : 0};
    ok = plat::CreateGadgets({&frame, 1}) && ok;
  }
  for (const LauncherGadget& g : kGadgets) {
    if (g.fontSize > 0) plat::LoadFont(g.gadget, "Arial", g.fontSize, g.bold ? plat::FontBold : plat::FontNormal);
    if (g.back != kNoColour) plat::SetControlColour(g.gadget, 0x000000, g.back);
    const plat::GadgetDef def{g.kind, g.gadget, g.x, g.y, g.w, g.h, g.text, g.flags, g.value,
                              g.fontSize > 0 ? g.gadget : 0};
    ok = plat::CreateGadgets({&def, 1}) && ok;
  }
  for (const LauncherButton& b : kButtons) {
    plat::LoadFont(b.gadget, "Arial", b.fontSize);
    const plat::GadgetDef def{GadgetKind::Button, b.gadget, b.x, b.y, 80, 40, b.text,
                              b.multiLine ? plat::MultiLine : 0, 0, b.gadget};
    ok = plat::CreateGadgets({&def, 1}) && ok;
  }
  return ok;
}

void SaveToDisk() {
  if (mapFileName == kNoMapFile) SaveMapFileAs();
  else WriteMapFile();
}

void SaveToEcu() {
  CurrentWindow = LauncherWindowNo;
  SendLiveDataStopUntilRestart();
  UploadAllToEcu(LauncherWindowNo);
  SendLiveDataStart();
}

void OpenManual() { plat::OpenDocument(BaseFolder + "manual.pdf"); }

// One row per action: the gadget and the shortcut event that run it.
struct LauncherAction {
  int gadget;
  int keyEvent;   // 0: no key
  void (*run)();
};

const LauncherAction kActions[] = {
    {1, 2532, [] { LauncherQuit = 1; }},
    {2, 2525, [] { StartEcuSession(LauncherWindowNo); }},
    // Only the stop line: the silence that follows counts, and more than 6 s of it lose the link.
    {3, 0, [] { SendLiveDataStop(); }},
    {4, 0, [] { RunAdcSwitchWindow(LauncherWindowNo); }},
    {5, 2528, [] { RunTuningWindow(LauncherWindowNo); }},
    {6, 2529, [] { RunRealTimeTuningWindow(LauncherWindowNo); }},
    {7, 0, [] { RunPowerLoggingWindow(LauncherWindowNo); }},
    {8, 2523, [] { RunAboutWindow(LauncherWindowNo); }},
    {9, 0, [] { SaveMapFileAs(); }},
    {10, 2526, SaveToEcu},
    {11, 2524, SaveToDisk},
    {12, 2527, [] { LoadMapFileFromDisk(); }},
    {13, 2530, [] { RunDataLoggingWindow(LauncherWindowNo); }},
    {14, 2531, [] { RunGaugeWindow(LauncherWindowNo); }},
    {15, 0, [] { RunComPortWindow(LauncherWindowNo); }},
    {16, 0, OpenManual},
};

}  // namespace

intptr_t OpenLauncherWindow() {
  const intptr_t handle =
      plat::OpenWindow(LauncherWindowNo, 0, 0, 800, 580, " ZARN Vuruvo ECU Control",
                       plat::WindowCentred | plat::WindowInvisible | plat::WindowMinimizeBox);
  if (handle == 0) return 0;
  BuildLauncherGadgets();
  CreateStatusBarFields(kLauncherStatusBar, LauncherWindowNo, kLauncherStatusWidths);
  plat::ShowWindow(LauncherWindowNo);
  return handle;
}

void RunLauncherAction(int event, int number) {
  for (const LauncherAction& a : kActions) {
    const bool hit = (event == plat::GadgetEvent && number == a.gadget) ||
                     (event == plat::MenuEvent && a.keyEvent != 0 && number == a.keyEvent);
    if (hit) {
      a.run();
      return;
    }
  }
}

void RegisterLauncherKeys() {
  for (int i = 0; i < 10; ++i) plat::AddKeyboardShortcut(LauncherWindowNo, plat::KeyF1 + i, 2523 + i);
}

void RefreshLauncherTexts() {
  plat::SetGadgetText(18, "  " + carName);
  plat::SetGadgetText(20, "  " + mapFileName + "   " + mapDate + "   " + mapTime);
  plat::SetGadgetText(22, "  " + firmwareText);
}

bool LoadMapFileFromDisk() {
  const std::string answer = plat::OpenFileDialog("Load MAP File", BaseFolder, kMapFileFilter, 0);
  // The file the user chose is the file read; only a name without the map extension
  // (in any letter case) gets ".map" added. A choice that names no file changes
  // nothing: the map file named before is not read again over unsaved edits.
  if (!ApplyMapFileChoice(MapFileNameFromDialogAnswer(answer, MapFileDialogUse::Load))) return false;
  ReadMapFile();
  InitGaugeRecords();
  InitBarRecords();
  SetupReloadRequest = 1;
  return true;
}

}  // namespace k29
