// The recording and playback engine on file number 1; see log_session.h.
#include "logging/log_session.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>

#include "core/calibration.h"
#include "core/map_file.h"
#include "core/program_state.h"
#include "core/settings_file.h"
#include "ecu_link/ecu_clock_restart.h"
#include "ecu_link/link_state.h"
#include "ecu_link/live_values.h"
#include "ecu_link/senders.h"
#include "live/gauge_catalogue.h"
#include "live/gauge_faces.h"
#include "logging/log_file.h"
#include "logging/log_file_io.h"
#include "logging/logging_state.h"
#include "logging/usb_log.h"
#include "platform/host.h"
#include "tuning/dial_gauges.h"
#include "tuning/tuning_state.h"

namespace k29 {

int32_t PlaybackSlow = 0;
int32_t SlowPlaybackTick = 0;
std::string logFolder;
int32_t LogPlayRecordCounter = 0;
int32_t LogPlayBarScale = 0;
int32_t previousLogTimeMs = 0;
int32_t savedEcuHasClock = 0;

namespace {

namespace fs = std::filesystem;

//                      host                  timeBefore offline                 newTime count  skip   steps  limit  after  draw
constexpr std::array<LogHostPreset, 4> kPresets{{
    {LogHost::TuningStrip,   false, OfflineTime::FromCounter, true,  true,  true,  true,  true,  false, true},
    {LogHost::RealTimeStrip, false, OfflineTime::FromCounter, false, false, false, true,  true,  false, true},
    {LogHost::GaugeWindow,   false, OfflineTime::Unchanged,   false, false, false, false, true,  false, true},
    {LogHost::DataLogging,   true,  OfflineTime::PlusTick,    false, true,  true,  true,  false, true,  false},
}};

const LogSessionView* view = nullptr;
bool windowSession = false;
bool writeFailTold = false;
// A single step was read on the strips; the count is lowered on the next tick, after the
// host's conversions have shown it.
bool stepShownPending = false;

void ShowPosition(int percent) {
  if (view != nullptr && view->position != nullptr) view->position(percent);
}
void ShowTime(const std::string& text) {
  if (view != nullptr && view->timeText != nullptr) view->timeText(text);
}

int32_t Percent(int64_t part, int64_t whole) {
  if (whole <= 0) return 0;
  int64_t p = part * 100 / whole;
  return static_cast<int32_t>(p < 0 ? 0 : (p > 100 ? 100 : p));
}

int32_t OfflineTimeMs(int32_t counter) {
  const int64_t correction = TimerCorrection > 0 ? TimerCorrection : kDefaultTimerCorrection;
  return static_cast<int32_t>(int64_t{counter} * 10000 / correction);
}

// Record count and duration into the header, then the file is closed; a header that
// could not be written is reported.
void FinaliseRecording() {
  if (LoggingActive == 1) {
    LoggingActive = 0;
    if (!CloseRecording(LogPlayRecordCounter, logTimeMs)) ReportLogFile1Problem(kLogWriteProblem);
  }
  LoggingActive = 0;
}

// Ends a running or paused playback without telling the view (the caller ends it).
void ClosePlayback() {
  const bool was = PlaybackRunning == 1 || PlaybackPaused == 1;
  PlaybackRunning = 0;
  PlaybackPaused = 0;
  PlaybackStepCount = 0;
  stepShownPending = false;
  if (was) LogFile1.Close();
}

void EndPlayback(int& result) {
  const bool was = PlaybackRunning == 1 || PlaybackPaused == 1;
  PlaybackRunning = 0;
  PlaybackPaused = 0;
  PlaybackSlow = 0;
  SlowPlaybackTick = 0;
  PlaybackStepCount = 0;
  stepShownPending = false;
  LogFile1.Close();
  EcuHasClock = savedEcuHasClock;
  if (was) {
    result |= kLogTickPlaybackEnded;
    RestartLiveStreamIfStopped();
    if (view != nullptr && view->playbackEnded != nullptr) view->playbackEnded();
  }
}

void RecordingStep(const LogHostPreset& p, int& result) {
  // A record stamped by the ECU clock waits until the clock restarted by "Reset Timer"
  // shows in the live stream: one stamped before would run the log's time backwards.
  if (EcuConnected != 0 && LiveClockRestart.Held()) return;
  LogPlayBarScale = (LogPlayRecordCounter / 600 + 1) * 600;
  // The ECU clock while connected, else the host's own time, by the one rule of every
  // recording: the times never fall.
  auto setTime = [&] {
    logTimeMs = LogRecordingClock.Next(CurrentRecordingTimeSource(p.offlineTime, OfflineTimeMs(LogPlayRecordCounter)));
  };
  if (p.timeBeforeWrite) setTime();
  if (!p.writeOnlyNewTime || logTimeMs != previousLogTimeMs) {
    if (p.countRecordNumber) ++Live.logRecordNumber;
    if (!WriteLogRecord()) {
      // A failed write ends the recording with the whole records the file holds, and says so.
      // The header's duration is what "Stop Log" after the last of them would have written; a
      // file that lost its name kept this record whole, a full disk cut it.
      const FailedRecordTimes times{LogPlayRecordCounter, logTimeMs,
                                    p.timeBeforeWrite ? previousLogTimeMs : logTimeMs};
      EndRecordingAfterWriteFailure(static_cast<int64_t>(LogRecordLongs(logRecordFirmwareVersion)) * 4, times);
      result |= kLogTickRecordingEnded;
      if (view != nullptr && view->recordingEnded != nullptr) view->recordingEnded();
      if (!writeFailTold && view != nullptr && view->writeFailed != nullptr) view->writeFailed();
      writeFailTold = true;
      return;
    }
    ++LogPlayRecordCounter;
    result |= kLogTickWrote;
  }
  previousLogTimeMs = logTimeMs;
  ShowPosition(Percent(LogPlayRecordCounter, LogPlayBarScale));
  if (!p.timeBeforeWrite) setTime();
  ShowTime(LogSecondsText(logTimeMs));
  if (p.recordLimit && LogPlayRecordCounter > kLogRecordLimit) {
    FinaliseRecording();
    result |= kLogTickRecordingEnded;
    if (view != nullptr && view->recordingEnded != nullptr) view->recordingEnded();
  }
}

// Plays one record; false at the end of the log (the caller ends the playback).
bool PlayOneRecord(bool skipRepeated) {
  if (UsbLogPlaying == 1) {
    if (usbLogRecordIndex >= usbLogRecordCount || LogFile1.AtEnd()) return false;
    ReadUsbLogRecord();
    ShowPosition(Percent(usbLogRecordIndex, usbLogRecordCount));
    ++usbLogRecordIndex;
    logTimeMs = Live.ecuTimeMs - usbLogStartMs;
  } else {
    if (LogFile1.AtEnd()) return false;
    previousLogTimeMs = logTimeMs;
    if (!ReadLogRecord()) return false;
    if (skipRepeated && LogPlayRecordCounter > 0 && logTimeMs == previousLogTimeMs &&
        !LogFile1.AtEnd()) {
      if (!ReadLogRecord()) return false;
    }
    ShowPosition(Percent(LogPlayRecordCounter, LogPlayBarScale));
    ++LogPlayRecordCounter;
  }
  ShowTime(" " + LogSecondsText(logTimeMs));
  return true;
}

void PlaybackStep(const LogHostPreset& p, int& result) {
  if (PlaybackRunning != 1) return;
  if (EcuConnected != 0) {
    EndPlayback(result);
    return;
  }
  if (PlaybackPaused == 0) {
    if (PlaybackSlow == 1) {
      if (++SlowPlaybackTick <= 1) return;
      SlowPlaybackTick = 0;
    }
    if (PlayOneRecord(p.skipRepeatedTime)) result |= kLogTickRead;
    else EndPlayback(result);
    return;
  }
  if (!p.singleSteps || PlaybackStepCount <= 0) return;
  const bool lowerNextTick = !p.sampleAfterRead;
  if (lowerNextTick && stepShownPending) {
    // This tick's conversions showed the stepped record.
    stepShownPending = false;
    --PlaybackStepCount;
    return;
  }
  if (!PlayOneRecord(false)) {
    EndPlayback(result);
    return;
  }
  result |= kLogTickRead;
  if (lowerNextTick) stepShownPending = true;
  else --PlaybackStepCount;
}

}  // namespace

const LogHostPreset& LogHostPresetOf(LogHost host) {
  return kPresets[static_cast<std::size_t>(host) % kPresets.size()];
}

void SetLogSessionView(const LogSessionView* v) { view = v; }

std::string LogSecondsText(int64_t ms) { return FormatScaledValue(ms / 10, 2) + " sec"; }

int LogSessionTick(LogHost host, void (*onSample)()) {
  const LogHostPreset& p = LogHostPresetOf(host);
  int result = 0;
  // A paused playback without a pending step holds its values. The display windows go on
  // drawing them every tick (their conversions change nothing while paused, so edits, tab
  // changes and view turns still show); the data logging window draws only what it reads.
  const bool held = PlaybackRunning == 1 && PlaybackPaused == 1 && PlaybackStepCount <= 0;
  const bool sample = !held || p.drawWhilePaused;
  // While paused, a drawing moves the gauges' peaks only when it shows a record a single
  // step has just played: one step, one advance, as a played tick; the other drawings show
  // the values standing still and hold the peaks.
  auto runSample = [&](bool showsSteppedRecord) {
    if (sample && onSample != nullptr) {
      const HeldGaugePeaks peaks(PlaybackRunning == 1 && PlaybackPaused == 1 && !showsSteppedRecord);
      onSample();
      result |= kLogTickSampled;
    }
  };
  const bool playing = PlaybackRunning == 1;
  // Drawn before the read, a stepped record shows on the tick after the one that read it.
  if (!p.sampleAfterRead || !playing) runSample(stepShownPending);
  if (LoggingActive == 1) RecordingStep(p, result);
  PlaybackStep(p, result);
  if (p.sampleAfterRead && playing) runSample((result & kLogTickRead) != 0);
  return result;
}

std::string NextLogFileName() {
  for (int n = 1;; ++n) {
    std::string name = mapFileStem + "_" + std::to_string(n) + ".log";
    std::error_code ec;
    if (!fs::exists(fs::path(BaseFolder + name), ec)) return name;
  }
}

bool StartLogRecording(LogHost host) {
  (void)host;
  if (LoggingActive == 1) return true;
  logFileName = NextLogFileName();
  logFolder = BaseFolder;
  logFileExtension = "log";
  if (!CreateLogFileWithHeader(logFolder + logFileName)) {
    LoggingActive = 0;
    ReportLogFile1Problem(kLogCreateProblem);
    return false;
  }
  LoggingActive = 1;
  writeFailTold = false;
  Live.logRecordNumber = 0;
  LogPlayRecordCounter = 0;
  logTimeMs = 0;
  previousLogTimeMs = -1;  // the first tick always writes
  logStartEcuTimeMs = Live.ecuTimeMs;
  LogRecordingClock.Begin(logTimeMs, Live.ecuTimeMs);
  return true;
}

void StopLogRecording() { FinaliseRecording(); }

LogOpenResult OpenLogForPlayback(const std::string& folder, const std::string& name) {
  LogFile1.Close();
  if (!LogFile1.OpenRead(folder + name)) return LogOpenResult::NotOpened;
  LogPlayBarScale = LogFile1.ReadLong();
  loadedLogDurationMs = LogFile1.ReadLong();
  const std::string title = LogFile1.ReadLine();
  LogPlayRecordCounter = 0;
  stepShownPending = false;
  if (title == kUsbLogFileTitle) {
    OpenUsbLog();
    UsbLogPlaying = 1;
    return LogOpenResult::UsbLog;
  }
  const bool rtc = title == kRtcLogFileTitle;
  if (!rtc && title != kLogFileTitle) {
    LogFile1.Close();
    return LogOpenResult::Corrupt;
  }
  UsbLogPlaying = 0;
  EcuHasClock = rtc ? 1 : 0;
  if (!ReadLogFileHeader()) {
    LogFile1.Close();
    EcuHasClock = savedEcuHasClock;
    return LogOpenResult::Corrupt;
  }
  logRecordSize = static_cast<int64_t>(LogRecordLongs(logRecordFirmwareVersion)) * 4;
  const int64_t records = (LogFile1.Size() - firstRecordOffset) / logRecordSize;
  // A header never finalised (count 0) takes its count from the file size.
  if (LogPlayBarScale <= 0) LogPlayBarScale = static_cast<int32_t>(records > 0 ? records : 0);
  LogFile1.Seek(firstRecordOffset);
  return rtc ? LogOpenResult::RtcLog : LogOpenResult::LogFile;
}

LogOpenResult LoadLogData(const std::string& folder, const std::string& name) {
  UsbLogPlaying = 0;
  const LogOpenResult r = OpenLogForPlayback(folder, name);
  if (r == LogOpenResult::LogFile || r == LogOpenResult::RtcLog) {
    ReadLogRecord();
    LogFile1.Seek(firstRecordOffset);
  }
  LogFile1.Close();
  return r;
}

bool LoadUsbLogMapFile() {
  const std::string name = usbLogMapFileName;
  if (IsNoMapFileName(name)) return false;
  const std::string path = BaseFolder + name;
  std::error_code ec;
  if (!fs::is_regular_file(fs::path(path), ec) || fs::file_size(fs::path(path), ec) == 0 || ec) return false;
  std::ifstream in(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ParsedMapFile parsed;
  if (ParseMapFileBytes(bytes, parsed) != MapFileParse::Ok) return false;
  // The name is taken as the log gives it (a plain file name): the file tested is the one read.
  MapFileChoice choice;
  choice.chosen = true;
  choice.folder = BaseFolder;
  choice.fileName = name;
  choice.extension = plat::GetExtensionPart(name);
  choice.stem = name.size() >= 4 ? name.substr(0, name.size() - 4) : std::string();
  ApplyMapFileChoice(choice);
  ReadMapFile();
  InitGaugeRecords();
  InitBarRecords();
  SetupReloadRequest = 1;
  return true;
}

LogOpenResult StartLogPlayback() {
  if (logFileName.empty() || logFileName == " ") return LogOpenResult::NotOpened;
  const LogOpenResult r = OpenLogForPlayback(logFolder, logFileName);
  if (r == LogOpenResult::Corrupt || r == LogOpenResult::NotOpened) return r;
  PlaybackRunning = 1;
  PlaybackPaused = 0;
  PlaybackStepCount = 0;
  SendLiveDataStopUntilRestart();
  return r;
}

void PauseLogPlayback() {
  if (PlaybackRunning != 1) return;
  PlaybackPaused = 1;
}

void ResumeLogPlayback() {
  if (PlaybackRunning != 1) return;
  PlaybackPaused = 0;
  PlaybackStepCount = 0;
  stepShownPending = false;
}

void StepLogPlayback(int direction) {
  if (PlaybackRunning != 1 || PlaybackPaused != 1) return;
  ++PlaybackStepCount;
  if (direction >= 0 || logRecordSize <= 0) return;
  const int64_t first = UsbLogPlaying == 1 ? usbLogFirstRecordPos : int64_t{firstRecordOffset};
  const int64_t pos = LogFile1.Position();
  if (pos > first + logRecordSize) {
    int64_t back = pos - 2 * logRecordSize;
    if (back < first) back = first;
    LogFile1.Seek(back);
    if (UsbLogPlaying == 1) usbLogRecordIndex = usbLogRecordIndex >= 2 ? usbLogRecordIndex - 2 : 0;
    else LogPlayRecordCounter = LogPlayRecordCounter >= 2 ? LogPlayRecordCounter - 2 : 0;
  }
}

std::string SeekLogPlayback(int percent) {
  if (percent < 0) percent = 0;
  if (percent > 100) percent = 100;
  if (PlaybackRunning == 1 && logRecordSize > 0) {
    if (UsbLogPlaying == 1) {
      int64_t index = int64_t{percent} * usbLogRecordCount / 100;
      if (index >= usbLogRecordCount) index = usbLogRecordCount > 0 ? usbLogRecordCount - 1 : 0;
      usbLogRecordIndex = static_cast<int32_t>(index);
      ShowPosition(Percent(index, usbLogRecordCount));
      LogFile1.Seek(usbLogFirstRecordPos + index * logRecordSize);
    } else {
      const int64_t counter = int64_t{percent} * (LogPlayBarScale > 0 ? LogPlayBarScale : 0) / 100;
      LogPlayRecordCounter = static_cast<int32_t>(counter);
      ShowPosition(Percent(counter, LogPlayBarScale));
      LogFile1.Seek(firstRecordOffset + counter * logRecordSize);
    }
  }
  const std::string text = " " + LogSecondsText(int64_t{percent} * loadedLogDurationMs / 100);
  ShowTime(text);
  return text;
}

void StopLogPlayback() {
  LogPlayRecordCounter = 0;
  ClosePlayback();
  EcuHasClock = savedEcuHasClock;
}

int LogPositionPercent() {
  if (UsbLogPlaying == 1 && PlaybackRunning == 1) return Percent(usbLogRecordIndex, usbLogRecordCount);
  return Percent(LogPlayRecordCounter, LogPlayBarScale);
}

void BeginLogWindow() {
  if (!windowSession) savedEcuHasClock = EcuHasClock;
  windowSession = true;
}

void EndLogWindow() {
  FinaliseRecording();
  ClosePlayback();
  RestartLiveStreamIfStopped();
  EcuHasClock = savedEcuHasClock;
  LogPlayPlaybackOn = 0;
  windowSession = false;
}

}  // namespace k29
