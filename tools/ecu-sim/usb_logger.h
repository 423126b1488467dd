// The simulated ECU's own USB logger: writes a UsbLogFile the way the ECU does.
//
// Layout: 8 bytes, the title "K_29 USB Log File" and CR LF, then lines 2 to 9 (line 4 the
// car name, line 6 the MAP file name), then records of ten code lines, then the "AA" line
// with the ECU time of the last record (12 bytes, beginning 38 bytes before the end) and
// the "BC" line with the number of records (26 bytes, the last line). Every code line is
// the code and its fields, padded with blanks to a common length, so all records are the same
// length. Field widths per code, in order:
//   AA 8 3 4 | AB 4 4 4 5 | AC 4 4 4 4 | AD 3 2 1 2 2 2 3 3 | AE 3 4 3 4 4 | AF 3 4 3 4 3
//   AG 3 3 3 3 4 2 | AH 1 1 3 4 4 4 | AI 3 4 3 3 | AJ..AM 4 4 4 4 (AK 1 4 4 3)
//   AN 4 4 3 3 | AO 4 4 4 4 | AP 4 4 4 4 | AQ 2 2 2 2
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ecusim {

// One line of a record: its code and its field values.
struct UsbLogLine {
  std::string code;
  std::vector<int32_t> fields;
};
// Ten lines, "AA" first.
using UsbLogRecord = std::vector<UsbLogLine>;

struct UsbLogContent {
  std::string carName = "Sim Car";
  std::string mapFileName = "sim.map";
  std::vector<UsbLogRecord> records;
};

// The field widths of a code (empty for an unknown code).
std::vector<int> UsbLogFieldWidths(const std::string& code);
// One code line without its line end.
std::string FormatUsbLogLine(const UsbLogLine& line);

// `count` records from the engine model, one every `stepMs` of ECU time starting at
// `startMs`. Lines 1-8 carry AA..AH; lines 9 and 10 go in turn through AI..AQ.
std::vector<UsbLogRecord> UsbLogRecordsFromModel(int count, int32_t startMs = 5000,
                                                 int32_t stepMs = 100);

// The whole file.
std::string BuildUsbLogFile(const UsbLogContent& content);
// Writes the file; false when it cannot be written.
bool WriteUsbLogFile(const std::string& path, const UsbLogContent& content);

}  // namespace ecusim
