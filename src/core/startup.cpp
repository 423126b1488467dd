// The life of the process: start-up in its fixed order, the launcher's main loop and
// the shut-down with its save questions.
#include "core/startup.h"

#include <cmath>
#include <string>

#include "core/about_window.h"
#include "core/calibration.h"
#include "core/carried_images.h"
#include "core/launcher_window.h"
#include "core/map_catalogue.h"
#include "core/map_file.h"
#include "core/printing.h"
#include "core/problem_report.h"
#include "core/program_state.h"
#include "core/settings_file.h"
#include "core/status_bars.h"
#include "core/window_loop.h"
#include "ecu_link/connection_supervisor.h"
#include "ecu_link/live_values.h"
#include "ecu_link/receiver.h"
#include "ecu_link/senders.h"
#include "ecu_link/serial_port.h"
#include "live/display_slots.h"
#include "live/gauge_catalogue.h"
#include "live/gauge_faces.h"
#include "live/live_services.h"
#include "logging/chart_backgrounds.h"
#include "logging/log_channels.h"
#include "logging/logging_services.h"
#include "logging/logging_state.h"
#include "platform/host.h"
#include "platform/image_data.h"
#include "platform/ui.h"
#include "tuning/tuning_services.h"
#include "tuning/tuning_state.h"

namespace k29 {

namespace {

// Images 1-113 and the carried picture each is made from. Every number is its own
// copy, so a window that draws on one never changes another.
struct ImageSource {
  int first;
  int last;
  const char* picture;
};

constexpr ImageSource kImageSources[] = {
    {1, 1, "logo_450x150"},         {2, 2, "logo_225x150"},         {3, 3, "white_225x150"},
    {4, 4, "grid_420x361"},         {5, 6, "strip_35x361"},         {7, 7, "grid_420x361"},
    {8, 10, "strip_35x361"},        {11, 12, "grid_420x361"},       {13, 13, "white_140x361"},
    {14, 17, "dial_120x103"},       {18, 19, "strip_35x361"},       {20, 21, "grey_35x321"},
    {22, 23, "strip_35x201"},       {24, 25, "bar_200x35"},         {26, 29, "dial_120x103"},
    {30, 30, "strip_35x201"},       {31, 31, "grey_350x321"},       {32, 33, "dial_120x103"},
    {34, 34, "grid_420x361"},       {35, 41, "grey_80x41"},         {42, 42, "face_397x21"},
    {43, 46, "grey_35x101"},        {47, 50, "bar_200x35"},         {51, 54, "face_397x21"},
    {55, 60, "bar_200x35"},         {61, 65, "dial_120x103"},       {66, 66, "grey_35x321"},
    {67, 67, "dial_large_rt1"},     {68, 68, "dial_large_rt2"},     {69, 69, "dial_medium_rt1"},
    {70, 70, "dial_medium_rt2"},    {71, 71, "dial_medium_rt3"},    {72, 72, "dial_medium_rt4"},
    {73, 73, "dial_medium_rt5"},    {74, 74, "dial_medium_rt6"},    {75, 82, "vbar_48x240"},
    {83, 83, "dial_large_gauge1"},  {84, 84, "dial_large_gauge2"},  {85, 85, "dial_large_gauge3"},
    {86, 86, "dial_medium_gauge1"}, {87, 87, "dial_medium_gauge2"}, {88, 88, "dial_medium_gauge3"},
    {89, 89, "dial_medium_gauge4"}, {90, 90, "dial_medium_gauge5"}, {91, 91, "dial_medium_gauge6"},
    {92, 92, "dial_medium_gauge7"}, {93, 93, "dial_medium_gauge8"}, {94, 94, "white_580x200"},
    {95, 95, "white_670x395"},      {96, 96, "logo_400x260"},       {97, 100, "face_600x110"},
    {101, 110, "green_30x300"},     {111, 111, "strip_351x10"},     {112, 112, "red_38x375"},
    {113, 113, "blue_602x375"},
};

// The maps the 3-D view can show, projected once at start-up.
constexpr const char* kProjectedMaps[] = {
    "injectionMap", "ignitionMap", "boostPwmMap",       "boostTpsMap",    "lambdaTargetMap",
    "aux1PwmMap",   "aux2PwmMap",  "injLambdaStartMap", "lambdaMeasMap",  "injVeCorrMap",
};

constexpr int kConnectionTimerId = 3;
constexpr int kConnectionTimerMs = 90;
constexpr int kSharedDrawingFont = 2710;

void CreateCarriedImages() {
  for (const ImageSource& s : kImageSources) {
    const CarriedPicture* picture = FindCarriedPicture(s.picture);
    for (int n = s.first; n <= s.last; ++n) {
      if (picture) plat::CatchImage(n, picture->data, picture->size);
    }
  }
}

void SetStartupValues() {
  InitCalibrationPresets(plat::BaseFolder());
  PowerSpanChoice = 1;
  PowerSpanScale = 2;
  PowerSpanSeconds = 30;
  powerZoom = 0;
  Map3dCanvasWidth = 670;
  Map3dCanvasHeight = 395;
  StatisticsRpmTable.fill(0);
  StatisticsBoostTable.fill(0);
  StatisticsSpeedTable.fill(0);
  StatisticsGearTable.fill(0);
  LoadAxisBreakpoints.fill(0);
  RpmAxisBreakpoints.fill(0);
  constexpr int32_t kRpmPoints[] = {250,  500,  750,  1000, 1500, 2000, 2500, 3000, 3500,
                                    4000, 4500, 5000, 5500, 6000, 6500, 7000, 7500, 8000};
  for (size_t i = 0; i < std::size(kRpmPoints); ++i) RpmAxisBreakpoints[i] = kRpmPoints[i];
}

void SetFoldersAndNames() {
  BaseFolder = plat::BaseFolder();
  mapFileFolder = BaseFolder;
  logFileFolder = BaseFolder;
  mamFileFolder = BaseFolder;
  powerLogFileFolder = BaseFolder;
  mapFileName = std::string(kNoMapFile);
  mapFileExtension = "map";
  mamFileExtension = "mam";
  logFileExtension = "log";
  powerLogFileExtension = "plg";
  MapChanged = 0;
  helpFilePath = BaseFolder + "k29_Manual.chm";
  // No box: the program goes on, and every file in the folder fails on its own.
  if (std::string reason; !plat::CreateFolder(BaseFolder, &reason))
    ReportProblem("cannot create the base folder", BaseFolder, reason);
}

bool OsAccepted(int32_t code) { return code == 50 || code == 60 || code == 70; }

void OnConnectionTimerTick() { OnConnectionTimer(); }

}  // namespace

void FillSinTable() {
  // The step is pi/180 held as a 32-bit float; the products and functions are worked
  // out in extended precision and stored as 32-bit floats.
  const float k = 0.017453292f;
  for (int d = 0; d <= 360; ++d) {
    const long double a = static_cast<long double>(d) * static_cast<long double>(k);
    SinTable[static_cast<size_t>(d)] = static_cast<float>(-std::sin(a));
    CosTable[static_cast<size_t>(d)] = static_cast<float>(std::cos(a));
  }
}

void StartConnectionTimer() {
  StartConnectionClock();
  plat::AddWindowTimer(LauncherWindowNo, kConnectionTimerId, kConnectionTimerMs, OnConnectionTimerTick);
}

void StopConnectionTimer() { plat::RemoveWindowTimer(LauncherWindowNo, kConnectionTimerId); }

MapSaveOutcome SaveMapFileAs(const char* title) {
  const std::string answer = plat::SaveFileDialog(title, BaseFolder, kMapFileFilter, 0);
  if (answer.empty()) return MapSaveOutcome::Cancelled;
  // A save that fails keeps the MAP file named before.
  return SaveMapFileChoice(MapFileNameFromDialogAnswer(answer, MapFileDialogUse::Save)) ? MapSaveOutcome::Written
                                                                                         : MapSaveOutcome::NotWritten;
}

bool StartUp() {
  // 1-2: the toolkit is up (main); images from the carried pictures. Boxes belong to the
  // window of the action that opens them.
  plat::SetDialogOwnerRule(DialogOwnerWindow);
  CreateCarriedImages();
  // 3: the program's millisecond clock; without it the start ends at step 11.
  PortDllLoaded = plat::ClockLibraryLoaded() ? 1 : 0;
  if (!PortDllLoaded) plat::MessageBox("PORT", "Bibliothek PORT konnte nicht geöffnet werden", plat::BoxOk);
  // 4-5: shared arrays and start-up values.
  LogSampleBuffers.assign(kLogSampleBufferCount, std::vector<int32_t>(kLogSampleBufferMax + 1, 0));
  SetStartupValues();
  // 6: sounds: the chimes and the ding of the desktop's sound theme.
  plat::LoadSound(1, "complete");
  plat::LoadSound(2, "bell");
  plat::PlaySound(1);
  // 7: serial defaults.
  SerialQueueSize = 4096;
  SerialHandshake = 0;
  BuildComPortStringTable();
  EcuBaudRate = 115200;
  // 8-9.
  FillSinTable();
  OsVersionCode = plat::OsVersionCode();
  // 10-11.
  const intptr_t launcher = OpenLauncherWindow();
  if (launcher == 0 || PortDllLoaded != 1 || !OsAccepted(OsVersionCode)) {
    StartupFailureExit();
    return false;
  }
  // 12-16.
  WindowBackColour = plat::WindowPixelColour(LauncherWindowNo, 25, 25);
  CurrentWindow = LauncherWindowNo;
  ReturnWindow = LauncherWindowNo;
  programVersion = std::string(kProgramVersion);
  plat::SetWindowTitle(LauncherWindowNo, "  ZARN Vuruvo ECU Control  / " + ecuVersion);
  InitLauncherStatusBar();
  // 17-18.
  SetFoldersAndNames();
  ReadSettingsFile();
  // 19-21.
  plat::ClockInit();
  OpenEcuPort();
  GetScreenResolution();
  TotalRamMb = GetTotalRamMb();
  StartCpuClockMeasurement();
  // 22-24.
  plat::LoadFont(kSharedDrawingFont, "Arial", 10);
  InitPrinterSettings();
  ResetMapCellColours();
  ResetAllChangeColours();
  InitMapDefaultValues();
  InitSetupDefaults();
  Live.mapSetA = 1;   // the last of the setup defaults lives with the live values
  InitMapCatalogue();
  InitGaugeRecords();
  InitBarRecords();
  InitLogChannelRecords();
  SetStartupLogSlots();
  InitSensorCalibrationDefaults();
  InitLambdaProbeTable();
  // 25-28.
  DrawAllGaugeFaces();
  SetGaugeSlotDefaults();
  for (const char* map : kProjectedMaps) ProjectMap3dByName(map);
  DrawChartBackgroundImages();
  // 29-31.
  RefreshLauncherTexts();
  RegisterLauncherKeys();
  if (TimerCorrection <= 0) TimerCorrection = 107;
  // 32-33. The receiver opens the load window itself when the ECU starts a read.
  RunEcuLoadProgressWindowHook = RunEcuLoadProgressWindow;
  StartConnectionTimer();
  StartEcuSession(LauncherWindowNo);
  // 34.
  LauncherQuit = 0;
  return true;
}

void StartupFailureExit() {
  if (!OsAccepted(OsVersionCode)) {
    plat::MessageBox("Wrong OS Version", "OS is not Winows 2000 or Windows XP or Windows Vista", plat::BoxOk);
  }
  plat::CloseWindow(LauncherWindowNo);
}

void RunMainLoop() {
  while (LauncherQuit == 0) {
    const int event = plat::WaitEvent();
    RecordLastEvent(event);
    switch (event) {
      case plat::CloseEvent:
        if (plat::EventWindow() == LauncherWindowNo) LauncherQuit = 1;
        break;
      case plat::MenuEvent:
        RunLauncherAction(event, plat::EventMenu());
        break;
      case plat::GadgetEvent:
        RunLauncherAction(event, plat::EventGadget());
        break;
      default:
        break;
    }
  }
}

void ShutDown() {
  if (MapChanged == 1) {
    const int answer =
        plat::MessageBox("MAP Data has changed", "Save changed MAP File to Disk ?", plat::BoxYesNoCancel);
    if (answer == plat::AnswerYes) {
      MapSaveOutcome saved = MapSaveOutcome::Cancelled;
      if (mapFileName == kNoMapFile) {
        saved = SaveMapFileAs();
      } else {
        // The question is about the file named now; a "mad" line that arrives while it
        // is shown does not change which file is overwritten.
        const std::string folder = mapFileFolder;
        const std::string name = mapFileName;
        const int overwrite =
            plat::MessageBox("MAP Data has changed", "Overwrite MAP File ?", plat::BoxYesNoCancel);
        if (overwrite == plat::AnswerYes) {
          saved = WriteMapFileNamed(folder, name) ? MapSaveOutcome::Written : MapSaveOutcome::NotWritten;
        } else if (overwrite == plat::AnswerNo) {
          saved = SaveMapFileAs();
        }
      }
      // The changes were to be kept, and with no ECU attached they are nowhere else: after
      // a failed save (its box said why) the tuner chooses another file, or cancels.
      while (saved == MapSaveOutcome::NotWritten) saved = SaveMapFileAs();
    }
  }
  SendLiveDataStop();
  StopConnectionTimer();
  // The port's lock would otherwise outlive the program and keep the next start out.
  if (EcuPortHandle != 0) SerialClose(EcuPortHandle);
  plat::CloseWindow(LauncherWindowNo);
  WriteSettingsFile();
}

int RunMainProgram() {
  if (!StartUp()) return 0;
  RunMainLoop();
  ShutDown();
  return 0;
}

}  // namespace k29
