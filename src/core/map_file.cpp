#include "core/map_file.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/calibration.h"
#include "core/map_catalogue.h"
#include "core/problem_report.h"
#include "core/program_state.h"
#include "core/text_rules.h"
#include "ecu_link/senders.h"
#include "ecu_link/switch_words.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/ui.h"
#include "tuning/axis_scales.h"
#include "tuning/tuning_state.h"
#include "tuning/tuning_window_timer.h"

namespace k29 {

namespace fs = std::filesystem;

namespace {

// A file is never read beyond its four longest lines and its values.
constexpr std::size_t kMapFileMaxBytes =
    kMapFileTextLines * (kMapFileLineMaxBytes + 2) + kMapFileValueCount * 4;

void AppendLine(std::string& out, std::string_view text) {
  out += BoundTextBytes(text, kMapFileLineMaxBytes);
  out += "\r\n";
}

// Reads one line starting at `pos`; false when no line end follows within the bound.
bool ReadLine(std::string_view bytes, std::size_t& pos, std::string& line) {
  const std::size_t limit = std::min(bytes.size(), pos + kMapFileLineMaxBytes + 1);
  for (std::size_t i = pos; i < limit; ++i) {
    const char c = bytes[i];
    if (c != '\r' && c != '\n') continue;
    line.assign(bytes.substr(pos, i - pos));
    pos = i + 1;
    if (c == '\r' && pos < bytes.size() && bytes[pos] == '\n') ++pos;
    return true;
  }
  return false;
}

enum class FileRead { Missing, Unreadable, Ok };

FileRead ReadWholeFile(const std::string& path, std::string& bytes) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (!fs::exists(status)) return FileRead::Missing;
  if (!fs::is_regular_file(status)) return FileRead::Unreadable;
  std::ifstream in(path, std::ios::binary);
  if (!in) return FileRead::Unreadable;
  bytes.assign(kMapFileMaxBytes, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (in.bad()) return FileRead::Unreadable;
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return FileRead::Ok;
}

void ForgetMapFileName() {
  SetMapFileName(kNoMapFile);
  mapDate.clear();
  mapTime.clear();
}

// A file that cannot be taken over: offer to write the calibration in memory over it,
// else to delete it. Declined, no map file is named after; a rewrite that fails keeps the
// name, as every failed save does.
// The questions act on the file they name: the ECU's "mad" line may change mapFileName
// while a question is shown (the timers run inside it), so the names are kept here.
void HandleCorruptMapFile(bool fileExists) {
  const std::string title(kMapFileErrorTitle);
  const std::string folder = mapFileFolder;
  const std::string name = mapFileName;
  const int generate = plat::MessageBox(
      title, std::string(kMapFileCorruptQuestion) + name, plat::BoxYesNoCancel);
  if (generate == plat::AnswerYes) {
    WriteMapFileNamed(folder, name);
    return;
  }
  // A file that is not there has nothing to delete.
  if (fileExists) {
    const int remove = plat::MessageBox(
        title, std::string(kMapFileDeleteQuestion) + name, plat::BoxYesNoCancel);
    if (remove == plat::AnswerYes) {
      std::error_code ec;
      const fs::path path(folder + name);
      const fs::file_status status = fs::symlink_status(path, ec);
      if (fs::is_regular_file(status) || fs::is_symlink(status)) fs::remove(path, ec);
    }
  }
  ForgetMapFileName();
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Why a file part a dialog gives names no file of its own ("" when it does): blanks only
// (the mark of no map file), points only ("." and ".." are folders), or with a control
// character (a line end would break the settings file's lines and the ECU's "mad" line
// apart; an escape sequence would act on a terminal).
std::string_view ChosenNameRefusal(std::string_view name) {
  if (IsNoMapFileName(name)) return "a name of blanks only names no file";
  if (name.find_first_not_of('.') == std::string_view::npos) return "the name names a folder";
  for (const char ch : name) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 32 || c == 127) return "a MAP file name with a control character is not used";
  }
  return "";
}

constexpr FileProblem kMapFileNameProblem{kMapFileErrorTitle, kMapFileNameError, kMapFileNameError};

}  // namespace

std::string MapFilePath() { return mapFileFolder + mapFileName; }

bool IsNoMapFileName(std::string_view name) {
  return name.find_first_not_of(" \t") == std::string_view::npos;
}

// ---- Bytes ----------------------------------------------------------------------------------

std::string BuildMapFileBytes(std::string_view timeText, std::string_view dateText,
                              std::string_view carNameText) {
  std::string out;
  out.reserve(kMapFileMaxBytes);
  AppendLine(out, kMapFileTitle);
  AppendLine(out, timeText);
  AppendLine(out, dateText);
  AppendLine(out, carNameText);

  CalibrationSnapshotValues values{};
  TakeCalibrationSnapshot(values, 0);
  for (const int32_t v : values) AppendLe32(out, v);
  ExtendedSetupTailValues tail{};
  TakeExtendedSetupTail(tail);
  for (const int32_t v : tail) AppendLe32(out, v);
  return out;
}

MapFileParse ParseMapFileBytes(std::string_view bytes, ParsedMapFile& out) {
  std::size_t pos = 0;
  std::string title;
  if (!ReadLine(bytes, pos, title)) {
    // Too short to hold the title line: a foreign file unless it starts like ours.
    return kMapFileTitle.starts_with(bytes.substr(0, kMapFileTitle.size())) &&
                   bytes.size() <= kMapFileTitle.size()
               ? MapFileParse::Truncated
               : MapFileParse::BadTitle;
  }
  if (title != kMapFileTitle) return MapFileParse::BadTitle;

  std::string* const texts[] = {&out.timeText, &out.dateText, &out.carNameText};
  for (std::string* text : texts) {
    if (!ReadLine(bytes, pos, *text)) {
      return bytes.size() - pos <= kMapFileLineMaxBytes ? MapFileParse::Truncated
                                                         : MapFileParse::BadLine;
    }
  }

  if (bytes.size() - pos < kCalibrationSnapshotSize * 4) return MapFileParse::Truncated;
  for (std::size_t i = 0; i < kCalibrationSnapshotSize; ++i, pos += 4) {
    out.values[i] = DecodeLe32(bytes, pos);
  }
  out.hasTail = bytes.size() - pos >= kExtendedSetupTailSize * 4;
  if (out.hasTail) {
    for (std::size_t i = 0; i < kExtendedSetupTailSize; ++i, pos += 4) {
      out.tail[i] = DecodeLe32(bytes, pos);
    }
  }
  return MapFileParse::Ok;
}

// ---- Writing ----------------------------------------------------------------------------------

bool ReplaceFileContents(const std::string& path, std::string_view bytes, std::string* reason) {
  const plat::FileReplacement replaced = plat::ReplaceFile(path, bytes);
  const std::string systemReason = SystemErrorText(replaced.error != 0 ? replaced.error : EIO);
  if (replaced.done) {
    // The new contents are there; what is left to say does not undo the save.
    if (!replaced.unsyncedFolder.empty()) {
      ReportProblem(replaced.unsyncedFolder, "the saved file may not be on the disk yet", systemReason);
    }
    if (!replaced.keptCopy.empty()) {
      ReportProblem(replaced.keptCopy, "the copy of the old contents could not be removed", systemReason);
    }
    return true;
  }
  *reason = replaced.refusal.empty() ? systemReason : replaced.refusal;
  if (!replaced.keptCopy.empty()) *reason += "; the old contents are kept in " + replaced.keptCopy;
  return false;
}

bool WriteMapFile() {
  // The file named now (copies: the names are taken over only once it is written).
  const std::string folder = mapFileFolder;
  const std::string name = mapFileName;
  return WriteMapFileNamed(folder, name);
}

bool WriteMapFileNamed(const std::string& folder, const std::string& name) {
  bool written = false;
  std::string reason;
  std::string timeText;
  std::string dateText;
  const std::string path = folder + name;
  if (!IsNoMapFileName(name)) {
    PackSwitchWords();
    timeText = BoundText(currentTimeText, kMapDateTimeMaxChars);
    dateText = BoundText(currentDateText, kMapDateTimeMaxChars);
    written = ReplaceFileContents(path, BuildMapFileBytes(timeText, dateText, carName), &reason);
  }
  if (!written) {
    // The MAP file the program had stays its own: its name (the launcher's field, the next
    // logs' names, K29.ini), date and time are left as they are.
    if (IsNoMapFileName(name)) ReportProblem(kMapFileCreateError, "", "no file name");
    else ReportProblem(kMapFileCreateError, path, reason);
    plat::MessageBox(std::string(kMapFileErrorTitle), std::string(kMapFileCreateError),
                     plat::BoxOk);
    return false;
  }

  mapFileFolder = folder;
  mapFileName = name;
  UpdateMapFileStem();
  mapTime = timeText;
  mapDate = dateText;
  SendEcuText("mad", mapFileName);
  SendEcuText("mda", mapDate);
  SendEcuText("mti", mapTime);
  MapChanged = 0;
  ResetAllChangeColours();
  SnapshotAllMapValues();
  return true;
}

// ---- Reading ----------------------------------------------------------------------------------

void ReadMapFile() {
  if (IsNoMapFileName(mapFileName)) return;

  std::string bytes;
  const FileRead read = ReadWholeFile(MapFilePath(), bytes);
  if (read == FileRead::Unreadable) return;
  if (read == FileRead::Missing) {
    HandleCorruptMapFile(false);
    return;
  }

  ParsedMapFile parsed;
  if (ParseMapFileBytes(bytes, parsed) != MapFileParse::Ok) {
    HandleCorruptMapFile(true);
    return;
  }

  // The whole file is there: take it over.
  SetMapTime(parsed.timeText);
  SetMapDate(parsed.dateText);
  SetCarName(parsed.carNameText);
  ApplyCalibrationSnapshot(parsed.values);  // position 1793 means nothing in a MAP file
  if (parsed.hasTail) {
    // Up to level 29 the members keep their values; the file's are kept beside them, so
    // that saving this calibration does not lose them.
    if (firmwareVersion > kMapFileTailMinFirmwareExclusive) ApplyExtendedSetupTail(parsed.tail);
    else KeepExtendedSetupTail(parsed.tail);
  }
  UnpackSwitchWords();
  // While the tuning window is open its load axis follows the loaded load limits.
  if (TuningWindowOpen == 1) ComputeLoadAxisBreakpoints();
}

// ---- Dialog answers -----------------------------------------------------------------------------

MapFileChoice MapFileNameFromDialogAnswer(std::string_view answer, MapFileDialogUse use) {
  MapFileChoice choice;
  const std::string path(answer);
  const std::string filePart = plat::GetFilePart(path);
  if (filePart.empty()) return choice;

  choice.folder = plat::GetPathPart(path);
  choice.fileName = filePart;
  choice.refusal = ChosenNameRefusal(filePart);
  if (!choice.refusal.empty()) return choice;
  // The name is the user's own: used exactly as chosen, with its blanks, points and
  // colons and at any length.
  choice.chosen = true;
  choice.extension = plat::GetExtensionPart(choice.fileName);
  const bool isMap = use == MapFileDialogUse::Load ? EqualsIgnoringCase(choice.extension, "map")
                                                   : choice.extension == "map";
  if (!isMap) {
    choice.extension = "map";
    choice.fileName += ".map";
  }
  choice.stem = choice.fileName.size() >= 4 ? choice.fileName.substr(0, choice.fileName.size() - 4)
                                            : std::string();
  return choice;
}

bool SaveMapFileChoice(const MapFileChoice& choice) {
  if (!choice.chosen) return ApplyMapFileChoice(choice);
  if (!WriteMapFileNamed(choice.folder, choice.fileName)) return false;
  mapFileExtension = choice.extension;
  return true;
}

bool ApplyMapFileChoice(const MapFileChoice& choice) {
  if (!choice.chosen) {
    if (!choice.refusal.empty()) {
      ReportFileProblem(kMapFileNameProblem, choice.folder + choice.fileName, choice.refusal);
    }
    return false;
  }
  mapFileFolder = choice.folder;
  mapFileName = choice.fileName;
  mapFileExtension = choice.extension;
  mapFileStem = choice.stem;
  return true;
}

}  // namespace k29
