/*
 * Builds the power logging window from tables of gadgets, runs its event loop and turns button
 * presses and keys into changes of the recording and playback state. The handlers here start,
 * pause and end things, while the 15-ms timer moves the records, steered by LoggingActive,
 * PlaybackRunning, PlaybackPaused and EcuConnected. Charts are kept as a bare grid image and a
 * working copy of it; for playback a window-sized view is cut from the copy at powerScrollX. A
 * change of span, zoom or file therefore has to recompute the width before the grid is redrawn.
 * The rest of the code forms the status fields and the notes about gaps in a played run.
 */
#include "logging/power_window.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/calibration.h"
#include "core/gadget_rows.h"
#include "core/printing.h"
#include "core/problem_report.h"
#include "core/program_state.h"
#include "core/status_bars.h"
#include "core/window_loop.h"
#include "ecu_link/link_state.h"
#include "ecu_link/live_values.h"
#include "ecu_link/senders.h"
#include "ecu_link/serial_port.h"
#include "logging/chart_backgrounds.h"
#include "logging/csv_power_export.h"
#include "logging/log_file.h"
#include "logging/log_file_io.h"
#include "logging/power_charts.h"
#include "logging/logging_state.h"
#include "logging/power_computation.h"
#include "logging/power_lines.h"
#include "logging/power_log.h"
#include "logging/power_logging_timer.h"
#include "platform/host.h"
#include "platform/ui.h"

namespace k29 {

// Pixels of the whole playback chart, which may be wider than the view but is never narrower.
int32_t powerChartWidth = kPowerViewWidth;
// Left edge of the view within the playback chart. It returns to 0 whenever the chart is redrawn,
// since the new chart may be narrower than the old position.
int32_t powerScrollX = 0;
int32_t powerCursorOn = 0;
int32_t powerCursorX = 0;
int32_t powerChartPage = 0;
// Whole records counted from the file's size. They bound the header's own count, which a damaged
// or unfinished file may have wrong.
int64_t powerLogFileRecords = 0;

namespace {

using Kind = plat::GadgetKind;

constexpr char kWindowTitle[] = " Power Logging Window";
constexpr int kWindowWidth = 799, kWindowHeight = 580;
constexpr int kTimerId = 2;
constexpr int kTimerPeriodMs = 15;

// Gadgets.
constexpr int kExit = 1748, kStartLog = 1749, kStopLog = 1750, kLoadData = 1751;
constexpr int kPlay = 1778, kStop = 1780, kZoom = 1849, kShowHp = 1848, kClearHp = 1847;
constexpr int kSetup = 1779, kPrintscreen = 1781;
constexpr int kChartContainer = 1783, kStripView = 1785, kChartView = 1841, kScrollBar = 1840;
constexpr int kTriggerSpin = 1787, kTriggerBox = 1788, kSpanBox = 1827;

// Keyboard events.
constexpr int kKeyF10 = 2532, kKeyEscape = 2533;
constexpr int kKeyLeft = 2502, kKeyRight = 2503, kKeyShiftLeft = 2506, kKeyShiftRight = 2507;

// Images.
constexpr int kPlaceholderStrip = 112, kPlaceholderChart = 113;
// A working copy has the number after its grid's. Copying the grid over it again wipes the curves
// without computing the grid anew.
constexpr int kLiveChart = kPowerLiveGridImage + 1;          // 2785
constexpr int kPlaybackChart = kPowerPlaybackGridImage + 1;  // 2787
constexpr int kViewImage = 2788;
constexpr int kStripCopy = kPowerScaleStripImage + 1;        // 2791
constexpr uint32_t kChartColour = 0xF4F4F4;
constexpr uint32_t kStripColour = 0xFFFFFF;

constexpr int32_t kWhite = 0xFFFFFF;
constexpr int32_t kLabelBack = 0x0080FF;

// One channel row: its check box, label, value text and colour panel.
struct ChannelRow {
  const char* label;
  int checkBox, labelText, valueText, panel;
  // The two colours are kept apart because some rows differ, such as Boost with 0x4080FF for the
  // box and 0x0080FF for the panel.
  int32_t boxColour, panelColour;
};

// The position decides the slot: index 0 is PowerLoggingSlotOn[1], index 1 is slot 2 and so on.
// The value text numbers are written out again in the timer's tables, so a renumbering has to be
// made in both places.
constexpr ChannelRow kChannels[kPowerLoggingSlots] = {
    {" RPM", 1754, 1752, 1753, 1850, 0x400040, 0x400040},
    {" km/h", 1757, 1755, 1756, 1851, 0xFF0000, 0xFF0000},
    {" A/F", 1760, 1758, 1759, 1852, 0x0000FF, 0x0000FF},
    {" TPS", 1763, 1761, 1762, 1853, 0x008000, 0x008000},
    {"Boost", 1766, 1764, 1765, 1854, 0x4080FF, 0x0080FF},
    {"Gear", 1769, 1767, 1768, 1855, 0x00FFFF, 0x00FFFF},
    {"Air", 1772, 1770, 1771, 1856, 0x00FF00, 0x00FF00},
    {"ITC", 1775, 1773, 1774, 1857, 0xFF00FF, 0xFF00FF},
    {"Exh", 1807, 1805, 1806, 1858, 0xFF0080, 0xFF0080},
    {"Inj", 1810, 1808, 1809, 1859, 0xFFFF00, 0xFFFF00},
    {"Ign", 1813, 1811, 1812, 1860, 0x808040, 0x808040},
    {"PWM", 1816, 1814, 1815, 1861, 0x004080, 0x004080},
    {"HP", 1819, 1817, 1818, 1862, 0x8000FF, 0x8000FF},
    {"Nm", 1822, 1820, 1821, 1863, 0xFF8080, 0xFF8000},
    {"Knock", 1825, 1823, 1824, 1864, 0x008080, 0x408080},
};

// A result label and its value text beside it.
struct ResultPair {
  int label, value;
  int x, y;         // of the label; the value lies `valueDx` to its right
  int labelWidth, valueDx, valueWidth;
  const char* text;
};

// In the order of PowerRun::marks, because PowerRunTimesAcrossGaps takes the name of mark k from
// entry k: mark 2 is "0-100". The timer's run-time gadgets follow the same order.
constexpr ResultPair kRunTimes[] = {
    {1789, 1790, 15, 415, 60, 60, 60, "0-60"},   {1791, 1792, 15, 437, 60, 60, 60, "0-80"},
    {1793, 1794, 15, 459, 60, 60, 60, "0-100"},  {1795, 1796, 15, 481, 60, 60, 60, "0-120"},
    {1797, 1798, 145, 415, 60, 60, 60, "0-140"}, {1799, 1800, 145, 437, 60, 60, 60, "0-160"},
    {1801, 1802, 145, 459, 60, 60, 60, "0-180"}, {1803, 1804, 145, 481, 60, 60, 60, "0-200"},
};

// Peaks and error counts: the value left of its label.
constexpr ResultPair kPeaks[] = {
    {1828, 1829, 345, 415, 60, -60, 60, "HP @"},  {1830, 1831, 465, 415, 40, -60, 60, "rpm"},
    {1836, 1837, 565, 415, 40, -60, 60, "kPa"},   {1832, 1833, 345, 437, 60, -60, 60, "Nm @"},
    {1834, 1835, 465, 437, 40, -60, 60, "rpm"},   {1838, 1839, 565, 437, 40, -60, 60, "kPa"},
    {1842, 1843, 345, 460, 60, -60, 60, "rpm err."}, {1844, 1845, 345, 482, 60, -60, 60, "ign err."},
};

// The value texts of kPeaks without the two error counts, 1843 and 1845. Those are refreshed with
// the live values and are not results of a run.
constexpr int kPeakValueTexts[] = {1829, 1831, 1833, 1835, 1837, 1839};

// The notes on the played run, right of the error counts: two lines, the gaps it met and
// what the sign before a run time means when one is shown, or why no run times are shown.
constexpr int kNoteText = 2090;

// The list position ties these texts to kSpans, so both arrays change together: item 4 is "90 sec"
// and stands for {6, 90}.
constexpr const char* kSpanItems[] = {"15 sec", "30 sec", "45 sec", "60 sec", "90 sec", "120 sec"};
// The factor is the number of seconds divided by 15, so the shortest span has factor 1, the one at
// which zooming is allowed.
constexpr PowerSpan kSpans[] = {{1, 15}, {2, 30}, {3, 45}, {4, 60}, {6, 90}, {8, 120}};

GadgetRow Row(Kind kind, int number, int x, int y, int w, int h, std::string text, int flags = 0,
              int fontSize = 0, bool bold = false, int32_t back = kNoBackColour, int value = 0) {
  return MakeGadgetRow(kind, number, x, y, w, h, std::move(text), flags, fontSize, bold, back, value);
}

// Gadgets between the chart container and its CloseList lie inside the container and are placed
// relative to it. The chart view at x = 38 therefore begins at x = 48 in the window, and its 602
// pixels with the 38 of the strip fill the container's 640.
GadgetRows PowerWindowRows() {
  GadgetRows rows = {
      Row(Kind::Frame, 1776, 85, 510, 120, 45, "Log Data"),
      Row(Kind::Frame, 1777, 210, 510, 250, 45, "Play Data"),
      Row(Kind::Frame, 1846, 465, 510, 130, 45, "HP Window"),
      Row(Kind::Frame, 1782, 5, 0, 650, 390, ""),
      Row(Kind::Frame, 1786, 650, 405, 145, 50, "Trigger @ TPS", 0, 10, true),
      Row(Kind::Frame, 1826, 650, 460, 145, 50, "Window", 0, 10, true),
      Row(Kind::Button, kExit, 10, 525, 70, 25, "Exit", 0, 8),
      Row(Kind::Button, kStartLog, 90, 525, 55, 25, "Start Log", 0, 8),
      Row(Kind::Button, kStopLog, 145, 525, 55, 25, "Stop Log", 0, 8),
      Row(Kind::Button, kLoadData, 215, 525, 60, 25, "Load Data", 0, 8),
      Row(Kind::Button, kPlay, 275, 525, 60, 25, "PLay Data", 0, 8),
      Row(Kind::Button, kStop, 335, 525, 60, 25, "Stop", 0, 8),
      Row(Kind::Button, kZoom, 395, 525, 60, 25, "Zoom in", 0, 8),
      Row(Kind::Button, kShowHp, 470, 525, 60, 25, "show HP", 0, 8),
      Row(Kind::Button, kClearHp, 530, 525, 60, 25, "clear HP", 0, 8),
      Row(Kind::Button, kSetup, 660, 525, 60, 25, "Setup", 0, 8),
      Row(Kind::Button, kPrintscreen, 725, 525, 65, 25, "Printscreen", 0, 8),
      Row(Kind::Container, kChartContainer, 10, 10, 640, 375, ""),
      Row(Kind::Image, kStripView, 0, 0, 38, 375, "", 0, 0, false, kNoBackColour, kPlaceholderStrip),
      Row(Kind::Image, kChartView, 38, 0, 602, 375, "", 0, 0, false, kNoBackColour, kPlaceholderChart),
      Row(Kind::CloseList, 0, 0, 0, 0, 0, ""),
  };
  GadgetRow bar = Row(Kind::ScrollBar, kScrollBar, 50, 393, 600, 15, "", 0, 0, false, kNoBackColour, 1);
  // With the spin's maximum below, a limit set on the row itself, because Row has no parameter for
  // it.
  bar.maximum = 180;
  rows.push_back(bar);
  GadgetRow spin = Row(Kind::Spin, kTriggerSpin, 740, 430, 50, 20, "");
  spin.maximum = 100;
  rows.push_back(spin);
  rows.push_back(Row(Kind::CheckBox, kTriggerBox, 655, 430, 80, 20, " Trigger on", 0, 10));
  rows.push_back(Row(Kind::ComboBox, kSpanBox, 655, 480, 135, 22, "", 0, 10));

  // Fifteen rows, 25 pixels apart, run from y = 10 to y = 360 and end at 380, just above the
  // trigger frame at 405. A further row would run into that frame.
  int y = 10;
  for (const ChannelRow& c : kChannels) {
    rows.push_back(Row(Kind::CheckBox, c.checkBox, 655, y, 20, 20, "", 0, 0, false, c.boxColour));
    rows.push_back(Row(Kind::Text, c.labelText, 675, y, 50, 20, c.label, plat::AlignCenter, 10, false, kLabelBack));
    rows.push_back(Row(Kind::Text, c.valueText, 725, y, 50, 20, "", plat::AlignRight, 12, false, kWhite));
    rows.push_back(Row(Kind::Text, c.panel, 775, y, 30, 20, "", 0, 0, false, c.panelColour));
    y += 25;
  }
  for (const ResultPair& r : kRunTimes) {
    rows.push_back(Row(Kind::Text, r.label, r.x, r.y, r.labelWidth, 20, r.text, plat::AlignCenter, 12, false,
                       kLabelBack));
    rows.push_back(Row(Kind::Text, r.value, r.x + r.valueDx, r.y, r.valueWidth, 20, "", plat::AlignCenter, 12,
                       false, kWhite));
  }
  for (const ResultPair& r : kPeaks) {
    // valueDx is negative in this table: the label "HP @" at x = 345 has its value at x = 285.
    rows.push_back(Row(Kind::Text, r.value, r.x + r.valueDx, r.y, r.valueWidth, 20, "", plat::AlignCenter, 12,
                       false, kWhite));
    rows.push_back(Row(Kind::Text, r.label, r.x, r.y, r.labelWidth, 20, r.text, plat::AlignCenter, 12, false,
                       kLabelBack));
  }
  rows.push_back(Row(Kind::Text, kNoteText, 410, 460, 235, 42, "", plat::AlignLeft, 10));
  return rows;
}

void Enable(std::initializer_list<int> gadgets, bool enabled) {
  // DisableGadget takes the opposite sense, true for disabled, hence the negation.
  for (const int g : gadgets) plat::DisableGadget(g, !enabled);
}

void ShowImage(int gadget, int image) {
  plat::SetGadgetState(gadget, image);
  plat::RefreshImageGadget(gadget);
}

// A name of one blank counts as no file, like an empty one.
bool HasPowerLogFile() { return !powerLogFileName.empty() && powerLogFileName != " "; }

// The view: the 602 x 375 area of the playback chart at powerScrollX, shown in the chart
// gadget.
void ShowPlaybackView() {
  plat::GrabImage(kPlaybackChart, kViewImage, powerScrollX, 0, kPowerViewWidth, kPowerViewHeight);
  ShowImage(kChartView, kViewImage);
}

// The playback chart at powerChartWidth for the current span, from its left edge.
void RedrawPlaybackChart() {
  // The grid has to be drawn at the new width before it is copied, and the copy made before the
  // view is cut from it. Whatever was drawn on the old working copy is gone afterwards.
  DrawDecimalChartBackground(kPowerPlaybackGridImage, powerChartWidth, kPowerViewHeight, PowerSpanScale,
                             kChartColour);
  plat::CopyImage(kPowerPlaybackGridImage, kPlaybackChart);
  powerScrollX = 0;
  plat::SetGadgetState(kScrollBar, 0);
  ShowPlaybackView();
}

void RedrawLiveChart() {
  // Only the images are prepared; the caller puts the live chart on screen when it wants it shown.
  DrawIntegerChartBackground(kPowerLiveGridImage, kPowerViewWidth, kPowerViewHeight, PowerSpanScale,
                             kChartColour);
  plat::CopyImage(kPowerLiveGridImage, kLiveChart);
}

void RecomputeChartWidth() {
  // Works from the current count, span and zoom, so it is called after any of them has changed and
  // before RedrawPlaybackChart.
  powerChartWidth = PowerChartWidth(loadedLogRecordCount, powerLogFileRecords, PowerSpanScale, powerZoom);
}

void FreeChartImages() {
  for (const int image : {kPowerPlaybackGridImage, kPowerLiveGridImage, kPlaybackChart, kLiveChart}) {
    plat::FreeImage(image);
  }
}

void RefreshPowerLoggingStatus() {
  RefreshPowerLoggingStatusConnection();
  RefreshPowerLoggingStatusLogFile();
  RefreshPowerLoggingStatusLogTime();
  RefreshPowerLoggingStatusDateTime();
}

// ---- Opening --------------------------------------------------------------------------------

void StartWindow() {
  powerChartWidth = kPowerViewWidth;
  powerScrollX = 0;
  plat::SetGadgetState(kScrollBar, 0);
  SendPowerMeterOn();

  plat::DisableGadget(kLoadData, false);
  // Without a file from an earlier recording or load there is nothing to play.
  plat::DisableGadget(kPlay, powerLogFileName.empty());
  Enable({kStop}, false);
  Enable({kStartLog}, true);
  Enable({kStopLog, kShowHp, kClearHp}, false);
  // Zooming is offered at the 15-second span alone; OnZoom checks the same condition.
  plat::DisableGadget(kZoom, PowerSpanScale != 1);

  DrawDecimalChartBackground(kPowerPlaybackGridImage, powerChartWidth, kPowerViewHeight, PowerSpanScale,
                             kChartColour);
  plat::CopyImage(kPowerPlaybackGridImage, kPlaybackChart);
  // The live chart is the one on show at first. The playback chart above is only made ready, and
  // appears when a file is played or the span or zoom changes.
  RedrawLiveChart();
  ShowImage(kChartView, kLiveChart);
  DrawThousandScaleStrip(kPowerScaleStripImage, 38, kPowerViewHeight, kStripColour);
  plat::CopyImage(kPowerScaleStripImage, kStripCopy);
  ShowImage(kStripView, kStripCopy);

  // PowerLoggingSlotOn counts from 1 and kChannels from 0, hence the row - 1.
  for (int row = 1; row <= kPowerLoggingSlots; ++row) {
    const ChannelRow& c = kChannels[row - 1];
    plat::SetGadgetState(c.checkBox, PowerLoggingSlotOn[static_cast<std::size_t>(row)] != 0 ? 1 : 0);
  }
  plat::ClearGadgetItems(kSpanBox);
  for (const char* item : kSpanItems) plat::AddGadgetItem(kSpanBox, -1, item);
  // A stored choice outside the list is brought to its nearest end, so that one of the six items
  // is selected.
  plat::SetGadgetState(kSpanBox, std::clamp<int32_t>(PowerSpanChoice, 0, 5));
  plat::SetGadgetState(kTriggerSpin, PowerLogTriggerLevel);
  plat::SetGadgetText(kTriggerSpin, std::to_string(PowerLogTriggerLevel) + "%");
  plat::SetGadgetState(kTriggerBox, PowerLogTriggerOn != 0 ? 1 : 0);

  constexpr ShortcutDef kKeys[] = {
      {plat::KeyF1 + 9, kKeyF10},
      {plat::KeyEscape, kKeyEscape},
      {plat::KeyRight, kKeyRight},
      {plat::KeyLeft, kKeyLeft},
      {plat::ModShift | plat::KeyRight, kKeyShiftRight},
      {plat::ModShift | plat::KeyLeft, kKeyShiftLeft},
  };
  RegisterShortcuts(PowerLoggingWindowNo, kKeys, static_cast<int>(std::size(kKeys)));

  ClearPowerResultTexts();
  RefreshPowerLoggingStatus();
  // Last, because the timer's callback writes to the gadgets, status fields and images set up
  // above.
  StartPowerLoggingWindowTimer();
}

// ---- Closing --------------------------------------------------------------------------------

// The ECU's stream was asked for again: the link counts as up until the lost-link rule
// finds it silent. With no port open nothing can answer, and the link stays down instead
// of showing "ECU connect" for a few seconds and then ringing as a lost one.
bool MarkLinkUpAfterAskingForTheStream() {
  if (!EcuPortIsOpen()) return false;
  EcuConnected = 1;
  return true;
}

void StopWindow() {
  // A recording gets its count and duration; a playback, running or paused, is closed.
  StopPowerRecording();
  // A playback that ran to its end has both flags at 0 already and its gaps reported by
  // EndPowerPlayback, so they are not reported a second time.
  if (PlaybackRunning == 1 || PlaybackPaused == 1) {
    LogFile1.Close();
    ReportPowerPlaybackGaps();
  }
  PlaybackRunning = 0;
  PlaybackPaused = 0;
  StopPowerLoggingWindowTimer();
  SendPowerMeterOff();
  if (ReconnectPending == 1) {
    // A link lost and not read again since (the power-mode lines that came back asked no
    // read) may have been an ECU that restarted: it stands lost, so that the first line of
    // the normal stream asks for a full read by the reconnect rule. Nothing waits for an
    // answer meanwhile (the no-answer rule would load a map file in place of the ECU's).
    EcuConnected = 0;
    SendLiveDataStart();
  } else if (EcuConnected == 0) {
    // The stream the window stopped itself (a loaded or played log) comes back as it was.
    SendLiveDataStart();
    if (MarkLinkUpAfterAskingForTheStream()) WaitingForEcu = 1;
  }
  plat::SleepMs(200);
}

// ---- Buttons ----------------------------------------------------------------------------------

void OnStartLog() {
  // After a file was loaded or played the ECU's stream stands stopped. It is put back to normal
  // and started here, so that switching to power-meter mode below finds an ECU that is sending.
  if (EcuConnected == 0) {
    SendPowerMeterOff();
    SendPowerMeterOff();
    SendLiveDataStart();
    plat::SleepMs(250);
    MarkLinkUpAfterAskingForTheStream();
  }
  SendPowerMeterOn();
  // What the ECU sent since the window opened waited in the input queue with its clock of
  // before the reset: dropped, and the lines still on their way are held back until the
  // new run's clock shows.
  DropStalePowerModeLines();
  SendResetTimer();
  // The ECU's clock starts again from 0; the recording's times count from there.
  Live.ecuTimeMs = 0;
  Enable({kLoadData, kPlay, kStop, kStartLog, kSpanBox, kShowHp, kClearHp}, false);
  Enable({kStopLog}, true);
  // A fresh copy of the grid removes the curves of the recording before, and logGraphX goes back
  // to 0 with it.
  plat::CopyImage(kPowerLiveGridImage, kLiveChart);
  ShowImage(kChartView, kLiveChart);
  logGraphX = 0;
  // The notes on the last playback are not the new recording's; but its run times stay on
  // show, as its peaks do, and a "~" before one keeps the line that says what it means.
  plat::SetGadgetText(kNoteText, PowerAcrossGapLine(ProgramPowerRun()));
  // The header takes the PC's date and time as of now.
  RefreshPowerLoggingStatusDateTime();
  if (LoggingActive == 0) {
    // A file that cannot be created is reported; the buttons are as after "Stop Log".
    if (StartPowerRecording()) powerChartPage = 0;
    else ShowPowerRecordingStopped();
  }
}

// "Stop Log" stays enabled after it. Pressing it again, or after a failed write has ended the
// recording, touches no file, since LoggingActive is 0 by then.
void OnStopLog() {
  ShowPowerRecordingStopped();
  StopPowerRecording();
}

void OnLoadData() {
  const std::string answer =
      plat::OpenFileDialog("Load Log File", BaseFolder, "K29 PowerLog File (*.plg)|*.plg|All (*.*)|*.*", 0);
  const std::string name = plat::GetFilePart(answer);
  // A cancelled dialog gives an empty answer and takes the same path as a bad name: the message
  // appears and the file chosen earlier is forgotten, so "Play Data" has nothing to start.
  if (answer.empty() || !IsAcceptablePowerLogName(name)) {
    powerLogFileName.clear();
    plat::MessageBox(std::string(kLogFileErrorTitle), "Error: incorrect Filename", plat::BoxOk);
    return;
  }
  // Only the name and folder are kept here. The file is opened and checked when the playback
  // starts.
  powerLogFileName = name;
  powerLogFolder = plat::GetPathPart(answer);
  // The stream is stopped and the link marked down because the timer plays records only with
  // EcuConnected at 0.
  SendLiveDataStopUntilRestart();
  EcuConnected = 0;
  Enable({kPlay, kStop}, true);
}

void StartPlayback() {
  SendLiveDataStopUntilRestart();
  Enable({kStartLog, kStopLog, kLoadData}, false);
  Enable({kStop}, true);
  Enable({kSpanBox, kShowHp, kClearHp}, false);
  logGraphX = 0;
  const PowerPlaybackStart started = StartPowerPlayback(powerLogFolder, powerLogFileName);
  EcuConnected = 0;
  // On failure the buttons stay as set above, with "Stop" enabled; pressing it gives back "Start
  // Log" and "Load Data".
  if (started != PowerPlaybackStart::Started) {
    // A missing file is not created: it is as unreadable as a damaged one.
    plat::MessageBox(std::string(kLogFileErrorTitle), std::string(kCorruptLogFileMessage), plat::BoxOk);
    return;
  }
  const int64_t body = LogFile1.Size() - firstRecordOffset;
  // A cut record at the end is not counted: 8450 bytes after the header make 8450 / 84 = 100
  // records, with 50 bytes left over.
  powerLogFileRecords = body > 0 ? body / static_cast<int64_t>(kPowerLogRecordBytes) : 0;
  // Needs the file's record count from the line above and the header's count read by
  // StartPowerPlayback.
  RecomputeChartWidth();
  powerCursorOn = 0;
  plat::SetGadgetText(kPlay, "Pause");
  RedrawPlaybackChart();
  ShowImage(kStripView, kStripCopy);
  powerChartPage = 0;
  plat::SetWindowTitle(PowerLoggingWindowNo, std::string(kWindowTitle) + " / " + powerLogCarName + " / " +
                                                 powerLogFileName);
  ClearPowerResultTexts();
}

// One button with three meanings. A pause leaves file 1 open at its position, so playing on
// continues with the next record. Once a playback has ended both flags are 0, and the next press
// opens the file again from its start.
void OnPlay() {
  if (PlaybackRunning == 1) {
    PlaybackRunning = 0;
    PlaybackPaused = 1;
    plat::SetGadgetText(kPlay, "Play Data");
  } else if (PlaybackPaused == 1) {
    PlaybackRunning = 1;
    PlaybackPaused = 0;
    plat::SetGadgetText(kPlay, "Pause");
  } else if (HasPowerLogFile()) {
    StartPlayback();
  }
}

void OnStop() {
  Enable({kStartLog, kStopLog, kLoadData, kPlay, kSpanBox}, true);
  plat::SetGadgetText(kPlay, "Play Data");
  // A run of 100 samples or fewer does not enable the two HP buttons; 101 is the first count that
  // does.
  if (ProgramPowerRun().sampleCount > 100) Enable({kShowHp, kClearHp}, true);
  EcuConnected = 0;
  // Skipped when the playback already ended by itself, so neither the gap report nor the .csv
  // question comes then.
  if (PlaybackRunning == 1 || PlaybackPaused == 1) {
    LogFile1.Close();
    // Cleared before the question is asked, so that a timer tick arriving while it is open does
    // not try to read the closed file.
    PlaybackRunning = 0;
    PlaybackPaused = 0;
    ReportPowerPlaybackGaps();
    // "No" and "Cancel" do the same: nothing is written, and the playback is over in either case.
    if (plat::MessageBox("Create .csv File", "Create .csv File ?", plat::BoxYesNoCancel) == plat::AnswerYes) {
      WriteCsvPowerExport(PowerCsvFolder());
    }
  }
}

void OnZoom() {
  if (PowerSpanScale != 1) return;
  // Zooming doubles the chart's width through PowerChartWidth. The redraw that follows starts
  // again at the left edge with an empty grid.
  powerZoom = powerZoom == 0 ? 1 : 0;
  plat::SetGadgetText(kZoom, powerZoom == 1 ? "Zoom out" : "Zoom in");
  RecomputeChartWidth();
  RedrawPlaybackChart();
}

void OnSpanChosen() {
  const int32_t choice = std::clamp(plat::GetGadgetState(kSpanBox), 0, 5);
  // Kept for comparison, so that choosing the current span again does not wipe the chart and its
  // scroll position.
  const int32_t before = PowerSpanScale;
  const PowerSpan span = PowerSpanOf(choice);
  PowerSpanChoice = choice;
  PowerSpanScale = span.factor;
  PowerSpanSeconds = span.seconds;
  if (choice == 0) {
    plat::DisableGadget(kZoom, false);
  } else {
    plat::DisableGadget(kZoom, true);
    // Reset before the width is recomputed below; a zoom left on would double the chart at a span
    // that has no zoom.
    powerZoom = 0;
    plat::SetGadgetText(kZoom, "Zoom in");
  }
  if (PowerSpanScale != before) {
    RecomputeChartWidth();
    RedrawPlaybackChart();
    // The live chart's master follows the span too, so the next recording is labelled
    // in the seconds chosen.
    DrawIntegerChartBackground(kPowerLiveGridImage, kPowerViewWidth, kPowerViewHeight, PowerSpanScale,
                               kChartColour);
  }
}

void OnTriggerSpin() {
  // The trigger needs a throttle value above this level: with 30 set, 30% does not start the
  // recording and 31% does.
  PowerLogTriggerLevel = std::clamp(plat::GetGadgetState(kTriggerSpin), 0, 100);
  plat::SetGadgetText(kTriggerSpin, std::to_string(PowerLogTriggerLevel) + "%");
}

// Finds the slot by the box's gadget number: 1757 is at index 1 and sets slot 2. False means the
// gadget is no channel box, and nothing has changed.
bool OnChannelBox(int gadget) {
  for (int row = 1; row <= kPowerLoggingSlots; ++row) {
    if (kChannels[row - 1].checkBox == gadget) {
      PowerLoggingSlotOn[static_cast<std::size_t>(row)] = plat::GetGadgetState(gadget) != 0 ? 1 : 0;
      return true;
    }
  }
  return false;
}

// Returns true when the window is to close.
bool OnGadget(int gadget) {
  switch (gadget) {
    case kExit: return true;
    case kStartLog: OnStartLog(); break;
    case kStopLog: OnStopLog(); break;
    case kLoadData: OnLoadData(); break;
    case kPlay: OnPlay(); break;
    case kStop: OnStop(); break;
    case kZoom: OnZoom(); break;
    case kSpanBox: OnSpanChosen(); break;
    case kTriggerSpin: OnTriggerSpin(); break;
    case kTriggerBox: PowerLogTriggerOn = plat::GetGadgetState(kTriggerBox) != 0 ? 1 : 0; break;
    // Only a request is left here; the timer's next tick clears it and prints the window.
    case kPrintscreen: PrintRequest = 1; break;
    case kShowHp: ShowPowerCurveSheet(); break;
    case kClearHp: ClearPowerCurveSheet(); break;
    case kScrollBar: PowerScrollBarMoved(); break;
    case kChartView:
      // Left clicks only; the drag loop follows the button.
      if (plat::EventType() == plat::LeftClick) RunPowerChartDrag();
      break;
    case kSetup: break;
    // Every gadget without a case of its own ends here, and those that are not channel boxes are
    // ignored.
    default: OnChannelBox(gadget); break;
  }
  return false;
}

bool OnEvent(int event) {
  if (event == plat::MenuEvent) {
    switch (plat::EventMenu()) {
      // Both keys close the window just as the "Exit" button does.
      case kKeyF10:
      case kKeyEscape: return true;
      case kKeyRight: PowerKeyScroll(1); break;
      case kKeyLeft: PowerKeyScroll(-1); break;
      case kKeyShiftRight: PowerKeyCursor(1); break;
      case kKeyShiftLeft: PowerKeyCursor(-1); break;
      default: break;
    }
    return false;
  }
  if (event != plat::GadgetEvent) return false;
  return OnGadget(plat::EventGadget());
}

}  // namespace

// One pixel per record, divided by the span factor, cut down to a multiple of 40, doubled by zoom,
// plus 2. For 5000 usable records the width is 5002 at factor 1 and 10002 zoomed; at factor 4 the
// 1250 pixels become 1240, giving 1242. For 500 records the 482 pixels are raised to the view's
// 602.
int32_t PowerChartWidth(int64_t headerCount, int64_t fileRecords, int32_t spanFactor, int32_t zoom) {
  // The smaller of the file's records and the sample buffer is the most that can be drawn. A
  // negative file count becomes 0, which also keeps the clamp's upper bound from falling below its
  // lower one.
  const int64_t limit = std::min<int64_t>(std::max<int64_t>(fileRecords, 0), kLogSampleBufferMax);
  const int64_t count = std::clamp<int64_t>(headerCount, 0, limit);
  // At least 1, so that a span factor of 0 cannot divide by zero.
  const int64_t factor = std::max<int32_t>(spanFactor, 1);
  const int64_t width = (count / factor / 40 * 40) * (zoom == 1 ? 2 : 1) + 2;
  return static_cast<int32_t>(std::max<int64_t>(width, kPowerViewWidth));
}

// A choice outside the list takes the nearest end: 9 gives {8, 120}.
PowerSpan PowerSpanOf(int32_t choice) { return kSpans[std::clamp(choice, 0, 5)]; }

bool IsAcceptablePowerLogName(const std::string& name) {
  if (name.empty()) return false;
  for (const char ch : name) {
    // Where char is signed, a byte of 128 or more is negative and would count as a control
    // character; as unsigned it passes, so names with accented letters are accepted.
    const auto c = static_cast<unsigned char>(ch);
    // The set holds the path separators and the drive colon too, so an accepted name cannot lead
    // into another folder.
    if (c < 32 || std::string_view("\"\\/:*?<>|").find(ch) != std::string_view::npos) return false;
  }
  return true;
}

void RefreshPowerLoggingStatusDateTime() {
  const plat::LocalDateTime now = plat::Now();
  const ClockReading pc{now.day, now.month, now.year, now.hour, now.minute, now.second};
  // The PC clock whatever the ECU says: headers written here carry the PC's time.
  plat::SetStatusBarText(kPowerStatusBar, 3, FormatStatusDateTime(false, false, 0, ClockReading{}, pc));
}

void RefreshPowerLoggingStatusConnection() {
  plat::SetStatusBarText(kPowerStatusBar, 0, StatusConnectionText());
}

void RefreshPowerLoggingStatusLogFile() {
  plat::SetStatusBarText(kPowerStatusBar, 1, StatusLogFileTextFor(powerLogFileName), plat::AlignLeft | plat::LongText);
}

void RefreshPowerLoggingStatusLogTime() {
  // Milliseconds shown as seconds: 12345 becomes "12.345 sec".
  plat::SetStatusBarText(kPowerStatusBar, 2, "Log Time: " + FormatPowerValue(logTimeMs, 3) + " sec");
}

// Shared by "Stop Log", a recording that could not start and one that a failed write ended. It
// does not touch "show HP" and "clear HP", which stay as they were.
void ShowPowerRecordingStopped() { Enable({kLoadData, kPlay, kStop, kStartLog, kSpanBox}, true); }

// Clears what belongs to a whole run. The channel values are left standing, as the next refresh
// overwrites them.
void ClearPowerResultTexts() {
  for (const ResultPair& r : kRunTimes) plat::SetGadgetText(r.value, "");
  for (const int text : kPeakValueTexts) plat::SetGadgetText(text, "");
  plat::SetGadgetText(kNoteText, "");
}

std::string FormatPowerGaps(const PowerGaps& gaps) {
  // Milliseconds to hundredths of a second, to the nearest.
  const auto hundredths = [](int32_t ms) {
    // Adding 5 with the value's own sign rounds halves away from zero: 1234 gives "1.23", 1235
    // gives "1.24" and -1235 gives "-1.24". The 64-bit sum keeps the largest int32_t from
    // overflowing.
    return FormatPowerValue((int64_t{ms} + (ms < 0 ? -5 : 5)) / 10, 2);
  };
  // Two gaps, the longest of 1240 ms at 8500 ms, read "samples missing: 2 gaps, longest 1.24 s at
  // 8.50 s".
  return "samples missing: " + std::to_string(gaps.count) + (gaps.count == 1 ? " gap" : " gaps") + ", longest " +
         hundredths(gaps.longestMs) + " s at " + hundredths(gaps.longestAtMs) + " s";
}

std::vector<std::string> PowerRunTimesAcrossGaps(const PowerRun& run) {
  std::vector<std::string> names;
  if (!RunTimesFromStandstill(run)) return names;  // no run time is shown
  for (std::size_t k = 0; k < run.marks.size(); ++k) {
    // A mark not yet passed or without a time has no text on show, so it is not named either.
    if (run.marks[k].passed == 1 && run.marks[k].timeMs != 0 && RunTimeAcrossGap(run, k)) {
      names.push_back(kRunTimes[k].text);
    }
  }
  return names;
}

std::string PowerAcrossGapLine(const PowerRun& run) {
  return PowerRunTimesAcrossGaps(run).empty() ? "" : std::string(kAcrossGapSign) + " " + kAcrossGapWords;
}

// At most two lines come out, which is what the note gadget has room for: the line about estimated
// times needs a run from standstill, and the last one appears only for a run without it.
std::vector<std::string> PowerNoteLines(const PowerRun& run) {
  std::vector<std::string> lines;
  if (run.gaps.count > 0) lines.push_back(FormatPowerGaps(run.gaps));
  if (std::string acrossGap = PowerAcrossGapLine(run); !acrossGap.empty()) lines.push_back(std::move(acrossGap));
  if (!RunTimesFromStandstill(run)) lines.push_back(kNoStandstillWords);
  return lines;
}

std::string PowerNoteText(const PowerRun& run) {
  std::string text;
  // The line break goes before every line but the first, so the text neither begins nor ends with
  // one.
  for (const std::string& line : PowerNoteLines(run)) text += (text.empty() ? "" : "\n") + line;
  return text;
}

void RefreshPowerNoteText() { plat::SetGadgetText(kNoteText, PowerNoteText(ProgramPowerRun())); }

// Reads the run as the playback left it, so callers use it before another playback resets the run.
// Without a gap nothing is reported.
void ReportPowerPlaybackGaps() {
  const PowerRun& run = ProgramPowerRun();
  if (run.gaps.count == 0) return;
  std::string line = FormatPowerGaps(run.gaps) + " (bridged up to " + FormatPowerValue(kPowerGapBridgeMaxMs, 3) +
                     " s, computed afresh after longer ones)";
  const std::vector<std::string> estimated = PowerRunTimesAcrossGaps(run);
  // The first name follows "; " and the explaining words with a colon, later ones a comma, as in
  // "0-60, 0-80".
  for (std::size_t k = 0; k < estimated.size(); ++k) line += (k == 0 ? std::string("; ") + kAcrossGapWords + ": " : ", ") + estimated[k];
  ReportProblem("played power run", powerLogFolder + powerLogFileName, line);
}

intptr_t OpenPowerLoggingWindow() {
  // Opened invisible and shown only when all gadgets and the status bar exist, so that it is not
  // seen half built.
  const intptr_t handle = plat::OpenWindow(PowerLoggingWindowNo, 0, 0, kWindowWidth, kWindowHeight, kWindowTitle,
                                           plat::WindowCentred | plat::WindowInvisible);
  if (handle == 0) return 0;
  const GadgetRows rows = PowerWindowRows();
  if (!CreateGadgetRows(rows)) {
    // A window that did not get all its gadgets is closed again, and 0 tells the caller that
    // nothing was opened.
    plat::CloseWindow(PowerLoggingWindowNo);
    return 0;
  }
  // The channel boxes write white on their channel's colour.
  for (const ChannelRow& c : kChannels) plat::SetControlColour(c.checkBox, 0xFFFFFF, c.boxColour);
  CreateStatusBarFields(kPowerStatusBar, PowerLoggingWindowNo, kPowerStatusWidths);
  plat::ShowWindow(PowerLoggingWindowNo);
  return handle;
}

void StartPowerLoggingWindowTimer() {
  plat::AddWindowTimer(PowerLoggingWindowNo, kTimerId, kTimerPeriodMs, OnPowerLoggingWindowTimer);
}

void StopPowerLoggingWindowTimer() { plat::RemoveWindowTimer(PowerLoggingWindowNo, kTimerId); }

// The window loop is handed the four steps as callbacks: open builds the gadgets, start fills them
// and starts the timer, onEvent runs until it returns true, and stop ends any recording or
// playback.
int RunPowerLoggingWindow(int caller) {
  WindowLoopDef def;
  def.window = PowerLoggingWindowNo;
  def.open = OpenPowerLoggingWindow;
  def.start = StartWindow;
  def.stop = StopWindow;
  def.onEvent = OnEvent;
  RunWindowLoop(def, caller);
  // Freed after the loop has returned, because the timer and the handlers draw on these images
  // while the window runs.
  FreeChartImages();
  return 0;
}

}  // namespace k29
