/*
 * Samples the engine model into records, lays them out as fixed-width text and writes the whole
 * log from memory in one go. One width table serves both ends: it tells the model how many filler
 * values a code needs and the formatter how wide each field is. With every field at its width, a
 * code line takes 22 bytes with its line end and a record 220.
 */
#include "ecu-sim/usb_logger.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "ecu-sim/ecu_lines.h"
#include "ecu-sim/ecu_live.h"

namespace ecusim {

namespace {

const std::map<std::string, std::vector<int>>& Widths() {
  static const std::map<std::string, std::vector<int>> widths = {
      {"AA", {8, 3, 4}},          {"AB", {4, 4, 4, 5}},      {"AC", {4, 4, 4, 4}},
      {"AD", {3, 2, 1, 2, 2, 2, 3, 3}},                      {"AE", {3, 4, 3, 4, 4}},
      {"AF", {3, 4, 3, 4, 3}},    {"AG", {3, 3, 3, 3, 4, 2}}, {"AH", {1, 1, 3, 4, 4, 4}},
      {"AI", {3, 4, 3, 3}},       {"AJ", {4, 4, 4, 4}},      {"AK", {1, 4, 4, 3}},
      {"AL", {4, 4, 4, 4}},       {"AM", {4, 4, 4, 4}},      {"AN", {4, 4, 3, 3}},
      {"AO", {4, 4, 4, 4}},       {"AP", {4, 4, 4, 4}},      {"AQ", {2, 2, 2, 2}},
  };
  return widths;
}

// Characters after the code on every line: the longest field list (AD, AG) takes 18.
constexpr size_t kLineBodyLength = 18;

// Rounds to the nearest integer, halves away from zero (2.5 gives 3); a plain cast would cut the
// fraction.
int32_t R(double v) { return static_cast<int32_t>(std::lround(v)); }

}  // namespace

std::vector<int> UsbLogFieldWidths(const std::string& code) {
  const auto it = Widths().find(code);
  return it == Widths().end() ? std::vector<int>{} : it->second;
}

std::string FormatUsbLogLine(const UsbLogLine& line) {
  std::string body;
  const std::vector<int> widths = UsbLogFieldWidths(line.code);
  for (size_t i = 0; i < widths.size(); ++i) {
    // The widths set the number of fields: missing values go out as 0, surplus ones are dropped,
    // and an unknown code leaves only blanks.
    body += FixedField(i < line.fields.size() ? line.fields[i] : 0, widths[i]);
  }
  // Pads but never cuts: AA fills 8 + 3 + 4 = 15 characters and gets 3 blanks. The test also keeps
  // the unsigned subtraction from wrapping.
  if (body.size() < kLineBodyLength) body += std::string(kLineBodyLength - body.size(), ' ');
  return line.code + body;
}

std::vector<UsbLogRecord> UsbLogRecordsFromModel(int count, int32_t startMs, int32_t stepMs) {
  static const char* const kTurns[] = {"AI", "AJ", "AK", "AL", "AM", "AN", "AO", "AP", "AQ"};
  std::vector<UsbLogRecord> records;
  // A negative count would turn into a huge size in the cast.
  records.reserve(static_cast<size_t>(count > 0 ? count : 0));
  for (int n = 0; n < count; ++n) {
    const int32_t timeMs = startMs + n * stepMs;
    // The engine run repeats every 20 s: with the defaults, record 0 takes second 5 and record 150
    // (20000 ms) second 0.
    const EngineState e = EngineAt(std::fmod(timeMs / 1000.0, 20.0));
    const int32_t knockBase = R(e.knockMv);
    UsbLogRecord r = {
        {"AA", {timeMs, R(20 + e.loadPct / 10), knockBase + 5}},
        {"AB", {R(200 + e.loadPct * 8), R(10 + e.rpm / 400), 100, R(e.rpm)}},
        {"AC", {R(500 + e.tpsPct * 40), R(e.lambdaMv), R(400 + e.boostKpa * 14), R(e.loadPct * 45)}},
        {"AD", {n % 216, n % 72, n % 5, n % 16, n % 10, n % 16, n % 216, (n + 7) % 216}},
        {"AE", {R(20 + e.loadPct / 10), knockBase + 1, R(21 + e.loadPct / 10), knockBase + 2,
                R(e.speed)}},
        {"AF", {R(22 + e.loadPct / 10), knockBase + 3, R(23 + e.loadPct / 10), knockBase + 4,
                R(e.rpm / 60)}},
        {"AG", {R(e.loadPct * 2), 40, R(e.loadPct * 2.2), R(e.boostKpa), 300, n % 17}},
        {"AH", {e.pulling ? 2 : 0, e.gear, R(e.boostKpa), R(e.tpsPct), 12, 7}},
        {kTurns[(2 * n) % 9], {}},
        {kTurns[(2 * n + 1) % 9], {}},
    };
    // Fills the two turning lines, which were left without fields above. The remainder keeps a
    // value to one digit in a field of width 1 and to two digits elsewhere: the AK line of record
    // 1 starts with (7 + 0 + 8) % 10 = 5.
    for (size_t k = 8; k < 10; ++k) {
      const std::vector<int> widths = UsbLogFieldWidths(r[k].code);
      for (size_t f = 0; f < widths.size(); ++f) {
        r[k].fields.push_back(static_cast<int32_t>((n * 7 + f * 3 + k) % (widths[f] == 1 ? 10 : 90)));
      }
    }
    records.push_back(std::move(r));
  }
  return records;
}

std::string BuildUsbLogFile(const UsbLogContent& content) {
  const std::string end = "\r\n";
  // Eight bytes the ECU leaves for the program's header longs.
  std::string out(8, '\0');
  out += "K_29 USB Log File" + end;
  out += "USB Logger" + end;                      // line 2
  out += "Firmware sim" + end;                    // line 3
  out += content.carName + end;                   // line 4
  out += "----" + end;                            // line 5
  out += content.mapFileName + end;               // line 6
  out += end + end + end;                         // lines 7 to 9
  for (const UsbLogRecord& record : content.records) {
    for (const UsbLogLine& line : record) out += FormatUsbLogLine(line) + end;
  }
  // Relies on the time being the first field of a record's first line; 600 default records give
  // 5000 + 599 * 100 = 64900.
  const int32_t lastMs =
      content.records.empty() || content.records.back().empty() ||
              content.records.back().front().fields.empty()
          ? 0
          : content.records.back().front().fields.front();
  out += "AA" + FixedField(lastMs, 8) + end;  // 12 bytes
  // 26 bytes: "BC", the count in eight digits, fourteen blanks.
  out += "BC" + FixedField(static_cast<int32_t>(content.records.size()), 8) +
         std::string(14, ' ') + end;
  return out;
}

bool WriteUsbLogFile(const std::string& path, const UsbLogContent& content) {
  const std::string bytes = BuildUsbLogFile(content);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose stands first so that the file is closed even after a short write; its result counts
  // because buffered bytes may fail only then.
  return std::fclose(f) == 0 && ok;
}

}  // namespace ecusim
