// The UsbLogFile: the text log the ECU writes on its own USB logger, played back by the
// log play strip and the data logging window. Read only.
//
// Layout: 8 bytes (read as the two header longs by the opening window), the title
// "K_29 USB Log File" as the rest of line 1, lines 2-3 unused, line 4 the car name, line 5
// unused, line 6 the MAP file the ECU was running, lines 7-9 unused, then records of ten
// lines each. The line that begins 38 bytes before the end is "AA" + the ECU time of the
// last sample, the one 26 bytes before the end "BC" + the number of records.
//
// A line is a two-letter code ("AA" .. "AQ", upper case, at the very start) followed by
// fixed-width decimal fields; kUsbLogCodes gives each field's place and member.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "ecu_link/live_values.h"

namespace k29 {

inline constexpr std::string_view kUsbLogFileTitle = "K_29 USB Log File";
inline constexpr std::size_t kUsbLogRecordLines = 10;
// The tail lines begin this many bytes before the end of the file.
inline constexpr int64_t kUsbLogLastTimeFromEnd = 38;
inline constexpr int64_t kUsbLogCountFromEnd = 26;

// One field: 1-based position and width in the line with its code removed; a null
// member parses the field and discards it.
struct UsbLogField {
  std::size_t position;
  std::size_t width;
  int32_t LiveValues::* member;
};

inline constexpr std::size_t kUsbLogMaxFields = 8;
struct UsbLogCode {
  std::string_view code;
  std::size_t fieldCount;
  UsbLogField fields[kUsbLogMaxFields];
};

// The codes in the order they are tested.
std::span<const UsbLogCode> UsbLogCodes();

// ---- Program-wide values of an open UsbLogFile --------------------------------------------
extern int64_t usbLogFirstRecordPos;   // byte offset of the first record
extern int32_t usbLogStartMs;          // ECU time of the first record
extern int32_t usbLogRecordCount;      // from the "BC" line; never negative
extern int32_t usbLogRecordIndex;      // records played so far
extern int64_t logRecordSize;          // byte length of the first record
extern int32_t loadedLogDurationMs;    // last sample time minus usbLogStartMs
extern int32_t UsbLogPlaying;          // the playback timers read UsbLogRecords
// Line 6 when it is a plain file name as it stands, else " ". Never becomes mapFileName
// here: the playing window decides whether that MAP file is loaded.
extern std::string usbLogMapFileName;

// Stores the fields of one line into the LiveValues; a line that does not start with one
// of the codes exactly changes nothing.
void ParseUsbLogLine(std::string_view line);

// Reads the next ten lines of file 1, parses them in order, then lowers knockPeak to
// 8/10 of itself and raises it to the largest cylinder knock value above that.
void ReadUsbLogRecord();

// The opening steps, once the title line matched: sets EcuHasClock to 0 and UsbLogPlaying
// (the caller keeps the EcuHasClock to restore), reads the car name into logCarName, line 6
// into usbLogMapFileName, the first record's start time and size, the duration and the
// record count from the tail lines (0 when the file is too short for them), sets
// usbLogRecordIndex to 0 and leaves file 1 at the first record.
void OpenUsbLog();

}  // namespace k29
