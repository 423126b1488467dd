// The PowerLogFile (".plg"): a LogFileHeader written in power-meter mode (title "K29
// PowerLog File") followed by PowerLogRecords of 21 longs (84 bytes): engineRpm,
// vehicleSpeed, afr, tpsPercent, boostKpa, gear, airTemp, itcTemp, exhaustTemp, injTime,
// ignTime, knockPeak, boostPwm, rpmErrorCount, ignErrorCount, four reserved longs (0),
// logRecordNumber, logTimeMs. The header's recordCount and durationMs are written when the
// recording stops.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "logging/log_file.h"

namespace k29 {

inline constexpr std::size_t kPowerLogRecordLongs = 21;
inline constexpr std::size_t kPowerLogRecordBytes = kPowerLogRecordLongs * 4;

std::span<const LogRecordSlot> PowerLogRecordLayout();

// Appends one record from the LiveValues and logTimeMs in one write; false when it failed
// or the file has lost its name on disk (LogFile::WriteRecord).
bool WritePowerLogRecord();
// Reads one record into the same members. A record not wholly present is the end of the
// file: nothing changes and the result is false.
bool ReadPowerLogRecord();

// ---- Recording and playback state ------------------------------------------------------------
extern std::string powerLogFileName;   // no folder; empty: none
extern std::string powerLogFolder;
extern int32_t powerLogTriggered;      // the trigger fired since the recording started
extern int32_t logStartEcuTimeMs;      // subtracted from ecuTimeMs to form logTimeMs
extern int32_t loadedLogRecordCount;   // the played file's header count

// The first free name stem_n.plg (n = 1, 2, ...) in `folder`; empty when none is free.
std::string FirstFreePowerLogName(const std::string& folder, const std::string& stem);

// Creates the next free mapFileStem_n.plg in BaseFolder as file 1 and writes its header in
// power-meter mode; then LoggingActive 1, logRecordNumber and logTimeMs 0, the trigger not
// fired, logStartEcuTimeMs = ecuTimeMs. False (LoggingActive 0, nothing else changed, no
// file left) when the file cannot be created or given its header: "Error create Log File"
// is reported with the path and the reason.
bool StartPowerRecording();
// Writes one record of the running recording; `previousTimeMs` is the log time of the record
// before. A record that cannot be written ends the recording: the file keeps its whole
// records, its header counts them (with the time of the last of them as the duration: this
// record's when the file kept it whole, else `previousTimeMs`) and "Error writing Log File,
// the recording is stopped" is reported; false then (LoggingActive is 0).
bool RecordPowerLogRecord(int32_t previousTimeMs);
// Writes logRecordNumber and logTimeMs as the header's count and duration and closes file
// 1 (when a recording runs); LoggingActive 0.
void StopPowerRecording();

// Records a playback looks through for the run's period.
inline constexpr int64_t kPowerLogScanRecords = 200000;
// The period of the run in file 1 (PowerPeriodFinder over the times of its records from the
// position on, at most kPowerLogScanRecords of them); the position is kept.
int32_t ScanPowerLogPeriodMs();

enum class PowerPlaybackStart { Started, NotOpened, Corrupt };
// Opens folder + name read-only as file 1, reads count and duration into
// loadedLogRecordCount / loadedLogDurationMs, requires the title "K29 PowerLog File" and a
// whole header (read in power-meter mode into the powerLog texts); then SwitchFlagsRefresh,
// PlaybackRunning 1, PlaybackPaused 0 and a fresh power run (PowerRunReset) with the file's
// period (ScanPowerLogPeriodMs), so that gaps in it are found. EcuConnected is
// 0 afterwards in every case; file 1 is closed unless Started.
PowerPlaybackStart StartPowerPlayback(const std::string& folder, const std::string& name);

}  // namespace k29
