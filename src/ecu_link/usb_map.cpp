/*
 * Builds the text of usb.map from the current calibration and replaces the file on disk with it.
 * BuildUsbMapBytes appends five header lines, the SwitchWords, the value and pair items supplied
 * by the upload tables, and a closing line to one string. The record writers put a record together
 * and hand it to WriteUsbMapLine, which does the padding and the line ends. WriteUsbMapFile takes
 * the time and date texts once, puts them into the file, and copies them to mapTime and mapDate
 * after a successful write.
 */
#include "ecu_link/usb_map.h"

#include <limits>

#include "core/calibration.h"
#include "core/map_file.h"
#include "core/problem_report.h"
#include "core/program_state.h"
#include "core/text_rules.h"
#include "ecu_link/senders.h"
#include "ecu_link/switch_words.h"
#include "ecu_link/upload.h"
#include "platform/ui.h"

namespace k29 {

namespace {

constexpr std::string_view kHeaderTitle = "K29 MAP File";
constexpr std::string_view kLastLine = "File Ende";
constexpr std::string_view kLineEnd = "\r\n";
constexpr int kWordDigits = 5;

// A header text without control characters, so that it stays on its own line.
std::string HeaderText(std::string_view text) {
  // The largest possible limit means a long name is not cut here; it goes out whole, even past the
  // header width.
  return BoundText(text, std::numeric_limits<std::size_t>::max());
}

std::string WordDigits(int32_t word) {
  // Widened first, because the lowest int32_t has no positive counterpart in 32 bits. The zeros go
  // between sign and digits: 4101 gives "04101", -7 gives "-00007".
  const int64_t value = word;
  std::string digits = std::to_string(value < 0 ? -value : value);
  if (digits.size() < kWordDigits) digits.insert(0, kWordDigits - digits.size(), '0');
  return value < 0 ? "-" + digits : digits;
}

}  // namespace

void WriteUsbMapLine(std::string& out, std::string_view content, std::size_t width) {
  out += content;
  // The test also guards the subtraction, which is unsigned and would wrap for a content longer
  // than the width. "sws04101;" has 9 characters and gets 6 blanks.
  if (content.size() < width) out.append(width - content.size(), ' ');
  out += kLineEnd;
}

void WriteUsbMapValueRecord(std::string& out, std::string_view tag, int32_t index,
                            int32_t signedForm, int32_t value) {
  std::string record(tag);
  record += FormatIndexPart(index);
  record += signedForm == 1 ? FormatSignedValue(value) : FormatUnsignedValue(value);
  record += ';';
  WriteUsbMapLine(out, record, kUsbMapRecordWidth);
}

void WriteUsbMapWordRecord(std::string& out, std::string_view tag, int32_t word) {
  std::string record(tag);
  record += WordDigits(word);
  record += ';';
  WriteUsbMapLine(out, record, kUsbMapRecordWidth);
}

void WriteUsbMapPairRecord(std::string& out, std::string_view tag, int32_t first, int32_t second) {
  std::string record(tag);
  // Nothing separates the two values, so a reader has to split them by digit count: "wc1", 80 and
  // 1500 become "wc100801500;".
  record += FormatUnsignedValue(first);
  record += FormatUnsignedValue(second);
  record += ';';
  WriteUsbMapLine(out, record, kUsbMapRecordWidth);
}

std::string BuildUsbMapBytes(std::string_view timeText, std::string_view dateText) {
  std::string out;
  // An estimate that spares regrowth: the header lines are counted at both widths, so it is
  // slightly high. Contents longer than their width still fit, as the string grows.
  out.reserve(kUsbMapLineCount * (kUsbMapRecordWidth + kLineEnd.size()) + 5 * kUsbMapHeaderWidth);
  WriteUsbMapLine(out, kHeaderTitle, kUsbMapHeaderWidth);
  WriteUsbMapLine(out, HeaderText(mapFileName) + ";", kUsbMapHeaderWidth);
  WriteUsbMapLine(out, HeaderText(timeText) + ";", kUsbMapHeaderWidth);
  WriteUsbMapLine(out, HeaderText(dateText) + ";", kUsbMapHeaderWidth);
  WriteUsbMapLine(out, HeaderText(carName) + ";", kUsbMapHeaderWidth);

  // Has to come before the three records below, which read the words it packs.
  PackSwitchWords();
  WriteUsbMapWordRecord(out, "sws", switchWord1);
  WriteUsbMapWordRecord(out, "sw2", switchWord2);
  WriteUsbMapWordRecord(out, "sw3", switchWord3);

  const auto writeValues = [&out](const std::vector<UploadValueItem>& items) {
    for (const UploadValueItem& item : items) {
      WriteUsbMapValueRecord(out, item.tag, item.index, item.signedForm, item.value);
    }
  };
  // For UsbMap the row's usbMap setting decides the form and drops the LeftOut rows, leaving 26 of
  // the 28 first scalars.
  writeValues(UploadScalarItems(UploadScalarList::First, UploadTarget::UsbMap));
  writeValues(UploadCellItems());
  writeValues(UploadScalarItems(UploadScalarList::Second, UploadTarget::UsbMap));
  for (const UploadPairItem& pair : UploadSensorPairItems()) {
    WriteUsbMapPairRecord(out, pair.tag, pair.first, pair.second);
  }
  WriteUsbMapLine(out, kLastLine, kUsbMapRecordWidth);
  return out;
}

std::string UsbMapFilePath() {
  const std::string& folder = mapFileFolder.empty() ? BaseFolder : mapFileFolder;
  // No separator is inserted, so either folder has to end with one.
  return folder + std::string(kUsbMapFileName);
}

bool WriteUsbMapFile() {
  const std::string timeText = BoundText(currentTimeText, kMapDateTimeMaxChars);
  const std::string dateText = BoundText(currentDateText, kMapDateTimeMaxChars);
  std::string reason;
  if (!ReplaceFileContents(UsbMapFilePath(), BuildUsbMapBytes(timeText, dateText), &reason)) {
    ReportProblem(kUsbMapCreateError, UsbMapFilePath(), reason);
    // The map file itself is untouched by a failed export, so its name, date and time
    // stay as they are.
    plat::MessageBox(std::string(kUsbMapErrorTitle), std::string(kUsbMapCreateError), plat::BoxOk);
    return false;
  }
  mapTime = timeText;
  mapDate = dateText;
  return true;
}

}  // namespace k29
