/*
 * Turns the ECU's text log into live values one record at a time, using a table that maps each
 * line code to fixed-width fields of the shared Live object. OpenUsbLog must run first: it
 * measures the file, fills the program-wide values and leaves LogFile1 at the first record. From
 * there each ReadUsbLogRecord call takes the next ten lines and passes them to ParseUsbLogLine.
 * Reading is sequential on the one shared LogFile1, so whatever moves its position also changes
 * which record comes next.
 */
#include "logging/usb_log.h"

#include <algorithm>

#include "core/number_reader.h"
#include "core/text_rules.h"
#include "ecu_link/link_state.h"
#include "logging/log_file.h"
#include "logging/log_file_io.h"

namespace k29 {

int64_t usbLogFirstRecordPos = 0;
int32_t usbLogStartMs = 0;
int32_t usbLogRecordCount = 0;
int32_t usbLogRecordIndex = 0;
int64_t logRecordSize = 0;
int32_t loadedLogDurationMs = 0;
int32_t UsbLogPlaying = 0;
// A single space, not an empty string, stands for no usable name, the same value UsbMapFileName
// returns for a blank or rejected line.
std::string usbLogMapFileName = " ";

namespace {

using L = LiveValues;

// fieldCount must equal the fields listed: a smaller count silently drops the last ones, and a
// larger one reaches zeroed entries whose position 0 wraps when 1 is subtracted. liveIndexCurve16
// is stored by both AD and AG, so the line read later wins.
const UsbLogCode kCodes[] = {
    {"AA", 3, {{1, 8, &L::ecuTimeMs}, {9, 3, &L::cylinderIgnTime5}, {12, 4, &L::cylinderKnock5}}},
    {"AB", 4, {{1, 4, &L::injTime}, {5, 4, &L::ignTime}, {9, 4, &L::injLambdaCorr},
               {13, 5, &L::engineRpm}}},
    {"AC", 4, {{1, 4, &L::tpsMv}, {5, 4, &L::lambdaMv}, {9, 4, &L::boostMv}, {13, 4, &L::loadMv}}},
    {"AD", 8, {{1, 3, &L::liveCellMain}, {4, 2, &L::liveCellBoostTps},
               {6, 1, &L::liveIndexAccelCurves}, {7, 2, &L::liveIndexBoostCurve},
               {9, 2, &L::liveIndexCurve10}, {11, 2, &L::liveIndexCurve16},
               {13, 3, &L::liveCellAux1}, {16, 3, &L::liveCellAux2}}},
    {"AE", 5, {{1, 3, &L::cylinderIgnTime1}, {4, 4, &L::cylinderKnock1},
               {8, 3, &L::cylinderIgnTime2}, {11, 4, &L::cylinderKnock2},
               {15, 4, &L::vehicleSpeed}}},
    {"AF", 5, {{1, 3, &L::cylinderIgnTime3}, {4, 4, &L::cylinderKnock3},
               {8, 3, &L::cylinderIgnTime4}, {11, 4, &L::cylinderKnock4}, {15, 3, &L::rpmCount}}},
    {"AG", 6, {{1, 3, &L::boostPwm}, {4, 3, &L::idlePwm}, {7, 3, &L::boostPwmMapValue},
               {10, 3, &L::targetBoost}, {13, 4, &L::ignMapValue}, {17, 2, &L::liveIndexCurve16}}},
    {"AH", 6, {{1, 1, &L::activeMapSet}, {2, 1, &L::gear}, {3, 3, &L::boostMapValue},
               {6, 4, &L::tpsAccel}, {10, 4, &L::injAccelCorr}, {14, 4, &L::i02Field1}}},
    {"AI", 4, {{1, 3, &L::afr}, {4, 4, &L::injCalcTime}, {8, 3, &L::injMapValue},
               {11, 3, &L::g02Field1}}},
    {"AJ", 4, {{1, 4, &L::waterTempMv}, {5, 4, &L::itcTempMv}, {9, 4, &L::airTempMv},
               {13, 4, &L::batteryMv}}},
    {"AK", 4, {{1, 1, &L::fuelPump}, {2, 4, &L::injWarmUpEffPercent},
               {6, 4, &L::injWarmUpPercent}, {10, 3, &L::targetAfr}}},
    {"AL", 4, {{1, 4, &L::exhaustTemp}, {5, 4, nullptr}, {9, 4, nullptr}, {13, 4, nullptr}}},
    {"AM", 4, {{1, 4, &L::injPostStartPercent}, {5, 4, &L::injColdAccelPercent},
               {9, 4, &L::ecuTemp}, {13, 4, &L::exhaustTempMv}}},
    {"AN", 4, {{1, 4, &L::probeHeaterCurrent}, {5, 4, &L::probePumpCurrent},
               {9, 3, &L::probeResistance}, {12, 3, &L::probeHeaterPwm}}},
    {"AO", 4, {{1, 4, &L::injWaterCorrPercent}, {5, 4, &L::injExhaustCorrPercent},
               {9, 4, &L::ignAirCorr}, {13, 4, &L::ignBoostCorr}}},
    {"AP", 4, {{1, 4, &L::ignWaterCorr}, {5, 4, &L::ignBoostCorr}, {9, 4, &L::boostWaterCorr},
               {13, 4, &L::boostAirCorr}}},
    {"AQ", 4, {{1, 2, &L::liveIndexAirCurves}, {3, 2, &L::liveIndexWaterCurves},
               {5, 2, &L::liveIndexExhaustCurve}, {7, 2, &L::liveIndexCurve12}}},
};

// The decimal value of a tail line with its code removed.
int32_t TailValue(int64_t fromEnd, std::string_view code) {
  // Moves LogFile1, so the caller has to seek back afterwards. In a 1000-byte file, 38 from the
  // end reads the line at offset 962.
  const int64_t size = LogFile1.Size();
  if (size < fromEnd) return 0;
  LogFile1.Seek(size - fromEnd);
  return ReadInt32(RemoveCodeIgnoringCase(LogFile1.ReadLine(), code));
}

// Line 6 becomes the USB log's MAP file name only when it is a plain file name already.
std::string UsbMapFileName(std::string_view line) {
  const std::size_t first = line.find_first_not_of(' ');
  if (first == std::string_view::npos) return " ";
  const std::size_t last = line.find_last_not_of(' ');
  const std::string_view trimmed = line.substr(first, last - first + 1);
  const std::string plain = PlainFileName(trimmed);
  // Only outer spaces may differ: if PlainFileName changes anything in the trimmed text, the name
  // is rejected rather than repaired.
  return plain == trimmed ? plain : std::string(" ");
}

}  // namespace

std::span<const UsbLogCode> UsbLogCodes() { return kCodes; }

void ParseUsbLogLine(std::string_view line) {
  for (const UsbLogCode& code : kCodes) {
    if (!line.starts_with(code.code)) continue;
    const std::string fields = RemoveCodeIgnoringCase(line, code.code);
    for (std::size_t f = 0; f < code.fieldCount; ++f) {
      const UsbLogField& field = code.fields[f];
      // Table positions count from 1 and the reader's offsets from 0. For "AC05120730", the code
      // removed leaves "05120730", and the lambdaMv field at position 5 reads offset 4, width 4,
      // giving 730.
      const int32_t value = ReadInt32Field(fields, field.position - 1, field.width);
      if (field.member != nullptr) Live.*field.member = value;
    }
    return;
  }
}

// Fields whose codes are absent from these ten lines keep their values from earlier records,
// including the cylinder knocks compared below.
void ReadUsbLogRecord() {
  for (std::size_t i = 0; i < kUsbLogRecordLines; ++i) ParseUsbLogLine(LogFile1.ReadLine());
  // The decay comes before the comparison so a fresh knock is not reduced: a peak of 50 falls to
  // 40, then a cylinder at 45 lifts it to 45. The 64-bit product cannot overflow, and the division
  // drops the fraction.
  Live.knockPeak = static_cast<int32_t>(int64_t{Live.knockPeak} * 8 / 10);
  for (const int32_t knock : {Live.cylinderKnock1, Live.cylinderKnock2, Live.cylinderKnock3,
                              Live.cylinderKnock4, Live.cylinderKnock5}) {
    if (knock > Live.knockPeak) Live.knockPeak = knock;
  }
}

void OpenUsbLog() {
  EcuHasClock = 0;
  UsbLogPlaying = 1;

  // Line 1 is the title after the eight header bytes; starting the lines there keeps
  // header bytes that happen to be CR or LF from shifting the lines.
  LogFile1.Seek(8);
  for (int line = 1; line <= 9; ++line) {
    const std::string text = LogFile1.ReadLine();
    if (line == 4) logCarName = text;
    if (line == 6) usbLogMapFileName = UsbMapFileName(text);
  }

  // Taken before the first record is read, as both the size measurement and the final seek depend
  // on it.
  usbLogFirstRecordPos = LogFile1.Position();
  const std::string first = RemoveCodeIgnoringCase(LogFile1.ReadLine(), "AA");
  usbLogStartMs = ReadInt32(std::string_view(first).substr(0, 8));
  // Starts at 1 because the AA line has already been read; nine more complete the record, so the
  // size includes its line endings.
  for (std::size_t i = 1; i < kUsbLogRecordLines; ++i) LogFile1.ReadLine();
  logRecordSize = LogFile1.Position() - usbLogFirstRecordPos;

  const int64_t duration = int64_t{TailValue(kUsbLogLastTimeFromEnd, "AA")} - usbLogStartMs;
  // TailValue gives 0 for a short file, which would make the duration minus the start time, so the
  // size is tested again here. Otherwise a start of 12000 and a last time of 72000 give 60000.
  loadedLogDurationMs = LogFile1.Size() < kUsbLogLastTimeFromEnd ? 0 : SaturateInt32(duration);
  usbLogRecordCount = std::max(0, TailValue(kUsbLogCountFromEnd, "BC"));
  usbLogRecordIndex = 0;

  // Measuring the record and reading the tail lines moved the position; without this seek,
  // playback would begin near the end of the file.
  LogFile1.Seek(usbLogFirstRecordPos);
}

}  // namespace k29
