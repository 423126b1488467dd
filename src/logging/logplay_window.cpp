// The Log / Play strip (window 12); see logplay_window.h.
#include "logging/logplay_window.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <span>
#include <string_view>

#include "core/calibration.h"
#include "core/gadget_rows.h"
#include "core/program_state.h"
#include "core/window_loop.h"
#include "ecu_link/link_state.h"
#include "ecu_link/senders.h"
#include "live/adc_window.h"
#include "live/bar_drawing.h"
#include "live/display_slots.h"
#include "live/gauge_catalogue.h"
#include "live/live_state.h"
#include "live/simulation_window.h"
#include "logging/log_file.h"
#include "logging/log_session.h"
#include "logging/logging_state.h"
#include "logging/usb_log.h"
#include "platform/host.h"
#include "platform/ui.h"
#include "tuning/map_page_handlers.h"
#include "tuning/tuning_loop.h"
#include "tuning/tuning_state.h"

namespace k29 {

namespace {

using plat::GadgetKind;

constexpr const char* kWindowTitle = "   Log / Play Data";
constexpr int kWidth = 800, kHeight = 100;
constexpr int kDockGap = 130;        // the strip's top above its caller's top
constexpr int kTopMost = 10;
constexpr int kLowScreenHeight = 800;
constexpr int kLowScreenShift = 50;  // the caller moves down this far while the strip is open
constexpr int kInitialBarImage = 111;

constexpr int kKeyF10 = 2532, kKeyEscape = 27, kKeyResetPeaks = 2520;
constexpr int kHelpItem = 2696;
constexpr int kAdcMenuItem = 67;
// The caller's gadgets the strip's loop serves with the tuning window's own handlers: the tab
// panel, "store Values", "clear Values", "Knock Marker" and its "Reset".
const TuningHandler kServedTuningGadgets[] = {
    {87, 87, [](int) { OnTuningTabChanged(); }},
    {400, 400, OnStoreValuesBox},
    {401, 401, OnClearValuesButton},
    {1229, 1229, OnKnockMarkerBox},
    {1230, 1230, OnKnockResetButton},
};
constexpr const char* kGaugeHelpTopic = "Select_Gauge.htm";

constexpr const char* kLogFilter = "K29 Log File (*.log)|*.log|All (*.*)|*.*";
constexpr const char* kIncorrectName = "Error: incorrect Filename";
constexpr const char* kMapNotFound = "    MAP File not found   ";
constexpr const char* kUsbErrorTitle = "Error USB Log File";
constexpr const char* kNoTimeYet = " 0.0 sec";

constexpr int kButtonFont = 8, kValueFont = 12;

// One table row of the strip. The text is null for the image and the track bar, so it must be
// tested before it is used as a string.
struct StripGadget {
  GadgetKind kind;
  int gadget;
  int x, y, w, h;
  const char* text;
};

constexpr StripGadget kGadgets[] = {
    {GadgetKind::Button, kLogPlayCloseButton, 10, 20, 80, 25, "Close Window"},
    {GadgetKind::Frame, 1733, 95, 5, 130, 45, "Log Data"},
    {GadgetKind::Button, kLogPlayStartLogButton, 100, 20, 60, 25, "Start Log"},
    {GadgetKind::Button, kLogPlayStopLogButton, 160, 20, 60, 25, "Stop Log"},
    {GadgetKind::Frame, 1734, 235, 5, 380, 45, "Play Data"},
    {GadgetKind::Button, kLogPlayLoadButton, 240, 20, 60, 25, "Load Data"},
    {GadgetKind::Button, kLogPlayPlayButton, 300, 20, 60, 25, "Play Data"},
    {GadgetKind::Button, kLogPlaySlowButton, 360, 20, 60, 25, "PLay slow"},
    {GadgetKind::Button, kLogPlayStepPlusButton, 420, 20, 60, 25, "Step +"},
    {GadgetKind::Button, kLogPlayStepMinusButton, 480, 20, 60, 25, "Step -"},
    {GadgetKind::Button, kLogPlayStopButton, 550, 20, 60, 25, "Stop"},
    {GadgetKind::Button, kLogPlaySimulateButton, 720, 20, 60, 25, "Simul. ECU"},
    {GadgetKind::Image, kLogPlayBarImage, 10, 60, 351, 10, nullptr},
    {GadgetKind::TrackBar, kLogPlayTrackBar, 5, 75, 360, 20, nullptr},
    {GadgetKind::Frame, 1737, 370, 55, 100, 40, "Log / Play Time"},
    {GadgetKind::Text, kLogPlayTimeText, 375, 70, 90, 20, ""},
    {GadgetKind::Frame, 1739, 475, 55, 100, 40, "Play Time"},
    {GadgetKind::Text, kLogPlayDurationText, 480, 70, 90, 20, ""},
    {GadgetKind::Text, 1743, 585, 55, 90, 20, ""},
    {GadgetKind::Text, 1741, 585, 75, 90, 20, ""},
    {GadgetKind::Text, 1744, 690, 55, 90, 20, ""},
    {GadgetKind::Text, 1742, 690, 75, 90, 20, ""},
};

// Turns the table into the rows that OpenLogPlayWindow creates. Text gadgets get the larger value
// font and a grey background; the image and the track bar get their own values after the common
// ones.
GadgetRows StripRows() {
  GadgetRows rows;
  for (const StripGadget& g : kGadgets) {
    const bool value = g.kind == GadgetKind::Text;
    GadgetRow row = MakeGadgetRow(g.kind, g.gadget, g.x, g.y, g.w, g.h, g.text ? g.text : "", 0,
                                  value ? kValueFont : kButtonFont, false, value ? kBackGrey : kNoBackColour);
    if (g.kind == GadgetKind::Image) {
      row.value = kInitialBarImage;
      row.fontSize = 0;
    }
    if (g.kind == GadgetKind::TrackBar) {
      row.flags = plat::Ticks;
      // A full scale of 100 makes the track bar's state a percentage, so the view can set it from
      // the session's percent and OnTrackBar can pass it on unscaled.
      row.maximum = 100;
      row.fontSize = 0;
    }
    rows.push_back(row);
  }
  return rows;
}

void Enable(std::initializer_list<int> gadgets) {
  for (int g : gadgets) plat::DisableGadget(g, false);
}
void Disable(std::initializer_list<int> gadgets) {
  for (int g : gadgets) plat::DisableGadget(g, true);
}

void ShowBar(int percent) {
  logTimeBar.value = percent;
  DrawHorizontalBar(kLogPlayBarImage, logTimeBar);
}

// A USB log gets a title without date and time; another log goes through LogPlayTitle with the
// values of its own header.
void SetLoadedLogTitle(bool usb) {
  plat::SetWindowTitle(LogPlayWindowNo, usb ? "Logfile: " + logFileName + "  Car Data : " + logCarName
                                            : LogPlayTitle(logFileName, logDateText, logTimeText, logCarName));
}

// Shows the length of the log opened last, so it belongs after a successful open: 12340 ms gives "
// 12.34 sec".
void ShowDuration() { plat::SetGadgetText(kLogPlayDurationText, " " + LogSecondsText(loadedLogDurationMs)); }

// ---- The session's view --------------------------------------------------------------------------------
// The buttons after a playback ended (its end, "Stop", a failed start).
void ShowPlaybackEnded() {
  plat::SetGadgetText(kLogPlayPlayButton, "Play Data");
  Enable({kLogPlayLoadButton, kLogPlayStartLogButton, kLogPlayStopLogButton});
  Disable({kLogPlayTrackBar, kLogPlayStepPlusButton, kLogPlayStepMinusButton});
  plat::SetGadgetText(kLogPlaySlowButton, "Play slow");
}

// The buttons after "Stop Log", also when a recording could not be created or written.
void ShowRecordingStopped() {
  LogPlayPlaybackOn = 0;
  Enable({kLogPlayLoadButton, kLogPlayPlayButton, kLogPlayStopButton, kLogPlaySlowButton, kLogPlayStartLogButton});
  Disable({kLogPlayStepPlusButton, kLogPlayStepMinusButton, kLogPlayTrackBar});
}

// The initialisers follow the member order of LogSessionView: position, timeText, recordingEnded,
// playbackEnded, writeFailed. The last three have the same type, so a swap would still compile and
// show the wrong button state.
const LogSessionView kView{
    [](int percent) {
      ShowBar(percent);
      plat::SetGadgetState(kLogPlayTrackBar, percent);
    },
    [](const std::string& text) { plat::SetGadgetText(kLogPlayTimeText, text); },
    [] {
      // After a failed write ShowRecordingStopped runs next and disables the track bar again;
      // after the record limit this state stays.
      Enable({kLogPlayLoadButton, kLogPlayPlayButton, kLogPlayStopButton, kLogPlaySlowButton,
              kLogPlayStartLogButton, kLogPlayTrackBar});
    },
    ShowPlaybackEnded,
    ShowRecordingStopped,
};

// Positions count from 1 and lastPosition is included. A peak put back to the gauge's minimum lets
// the next higher value become the new peak.
void ResetGaugePeaks(int lastPosition) {
  for (int i = 1; i <= lastPosition; ++i) TuningGaugeSlots[i].peakValue = TuningGaugeSlots[i].minValue;
}

// ---- The buttons ---------------------------------------------------------------------------------------------
void OnStartLog() {
  // "Stop Log" is left out of this list, so it can still end the recording that is about to start.
  Disable({kLogPlayLoadButton, kLogPlayPlayButton, kLogPlaySlowButton, kLogPlayStopButton, kLogPlayStartLogButton,
           kLogPlayStepPlusButton, kLogPlayStepMinusButton, kLogPlayTrackBar});
  plat::SetGadgetText(kLogPlayDurationText, "");
  RestartLiveStreamIfStopped();
  // A recording that already runs keeps its file and its title. StartLogRecording would also
  // return true here, and the title would then get a later date and time.
  if (LoggingActive == 1) return;
  // Not created: reported by the engine; the strip shows the state after "Stop Log".
  if (!StartLogRecording(LogHost::TuningStrip)) {
    ShowRecordingStopped();
    return;
  }
  // A new recording is titled with the program's current date, time and car, while a playback uses
  // those read from the log.
  plat::SetWindowTitle(LogPlayWindowNo, LogPlayTitle(logFileName, currentDateText, currentTimeText, carName));
}

void OnStopLog() {
  ShowRecordingStopped();
  StopLogRecording();
}

// Checks the chosen name, resets the position display, then lets LoadLogData read the header and
// the first record. The file is closed again afterwards, so "Play Data" opens it anew from
// logFolder and logFileName.
void OnLoadData() {
  // Cleared before the dialog, so that a refused name does not leave an earlier USB log marked as
  // playing.
  UsbLogPlaying = 0;
  const std::string answer = plat::OpenFileDialog("Load Log File", BaseFolder, kLogFilter);
  const std::string name = plat::GetFilePart(answer);
  // An empty name fails this check too, so an empty answer from the dialog ends here with the same
  // message.
  if (!IsValidLogFileName(name)) {
    // The single space stands for no log; OnPlayData tests for it and then starts nothing.
    logFileName = " ";
    plat::MessageBox(std::string(kLogFileErrorTitle), kIncorrectName);
    return;
  }
  logFileName = name;
  Enable({kLogPlayLoadButton, kLogPlayPlayButton, kLogPlayStopButton, kLogPlaySlowButton, kLogPlayStartLogButton});
  Disable({kLogPlayStepPlusButton, kLogPlayStepMinusButton, kLogPlayTrackBar});
  plat::SetGadgetState(kLogPlayTrackBar, 0);
  LogPlayRecordCounter = 0;
  ShowBar(0);
  logFolder = plat::GetPathPart(answer);
  logFileExtension = plat::GetExtensionPart(answer);
  EcuConnected = 0;
  plat::SetWindowTitle(LogPlayWindowNo, "Logfile: " + logFileName);
  const LogOpenResult r = LoadLogData(logFolder, logFileName);
  if (r == LogOpenResult::Corrupt || r == LogOpenResult::NotOpened) {
    plat::MessageBox(std::string(kLogFileErrorTitle), std::string(kCorruptLogFileMessage));
  } else {
    ShowDuration();
    plat::SetGadgetText(kLogPlayTimeText, kNoTimeYet);
    SetLoadedLogTitle(r == LogOpenResult::UsbLog);
  }
  // The flag was cleared at the top, so 1 here comes from this load. The test stands first because
  // LoadUsbLogMapFile may replace the current MAP file, which must not happen for other logs.
  if (UsbLogPlaying == 1 && !LoadUsbLogMapFile()) plat::MessageBox(kUsbErrorTitle, kMapNotFound);
  // Runs after a failed load as well, but not after a refused name. OnStartLog and OnStop hold the
  // calls that start the live stream again.
  SendLiveDataStopUntilRestart();
}

void OnPlayData() {
  LogPlayPlaybackOn = 1;
  if (PlaybackRunning == 1 && PlaybackPaused == 0) {
    PauseLogPlayback();
    plat::SetGadgetText(kLogPlayPlayButton, "Play Data");
    // Seeking and single steps work on a paused playback, so their controls are enabled only now.
    Enable({kLogPlayTrackBar, kLogPlayStepPlusButton, kLogPlayStepMinusButton});
    return;
  }
  if (PlaybackRunning == 1) {
    ResumeLogPlayback();
    plat::SetGadgetText(kLogPlayPlayButton, "Pause");
    Disable({kLogPlayTrackBar, kLogPlayStepPlusButton, kLogPlayStepMinusButton});
    return;
  }
  // Both forms of "no log" leave before a button or caption changes.
  if (logFileName.empty() || logFileName == " ") return;
  plat::SetGadgetText(kLogPlayPlayButton, "Pause");
  // Recording, loading and playback share file number 1, so the buttons that would open or close
  // it are locked until ShowPlaybackEnded or OnStop enables them.
  Disable({kLogPlayStartLogButton, kLogPlayStopLogButton, kLogPlayLoadButton, kLogPlayTrackBar,
           kLogPlayStepPlusButton, kLogPlayStepMinusButton});
  LogPlayRecordCounter = 0;
  const LogOpenResult r = StartLogPlayback();
  if (r == LogOpenResult::Corrupt || r == LogOpenResult::NotOpened) {
    plat::MessageBox(std::string(kLogFileErrorTitle), std::string(kCorruptLogFileMessage));
    // Nothing plays: the strip shows it as after a playback.
    ShowPlaybackEnded();
  } else {
    ShowDuration();
    plat::SetWindowTitle(LogPlayWindowNo, LogPlayTitle(logFileName, logDateText, logTimeText, logCarName));
    SwitchFlagsRefresh = 1;
    // Only the first four positions start with fresh peaks here; Ctrl+R resets the whole slot
    // table.
    ResetGaugePeaks(4);
  }
  // The session ends a playback when it finds the ECU connected, so the flag must be 0 while the
  // log plays.
  EcuConnected = 0;
}

void OnStop() {
  Enable({kLogPlayStartLogButton, kLogPlayStopLogButton, kLogPlayLoadButton, kLogPlayPlayButton});
  plat::SetGadgetText(kLogPlayPlayButton, "Play Data");
  Disable({kLogPlayTrackBar, kLogPlayStepPlusButton, kLogPlayStepMinusButton});
  EcuConnected = 0;
  // The playback is closed and EcuHasClock restored before live data is requested again.
  StopLogPlayback();
  SendLiveDataStart();
}

void OnPlaySlow() {
  Disable({kLogPlayTrackBar});
  PlaybackSlow = ToggleFlag(PlaybackSlow);
  // The caption names what the next press will do, not the present speed: PlaybackSlow 1 shows
  // "Play fast".
  plat::SetGadgetText(kLogPlaySlowButton, PlaybackSlow == 1 ? "Play fast" : "Play slow");
}

void OnTrackBar() { SeekLogPlayback(plat::GetGadgetState(kLogPlayTrackBar)); }

struct StripAction {
  int gadget;
  void (*run)();
};

// A new button needs a row here as well as in kGadgets. "Close Window" has none, because
// OnStripEvent must return true for it and every action found here returns false.
const StripAction kActions[] = {
    {kLogPlayStartLogButton, OnStartLog},
    {kLogPlayStopLogButton, OnStopLog},
    {kLogPlayLoadButton, OnLoadData},
    {kLogPlayPlayButton, OnPlayData},
    {kLogPlayStopButton, OnStop},
    {kLogPlaySlowButton, OnPlaySlow},
    {kLogPlayStepPlusButton, [] { StepLogPlayback(+1); }},
    {kLogPlayStepMinusButton, [] { StepLogPlayback(-1); }},
    {kLogPlayTrackBar, OnTrackBar},
    {kLogPlaySimulateButton, [] { RunSimulateInputWindow(LogPlayWindowNo); }},
};

// Keyboard shortcuts arrive as menu events too, so F10, Escape and Ctrl+R are handled beside real
// menu items. The result is true when the strip is to close.
bool OnMenuEvent(int item) {
  switch (item) {
    case kKeyF10:
    case kKeyEscape: return true;
    case kKeyResetPeaks: ResetGaugePeaks(TuningGaugeSlots.count()); break;
    case kHelpItem: plat::OpenHelpTopic(helpFilePath, HelpTopic); break;
    case kAdcMenuItem:
      // A second ADC window is not opened while one is open.
      if (AdcWindowOpen == 0) RunAdcSwitchWindow(TuningWindowNo);
      break;
    // Items not known here belong to the popup menus that OnStripEvent opens for the tuning
    // window's slots.
    default: HandleSlotMenuItem(TuningWindowNo, item); break;
  }
  return false;
}

// Offers an event first to the strip's own buttons, then to the served tuning gadgets and last to
// the gauge slots, so a gadget is handled once. Returning true asks the window loop to end.
bool OnStripEvent(int event) {
  if (event == plat::MenuEvent) return OnMenuEvent(plat::EventMenu());
  if (event != plat::GadgetEvent) return false;
  const int gadget = plat::EventGadget();
  if (gadget == kLogPlayCloseButton) return true;
  for (const StripAction& a : kActions) {
    if (a.gadget == gadget) {
      a.run();
      return false;
    }
  }
  const std::span<const TuningHandler> served[] = {kServedTuningGadgets};
  if (!RunTuningHandler(served, gadget)) {
    const int type = plat::EventType();
    const bool opens = type == plat::RightClick || type == plat::LeftDoubleClick;
    // OpenSlotPopup stands first in the condition so that it sees every event type; with the
    // operands swapped it would miss all but right clicks and left double clicks. The help topic
    // changes only when it returns true for one of those two.
    if (OpenSlotPopup(TuningWindowNo, gadget, type) && opens) HelpTopic = kGaugeHelpTopic;
  }
  return false;
}

}  // namespace

// Accepts a bare file name: "run_1.log" passes, while an empty name, "a:b.log" or a path with
// separators is refused.
bool IsValidLogFileName(const std::string& name) {
  if (name.empty()) return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    // The cast keeps bytes above 127 valid where char is signed: 0xE9 would otherwise be -23,
    // count as below 32 and be refused as a control character.
    return static_cast<unsigned char>(c) < 32 || std::string_view("\"\\/:*?<>|").find(c) != std::string_view::npos;
  });
}

std::string LogPlayTitle(const std::string& name, const std::string& date, const std::string& time,
                         const std::string& car) {
  return "Logfile: " + name + "  Date: " + date + "  Time: " + time + "  Car Data : " + car;
}

// The view has static lifetime, so the pointer given to SetLogSessionView stays valid however long
// the session holds it.
const LogSessionView& LogPlayView() { return kView; }

// Returns the window handle, or 0 when the window or its gadgets could not be created; in that
// case no window is left open.
intptr_t OpenLogPlayWindow() {
  // Opened invisible, so that the gadgets are complete before ShowWindow displays them.
  const intptr_t handle =
      plat::OpenWindow(LogPlayWindowNo, 0, 0, kWidth, kHeight, kWindowTitle, plat::WindowCentred | plat::WindowInvisible);
  if (handle == 0) return 0;
  const GadgetRows rows = StripRows();
  if (!CreateGadgetRows(rows)) {
    plat::CloseWindow(LogPlayWindowNo);
    return 0;
  }
  plat::ShowWindow(LogPlayWindowNo);
  return handle;
}

// Docks the strip above its caller and runs it until it closes. The result is 0 whether or not the
// strip could be opened.
int RunLogPlayWindow(int caller) {
  // Decided once, so that moving the caller down and moving it back depend on the same answer.
  const bool lowScreen = ScreenHeight <= kLowScreenHeight;
  bool opened = false;
  WindowLoopDef def;
  def.window = LogPlayWindowNo;
  def.open = [caller, lowScreen, &opened] {
    if (lowScreen) {
      // The caller moves before the strip is placed, because the strip's position is taken from
      // the caller's new one.
      plat::MoveWindow(caller, plat::WindowX(caller), plat::WindowY(caller) + kLowScreenShift);
    }
    const intptr_t handle = OpenLogPlayWindow();
    // The shift is undone here because opened stays false, which makes the code after the loop
    // skip its own move back.
    if (handle == 0) {
      if (lowScreen) {
        plat::MoveWindow(caller, plat::WindowX(caller), plat::WindowY(caller) - kLowScreenShift);
      }
      return handle;
    }
    opened = true;
    // A caller at y 200 puts the strip at 70. At y 100 the result would be -30, so the strip stays
    // at 10.
    plat::MoveWindow(LogPlayWindowNo, plat::WindowX(caller),
                     std::max(plat::WindowY(caller) - kDockGap, kTopMost));
    return handle;
  };
  def.start = [] {
    BeginLogWindow();
    SetLogSessionView(&LogPlayView());
    // Function key codes are consecutive, so F1 + 9 is F10.
    constexpr ShortcutDef kKeys[] = {{plat::KeyF1 + 9, kKeyF10},
                                     {plat::KeyEscape, kKeyEscape},
                                     {plat::ModCtrl + 'R', kKeyResetPeaks}};
    RegisterShortcuts(LogPlayWindowNo, kKeys, static_cast<int>(std::size(kKeys)));
    // There is nothing to play yet; OnLoadData enables "Play Data" and the speed button once a
    // valid name is chosen.
    Disable({kLogPlayPlayButton, kLogPlaySlowButton, kLogPlayStepPlusButton, kLogPlayStepMinusButton,
             kLogPlayTrackBar});
  };
  def.stop = [] {
    // The session ends while the view is still installed; the view is then removed, so that later
    // ticks do not reach this strip's gadgets.
    EndLogWindow();
    SetLogSessionView(nullptr);
  };
  def.onEvent = OnStripEvent;
  RunWindowLoop(def, caller);
  // The shift is taken off the caller's present position, so a move by the user while the strip
  // was open is kept.
  if (opened && lowScreen) {
    plat::MoveWindow(caller, plat::WindowX(caller), plat::WindowY(caller) - kLowScreenShift);
  }
  return 0;
}

}  // namespace k29
