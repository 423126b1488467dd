#include "core/settings_file.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/calibration.h"
#include "core/map_file.h"
#include "core/number_reader.h"
#include "core/problem_report.h"
#include "core/program_state.h"
#include "core/text_rules.h"
#include "ecu_link/serial_port.h"
#include "live/live_state.h"
#include "logging/logging_state.h"
#include "platform/host.h"
#include "tuning/tuning_state.h"
#include "core/number_text.h"

namespace k29 {

namespace fs = std::filesystem;

namespace {

using SK = SettingKind;

constexpr SettingRow Int(std::string_view key, int32_t* value, int32_t def) {
  SettingRow row{};
  row.key = key;
  row.kind = SK::Integer;
  row.intValue = value;
  row.defaultInt = def;
  return row;
}

constexpr SettingRow Real(std::string_view key, float* value, float def) {
  SettingRow row{};
  row.key = key;
  row.kind = SK::Float;
  row.floatValue = value;
  row.defaultFloat = def;
  return row;
}

constexpr SettingRow Text(std::string_view key, std::string* read, const std::string* write,
                          std::string_view def) {
  SettingRow row{};
  row.key = key;
  row.kind = SK::Text;
  row.textRead = read;
  row.textWrite = write;
  row.defaultText = def;
  return row;
}

const SettingRow kSettings[kSettingsKeyCount] = {
    // The map file current at exit is the one the next start falls back on.
    Text("MAP_File", &defaultMapFileName, &mapFileName, " "),
    Int("COM_Port", &ComPortNumber, 1),
    Int("Lambda_Sensor_Uego", &uegoLambdaSensor, 0),
    Int("Load_Prozent", &LoadAxisInPercent, 0),
    Int("Extended_Window", &TuningWindowExtended, 0),
    Int("Timer_Correction", &TimerCorrection, kDefaultTimerCorrection),
    Int("Car_Wight", &carWeightKg, 1450),
    Real("Car_CdA", &carCdA, 0.624f),
    Real("rolling_resistance", &rollingResistance, 0.02f),
    Int("rolling_circumference", &rollingCircumference, 1915),
    Int("statistic_time", &StatisticShowsTime, 0),
    Int("log_1_on", &DataLoggingSlotOn[1], 1),
    Int("log_2_on", &DataLoggingSlotOn[2], 1),
    Int("log_3_on", &DataLoggingSlotOn[3], 1),
    Int("log_4_on", &DataLoggingSlotOn[4], 1),
    Int("log_5_on", &DataLoggingSlotOn[5], 1),
    Int("log_6_on", &DataLoggingSlotOn[6], 1),
    Int("log_7_on", &DataLoggingSlotOn[7], 1),
    Int("log_8_on", &DataLoggingSlotOn[8], 1),
    Int("log_9_on", &DataLoggingSlotOn[9], 1),
    Int("log_10_on", &DataLoggingSlotOn[10], 1),
    Int("log_11_on", &DataLoggingSlotOn[11], 1),
    Int("log_12_on", &DataLoggingSlotOn[12], 1),
    Int("log_13_on", &DataLoggingSlotOn[13], 1),
    Int("log_14_on", &DataLoggingSlotOn[14], 1),
    Int("log_15_on", &DataLoggingSlotOn[15], 1),
    Int("log_16_on", &DataLoggingSlotOn[16], 1),
    Int("power_log_1_on", &PowerLoggingSlotOn[1], 1),
    Int("power_log_2_on", &PowerLoggingSlotOn[2], 1),
    Int("power_log_3_on", &PowerLoggingSlotOn[3], 1),
    Int("power_log_4_on", &PowerLoggingSlotOn[4], 1),
    Int("power_log_5_on", &PowerLoggingSlotOn[5], 1),
    Int("power_log_6_on", &PowerLoggingSlotOn[6], 1),
    Int("power_log_7_on", &PowerLoggingSlotOn[7], 1),
    Int("power_log_8_on", &PowerLoggingSlotOn[8], 1),
    Int("power_log_9_on", &PowerLoggingSlotOn[9], 1),
    Int("power_log_10_on", &PowerLoggingSlotOn[10], 1),
    Int("power_log_11_on", &PowerLoggingSlotOn[11], 1),
    Int("power_log_12_on", &PowerLoggingSlotOn[12], 1),
    Int("power_log_13_on", &PowerLoggingSlotOn[13], 1),
    Int("power_log_14_on", &PowerLoggingSlotOn[14], 1),
    Int("power_log_15_on", &PowerLoggingSlotOn[15], 1),
    Int("trigger_level", &PowerLogTriggerLevel, 75),
    Int("trigger_on", &PowerLogTriggerOn, 1),
};

constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return s;
}

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

constexpr char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool SameKey(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// Calls `onKeyLine(key, value)` for every key line before the first group line, in file
// order, until it returns true.
template <typename OnKeyLine>
void ForEachKeyLine(std::string_view text, OnKeyLine onKeyLine) {
  // A byte-order mark written by an editor is not part of the first line.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  while (!text.empty()) {
    const std::size_t end = text.find_first_of("\r\n");
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

    line = TrimLeft(line);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') return;
    const std::size_t eq = line.find('=');
    const std::string_view key = TrimRight(line.substr(0, eq));
    const std::string_view value =
        eq == std::string_view::npos ? std::string_view() : TrimLeft(line.substr(eq + 1));
    if (onKeyLine(key, value)) return;
  }
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// The map file name the start takes: only a name the plain MAP-file name rule leaves as
// it stands. A name the rule changes would open another file than the one written
// ("a..map" would open a.map), so none is taken, as for a blank value, and `*notTaken`
// says which name it was (its first characters as they stand: the line on standard error
// shows a tab or an escape character in it as an escape) and what it reads as.
std::string StoredMapFileName(std::string_view value, std::string* notTaken) {
  const std::string_view stored = TrimRight(value);
  std::string name = TextValueRead(stored);
  if (name == stored) return name;
  if (notTaken != nullptr) {
    *notTaken = Quoted(FirstChars(stored, kPlainFileNameMaxChars)) + " would read as " +
                (IsNoMapFileName(name) ? std::string("no name") : Quoted(name));
  }
  return {};
}

// A folder's path made absolute, without "." and ".." parts and without a trailing
// separator.
fs::path NormalFolder(const fs::path& folder) {
  std::error_code ec;
  fs::path path = fs::absolute(folder, ec);
  if (ec) path = folder;
  path = path.lexically_normal();
  if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
  return path;
}

// True when `a` and `b` are one folder: the same folder on disk when both exist (links
// and other spellings included), else the same path once normalised. The empty path is
// the current folder.
bool SameFolder(fs::path a, fs::path b) {
  if (a.empty()) a = ".";
  if (b.empty()) b = ".";
  std::error_code ecA, ecB;
  if (fs::is_directory(a, ecA) && fs::is_directory(b, ecB)) {
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
  }
  return NormalFolder(a) == NormalFolder(b);
}

void ApplyRow(const SettingRow& row, const std::string* value, std::string* notTaken) {
  switch (row.kind) {
    case SK::Integer:
      *row.intValue = value != nullptr ? ReadInt32(*value) : row.defaultInt;
      break;
    case SK::Float:
      *row.floatValue = value != nullptr ? ReadFloat32(*value) : row.defaultFloat;
      break;
    case SK::Text:
      *row.textRead = value != nullptr ? StoredMapFileName(*value, notTaken) : std::string(row.defaultText);
      break;
  }
}

std::string FormatRowValue(const SettingRow& row, std::string* notKept) {
  switch (row.kind) {
    case SK::Integer:
      return std::to_string(*row.intValue);
    case SK::Float:
      return FormatSettingsFloat(*row.floatValue);
    case SK::Text: {
      // The map file current at exit: kept only when the next start reads that very
      // file, the name read back as this very name from the folder the start reads
      // (the BaseFolder), so that start never opens another file in its place.
      // Otherwise the line says no file, as does a name that means none.
      const std::string& name = *row.textWrite;
      if (IsNoMapFileName(name)) return " ";
      const std::string readBack = SettingTextReadBack(row.key, name);
      if (readBack != name) {
        if (notKept != nullptr) *notKept = "the next start would read the name as " + Quoted(readBack);
        return " ";
      }
      // The folder the file lies in, as its path says (mapFileFolder ends in a separator).
      if (!SameFolder(fs::path(MapFilePath()).parent_path(), BaseFolder)) {
        if (notKept != nullptr) *notKept = "the next start would read " + BaseFolder + name + " instead";
        return " ";
      }
      return name;
    }
  }
  return {};
}

}  // namespace

std::span<const SettingRow> SettingsKeys() { return kSettings; }

std::string SettingsFilePath() { return BaseFolder + std::string(kSettingsFileName); }

std::string TextValueRead(std::string_view value) {
  // The map file name becomes part of a path: only a plain MAP-file name is taken.
  const std::string_view text = TrimRight(value);
  return text.empty() ? std::string() : PlainMapFileName(text);
}

std::string SettingTextReadBack(std::string_view key, std::string_view text) {
  std::string line(key);
  line += " = ";
  line += text;
  line += "\r\n";
  std::string value;
  if (!FindSettingValue(line, key, value)) return {};
  return TextValueRead(value);
}

bool FindSettingValue(std::string_view text, std::string_view key, std::string& value) {
  bool found = false;
  ForEachKeyLine(text, [&](std::string_view lineKey, std::string_view lineValue) {
    if (!SameKey(lineKey, key)) return false;
    value.assign(lineValue);
    found = true;
    return true;
  });
  return found;
}

void ApplySettingsText(std::string_view text, std::string* notTaken) {
  std::string value;
  for (const SettingRow& row : kSettings) {
    ApplyRow(row, FindSettingValue(text, row.key, value) ? &value : nullptr, notTaken);
  }
  if (TimerCorrection <= 0) TimerCorrection = kDefaultTimerCorrection;
}

std::string FormatSettingsFloat(float value) {
  return FixedText(value, 6);
}

std::string BuildSettingsText(std::string* notKept) {
  std::string text(kSettingsCommentLine);
  text += "\r\n";
  for (const SettingRow& row : kSettings) {
    text += row.key;
    text += " = ";
    text += FormatRowValue(row, notKept);
    text += "\r\n";
  }
  return text;
}

void ReadSettingsFile() {
  const std::string path = SettingsFilePath();
  std::error_code ec;
  std::string text;
  const fs::file_status status = fs::status(path, ec);
  if (!fs::exists(status)) {
    plat::PlaySound(2);
    std::ofstream create(path, std::ios::binary);  // an empty file; a failure changes nothing
  } else if (fs::is_regular_file(status)) {
    // Only a regular file is read: a named pipe or a device there would block start-up
    // for ever. Anything else counts as an empty file (every key takes its default).
    std::ifstream in(path, std::ios::binary);
    if (in) {
      text.assign(kSettingsFileMaxBytes, '\0');
      in.read(text.data(), static_cast<std::streamsize>(text.size()));
      text.resize(static_cast<std::size_t>(in.gcount()));
    }
  }
  std::string notTaken;
  ApplySettingsText(text, &notTaken);
  if (!notTaken.empty()) ReportProblem("MAP file name in the settings file not used", path, notTaken);
}

bool WriteSettingsFile() {
  std::string notKept;
  const std::string text = BuildSettingsText(&notKept);
  if (!notKept.empty()) ReportProblem("MAP file name not kept in the settings file", MapFilePath(), notKept);
  std::string reason;
  if (ReplaceFileContents(SettingsFilePath(), text, &reason)) return true;
  ReportProblem("cannot write the settings file", SettingsFilePath(), reason);
  return false;
}

}  // namespace k29
