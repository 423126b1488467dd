#include "logging/csv_power_export.h"

#include <algorithm>

#include "core/program_state.h"
#include "logging/csv_log_export.h"
#include "logging/log_file.h"
#include "logging/log_session.h"
#include "logging/power_log.h"
#include "logging/power_logging_timer.h"

namespace k29 {

namespace {

constexpr char kLineEnd[] = "\r\n";

// One column: the buffer it reads, the decimals it is written with (the value is divided
// by 10^decimals: times in ms become seconds with decimals 4 after a factor of 10), and
// whether it is the difference to the row before ("0" in row 0).
struct CsvColumn {
  const char* title;
  PowerBuffer buffer;
  int64_t factor;
  int decimals;
  bool difference;
};

constexpr CsvColumn kColumns[] = {
    {"  time", kTimeSamples, 10, 4, false},
    {"time diff", kTimeSamples, 10, 4, true},
    {"   rpm", kSmoothedRpmSamples, 1, 0, false},
    {" km/h av", kSmoothedSpeedSamples, 1, 1, false},
    {"  kmh", kSpeedSamples, 1, 1, false},
    {"  kmh-diff", kSpeedSamples, 1, 1, true},
    {" Power [HP]", kPowerSamples, 1, 0, false},
    {" Torque [Nm]", kTorqueSamples, 1, 0, false},
    {"  gear", kGearSamples, 1, 0, false},
    {" boost", kBoostSamples, 1, 0, false},
    {"   tps", kTpsSamples, 1, 0, false},
    {"   A/F", kAfrSamples, 1, 1, false},
    {" Air-Temp", kAirTempSamples, 1, 1, false},
    {" ITC-Temp", kItcTempSamples, 1, 1, false},
};

std::string Cell(const PowerRun& run, const CsvColumn& c, int32_t i) {
  // A sample without a power or torque figure leaves its field empty; the row keeps it.
  if (!HoldsPowerFigure(run, c.buffer, i)) return "";
  int64_t v = run.At(c.buffer, i);
  if (c.difference) {
    if (i == 0) return "0";
    v -= run.At(c.buffer, i - 1);
  }
  return FormatPowerValue(v * c.factor, c.decimals);
}

}  // namespace

std::string BuildCsvPowerExport(const PowerRun& run, const CsvPowerHeader& header) {
  std::string out = header.carName + "," + header.fileName + "," + header.dateText + "," + header.timeText + kLineEnd;
  out += kLineEnd;
  for (const CsvColumn& c : kColumns) {
    if (&c != kColumns) out += ",";
    out += c.title;
  }
  out += kLineEnd;
  for (const int32_t* b : run.buffers) {
    if (b == nullptr) return out;
  }
  const int32_t rows = std::clamp(run.sampleCount, 0, kPowerSampleCapacity + 1);
  for (int32_t i = 0; i < rows; ++i) {
    for (const CsvColumn& c : kColumns) {
      if (&c != kColumns) out += ",";
      out += Cell(run, c, i);
    }
    out += kLineEnd;
  }
  return out;
}

std::string PowerCsvFolder() { return logFolder.empty() ? BaseFolder : logFolder; }

std::string FirstFreePowerCsvName(const std::string& folder) { return NextCsvLogExportName(folder); }

std::string WriteCsvPowerExport(const std::string& folder) {
  return WriteCsvExportFile(folder, BuildCsvPowerExport(ProgramPowerRun(), CsvPowerHeader{powerLogCarName, powerLogFileName,
                                                                                          powerLogDateText, powerLogTimeText}));
}

}  // namespace k29
