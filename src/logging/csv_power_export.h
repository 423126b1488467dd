// The CSV file of a played power run: the played file's car, name, date and time, an empty
// line, the column header and one row per computed sample, lines ended by CR LF, fields
// separated by "," without blanks, numbers the same in every locale. A sample without a
// power and torque figure (kNoPowerFigure) has its row with those two fields empty.
#pragma once

#include <string>

#include "logging/power_computation.h"

namespace k29 {

struct CsvPowerHeader {
  std::string carName, fileName, dateText, timeText;
};

// The whole file for `run` (its samples 0 ... sampleCount − 1).
std::string BuildCsvPowerExport(const PowerRun& run, const CsvPowerHeader& header);

// The folder the export goes to: the data log's folder, BaseFolder while none is set.
std::string PowerCsvFolder();
// "K29_n.csv" with the smallest n >= 1 that names no file in `folder`; empty when none is free.
std::string FirstFreePowerCsvName(const std::string& folder);

// Writes the export of the program's power run into `folder` under its first free name, as
// every CSV export is written (WriteCsvExportFile): an existing file is never overwritten, a
// half-written export never carries the name, and a failure is reported. Returns the name
// written, empty when nothing could be written.
std::string WriteCsvPowerExport(const std::string& folder);

}  // namespace k29
