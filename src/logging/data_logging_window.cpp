// The data logging window (window 9); see data_logging_window.h.
#include "logging/data_logging_window.h"

#include <array>
#include <filesystem>
#include <limits>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/calibration.h"
#include "core/gadget_rows.h"
#include "core/printing.h"
#include "core/program_state.h"
#include "core/status_bars.h"
#include "core/window_loop.h"
#include "ecu_link/ecu_clock_restart.h"
#include "ecu_link/link_state.h"
#include "ecu_link/live_values.h"
#include "ecu_link/senders.h"
#include "logging/chart_backgrounds.h"
#include "logging/csv_log_export.h"
#include "logging/data_log_graphs.h"
#include "logging/log_channels.h"
#include "logging/log_file.h"
#include "logging/log_session.h"
#include "logging/logging_services.h"
#include "logging/logging_state.h"
#include "platform/host.h"
#include "platform/ui.h"
#include "tuning/sensor_conversions.h"
#include "tuning/tuning_loop.h"
#include "tuning/tuning_state.h"

namespace k29 {

namespace {

using plat::GadgetKind;

// The two shortcuts arrive as menu items in OnDataLoggingMenu, which tests them before the channel
// ids; their numbers must stay clear of the popup menu's.
constexpr int kEventF10 = 2532;
constexpr int kEventEscape = 2533;
constexpr const char* kTitle = "  Data Logging Window";
constexpr int kWidth = 800;
constexpr int kHeight = 580;
constexpr const char* kLoadTitle = "Load Log File";
constexpr const char* kLoadFilter = "K29 Log File (*.log)|*.log|All (*.*)|*.*";
constexpr const char* kBadNameText = "Error: incorrect Filename";
constexpr const char* kHelpFile = "K29_Manual.chm";
constexpr int kChannelSound = 1;
constexpr uint32_t kWhiteText = 0xFFFFFF;

// The four graph fields: frame, container and the image shown until the graphs are
// first cleared or drawn.
struct GraphField {
  int frame;
  int container;
  int y;
  // ShowGraphs replaces this image as soon as it finds that the gadget does not hold the field's
  // own graph image.
  int firstImage;
  const char* caption;
};
// The order matters: entry i is paired with kDataLogGraphGadgets[i], and the steps of 125 in y are
// repeated in SlotRowY for the channel rows beside the fields.
constexpr GraphField kFields[kDataLogGraphFields] = {
    {1625, 1569, 0, 99, "Field 1"},
    {1626, 1570, 125, 97, "Field 2"},
    {1628, 1571, 250, 98, "Field 3"},
    {1629, 1572, 375, 100, "Field 4"},
};

// The bottom row: frames, buttons and the live-cell texts.
struct BottomGadget {
  GadgetKind kind;
  int number;
  int x, y, w, h;
  const char* text;
};
// BeginDataLoggingWindow replaces the texts of kDlSpan and kDlSlow, so a new default label has to
// be changed there too.
constexpr BottomGadget kBottom[] = {
    {GadgetKind::Frame, 1630, 80, 510, 130, 45, "Log Data"},
    {GadgetKind::Frame, 1631, 215, 510, 315, 45, "Play Data"},
    {GadgetKind::Button, kDlExit, 10, 525, 60, 25, "Exit"},
    {GadgetKind::Button, kDlStartLog, 85, 525, 60, 25, "Start Log"},
    {GadgetKind::Button, kDlStopLog, 145, 525, 60, 25, "Stop Log"},
    {GadgetKind::Button, kDlLoadData, 220, 525, 60, 25, "Load Data"},
    {GadgetKind::Button, kDlPlayData, 280, 525, 60, 25, "PLay Data"},
    {GadgetKind::Button, kDlSlow, 340, 525, 60, 25, "PLay slow"},
    {GadgetKind::Button, kDlStep, 400, 525, 60, 25, "Step"},
    {GadgetKind::Button, kDlStop, 465, 525, 60, 25, "Stop"},
    {GadgetKind::Button, kDlClear, 540, 525, 60, 25, "Clear"},
    {GadgetKind::Button, kDlSpan, 605, 525, 60, 25, "30 sec"},
    {GadgetKind::Button, kDlSetup, 670, 525, 60, 25, "Setup"},
    {GadgetKind::Button, kDlPrintscreen, 625, 500, 70, 20, "Printscreen"},
};
constexpr int kBottomFont = 8;
constexpr int kChannelFont = 10;
constexpr int kValueFont = 12;
constexpr int kCheckBoxFont = 10;

// Which buttons an action enables and disables.
struct ButtonStates {
  // A button in neither list keeps the state it had, so the sets below build on one another.
  std::initializer_list<int> enable;
  std::initializer_list<int> disable;
};
const ButtonStates kNoLogChosen{{}, {kDlPlayData, kDlSlow, kDlStop, kDlSpan, kDlStep}};
// Stop Log is left out, as it has to stay usable to end the recording.
const ButtonStates kAtStartLog{{}, {kDlLoadData, kDlPlayData, kDlSlow, kDlStop, kDlStartLog, kDlSpan, kDlStep}};
const ButtonStates kAtStopLog{{kDlLoadData, kDlPlayData, kDlStop, kDlSlow, kDlStartLog, kDlSpan}, {kDlStep}};
const ButtonStates kAtLoadData{{kDlPlayData, kDlSlow, kDlStop, kDlSpan}, {kDlStep}};
// Play, slow and Stop are left as they are: during a playback the play button serves as Pause, and
// Stop has to remain within reach.
const ButtonStates kAtPlayStart{{}, {kDlStartLog, kDlStopLog, kDlLoadData, kDlSpan, kDlStep}};
const ButtonStates kAtPause{{kDlStep}, {}};
const ButtonStates kAtResume{{}, {kDlStep}};
const ButtonStates kAtStop{{kDlStartLog, kDlStopLog, kDlLoadData, kDlPlayData, kDlSpan}, {kDlStep}};
const ButtonStates kAtPlaybackEnd{{kDlStartLog, kDlStopLog, kDlLoadData, kDlPlayData, kDlSpan}, {kDlStep}};

void Apply(const ButtonStates& states) {
  // Disabling runs second, so a number put in both lists by mistake ends up disabled.
  for (int g : states.enable) plat::DisableGadget(g, false);
  for (int g : states.disable) plat::DisableGadget(g, true);
}

// The y of a slot's row of gadgets, four rows to a field. Slot 6 is in field 1 at position 1, both
// counted from 0: 5 + 125 + 30 = 160.
int SlotRowY(int slot) {
  const int field = (slot - 1) / 4;
  const int position = (slot - 1) % 4;
  return 5 + 125 * field + 30 * position;
}

GadgetRows DataLoggingRows() {
  GadgetRows rows;
  for (const GraphField& f : kFields) {
    rows.push_back(MakeGadgetRow(GadgetKind::Frame, f.frame, 10, f.y, 610, 130, f.caption));
  }
  for (int i = 0; i < kDataLogGraphFields; ++i) {
    const GraphField& f = kFields[i];
    // The gadgets created until the CloseList row belong to this container, and their positions
    // count from its corner. The image at y 10 with height 110 just fills the container's 120.
    rows.push_back(MakeGadgetRow(GadgetKind::Container, f.container, 10, f.y + 5, 610, 120, ""));
    rows.push_back(MakeGadgetRow(GadgetKind::Image, kDataLogGraphGadgets[i], 5, 10, kDataLogGraphWidth,
                                 kDataLogGraphHeight, "", 0, 0, false, kNoBackColour, f.firstImage));
    // Without this row the next container and the bottom buttons would be created inside this one.
    rows.push_back(MakeGadgetRow(GadgetKind::CloseList, 0, 0, 0, 0, 0, ""));
  }
  for (const BottomGadget& g : kBottom) {
    rows.push_back(MakeGadgetRow(g.kind, g.number, g.x, g.y, g.w, g.h, g.text, 0,
                                 g.kind == GadgetKind::Button ? kBottomFont : 0));
  }
  rows.push_back(MakeGadgetRow(GadgetKind::Text, kDlLiveCell, 740, 530, 55, 20, "127", plat::AlignCenter,
                               kValueFont, false, kBackOrange));
  rows.push_back(MakeGadgetRow(GadgetKind::Text, kDlCursorLabel, 740, 515, 55, 15, "Cursor", plat::AlignCenter,
                               kValueFont, false, kBackOrange));
  for (int k = 1; k <= kLogSlotCount; ++k) {
    const LogSlotGadgets& g = kLogSlotGadgets[static_cast<size_t>(k)];
    const int y = SlotRowY(k);
    // The check box and the swatch share the slot's legend colour, so both ends of the row
    // identify its trace.
    const auto legend = static_cast<int32_t>(LogSlotLegendColour(k));
    rows.push_back(MakeGadgetRow(GadgetKind::CheckBox, g.checkBox, 625, y, 20, 20, "", plat::AlignCenter,
                                 kCheckBoxFont, false, legend));
    rows.push_back(MakeGadgetRow(GadgetKind::Button, g.channelButton, 645, y, 70, 20, "Channel " + std::to_string(k),
                                 plat::Flat, kChannelFont));
    rows.push_back(MakeGadgetRow(GadgetKind::Text, g.valueText, 715, y, 55, 20, "", plat::AlignRight, kValueFont,
                                 false, kBackWhite));
    rows.push_back(MakeGadgetRow(GadgetKind::Text, g.swatch, 770, y, 30, 20, "", 0, 0, false, legend));
  }
  return rows;
}

void ShowChannelNames() {
  for (int k = 1; k <= kLogSlotCount; ++k) {
    const LogChannelRecord* r = logSlots[static_cast<size_t>(k)];
    // A slot without a channel gets an empty label, which replaces the "Channel k" text given at
    // creation.
    plat::SetGadgetText(kLogSlotGadgets[static_cast<size_t>(k)].channelButton, r != nullptr ? r->name : "");
  }
}

// A name of one blank counts as none, just like an empty one.
bool NoLogChosen() { return logFileName.empty() || logFileName == " "; }

// A paused playback is not idle, since its log can still be resumed.
bool Idle() { return LoggingActive == 0 && PlaybackRunning == 0 && PlaybackPaused == 0; }

int32_t Saturate(int64_t v) {
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// ---- The tick's pieces ------------------------------------------------------------------

void RunConversions() {
  // Recorded and played ticks share this sequence, so both displays come from the same conversions
  // of the live values.
  ConvertWaterTempSensor();
  ConvertAirTempSensor();
  ConvertThrottleSensor();
  ConvertBoostSensor();
  ConvertLambdaSensor();
  ConvertExhaustTempSensor();
  ConvertIntercoolerTempSensor();
  ConvertAltitudeSensor();
  ComputeLiveMapCell();
  ComputeLiveTpsCells();
  CopyLiveCurveIndexes();
}

// The channels, the sixteen value texts, the live cell and one step of the traces.
void ShowChannels() {
  // This copy has to come first: the value texts and the traces read the channel records, not
  // Live, and would show the tick before.
  CopyLiveValuesToLogChannels();
  for (int k = 1; k <= kLogSlotCount; ++k) {
    const LogChannelRecord* r = logSlots[static_cast<size_t>(k)];
    if (r != nullptr) RefreshLogSlotValue(kLogSlotGadgets[static_cast<size_t>(k)].valueText, *r);
  }
  plat::SetGadgetText(kDlLiveCell, std::to_string(Live.liveCellMain));
  DrawDataLogGraphs();
}

// Runs before the engine writes the tick's record, so the record carries this window's
// duty and lambda percentages.
void RecordingSample() {
  // LogSessionTick is handed this function on each timer tick, also when nothing is being
  // recorded, hence the test.
  if (LoggingActive != 1) return;
  RunConversions();
  // Both percentages have to be in Live before ShowChannels copies the live values into the
  // channels.
  Live.injLambdaPercent = DataLoggingLambdaPercent(Live.injLambdaCorr, Live.injCalcTime, firmwareVersion);
  Live.injDutyPercent = DataLoggingInjectorDuty(Live.injTime, injectorOpenTime, Live.engineRpm);
  ShowChannels();
}

// A record was played: its converted values, the displays and a row of the export. The
// record carries its own duty and lambda percentages.
void ShowPlayedRecord(bool stepped) {
  RefreshDataLoggingStatusLogTime();
  // The engine has taken a single step off the count already; the conversions still
  // treat this tick as the step that shows the record.
  if (stepped) ++PlaybackStepCount;
  RunConversions();
  // Undoes the temporary increment above; if the two did not balance, one press of Step would
  // leave a further step pending.
  if (stepped) --PlaybackStepCount;
  ShowChannels();
  // The row is taken from Live, so it must follow the conversions; otherwise the export would hold
  // values of an earlier state.
  AddCsvLogRowFromLiveValues();
}

// ---- The engine's view ------------------------------------------------------------------

void OnPlaybackEnded() {
  // The rows gathered for the export are kept here; they are dropped by the next successful start,
  // by Stop or when the window closes.
  Apply(kAtPlaybackEnd);
  plat::SetGadgetText(kDlPlayData, "Play Data");
  // The engine leaves a finished playback at normal speed.
  plat::SetGadgetText(kDlSlow, PlaybackSlow == 1 ? "Play fast" : "Play slow");
}

// A recording that ended by a failed write shows the state after "Stop Log" as well.
void OnRecordingEnded() { Apply(kAtStopLog); }

// SetLogSessionView receives the address of this object, so it has to outlive the window; a local
// variable would not do.
const LogSessionView kView{nullptr, nullptr, OnRecordingEnded, OnPlaybackEnded, nullptr};

// ---- Handlers -----------------------------------------------------------------------------

void StartLog() {
  // A step left from a playback must not act on the recording's file.
  PlaybackStepCount = 0;
  // Lines already on their way still carry the ECU clock of before the reset: the
  // recording stores nothing until a line shows the restarted clock (or a second passed).
  LiveClockRestart.Begin(Live.ecuTimeMs);
  // The reset is sent after Begin has been given the present ECU time, the value from before the
  // restart.
  SendResetTimer();
  Apply(kAtStartLog);
  // A recording starts on blank fields at column 0, so no trace of an earlier log is joined to it.
  ClearDataLogGraphs();
  RestartLiveStreamIfStopped();
  // A file that cannot be created is reported by the engine; the buttons go back to their
  // state after "Stop Log".
  if (LoggingActive == 0 && !StartLogRecording(LogHost::DataLogging)) Apply(kAtStopLog);
}

void StopLog() {
  Apply(kAtStopLog);
  StopLogRecording();
}

void LoadData() {
  const std::string path = plat::OpenFileDialog(kLoadTitle, BaseFolder, kLoadFilter, 0);
  // ChooseDataLogFile stores the name and folder itself. After a refusal the name is empty, and
  // Play Data does nothing until another file is chosen.
  if (!ChooseDataLogFile(path)) {
    plat::MessageBox(std::string(kLogFileErrorTitle), kBadNameText);
    return;
  }
  // A step left over from the previous log must not be applied to the new one.
  PlaybackStepCount = 0;
  SendLiveDataStopUntilRestart();
  EcuConnected = 0;
  Apply(kAtLoadData);
}

void StartPlayback() {
  // The live stream is stopped before the log is opened, as played records and ECU lines both end
  // up in the live values.
  SendLiveDataStopUntilRestart();
  Apply(kAtPlayStart);
  ClearDataLogGraphs();
  const LogOpenResult result = OpenLogForPlayback(logFolder, logFileName);
  switch (result) {
    case LogOpenResult::LogFile:
    case LogOpenResult::RtcLog:
    case LogOpenResult::UsbLog:
      // Only this kind of log asks for the switch flags to be shown afresh.
      if (result == LogOpenResult::UsbLog) SwitchFlagsRefresh = 1;
      PlaybackRunning = 1;
      PlaybackPaused = 0;
      PlaybackStepCount = 0;
      SlowPlaybackTick = 0;
      // The rows are emptied only once the log is open, so the export covers this playback alone.
      csvLogRows.clear();
      plat::SetGadgetText(kDlPlayData, "Pause");
      break;
    case LogOpenResult::Corrupt:
    case LogOpenResult::NotOpened: {
      // A file that is not there, or not a log: reported. A path that exists but cannot
      // be opened leaves the buttons for "Stop".
      std::error_code ec;
      // The error_code form does not throw. If the query itself fails, exists is false and the
      // file is reported like a missing one.
      const bool exists = std::filesystem::exists(std::filesystem::path(logFolder + logFileName), ec);
      if (result == LogOpenResult::Corrupt || !exists) {
        plat::MessageBox(std::string(kLogFileErrorTitle), std::string(kCorruptLogFileMessage));
        // Gives back the buttons that kAtPlayStart disabled above. In the other case, a file that
        // exists but did not open, they stay disabled until Stop is pressed.
        Apply(kAtStopLog);
      }
      break;
    }
  }
  EcuConnected = 0;
}

void PlayData() {
  // One button has three uses: it pauses a running playback, resumes a paused one, and otherwise
  // starts the chosen log. Pausing is tested first because PlaybackRunning can remain 1 during a
  // pause.
  if (PlaybackRunning == 1 && PlaybackPaused == 0) {
    PauseLogPlayback();
    plat::SetGadgetText(kDlPlayData, "Play Data");
    Apply(kAtPause);
  } else if (PlaybackPaused == 1) {
    ResumeLogPlayback();
    plat::SetGadgetText(kDlPlayData, "Pause");
    Apply(kAtResume);
  } else if (!NoLogChosen()) {
    StartPlayback();
  }
}

void StopPlayback() {
  Apply(kAtStop);
  plat::SetGadgetText(kDlPlayData, "Play Data");
  EcuConnected = 0;
  // The next tick that draws begins a new sweep; the traces already in the images are not wiped
  // here.
  logGraphX = 0;
  // Taken before StopLogPlayback so that the decision to export rests on the state in which Stop
  // was pressed. Without a playback, Stop writes no file.
  const bool playing = PlaybackRunning == 1 || PlaybackPaused == 1;
  StopLogPlayback();
  if (playing) WriteCsvLogExport(logFolder);
  // The rows go whether or not the export succeeded, so a failed export cannot be repeated without
  // playing the log again.
  csvLogRows.clear();
}

void ToggleSpan() {
  if (logSpanFactor == 2) {
    logSpanFactor = 4;
    plat::SetGadgetText(kDlSpan, "30 sec");
  } else {
    logSpanFactor = 2;
    plat::SetGadgetText(kDlSpan, "15 sec");
  }
  // Clearing keeps segments of two different step widths out of the same sweep.
  ClearDataLogGraphs();
}

void ToggleSlow() {
  // The label names the speed the next press will select, not the present one: slow playback shows
  // "Play fast".
  if (PlaybackSlow == 0) {
    PlaybackSlow = 1;
    plat::SetGadgetText(kDlSlow, "Play fast");
  } else {
    PlaybackSlow = 0;
    plat::SetGadgetText(kDlSlow, "Play slow");
  }
}

void ShowChannelPopup(int slot) {
  // Channels can be reassigned only while nothing is recorded or played, so a trace does not
  // change its meaning halfway through.
  if (!Idle()) return;
  plat::PlaySound(kChannelSound);
  RefreshLogChannelMenuChecks();
  // The choice comes back later as a menu event that carries just the channel's id, so the slot
  // has to be remembered here.
  selectedLogSlot = slot;
  plat::DisplayPopupMenu(kLogChannelPopupMenu, DataLoggingWindowNo);
}

void ChooseChannel(int32_t menuId) {
  LogChannelRecord* record = FindLogChannel(menuId);
  // The slot is tested as well as the channel because it is used as an array index below, where 1
  // to kLogSlotCount are valid.
  if (record == nullptr || selectedLogSlot < 1 || selectedLogSlot > kLogSlotCount) return;
  plat::PlaySound(kChannelSound);
  // The slot points to the shared channel record instead of copying it, so two slots may show the
  // same channel and both follow its value.
  logSlots[static_cast<size_t>(selectedLogSlot)] = record;
  plat::SetGadgetText(kLogSlotGadgets[static_cast<size_t>(selectedLogSlot)].channelButton, record->name);
}

bool IsChannelItem(int item) {
  // The range alone does not settle it: an id inside it counts only if the popup's order contains
  // it.
  if (item < kFirstLogChannelMenuId || item > kLastLogChannelMenuId) return false;
  for (int32_t id : LogChannelPopupOrder())
    if (id == item) return true;
  return false;
}

}  // namespace

int32_t DataLoggingInjectorDuty(int32_t injTime, int32_t injectorOpenTime, int32_t engineRpm) {
  if (engineRpm <= 0 || injTime <= 0) return 0;
  // Integer division makes the period 0 above 600000 rpm, which the next line catches before it is
  // used as a divisor.
  const int64_t period = int64_t{600000} / engineRpm;
  if (period == 0) return 0;
  // The sum is widened to 64 bits before it is multiplied, and each division drops its remainder.
  // With injTime 400, injectorOpenTime 100 and 6000 rpm the period is 100, and 500 * 10 / 100 / 2
  // gives 25.
  return Saturate((int64_t{injTime} + injectorOpenTime) * 10 / period / 2);
}

int32_t DataLoggingLambdaPercent(int32_t injLambdaCorr, int32_t injCalcTime, int32_t firmwareLevel) {
  // Tested before the firmware level, so a calculated time of 0 or less gives 0 at every level.
  if (injCalcTime <= 0) return 0;
  // Above level 20 the value is passed on unchanged; up to 20 it is put in relation to the
  // calculated time: 450 of 500 gives 90.
  if (firmwareLevel > 20) return injLambdaCorr;
  return Saturate(int64_t{injLambdaCorr} * 100 / injCalcTime);
}

// Splits the path at its last slash or backslash and stores both parts for playback:
// "logs/run.log" becomes folder "logs/" and name "run.log". An empty path, or one ending in a
// separator, has no name and is refused.
bool ChooseDataLogFile(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  bool valid = !name.empty();
  // Control characters and those that Windows forbids in names are refused, so "C:run.log" fails
  // on its colon. The unsigned type keeps bytes above 127 from turning negative and being taken
  // for control characters.
  for (unsigned char c : name) {
    if (c < 32 || c == 127 || std::string_view("\"\\/:*?<>|").find(static_cast<char>(c)) != std::string_view::npos)
      valid = false;
  }
  if (!valid) {
    // The folder of the earlier choice is kept; clearing the name is enough to make NoLogChosen
    // true.
    logFileName.clear();
    return false;
  }
  logFileName = name;
  // The separator stays on the folder because paths are formed by plain joining, logFolder +
  // logFileName. A path without one leaves the folder empty.
  logFolder = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
  return true;
}

intptr_t OpenDataLoggingWindow() {
  // The window stays invisible until its gadgets and status bar exist, so it does not appear half
  // built.
  const intptr_t handle = plat::OpenWindow(DataLoggingWindowNo, 0, 0, kWidth, kHeight, kTitle,
                                           plat::WindowCentred | plat::WindowInvisible);
  if (handle == 0) return 0;
  const GadgetRows rows = DataLoggingRows();
  if (!CreateGadgetRows(rows)) {
    // A window whose gadgets could not be created is closed again, and the caller sees the same 0
    // as when it did not open.
    plat::CloseWindow(DataLoggingWindowNo);
    return 0;
  }
  // The check boxes from slot 3 on carry white text on their legend colour.
  for (int k = 3; k <= kLogSlotCount; ++k) {
    plat::SetControlColour(kLogSlotGadgets[static_cast<size_t>(k)].checkBox, kWhiteText,
                           static_cast<int32_t>(LogSlotLegendColour(k)));
  }
  CreateStatusBarFields(kDataLoggingStatusBar, DataLoggingWindowNo, kDataLoggingStatusWidths);
  plat::ShowWindow(DataLoggingWindowNo);
  return handle;
}

void StartDataLoggingWindowTimer() {
  plat::AddWindowTimer(DataLoggingWindowNo, kDataLoggingTimer, kDataLoggingTimerMs, OnDataLoggingWindowTimer);
}

void StopDataLoggingWindowTimer() { plat::RemoveWindowTimer(DataLoggingWindowNo, kDataLoggingTimer); }

void BeginDataLoggingWindow() {
  // Span and speed go back to their defaults at each opening, while the slots' check marks are
  // taken from DataLoggingSlotOn and so survive.
  logSpanFactor = 2;
  plat::SetGadgetText(kDlSpan, "15 sec");
  PlaybackSlow = 0;
  plat::SetGadgetText(kDlSlow, "Play slow");
  if (NoLogChosen()) Apply(kNoLogChosen);
  // Single steps only while a playback is paused.
  plat::DisableGadget(kDlStep, true);
  for (int k = 1; k <= kLogSlotCount; ++k)
    plat::SetGadgetState(kLogSlotGadgets[static_cast<size_t>(k)].checkBox, DataLoggingSlotOn[static_cast<size_t>(k)]);
  // Nine keys after F1 is F10.
  plat::AddKeyboardShortcut(DataLoggingWindowNo, plat::KeyF1 + 9, kEventF10);
  plat::AddKeyboardShortcut(DataLoggingWindowNo, plat::KeyEscape, kEventEscape);
  CreateLogChannelPopupMenu();
  ShowChannelNames();
  BeginLogWindow();
  // The view is set before the timer starts, so the first tick already finds the callbacks that
  // keep the buttons right.
  SetLogSessionView(&kView);
  StartDataLoggingWindowTimer();
}

void EndDataLoggingWindow() {
  // The timer goes first, so no tick can draw or add rows while the session is being closed.
  StopDataLoggingWindowTimer();
  EndLogWindow();   // finishes a recording, closes a playback, restarts the live stream
  csvLogRows.clear();
  ClearDataLogGraphs();
  plat::SetGadgetText(kDlSpan, "15 sec");
  PlaybackSlow = 0;
  plat::SetGadgetText(kDlSlow, "Play slow");
  // Removed last, so the callbacks remain available while EndLogWindow finishes a recording or
  // playback.
  SetLogSessionView(nullptr);
}

// Returns true when the window is to close, which is the case for Exit alone; any other gadget is
// handled and gives false.
bool OnDataLoggingGadget(int gadget) {
  switch (gadget) {
    case kDlExit: return true;
    // Only a request is set here; the timer handler prints on its next tick.
    case kDlPrintscreen: PrintRequest = 1; return false;
    case kDlStep:
      // Both flags are required: a paused playback still counts as running, and a step without an
      // open log would have nothing to read.
      if (PlaybackRunning == 1 && PlaybackPaused == 1) StepLogPlayback(1);
      return false;
    case kDlStartLog: StartLog(); return false;
    case kDlStopLog: StopLog(); return false;
    case kDlClear: ClearDataLogGraphs(); return false;
    case kDlLoadData: LoadData(); return false;
    case kDlPlayData: PlayData(); return false;
    case kDlStop: StopPlayback(); return false;
    case kDlSetup: return false;
    case kDlSpan: ToggleSpan(); return false;
    case kDlSlow: ToggleSlow(); return false;
    default: break;
  }
  const int slot = LogSlotOfGadget(gadget);
  if (slot == 0) return false;
  const LogSlotGadgets& g = kLogSlotGadgets[static_cast<size_t>(slot)];
  if (gadget == g.checkBox) {
    // Reduced to 0 or 1 because DrawDataLogGraphs compares with exactly 1.
    DataLoggingSlotOn[static_cast<size_t>(slot)] = plat::GetGadgetState(gadget) != 0 ? 1 : 0;
  } else if (gadget == g.channelButton) {
    ShowChannelPopup(slot);
  }
  return false;
}

bool OnDataLoggingMenu(int item) {
  // F10 and Escape leave the window just as Exit does.
  if (item == kEventF10 || item == kEventEscape) return true;
  if (item == kDefaultLogValueItem) {
    plat::PlaySound(kChannelSound);
    SetDefaultLogValueSlots();
    // The default set may change several slots at once, so all the labels are written again,
    // whereas ChooseChannel renews a single one.
    ShowChannelNames();
  } else if (item == kLogChannelHelpItem) {
    HelpTopic = kDataLoggingHelpTopic;
    plat::OpenHelpTopic(BaseFolder + kHelpFile, kDataLoggingHelpTopic);
  } else if (IsChannelItem(item)) {
    ChooseChannel(item);
  }
  return false;
}

void OnDataLoggingWindowTimer() {
  RefreshDataLoggingStatusDateTime();
  RefreshDataLoggingStatusConnection();
  RefreshDataLoggingStatusLogFile();
  // Read before the session tick, which may change the pause state; it tells ShowPlayedRecord
  // whether the record came from a single step.
  const bool paused = PlaybackPaused == 1;
  // The result is a set of bits, so writing and reading are tested separately. RecordingSample is
  // passed in to fill the percentages before the record is written.
  const int result = LogSessionTick(LogHost::DataLogging, RecordingSample);
  if (result & kLogTickWrote) RefreshDataLoggingStatusLogTime();
  if (result & kLogTickRead) ShowPlayedRecord(paused);
  if (PrintRequest == 1) {
    // Cleared before printing, so a request made in the meantime is kept for the next tick.
    // Printing comes last and shows this tick's values.
    PrintRequest = 0;
    PrintWindowScreenshot(CurrentWindow);
  }
}

int RunDataLoggingWindow(int caller) {
  WindowLoopDef def;
  def.window = DataLoggingWindowNo;
  def.open = OpenDataLoggingWindow;
  def.start = BeginDataLoggingWindow;
  def.stop = EndDataLoggingWindow;
  // The handlers' result is handed on to the loop, where true ends the window; events of other
  // kinds are ignored.
  def.onEvent = [](int event) {
    if (event == plat::MenuEvent) return OnDataLoggingMenu(plat::EventMenu());
    if (event == plat::GadgetEvent) return OnDataLoggingGadget(plat::EventGadget());
    return false;
  };
  return RunWindowLoop(def, caller);
}

}  // namespace k29
