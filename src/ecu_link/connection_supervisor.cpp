#include "ecu_link/connection_supervisor.h"

#include <string>

#include "core/calibration.h"
#include "core/launcher_window.h"
#include "core/map_catalogue.h"
#include "core/map_file.h"
#include "core/program_state.h"
#include "core/status_bars.h"
#include "core/window_loop.h"
#include "ecu_link/full_read_backup.h"
#include "ecu_link/link_state.h"
#include "ecu_link/live_values.h"
#include "ecu_link/receiver.h"
#include "ecu_link/senders.h"
#include "ecu_link/serial_port.h"
#include "live/adc_window.h"
#include "live/gauge_catalogue.h"
#include "live/live_services.h"
#include "live/live_state.h"
#include "platform/host.h"
#include "platform/ui.h"
#include "tuning/axis_scales.h"
#include "tuning/tuning_state.h"
#include "tuning/tuning_window_timer.h"

namespace k29 {

int32_t ConnectionClockLast = 0;
int32_t LauncherRefreshTimer = 0;
int32_t TickCalibrationCount = 0;
int32_t TickCalibrationStartTime = 0;
int32_t TickCalibrationEndTime = 0;
int32_t FullWriteRunning = 0;
int32_t FullWriteDone = 0;

namespace {

constexpr int kLoadBar = 1665;
constexpr int kLoadPercent = 1667;
constexpr int kLoadState = 1668;
constexpr int kSendBar = 1871;
constexpr int kSendPercent = 1873;
constexpr int kSerialLabel = 45;
constexpr uint32_t kOrange = 0x000080FF;   // red 255, green 128, blue 0

constexpr int kNoAnswerLimitMs = 4000;
constexpr int kCalibrationFirstTick = 100;
constexpr int kCalibrationLastTick = 700;

// Milliseconds are added up with a ceiling, so a counter that nobody resets for weeks
// stays large instead of turning negative.
int32_t AddSaturating(int32_t total, int32_t add) {
  const int64_t sum = static_cast<int64_t>(total) + add;
  if (sum > INT32_MAX) return INT32_MAX;
  if (sum < 0) return 0;
  return static_cast<int32_t>(sum);
}

int32_t SecondsNow() { return plat::Now().second; }

void CalibrateTickRate() {
  if (TickCalibrationCount >= kCalibrationLastTick) return;
  if (TickCalibrationCount == kCalibrationFirstTick) TickCalibrationStartTime = SecondsNow();
  ++TickCalibrationCount;
  if (TickCalibrationCount == kCalibrationLastTick) {
    TickCalibrationEndTime = SecondsNow();
    TimerCorrection = TimerCorrectionFromSeconds(TickCalibrationStartTime, TickCalibrationEndTime);
  }
}

void RefreshLauncherOnceASecond(int32_t elapsed) {
  LauncherRefreshTimer = AddSaturating(LauncherRefreshTimer, elapsed);
  if (LauncherRefreshTimer < 1000) return;
  RefreshLauncherTexts();
  plat::SetWindowTitle(LauncherWindowNo,
                       "  ZARN Vuruvo K29 ECU Control  / " + programVersion + " / " + carName);
  LauncherRefreshTimer = 0;
  ChimePlayed = 0;
}

void ServeLoadWindow() {
  if (EcuLoadWindowOpen == 0) return;
  if (FullReadComplete == 1) {
    EcuLoadWindowOpen = 0;
    SetupReloadRequest = 1;
    SnapshotAllMapValues();
    // The rpm scale follows the ECU's calibration in an open tuning window.
    if (TuningWindowOpen == 1) ApplyRpmScale();
    return;
  }
  const int32_t percent = ProgressCount / 24;
  plat::SetGadgetText(kLoadPercent, std::to_string(percent) + "%");
  plat::SetGadgetState(kLoadBar, percent);
  plat::SetGadgetText(kLoadState, EcuConnected == 1 ? "ECU connect" : "ECU not connect");
}

void ServeSendWindow() {
  if (FullWriteRunning == 0) return;
  if (FullWriteDone == 1) {
    plat::CloseWindow(EcuSendProgressWindowNo);
    plat::ActivateWindow(CurrentWindow);
    FullWriteRunning = 0;
    return;
  }
  plat::ActivateWindow(EcuSendProgressWindowNo);
  const int32_t percent = ProgressCount / 17;
  plat::SetGadgetText(kSendPercent, std::to_string(percent) + "%");
  plat::SetGadgetState(kSendBar, percent);
}

void EchoSimulatedInputs() {
  SendEcuValuePair("r01", Live.engineRpm, 0);
  SendEcuValuePair("ad0", Live.waterTempMv, Live.airTempMv);
  SendEcuValuePair("ad1", Live.loadMv, Live.tpsMv);
  SendEcuValuePair("ad3", Live.boostMv, Live.knockMv);
  SendEcuValuePair("ad6", Live.lambdaMv, Live.exhaustTempMv);
}

}  // namespace

int32_t TimerCorrectionFromSeconds(int32_t startSecond, int32_t endSecond) {
  int32_t s1 = startSecond;
  int32_t s2 = endSecond;
  if (s2 < s1) s2 += 60;
  if (s2 - s1 < 30) s2 += 60;
  const int32_t e = s2 - s1;
  return (e / 2 + 6000) / e;
}

void StartConnectionClock() {
  // The clock counts from the start of the timer, so the time start-up took can never
  // count as time without an answer from the ECU.
  ConnectionClockLast = plat::ClockRead();
  TickCalibrationCount = 0;
}

void OnConnectionTimer() {
  CalibrateTickRate();

  const int32_t clock = plat::ClockRead();
  const int32_t elapsed =
      static_cast<int32_t>(static_cast<uint32_t>(clock) - static_cast<uint32_t>(ConnectionClockLast));
  ConnectionClockLast = clock;
  ConnectionCatchUpTimer = 0;

  RefreshLauncherOnceASecond(elapsed);

  if (SerialNumberReceived == 1) {
    plat::SetGadgetText(kSerialLabel, "S/N: " + std::to_string(ecuSerialNumber));
    SerialNumberReceived = 0;
  }

  NoAnswerTimer = AddSaturating(NoAnswerTimer, elapsed);
  // Silence the program asked for ("K29 stop") does not count towards a lost link.
  if (LiveStreamStopped == 0) LinkSilenceTimer = AddSaturating(LinkSilenceTimer, elapsed);

  if (WaitingForEcu == 1) {
    if (EcuConnected == 0 && NoAnswerTimer > kNoAnswerLimitMs) NoEcuFallback();
    else if (EcuConnected == 1) WaitingForEcu = 0;
  }

  CpuLoadPercent = 0;
  RefreshLauncherStatusCpuLoad();
  RefreshLauncherStatusPrinter();
  RefreshLauncherStatusDateTime();
  RefreshLauncherStatusConnection();

  if (AdcWindowOpen == 1) RefreshAdcWindowValues();

  ServeLoadWindow();
  ServeSendWindow();

  if (StatisticWindowOpen == 1) ++StatisticPollTicks;

  if (SimulationActive == 1) EchoSimulatedInputs();
  else if (FullWriteRunning == 0 && PowerMeterMode == 0) ReceiveEcuLines();
}

void NoEcuFallback() {
  plat::PlaySound(2);
  WaitingForEcu = 0;
  EcuLoadWindowOpen = 0;
  // A read that stopped half-way is given up before anything else is loaded or copied.
  AbandonFullRead();
  // Unsaved edits are never overwritten by a file the user did not ask for.
  if (MapChanged == 1) return;

  // A blank name counts as no name.
  const bool named = defaultMapFileName.find_first_not_of(' ') != std::string::npos;
  if (named) {
    // The settings file is outside the program's control: a plain MAP-file name only.
    SetMapFileName(defaultMapFileName);
    mapFileFolder = BaseFolder;
    ReadMapFile();
  } else {
    const std::string answer =
        plat::OpenFileDialog("Load MAP File", BaseFolder, "PRW_40 MAP File (*.map)|*.MAP|All (*.*)|*.*", 0);
    // The file the user chose is the file read (its extension in any letter case).
    if (ApplyMapFileChoice(MapFileNameFromDialogAnswer(answer, MapFileDialogUse::Load))) {
      ReadMapFile();
      InitGaugeRecords();
      InitBarRecords();
      SetupReloadRequest = 1;
    }
  }
  SnapshotAllMapValues();
}

intptr_t OpenProgressWindow(int window, const char* title, int flags, int firstGadget, const char* action) {
  const intptr_t handle =
      plat::OpenWindow(window, 0, 0, 250, 100, title, plat::WindowCentred | plat::WindowInvisible | flags);
  if (handle == 0) return 0;
  plat::ProgressBarGadget(firstGadget, 20, 20, 200, 20, 0, 100);
  struct Text {
    int offset, x, y, w, h;
    const char* text;
  };
  const Text texts[] = {
      {1, 45, 50, 70, 20, action},
      {2, 130, 50, 70, 20, "100%"},
      {3, 45, 75, 155, 20, "ECU not connect"},
  };
  for (const Text& t : texts) {
    const int gadget = firstGadget + t.offset;
    plat::LoadFont(gadget, "Arial", 10);
    plat::SetControlColour(gadget, 0x000000, kOrange);
    plat::TextGadget(gadget, t.x, t.y, t.w, t.h, t.text, plat::AlignCenter);
    plat::SetGadgetFont(gadget, gadget);
  }
  plat::ShowWindow(window);
  return handle;
}

intptr_t OpenEcuLoadProgressWindow() {
  return OpenProgressWindow(EcuLoadProgressWindowNo, "  Load from ECU", 0, kLoadBar, "Load Data");
}

void RunEcuLoadProgressWindow(int returnWindow) {
  if (OpenEcuLoadProgressWindow() == 0) {
    plat::ActivateWindow(returnWindow);
    return;
  }
  ReturnWindow = returnWindow;
  CurrentWindow = EcuLoadProgressWindowNo;
  EcuLoadWindowOpen = 1;
  for (;;) {
    const int event = plat::WaitEvent();
    LastEvent = event;
    if (event == plat::CloseEvent && plat::EventWindow() == EcuLoadProgressWindowNo) break;
    if (EcuLoadWindowOpen == 0) break;
  }
  EcuLoadWindowOpen = 0;
  // Closed before "send all": the calibration stays as it was before the read.
  if (FullReadComplete == 0) AbandonFullRead();
  plat::CloseWindow(EcuLoadProgressWindowNo);
  CurrentWindow = returnWindow;
  plat::ActivateWindow(returnWindow);
}

void StartEcuSession(int returnWindow) {
  // A port whose device went away (an adapter unplugged) was closed by the serial
  // layer: the configured port is opened again, so a replugged adapter connects.
  if (!EcuPortIsOpen()) OpenEcuPortDevice();
  SendPowerMeterOffLine();
  SendEcuCommand(EcuCommand::K29Ready);
  ResetForFullRead();
  // A new connection: no silence is asked for any more, and only its own answers mark
  // the ECU connected.
  LiveStreamStopped = 0;
  LiveStreamRestartArmed = 0;
  RunEcuLoadProgressWindow(returnWindow);
}

}  // namespace k29
