// The settings file "K29.ini" in the BaseFolder: the program's configuration between
// runs, read once at start-up and rewritten as the last step of shut-down.
//
// As written: the comment line "; K29 Initialisierungs File", then the 44 keys of
// SettingsKeys() in order, one line each as key, " = ", value; lines end in CR LF;
// integers in plain decimal, floats with six decimals and a point, whatever the
// user's locale.
//
// As read (hand-edited files read the same way): leading blanks and tabs are skipped,
// empty lines ignored, lines starting with ";" are comments, the first line starting
// with "[" ends the search; a key is the text before the first "=" without trailing
// blanks and tabs, compared without regard to letter case; the first matching line wins;
// a missing key gives its own default.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace k29 {

inline constexpr std::string_view kSettingsFileName = "K29.ini";
inline constexpr std::string_view kSettingsCommentLine = "; K29 Initialisierungs File";
inline constexpr std::size_t kSettingsKeyCount = 44;
// A TimerCorrection of 0 or below after reading becomes this.
inline constexpr int32_t kDefaultTimerCorrection = 107;
// Settings files are small; a larger file is read only this far.
inline constexpr std::size_t kSettingsFileMaxBytes = 1 << 20;

enum class SettingKind : uint8_t { Integer, Float, Text };

struct SettingRow {
  std::string_view key;
  SettingKind kind = SettingKind::Integer;
  int32_t* intValue = nullptr;              // Integer: read into and written from
  float* floatValue = nullptr;              // Float: read into and written from
  std::string* textRead = nullptr;          // Text: read into ...
  const std::string* textWrite = nullptr;   // ... and written from
  int32_t defaultInt = 0;
  float defaultFloat = 0.0f;
  std::string_view defaultText;
};

// The 44 keys in file order.
std::span<const SettingRow> SettingsKeys();

// BaseFolder + "K29.ini".
std::string SettingsFilePath();

// The value of `key` by the reading rules, or false when the key is not found.
bool FindSettingValue(std::string_view text, std::string_view key, std::string& value);
// Applies a whole file's text to the members (defaults for missing keys), then replaces
// a TimerCorrection of 0 or below by 107. The map file name is taken only when
// TextValueRead leaves it as it stands (trailing blanks and tabs aside); a name it would
// change names another file, so the member gets the empty text (no file, as for a blank
// value) and `*notTaken` (when given) says which name it was and what it would have read
// as.
void ApplySettingsText(std::string_view text, std::string* notTaken = nullptr);
// What a text value as found after its key becomes: trailing blanks and tabs removed,
// then (unless empty) a plain MAP-file name (PlainMapFileName).
std::string TextValueRead(std::string_view value);
// What the reading rules make of a text key whose line is written with `text`; the
// start takes the name only when this is `text` itself.
std::string SettingTextReadBack(std::string_view key, std::string_view text);
// The whole file as written from the current members. The map file name is written only
// when the next start reads that very file: SettingTextReadBack gives the same name
// again, and mapFileFolder is the folder the start reads it from (the BaseFolder: the
// same folder on disk, or the same path once normalised). Otherwise (and for a name that
// means no file) its value is " ", no file, and `*notKept` (when given) says why a name
// was not kept.
std::string BuildSettingsText(std::string* notKept = nullptr);
// A float with six decimals and a point: 0.624 gives "0.624000".
std::string FormatSettingsFloat(float value);

// Reads the file into the members. A missing file plays the ding (sound 2), is created
// empty, and every key takes its default. A map file name that is not taken is reported
// with one line on standard error.
void ReadSettingsFile();
// Rewrites the file from the members; the old file is replaced only when the new one
// was written completely, and a read-only file is not replaced. A map file name that is
// not kept, and a failed write, are each reported with one line on standard error.
bool WriteSettingsFile();

}  // namespace k29
