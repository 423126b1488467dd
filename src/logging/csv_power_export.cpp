#include "logging/csv_power_export.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/program_state.h"
#include "logging/log_file.h"
#include "logging/log_session.h"
#include "logging/power_log.h"
#include "logging/power_logging_timer.h"
#include "platform/host.h"

namespace k29 {

namespace {

namespace fs = std::filesystem;

constexpr char kLineEnd[] = "\r\n";
constexpr int kMaxCsvNumber = 100000;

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

std::string FirstFreePowerCsvName(const std::string& folder) {
  for (int n = 1; n <= kMaxCsvNumber; ++n) {
    const std::string name = "K29_" + std::to_string(n) + ".csv";
    if (!plat::FileExists(folder + name)) return name;
  }
  return {};
}

std::string WriteCsvPowerExport(const std::string& folder) {
  const std::string bytes = BuildCsvPowerExport(
      ProgramPowerRun(), CsvPowerHeader{powerLogCarName, powerLogFileName, powerLogDateText, powerLogTimeText});
  const fs::path temporary = fs::path(folder) / ".~K29_power.csv.tmp";
  std::error_code ec;
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return {};
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      out.close();
      fs::remove(temporary, ec);
      return {};
    }
  }
  // A name taken meanwhile is skipped: linking never replaces an existing file.
  std::string written;
  for (int attempt = 0; attempt < 16 && written.empty(); ++attempt) {
    const std::string name = FirstFreePowerCsvName(folder);
    if (name.empty()) break;
    const fs::path target = fs::path(folder) / name;
    fs::create_hard_link(temporary, target, ec);
    if (!ec) {
      written = name;
    } else if (ec != std::errc::file_exists) {
      // A folder without hard links (a memory stick): a plain move to the name just seen free.
      if (!plat::FileExists(target.string())) {
        fs::rename(temporary, target, ec);
        if (!ec) written = name;
      }
      break;
    }
  }
  fs::remove(temporary, ec);
  return written;
}

}  // namespace k29
