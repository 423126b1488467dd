// The MAP file: one complete calibration on disk under mapFileFolder + mapFileName.
//
// Layout: four text lines, each ended by CR LF ("K29 MAP File", the time and the date of
// saving, the car name), then 1835 signed 32-bit little-endian values: the
// CalibrationSnapshot (core/calibration_snapshot.h, with 0 at position 1793) and the
// ExtendedSetupTail, which is read into its members only while firmwareVersion is above
// 29; below, the file's four values are kept beside the members and a save of the same
// calibration writes them back unless their member has changed.
//
// Safety rules of this implementation:
// - Reading goes through a staging buffer: nothing of a file reaches the calibration
//   unless its title, its four lines and all 1831 snapshot values are there. A short or
//   malformed file takes the corrupt-file questions instead.
// - Reading never creates a file, and a blank name reads nothing.
// - Saving writes a temporary file in the same folder and renames it over the old one
//   only when every write, the flush to the disk and the close succeeded; a read-only
//   file is not replaced; after a failed save the old file, the MAP file's name, date and
//   time, MapChanged, the CompareCopy and the change colours are as they were.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/calibration_snapshot.h"

namespace k29 {

inline constexpr std::string_view kMapFileTitle = "K29 MAP File";
inline constexpr std::string_view kMapFileErrorTitle = "Error MAP File";
inline constexpr std::string_view kMapFileCreateError = "Error create MAP File";
// A name chosen in the load or save dialog that names no MAP file the program can use.
inline constexpr std::string_view kMapFileNameError = "Error: incorrect Filename";
inline constexpr std::string_view kMapFileCorruptQuestion =
    "corrupt MAP File, Generate new MAP File ?  ";
inline constexpr std::string_view kMapFileDeleteQuestion = "Delete MAP File ?  ";
inline constexpr std::size_t kMapFileTextLines = 4;
inline constexpr std::size_t kMapFileValueCount = kCalibrationSnapshotSize + kExtendedSetupTailSize;
// Longest text line a MAP file may hold, line end not counted; longer lines make the
// file corrupt (the program writes far shorter ones).
inline constexpr std::size_t kMapFileLineMaxBytes = 255;
// The ExtendedSetupTail is read only above this firmware level.
inline constexpr int32_t kMapFileTailMinFirmwareExclusive = 29;

// The file that ReadMapFile and WriteMapFile work on: mapFileFolder + mapFileName.
std::string MapFilePath();
// True when the name means "no map file": empty or only blanks.
bool IsNoMapFileName(std::string_view name);

// ---- The bytes of a file ------------------------------------------------------------------
// The whole file for the given text lines and the current calibration (the SwitchWords
// as they stand: the caller packs first). Control characters are removed from the
// lines and each is cut to kMapFileLineMaxBytes, so the file always reads back.
std::string BuildMapFileBytes(std::string_view timeText, std::string_view dateText,
                              std::string_view carNameText);

enum class MapFileParse {
  Ok,
  BadTitle,   // line 1 is not "K29 MAP File"
  BadLine,    // a text line without its end within kMapFileLineMaxBytes
  Truncated,  // the file ends before the last snapshot value
};

struct ParsedMapFile {
  std::string timeText;
  std::string dateText;
  std::string carNameText;
  CalibrationSnapshotValues values{};
  bool hasTail = false;  // all four tail values are present
  ExtendedSetupTailValues tail{};
};

// Takes a file apart without touching the calibration. A line ends at CR or LF, and a
// CR directly followed by LF is one line end.
MapFileParse ParseMapFileBytes(std::string_view bytes, ParsedMapFile& out);

// ---- The two operations ---------------------------------------------------------------------
// Stores the calibration under MapFilePath(): packs the SwitchWords, writes the file
// (time and date from currentTimeText / currentDateText, which become mapTime and
// mapDate), sends "mad", "mda" and "mti" to the ECU, then clears MapChanged, whitens the
// change colours and takes the CompareCopy. When the file cannot be written: "Error
// create MAP File" (titled "Error MAP File"), and nothing changes: the MAP file keeps its
// name, date and time (the launcher shows them, the next logs are named after it, K29.ini
// names it). Returns true when the file was written.
bool WriteMapFile();
// WriteMapFile into the file a question or a save dialog named: once it is written,
// mapFileFolder and mapFileName become `folder` and `name` (mapFileStem follows); a save
// that fails leaves them as they are (a "mad" line may have changed them while a question
// was shown).
bool WriteMapFileNamed(const std::string& folder, const std::string& name);

// Loads MapFilePath() into the calibration, then sets the option flags from the
// SwitchWords. A missing, short or foreign file takes the corrupt-file questions and
// changes no member. Leaves MapChanged, the CompareCopy and the change colours alone.
void ReadMapFile();

// ---- File names from the load and save dialogs -------------------------------------------
enum class MapFileDialogUse { Load, Save };

struct MapFileChoice {
  bool chosen = false;     // false: the dialog was cancelled (empty file part) or the name refused
  std::string folder;      // with its trailing separator
  std::string fileName;    // what becomes mapFileName (a refused name: the file part as given)
  std::string extension;   // what becomes mapFileExtension
  std::string stem;        // fileName without its last four characters
  std::string refusal;     // why a file part that was given is refused; "" otherwise
};

// The names a dialog answer gives. The file part is the user's choice and is kept as it
// is (no plain-file-name rule: that one is for names from outside). A save forces the
// extension "map" byte for byte ("X.MAP" is saved as "X.MAP.map"); a load takes a file
// whose extension is "map" in any letter case as it is, so the file the user chose is
// the one read. An empty file part (a cancelled dialog) is not chosen; a file part that
// names no file the program can use (blanks only, "." or "..", a control character, which
// would break the lines of the settings file and the ECU's "mad" line) is refused: not
// chosen, with the folder, the file part and the reason kept for telling it.
MapFileChoice MapFileNameFromDialogAnswer(std::string_view answer, MapFileDialogUse use);
// Sets mapFileFolder, mapFileName, mapFileExtension and mapFileStem from a choice
// (nothing when it was not chosen). A refused name is told as a refused file is: one line
// on standard error, "k29: Error: incorrect Filename: <path as chosen>: <reason>", then an
// OK box titled "Error MAP File" saying "Error: incorrect Filename". Returns choice.chosen.
bool ApplyMapFileChoice(const MapFileChoice& choice);
// A save dialog's choice: a refused name is told as ApplyMapFileChoice tells it; a chosen
// file is written (WriteMapFileNamed) and becomes the MAP file, its extension with it, only
// when it was written. Returns true when it was.
bool SaveMapFileChoice(const MapFileChoice& choice);

// ---- Safe replacement of a file ---------------------------------------------------------------
// Replaces the contents of `path` with `bytes` as plat::ReplaceFile does: a power cut leaves
// the old contents or the new ones (a file written in place has a copy of the old ones
// beside it until the new ones are on the disk); the file keeps its owner, group and mode,
// a link stays a link and a file of several names keeps them all. A file without its owner's write bit,
// or one the program may not write, is not replaced ("Permission denied"; "Read-only file system"
// on a read-only file system). On failure the
// result is false and `*reason` holds the system's reason (or why a link was not followed),
// followed by "; the old contents are kept in <copy>" when a copy of them was left beside
// the file. A save that was done but whose folder could not be flushed is true, with one
// line on standard error: "k29: <folder>: the saved file may not be on the disk yet: <reason>".
bool ReplaceFileContents(const std::string& path, std::string_view bytes, std::string* reason);

}  // namespace k29
