// The CsvLogExport; see csv_log_export.h.
#include "logging/csv_log_export.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "ecu_link/live_values.h"
#include "logging/log_channels.h"
#include "logging/log_file.h"
#include "logging/logging_state.h"

namespace k29 {

std::vector<CsvLogRow> csvLogRows;

namespace {

namespace fs = std::filesystem;

constexpr const char* kLineEnd = "\r\n";
// A free name is looked for again when another file took it meanwhile; never for ever.
constexpr int kNameAttempts = 1000;

std::string Tenths(int32_t value) { return LogChannelValueText(value, 1); }

bool WriteWhole(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return !out.fail();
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
  for (int n = 1;; ++n) {
    std::string name = "K29_" + std::to_string(n) + ".csv";
    std::error_code ec;
    if (!fs::exists(fs::path(folder + name), ec) && !ec) return name;
    if (n == INT32_MAX) return {};
  }
}

std::string WriteCsvLogExport(const std::string& folder) {
  const std::string bytes = CsvLogExportBytes(logCarName, logFileName, logDateText, logTimeText, csvLogRows);
  const fs::path temp = fs::path(folder + "K29_export.csv.tmp");
  if (!WriteWhole(temp, bytes)) {
    std::error_code ec;
    fs::remove(temp, ec);
    return {};
  }
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string name = NextCsvLogExportName(folder);
    if (name.empty()) break;
    const fs::path target = fs::path(folder + name);
    std::error_code ec;
    // A hard link never replaces a file: it fails when another took the name meanwhile.
    fs::create_hard_link(temp, target, ec);
    if (!ec) {
      fs::remove(temp, ec);
      return name;
    }
    if (fs::exists(target, ec)) continue;
    // A file system without hard links: rename, the name having just been found free.
    fs::rename(temp, target, ec);
    if (!ec) return name;
    break;
  }
  std::error_code ec;
  fs::remove(temp, ec);
  return {};
}

}  // namespace k29
