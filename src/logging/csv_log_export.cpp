// The CsvLogExport; see csv_log_export.h.
#include "logging/csv_log_export.h"

#include <filesystem>
#include <system_error>

#include "ecu_link/live_values.h"
#include "logging/log_channels.h"
#include "logging/log_file.h"
#include "logging/log_file_io.h"
#include "logging/logging_state.h"

namespace k29 {

std::vector<CsvLogRow> csvLogRows;

namespace {

namespace fs = std::filesystem;

constexpr const char* kLineEnd = "\r\n";
// A free name is looked for again when another file took it meanwhile; never for ever.
constexpr int kNameAttempts = 1000;
constexpr int kMaxCsvNumber = 100000;
constexpr const char* kTemporaryName = "K29_export.csv.tmp";

std::string Tenths(int32_t value) { return LogChannelValueText(value, 1); }

// The whole of `bytes` into a new `path`, each write and the close checked; false with the
// system's reason, the partial file removed.
bool WriteWhole(const std::string& path, std::string_view bytes, std::string& reason) {
  LogFile out;
  const bool written = out.Create(path) && out.Write(bytes);
  const bool closed = out.Close();
  if (written && closed) return true;
  reason = out.LastErrorText();
  std::error_code ec;
  fs::remove(fs::path(path), ec);
  return false;
}

}  // namespace

void AddCsvLogRowFromLiveValues() {
  csvLogRows.push_back(CsvLogRow{logTimeMs, Live.vehicleSpeed, Live.gearSpeed, Live.gear, Live.engineRpm,
                                 Live.boostKpa, Live.tpsPercent, Live.afr});
}

std::string CsvLogRowText(const CsvLogRow& row) {
  return Tenths(row.logTimeMs) + "," + Tenths(row.vehicleSpeed) + "," + Tenths(row.gearSpeed) + "," +
         std::to_string(row.gear) + "," + std::to_string(row.engineRpm) + "," + std::to_string(row.boostKpa) +
         "," + std::to_string(row.tpsPercent) + "," + Tenths(row.afr);
}

std::string CsvLogExportBytes(const std::string& carName, const std::string& logName, const std::string& dateText,
                              const std::string& timeText, const std::vector<CsvLogRow>& rows) {
  std::string bytes = carName + "," + logName + "," + dateText + "," + timeText + kLineEnd;
  bytes += kLineEnd;
  bytes += std::string(kCsvLogHeadings) + kLineEnd;
  for (const CsvLogRow& row : rows) bytes += CsvLogRowText(row) + kLineEnd;
  return bytes;
}

std::string NextCsvLogExportName(const std::string& folder) {
  for (int n = 1; n <= kMaxCsvNumber; ++n) {
    std::string name = "K29_" + std::to_string(n) + ".csv";
    std::error_code ec;
    const bool exists = fs::exists(fs::path(folder + name), ec);
    if (ec) return {};
    if (!exists) return name;
  }
  return {};
}

std::string WriteCsvExportFile(const std::string& folder, std::string_view bytes) {
  std::string name = NextCsvLogExportName(folder);
  const std::string temp = folder + kTemporaryName;
  std::string reason;
  auto fail = [&] {
    std::error_code ec;
    fs::remove(fs::path(temp), ec);
    ReportFileProblem(kCsvWriteProblem, folder + (name.empty() ? std::string("K29_n.csv") : name), reason);
    return std::string();
  };
  if (name.empty()) {
    reason = "no free file name";
    return fail();
  }
  if (!WriteWhole(temp, bytes, reason)) return fail();
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    name = NextCsvLogExportName(folder);
    if (name.empty()) {
      reason = "no free file name";
      break;
    }
    const fs::path target = fs::path(folder + name);
    std::error_code ec;
    // A hard link never replaces a file: it fails when another took the name meanwhile.
    fs::create_hard_link(fs::path(temp), target, ec);
    if (!ec) {
      fs::remove(fs::path(temp), ec);
      return name;
    }
    if (fs::exists(target, ec)) continue;
    // A file system without hard links: rename, the name having just been found free.
    fs::rename(fs::path(temp), target, ec);
    if (!ec) return name;
    reason = ec.message();
    break;
  }
  return fail();
}

std::string WriteCsvLogExport(const std::string& folder) {
  return WriteCsvExportFile(folder,
                            CsvLogExportBytes(logCarName, logFileName, logDateText, logTimeText, csvLogRows));
}

}  // namespace k29
