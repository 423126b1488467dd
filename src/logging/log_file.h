// The LogFile format: a LogFileHeader followed by LogRecords, on file number 1.
//
// LogFileHeader, in file order:
//   0    recordCount (long; 0 until the recording stops)
//   4    durationMs (long; 0 until the recording stops)
//   8    title line: "K29 PowerLog File" in power-meter mode, else "K29_RTC Log File" when
//        the ECU has a clock, else "K29 Log File"
//        time, date and car lines
//        the CalibrationSnapshot (1831 longs) with firmwareVersion at position 1793
//        the firmware line, only when the stored firmwareVersion is 20 or more
//        the ExtendedSetupTail (4 longs), only when it is 29 or more
//        firstRecordOffset (long): the offset of the byte after itself
//
// LogRecord: 131 longs of LiveValues (kLogRecordSlots below), 6 more (the ECU clock) when
// the stored firmwareVersion is above 29, 5 more (cylinder acceleration) above 30.
//
// The firmwareVersion stored in the header fixes the record layout of the whole file: the
// writer takes it when the header is written and the reader takes it from the header, so
// a firmware change during a recording cannot misalign the records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/problem_report.h"
#include "ecu_link/live_values.h"

namespace k29 {

inline constexpr std::string_view kLogFileTitle = "K29 Log File";
inline constexpr std::string_view kRtcLogFileTitle = "K29_RTC Log File";
inline constexpr std::string_view kPowerLogFileTitle = "K29 PowerLog File";
inline constexpr std::string_view kLogFileErrorTitle = "Error Log File";
inline constexpr std::string_view kCorruptLogFileMessage = "corrupt Log File";
// A recording file that could not be created (or given its header), and one whose write
// failed during the recording.
inline constexpr FileProblem kLogCreateProblem{kLogFileErrorTitle, "Error create Log File",
                                               "Error create Log File"};
inline constexpr FileProblem kLogWriteProblem{kLogFileErrorTitle,
                                              "Error writing Log File, the recording is stopped",
                                              "Error writing Log File"};

// Record lengths in longs by the stored firmware level.
inline constexpr std::size_t kLogRecordBaseLongs = 131;
inline constexpr std::size_t kLogRecordClockLongs = 137;  // firmwareVersion above 29
inline constexpr std::size_t kLogRecordFullLongs = 142;   // firmwareVersion above 30
// The header carries the firmware line from this level on, and the tail from this one.
inline constexpr int32_t kLogFirmwareLineMinVersion = 20;
inline constexpr int32_t kLogTailMinVersion = 29;
// A stored firmwareVersion of 0 is read as this level.
inline constexpr int32_t kLogDefaultFirmwareVersion = 10;
// The window whose firmware and engine texts a header read fills.
inline constexpr int32_t kLogPlayWindowNumber = 12;

// ---- Program-wide values of the open log --------------------------------------------------
extern int32_t firstRecordOffset;
// The stored firmwareVersion of the log being written or read; it decides the record length.
extern int32_t logRecordFirmwareVersion;
// The header's time, date and car lines of a data log, and of a power log.
extern std::string logTimeText;
extern std::string logDateText;
extern std::string logCarName;
extern std::string powerLogTimeText;
extern std::string powerLogDateText;
extern std::string powerLogCarName;

// ---- The LogRecord layout: one table walked by the writer and the reader --------------------
enum class LogSlotKind : uint8_t {
  Member,        // an int32 member of the LiveValues
  Global,        // a program-wide int32 (logTimeMs)
  Reserved,      // written 0, skipped on reading
  Acceleration,  // the float `acceleration`, stored rounded (ties to even)
};

struct LogRecordSlot {
  LogSlotKind kind = LogSlotKind::Reserved;
  int32_t LiveValues::* member = nullptr;
  int32_t* global = nullptr;
  std::string_view name;
};

// The slot engine shared by every record of fixed longs: each slot's value, in order,
// appended as a little-endian long; and the reverse. `afterSlot`, when given, runs after
// the slot of that index has been stored.
void EncodeRecordSlots(std::span<const LogRecordSlot> slots, std::string& out);
void DecodeRecordSlots(std::span<const LogRecordSlot> slots, std::string_view bytes,
                       std::size_t callAfter = static_cast<std::size_t>(-1),
                       void (*afterSlot)() = nullptr);

// The 142 slots in file order.
std::span<const LogRecordSlot> LogRecordLayout();
// Longs per record for a stored firmware level.
std::size_t LogRecordLongs(int32_t firmware);

// ---- Header --------------------------------------------------------------------------------
// The header's title line for the current PowerMeterMode and EcuHasClock.
std::string_view LogFileTitleNow();
// The whole header for the current state, firstRecordOffset included.
std::string BuildLogFileHeaderBytes();

// File 1 is newly created and empty. Packs the SwitchWords, writes the header in one write,
// sets firstRecordOffset and logRecordFirmwareVersion. False when the write failed.
bool WriteLogFileHeader();

// File 1 is positioned directly after the title line. Reads the rest of the header; only
// when all of it is there (firstRecordOffset included) does anything change: the time,
// date and car texts (the powerLog ones while PowerMeterMode is on), the calibration, the
// map and curve values, the sensor calibrations, firmwareVersion (0 read as 10), the tail
// scalars, firstRecordOffset and logRecordFirmwareVersion. The SwitchWords are restored as
// words only, the CompareCopy and change colours are left. While window 12 is current it
// shows the firmware and engine texts. While the tuning window is open it recomputes the
// load and exhaust axes (after the sensor block and the tail are read). Sets
// SetupReloadRequest and SwitchFlagsRefresh. False (nothing changed) for a header that
// ends early: the caller reports kCorruptLogFileMessage. A stored firstRecordOffset before the
// header's end or beyond the file's end is taken as the header's end.
bool ReadLogFileHeader();

// ---- Records -------------------------------------------------------------------------------
// One record from the LiveValues (and logTimeMs) into `out`, for a stored firmware level.
void EncodeLogRecord(std::string& out, int32_t firmware);
// One record of `bytes` (its full length for the firmware level) into the LiveValues.
void DecodeLogRecord(std::string_view bytes, int32_t firmware);

// Appends one record in one write at the current position of file 1, its length by
// logRecordFirmwareVersion. False when the write failed or the file has lost its name on
// disk (LogFile::WriteRecord).
bool WriteLogRecord();
// Reads one record at the current position of file 1 into the LiveValues. A record not
// wholly present is the end of the log: nothing changes and the result is false.
bool ReadLogRecord();

// ---- Creating and ending a recording (a LogFile or a PowerLogFile) ---------------------------
// Creates `path` as file 1 and writes the LogFileHeader for the current state. False when
// either failed: nothing is left behind (a file created is removed) and the failure stays
// with LogFile1 for ReportLogFile1Problem.
bool CreateLogFileWithHeader(const std::string& path);
// Writes the record count and duration over the header's first two longs and closes file 1.
// False when either failed or the file has lost its name on disk (the file is closed all
// the same).
bool CloseRecording(int32_t recordCount, int32_t durationMs);
// After a failed write: cuts file 1 back to its last whole record of `recordBytes` (counted
// from firstRecordOffset), writes the number of records it then holds and `durationMs` (what
// stopping right after the last whole record would have written; 0 when no record is left)
// into the header, and closes it.
bool CloseCutRecording(int64_t recordBytes, int32_t durationMs);
// The header's duration after a record could not be written, by what the file kept of it.
struct FailedRecordTimes {
  int64_t recordsBefore;   // whole records written before it
  int32_t keptMs;          // the duration when the file holds it whole (a file that lost its
                           // name took every byte)
  int32_t cutMs;           // the duration when it was cut (a full disk took part of it)
};
// The one rule for a recording whose record could not be written: LoggingActive is cleared
// first (no later tick writes), the file is cut and closed as CloseCutRecording does with the
// duration `times` gives for what it kept, and then the failure is reported once:
// kLogWriteProblem with the path and the system's reason.
void EndRecordingAfterWriteFailure(int64_t recordBytes, const FailedRecordTimes& times);
// Reports the last failure of file 1 as `problem`, with its path and the system's reason.
void ReportLogFile1Problem(const FileProblem& problem);

}  // namespace k29
