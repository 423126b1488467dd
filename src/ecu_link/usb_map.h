// usb.map: the calibration as a fixed-width text file for the ECU's own import, in
// mapFileFolder. The program never reads it back.
//
// Layout (every line ends in CR LF, plain ASCII):
// - five header lines, each blank-padded to 30 characters: "K29 MAP File", then
//   mapFileName, currentTimeText, currentDateText and carName, each followed by ";";
// - records blank-padded to 15 characters: the three SwitchWords ("sws04101;"), the
//   first scalars of the upload without the two sensor gains, every map and curve cell
//   in upload order, the second scalars ("kfr" signed and "kws" unsigned here), the 14
//   sensor pairs ("wc100801500;");
// - "File Ende" padded to 15 characters.
// A content longer than its width is written whole. The values, their order and their
// forms come from the upload's tables (ecu_link/upload.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace k29 {

inline constexpr std::string_view kUsbMapFileName = "usb.map";
inline constexpr std::string_view kUsbMapErrorTitle = "Error USB MAP File";
inline constexpr std::string_view kUsbMapCreateError = "Error create USB MAP File";
inline constexpr std::size_t kUsbMapHeaderWidth = 30;
inline constexpr std::size_t kUsbMapRecordWidth = 15;
inline constexpr std::size_t kUsbMapLineCount = 5 + 3 + 26 + 1652 + 78 + 14 + 1;

// ---- Lines (each appended to `out` with its CR LF) ------------------------------------
// `content` blank-padded to `width` (a longer content whole).
void WriteUsbMapLine(std::string& out, std::string_view content, std::size_t width);
// Tag, index part (none for a negative index), the value in the signed form when
// `signedForm` is 1, else in the unsigned form, ";": "inj037+105;", "mrv0700;".
void WriteUsbMapValueRecord(std::string& out, std::string_view tag, int32_t index,
                            int32_t signedForm, int32_t value);
// Tag, the word with at least five digits, ";": "sws04101;".
void WriteUsbMapWordRecord(std::string& out, std::string_view tag, int32_t word);
// Tag, both values in the unsigned form, ";": "wc100801500;".
void WriteUsbMapPairRecord(std::string& out, std::string_view tag, int32_t first, int32_t second);

// The whole file for the current calibration with the given header texts. Packs the
// SwitchWords first.
std::string BuildUsbMapBytes(std::string_view timeText, std::string_view dateText);

// The file's path: mapFileFolder (the BaseFolder while none is set) + "usb.map".
std::string UsbMapFilePath();

// Writes usb.map, replacing an existing one only once the new one is complete; then
// mapTime and mapDate take the time and date written into it. When the file cannot be
// written, "Error create USB MAP File" (titled "Error USB MAP File") is shown and
// mapFileName, mapDate, mapTime and any existing usb.map stay as they were. True when
// the file was written.
bool WriteUsbMapFile();

}  // namespace k29
