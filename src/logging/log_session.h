// The one engine of log recording and playback on file number 1. The timers of the windows
// that host a recording or a playback (the tuning strip, the real-time strip, the gauge
// window and the data logging window) call LogSessionTick once per tick; the windows' buttons
// call the start, stop, open, pause, step and seek operations. Nothing here needs a window:
// an open window installs a LogSessionView to show the position, the time and the ends.
#pragma once

#include <cstdint>
#include <string>

#include "core/program_state.h"  // logFileExtension
#include "logging/logging_state.h"  // PlaybackPaused, PlaybackStepCount
#include "core/printing.h"  // PrintRequest
#include "logging/power_log.h"  // logStartEcuTimeMs
#include "logging/recording_clock.h"  // OfflineTime

namespace k29 {

// ---- Program-wide recording and playback state ----------------------------------------------
extern int32_t PlaybackSlow;
extern int32_t SlowPlaybackTick;
extern std::string logFolder;           // with trailing separator
extern int32_t LogPlayRecordCounter;    // records written, or LogFile records played
extern int32_t LogPlayBarScale;         // full scale of the position bar in records
extern int32_t previousLogTimeMs;
extern int32_t savedEcuHasClock;
// The recording stops after this many records.
inline constexpr int32_t kLogRecordLimit = 36000;

// The hosts whose timers run the engine; each is one row of presets.
enum class LogHost : uint8_t { TuningStrip, RealTimeStrip, GaugeWindow, DataLogging };

struct LogHostPreset {
  LogHost host;
  bool timeBeforeWrite;      // the record carries this tick's time (else the previous tick's)
  OfflineTime offlineTime;   // the time without the ECU (LogRecordingClock keeps every time)
  bool writeOnlyNewTime;     // a record is written only when logTimeMs changed
  bool countRecordNumber;    // logRecordNumber + 1 for every record written
  bool skipRepeatedTime;     // a played record with an unchanged time is passed over
  bool singleSteps;          // a paused playback plays pending single steps
  bool recordLimit;          // the recording stops after kLogRecordLimit records
  bool sampleAfterRead;      // the host's conversions run after the read (else first)
  bool drawWhilePaused;      // a paused playback still runs onSample every tick: the
                             // conversions keep the held values by their own pause rule and
                             // the host draws them, its gauges' peaks held (else onSample
                             // waits for a step)
};

const LogHostPreset& LogHostPresetOf(LogHost host);

// What a tick did (bits of the result of LogSessionTick).
enum LogTickResult : int {
  kLogTickSampled = 1,          // onSample ran
  kLogTickWrote = 2,            // one record written
  kLogTickRead = 4,             // one record played
  kLogTickRecordingEnded = 8,   // the record limit or a failed write ended the recording
  kLogTickPlaybackEnded = 16,   // end of the file, or the ECU connected
};

// The view an open strip or window installs; every member may be null.
struct LogSessionView {
  void (*position)(int percent) = nullptr;           // bar and track bar
  void (*timeText)(const std::string& text) = nullptr;
  void (*recordingEnded)() = nullptr;                // by the limit or a failed write
  void (*playbackEnded)() = nullptr;                 // end of file, or the ECU connected
  // After recordingEnded, once per recording, when a failed write ended it: the failure has
  // been reported; the window shows the state after "Stop Log".
  void (*writeFailed)() = nullptr;
};
void SetLogSessionView(const LogSessionView* view);

// One tick of the host: recording, playback or a single step; `onSample` (the host's
// conversions and displays, may be null) runs where the host runs it. Returns LogTickResult bits.
// While the ECU is connected and the live stream's clock restart is held (LiveClockRestart,
// after the data logging window's "Reset Timer"), a recording stores no record.
int LogSessionTick(LogHost host, void (*onSample)());

// ---- Recording --------------------------------------------------------------------------------
// The first free BaseFolder + mapFileStem + "_" + n + ".log", n from 1.
std::string NextLogFileName();
// Creates the next log file and writes its header. False (LoggingActive 0) when it could
// not be created or given its header: "Error create Log File" is reported with the path
// and the reason, and no file is left. Does nothing and returns true while a recording runs.
// A record that cannot be written during the recording ends it: the file keeps its whole
// records, its header counts them, and "Error writing Log File, the recording is stopped"
// is reported once.
bool StartLogRecording(LogHost host);
// Writes the count and duration into the header and closes the file.
void StopLogRecording();

// ---- Playback ---------------------------------------------------------------------------------
enum class LogOpenResult : uint8_t { LogFile, RtcLog, UsbLog, Corrupt, NotOpened };
// Opens folder + name read-only, reads the header by its title, measures the record size
// and leaves file 1 at the first record. On Corrupt and NotOpened file 1 is closed.
LogOpenResult OpenLogForPlayback(const std::string& folder, const std::string& name);
// "Load Data": clears UsbLogPlaying, opens folder + name, reads the header (the log's
// calibration) and, for a LogFile, its first record into the program, and closes the file
// again. A missing file is NotOpened and nothing is created.
LogOpenResult LoadLogData(const std::string& folder, const std::string& name);
// The MAP file a loaded USB log names (usbLogMapFileName): when the BaseFolder holds it, not
// empty and readable as a MAP file, it becomes the current MAP file and is read, the gauge and
// bar records are refilled and the setup pages reloaded. False (nothing changed, nothing
// created) when the name is none, the file is missing, empty or no MAP file.
bool LoadUsbLogMapFile();
// Opens logFolder + logFileName and starts playing. Corrupt or NotOpened (also for no name)
// when nothing could be played.
LogOpenResult StartLogPlayback();
void PauseLogPlayback();
void ResumeLogPlayback();
// +1: the next record; -1: the record before the one shown last (the next one on the first).
void StepLogPlayback(int direction);
// Positions a paused playback at `percent` of the log; returns the time text.
std::string SeekLogPlayback(int percent);
// Closes the playback (running or paused) and restores EcuHasClock.
void StopLogPlayback();
// The position of the current recording or playback in percent of its bar scale.
int LogPositionPercent();

// A window that records or plays opens and ends a session: EcuHasClock is saved once at
// the start; at the end a recording is finalised, a playback closed, EcuHasClock restored.
void BeginLogWindow();
void EndLogWindow();

// "12.34 sec" for a time in ms, locale-free.
std::string LogSecondsText(int64_t ms);

}  // namespace k29
