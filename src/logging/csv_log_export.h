// The CsvLogExport: a comma-separated text file written beside a played log when its
// playback is stopped, "K29_<n>.csv" at the first free n in the log's folder.
//
// Line 1 names the car, the log file, its date and time; line 2 is empty; line 3 holds
// the column headings; then one row per record the playback showed. Every line ends in
// CR LF; texts are written as they are, without quoting.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/problem_report.h"

namespace k29 {

inline constexpr const char* kCsvLogHeadings = "  time,  km/h,km/h_calc,  gear,   rpm, boost,   tps,   A/F";

// The columns of one row, in stored units: the log time in ms, the two speeds and the
// air/fuel ratio in tenths.
struct CsvLogRow {
  int32_t logTimeMs = 0;
  int32_t vehicleSpeed = 0;
  int32_t gearSpeed = 0;
  int32_t gear = 0;
  int32_t engineRpm = 0;
  int32_t boostKpa = 0;
  int32_t tpsPercent = 0;
  int32_t afr = 0;
};

// The rows of the playback running now, one per record shown.
extern std::vector<CsvLogRow> csvLogRows;
// Adds a row of the live values as they stand (after a record was read and converted).
void AddCsvLogRowFromLiveValues();

// One row's text without its line end: the time column is logTimeMs / 10, the speeds and
// the ratio / 10, each divided in single precision and printed with one decimal; the
// others are decimal integers.
std::string CsvLogRowText(const CsvLogRow& row);
// The whole file: lines 1-3 and the rows.
std::string CsvLogExportBytes(const std::string& carName, const std::string& logName,
                              const std::string& dateText, const std::string& timeText,
                              const std::vector<CsvLogRow>& rows);

// The first "K29_<n>.csv" (n from 1) that does not exist in `folder` (with its separator);
// empty when none is free or the folder cannot be looked into.
std::string NextCsvLogExportName(const std::string& folder);

// An export that could not be written.
inline constexpr FileProblem kCsvWriteProblem{"Error CSV File", "Error writing CSV File", "Error writing CSV File"};

// Writes `bytes` into `folder` under the first free "K29_<n>.csv" (both exports, the data
// log's and the power run's, are written by it). The bytes go to a temporary file first,
// every write and the close checked, which takes its free name only when complete: an
// existing file is never overwritten and no partial file ever carries the name. Returns the
// name written; on failure the temporary file is removed, kCsvWriteProblem is reported
// with the path and the system's reason, and the result is "".
std::string WriteCsvExportFile(const std::string& folder, std::string_view bytes);

// Writes the export of the played log (logCarName, logFileName, logDateText, logTimeText,
// csvLogRows) into `folder` with WriteCsvExportFile.
std::string WriteCsvLogExport(const std::string& folder);

}  // namespace k29
