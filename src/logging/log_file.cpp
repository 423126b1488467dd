/*
 * Writes and reads the log held by LogFile1: a header followed by fixed-size records of
 * little-endian 32-bit longs. One slot table drives both encoding and decoding, so the two
 * directions share a single layout. A recording starts with two zero longs, which CloseRecording
 * goes back to fill with the record count and the duration. Reading a header replaces the
 * calibration and the firmware level in memory, and each record read replaces values in Live. The
 * header step must come first in either direction, because it sets the record offset and the level
 * that fixes the record length.
 */
#include "logging/log_file.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "core/calibration.h"
#include "core/calibration_snapshot.h"
#include "core/number_reader.h"
#include "core/text_rules.h"
#include "core/window_loop.h"
#include "ecu_link/link_state.h"
#include "ecu_link/live_lines.h"
#include "ecu_link/switch_words.h"
#include "logging/log_file_io.h"
#include "logging/logging_state.h"
#include "platform/ui.h"
#include "tuning/axis_scales.h"
#include "tuning/tuning_state.h"
#include "tuning/tuning_window_timer.h"

namespace k29 {

// Byte position where the header ends and the first record starts. The header writer and reader
// set it, and the record count and the cut of a damaged recording are measured from it.
int32_t firstRecordOffset = 0;
// The level that decides the record length of the open log. It is separate from firmwareVersion,
// so a later change of that one cannot alter the record size in the middle of a file.
int32_t logRecordFirmwareVersion = 0;
std::string logTimeText;
std::string logDateText;
std::string logCarName;
// Counterparts of the three texts above: ReadLogFileHeader fills these instead while
// PowerMeterMode is not 0, so the two kinds of log do not overwrite each other's texts.
std::string powerLogTimeText;
std::string powerLogDateText;
std::string powerLogCarName;

namespace {

using K = LogSlotKind;
using L = LiveValues;

// Each macro sets only the pointer its kind uses and leaves the other null. The slot's name is
// made from the member's own identifier, so the two cannot differ.
#define K29_M(m) LogRecordSlot{K::Member, &L::m, nullptr, #m}
#define K29_G(g) LogRecordSlot{K::Global, nullptr, &g, #g}
#define K29_R LogRecordSlot{K::Reserved, nullptr, nullptr, {}}
#define K29_ACC LogRecordSlot{K::Acceleration, nullptr, nullptr, "acceleration"}

// The order is the file format: entry i sits at byte 4 x i of a record, so vehicleSpeed at offset
// 340 is entry 85. Moving, inserting or removing an entry would make existing logs decode into the
// wrong members; reserved entries hold their places for the same reason. Where a member appears
// twice, as reqFuel does, the later entry wins on reading.
const LogRecordSlot kLogRecordSlots[] = {
    K29_M(engineRpm),            // offset 0
    K29_M(rpmAccel),
    K29_M(loadMv),
    K29_M(lambdaMv),
    K29_M(knockMv),
    K29_M(waterTempMv),          // 20
    K29_M(airTempMv),
    K29_M(itcTempMv),
    K29_M(exhaustTempMv),
    K29_M(boostMv),
    K29_M(tpsMv),                // 40
    K29_R,
    K29_R,
    K29_M(batteryMv),
    K29_M(altitudeMv),
    K29_M(logSlot16),            // 60
    K29_M(mafMv),
    K29_M(liveCellMain),
    K29_M(liveCellBoostTps),
    K29_M(liveIndexWaterCurves),
    K29_M(liveIndexExhaustCurve),  // 80
    K29_M(liveIndexBoostCurve),
    K29_M(liveIndexCurve16),
    K29_M(liveIndexCurve12),
    K29_M(liveIndexAirCurves),
    K29_M(liveIndexAccelCurves),   // 100
    K29_M(logSlot27),
    K29_M(liveIndexCurve10),
    K29_M(knockCellIndex),
    K29_M(liveCellAux1),
    K29_M(liveCellAux2),         // 120
    K29_M(injTime),
    K29_M(injCalcTime),
    K29_M(injMapValue),
    K29_M(reqFuel),
    K29_M(injDutyPercent),       // 140
    K29_M(injWaterCorrPercent),
    K29_M(injExhaustCorrPercent),
    K29_M(injLambdaCorr),
    K29_M(injWarmUpEffPercent),
    K29_M(injPostStartPercent),  // 160
    K29_M(injAccelCorr),
    K29_M(injColdAccelPercent),
    K29_M(knockAverage),
    K29_M(knockPeak),
    K29_M(ignTime),              // 180
    K29_M(ignMeasured),
    K29_M(ignMapValue),
    K29_M(ignWaterCorr),
    K29_M(ignBoostCorr),
    K29_M(ignAirCorr),           // 200
    K29_M(ignDecel),
    K29_M(ignKnockRetard),
    K29_M(ignLaunch),
    K29_M(ignSpin),
    K29_M(boostPwm),             // 220
    K29_M(targetBoost),
    K29_M(boostPwmMapValue),
    K29_M(boostMapValue),
    K29_M(boostAirCorr),
    K29_M(boostWaterCorr),       // 240
    K29_M(i02Field1),
    K29_M(g02Field1),
    K29_M(i02Field2),
    K29_M(g02Field2),
    K29_M(targetRpm),            // 260
    K29_M(idlePwm),
    K29_M(tpsAccel),
    K29_M(mapAccel),
    K29_M(knockCount),
    K29_M(activeMapSet),         // 280
    K29_M(rpmErrorCount),
    K29_M(ignErrorCount),
    K29_M(waterSensorError),
    K29_M(airSensorError),
    K29_M(tpsSensorError),       // 300
    K29_M(sensorErrorBit3),
    K29_M(sensorErrorBit4),
    K29_M(sensorErrorBit5),
    K29_M(sensorErrorBit6),
    K29_M(sensorErrorBit7),      // 320
    K29_M(syncSensorError),
    K29_M(rpmSensorError),
    K29_M(syncGlitchCount),
    K29_M(rpmGlitchCount),
    K29_M(vehicleSpeed),         // 340
    K29_M(gear),
    K29_M(gearIndex),
    K29_M(targetAfr),
    K29_M(fuelLevel),
    K29_M(fuelPerHour),          // 360
    K29_M(fuelPer100Km),         // value 92: gearSpeed is recomputed after it
    K29_M(ecuTemp),
    K29_M(rpmCount),
    K29_M(lambdaDiff),
    K29_ACC,                     // 380
    K29_M(airPressure),
    K29_M(aux1Pwm),
    K29_M(aux2Pwm),
    K29_M(cylinderIgnTime1),
    K29_M(cylinderIgnTime2),     // 400
    K29_M(cylinderIgnTime3),
    K29_M(cylinderIgnTime4),
    K29_M(cylinderIgnTime5),
    K29_M(cylinderKnock1),
    K29_M(cylinderKnock2),       // 420
    K29_M(cylinderKnock3),
    K29_M(cylinderKnock4),
    K29_M(cylinderKnock5),
    K29_M(injWarmUpPercent),
    K29_M(probePumpCurrent),     // 440
    K29_M(probeHeaterCurrent),
    K29_M(probeHeaterPwm),
    K29_M(probeResistance),
    K29_M(altitudeM),
    K29_M(reqFuel),              // 460: the same member a second time
    K29_M(airDensity),
    K29_M(injMapTime),
    K29_M(v0Value),
    K29_M(v1Value),
    K29_M(v2Value),              // 480
    K29_M(v3Value),
    K29_M(boostDiff),
    K29_M(ignRev),
    K29_M(odometer),
    K29_R,                       // 500
    K29_R,
    K29_R,
    K29_R,
    K29_M(logRecordNumber),
    K29_G(logTimeMs),            // 520
    // ECU clock group (firmwareVersion above 29).
    K29_M(ecuClockSecond),
    K29_M(ecuClockMinute),
    K29_M(ecuClockHour),
    K29_M(ecuClockDay),
    K29_M(ecuClockMonth),        // 540
    K29_M(ecuClockYear),
    // Cylinder acceleration group (firmwareVersion above 30).
    K29_M(cylinderAccel1),
    K29_M(cylinderAccel2),
    K29_M(cylinderAccel3),
    K29_M(cylinderAccel4),
    K29_M(cylinderAccel5),       // 564
};

#undef K29_M
#undef K29_G
#undef K29_R
#undef K29_ACC

// Catches a missing or surplus entry at compile time, but not two entries that have changed
// places.
static_assert(std::size(kLogRecordSlots) == kLogRecordFullLongs);

// The slot after which ReadLogRecord recomputes gearSpeed (value 92, fuelPer100Km).
constexpr std::size_t kVehicleSpeedAfterSlot = 91;

// Lines are written without control characters, so each reads back as one line.
constexpr std::size_t kHeaderLineMaxChars = 1000;
void AppendLine(std::string& out, std::string_view text) {
  out += BoundText(text, kHeaderLineMaxChars);
  out += "\r\n";
}

// Only 0 is replaced. The reader decides on the optional header parts and the record length by
// this mapped level, not by the raw number in the file.
int32_t StoredFirmwareToLevel(int32_t stored) {
  return stored == 0 ? kLogDefaultFirmwareVersion : stored;
}

// "  " followed by up to `count` characters from `from` on; clamped to the line.
std::string Piece(std::string_view line, std::size_t from, std::size_t count) {
  // substr throws when the start lies beyond the end. With the clamp, a line that is too short
  // yields just the two leading blanks.
  if (from > line.size()) from = line.size();
  return "  " + std::string(line.substr(from, count));
}

void ShowFirmwareTexts(bool present, std::string_view line) {
  // The gadgets are touched only while the play window is current; reading a header from elsewhere
  // leaves them alone.
  if (CurrentWindow != kLogPlayWindowNumber) return;
  if (!present) {
    // A log without a firmware line blanks the texts, so those of the log opened before do not
    // stay on show.
    for (const int gadget : {1744, 1742, 1743, 1741}) plat::SetGadgetText(gadget, " ");
    return;
  }
  plat::SetGadgetText(1744, "  Firmware :");
  // Takes the last four characters, or the whole line when it is shorter. In a line of 12
  // characters these are 8 to 11, counted from 0, and the engine text below is 5 to 7.
  plat::SetGadgetText(1742, Piece(line, line.size() < 4 ? 0 : line.size() - 4, 4));
  plat::SetGadgetText(1743, "  Engine :");
  plat::SetGadgetText(1741, Piece(line, 5, 3));
}

}  // namespace

std::span<const LogRecordSlot> LogRecordLayout() { return kLogRecordSlots; }

std::size_t LogRecordLongs(int32_t firmware) {
  // The highest level is tested first: 31 and up gives the full record, exactly 30 the one with
  // the clock group, 29 and below the base. Each shorter layout is the beginning of the longer
  // one, so callers simply take the first entries of the table.
  if (firmware > 30) return kLogRecordFullLongs;
  if (firmware > 29) return kLogRecordClockLongs;
  return kLogRecordBaseLongs;
}

// ---- Header ----------------------------------------------------------------------------------

std::string_view LogFileTitleNow() {
  // The power meter takes precedence: its logs carry their own title even when the ECU has a
  // clock.
  if (PowerMeterMode != 0) return kPowerLogFileTitle;
  return EcuHasClock != 0 ? kRtcLogFileTitle : kLogFileTitle;
}

std::string BuildLogFileHeaderBytes() {
  std::string out;
  // Placeholders for the record count and the duration in ms, which are unknown until
  // CloseRecording overwrites them at the start of the file.
  AppendLe32(out, 0);
  AppendLe32(out, 0);
  AppendLine(out, LogFileTitleNow());
  AppendLine(out, currentTimeText);
  AppendLine(out, currentDateText);
  AppendLine(out, carName);
  CalibrationSnapshotValues values{};
  TakeCalibrationSnapshot(values, firmwareVersion);
  for (const int32_t v : values) AppendLe32(out, v);
  // The optional parts depend on the level alone. ReadLogFileHeader must test the same limits in
  // the same order, or all that follows would be read shifted.
  if (firmwareVersion >= kLogFirmwareLineMinVersion) AppendLine(out, firmwareText);
  if (firmwareVersion >= kLogTailMinVersion) {
    // The tail a MAP save would write: at level 29 a MAP file's tail is kept beside the
    // members (its reader takes it only above 29), and the log keeps it as the file held it.
    ExtendedSetupTailValues tail{};
    TakeExtendedSetupTail(tail);
    for (const int32_t v : tail) AppendLe32(out, v);
  }
  // The offset counts its own four bytes: after 2000 bytes of header it stores 2004, the position
  // of the first record.
  AppendLe32(out, static_cast<int32_t>(out.size() + 4));
  return out;
}

bool WriteLogFileHeader() {
  // Has to come before the bytes are built, because the calibration snapshot in them is taken from
  // the state this call leaves behind.
  PackSwitchWords();
  const std::string bytes = BuildLogFileHeaderBytes();
  // Taken back from the last four header bytes, so the offset in memory and the one in the file
  // are the same number.
  firstRecordOffset = DecodeLe32(bytes, bytes.size() - 4);
  // A stored 0 reads as level 10, which has the same record layout.
  logRecordFirmwareVersion = firmwareVersion;
  return LogFile1.Write(bytes);
}

bool ReadLogFileHeader() {
  // Everything is staged first: a header that ends early changes nothing.
  struct Staged {
    std::string timeText, dateText, carText, firmwareLine;
    CalibrationSnapshotValues values{};
    ExtendedSetupTailValues tail{};
    int32_t firstRecordOffset = 0;
  };
  Staged s;
  // Reading starts at the time line, so the caller must already have moved LogFile1 past the two
  // longs and the title line.
  s.timeText = LogFile1.ReadLine();
  s.dateText = LogFile1.ReadLine();
  s.carText = LogFile1.ReadLine();
  {
    std::string bytes(kCalibrationSnapshotSize * 4, '\0');
    // The three text lines are not checked one by one; a file that ends inside them fails here,
    // before any global has changed.
    if (!LogFile1.ReadExact(bytes.data(), bytes.size())) return false;
    for (std::size_t i = 0; i < kCalibrationSnapshotSize; ++i) {
      s.values[i] = DecodeLe32(bytes, i * 4);
    }
  }
  // The level is itself one of the snapshot values, so it is known only now, and it decides which
  // parts follow.
  const int32_t firmware = StoredFirmwareToLevel(s.values[kSnapshotFileValueSlot]);
  const bool hasLine = firmware >= kLogFirmwareLineMinVersion;
  const bool hasTail = firmware >= kLogTailMinVersion;
  if (hasLine) {
    // The line must end before the values that follow it.
    if (LogFile1.AtEnd()) return false;
    s.firmwareLine = LogFile1.ReadLine();
  }
  if (hasTail) {
    char bytes[kExtendedSetupTailSize * 4];
    if (!LogFile1.ReadExact(bytes, sizeof bytes)) return false;
    for (std::size_t i = 0; i < kExtendedSetupTailSize; ++i) {
      s.tail[i] = DecodeLe32(std::string_view(bytes, sizeof bytes), i * 4);
    }
  }
  {
    char bytes[4];
    if (!LogFile1.ReadExact(bytes, sizeof bytes)) return false;
    s.firstRecordOffset = DecodeLe32(std::string_view(bytes, sizeof bytes), 0);
  }
  // The records follow the header. An offset before its end (a negative one among them) or
  // beyond the end of the file is damage: the records are taken from right after the header,
  // where the writer puts them, so that no count or seek starts inside the header.
  const int64_t headerEnd = LogFile1.Position();
  if (headerEnd > INT32_MAX) return false;  // no header of this format is that long
  // An offset equal to the file size is accepted, as in a log without records. With a header
  // ending at 2004, a stored 1500 becomes 2004, while 2100 in a longer file is kept.
  if (s.firstRecordOffset < headerEnd || s.firstRecordOffset > LogFile1.Size()) {
    s.firstRecordOffset = static_cast<int32_t>(headerEnd);
  }

  // The whole header is there: take it over.
  if (PowerMeterMode != 0) {
    powerLogTimeText = s.timeText;
    powerLogDateText = s.dateText;
    powerLogCarName = s.carText;
  } else {
    logTimeText = s.timeText;
    logDateText = s.dateText;
    logCarName = s.carText;
  }
  ApplyCalibrationSnapshot(s.values);  // the sensor block too; the second intercooler copy wins
  // Assigned after the snapshot so that the mapped level has the last word even where the file
  // stores 0.
  firmwareVersion = firmware;
  logRecordFirmwareVersion = firmware;
  ShowFirmwareTexts(hasLine, s.firmwareLine);
  if (hasTail) ApplyExtendedSetupTail(s.tail);
  firstRecordOffset = s.firstRecordOffset;
  // The axes follow the log's calibration, its boost sensor included.
  if (TuningWindowOpen != 0) {
    ComputeLoadAxisBreakpoints();
    ApplyExhaustAxisLabels();
  }
  SetupReloadRequest = 1;
  SwitchFlagsRefresh = 1;
  return true;
}

// ---- Records -----------------------------------------------------------------------------------

void EncodeRecordSlots(std::span<const LogRecordSlot> slots, std::string& out) {
  // Every slot adds exactly four bytes, reserved ones as 0, so that the offsets of later slots
  // hold.
  for (const LogRecordSlot& slot : slots) {
    int32_t value = 0;
    switch (slot.kind) {
      case K::Member: value = Live.*slot.member; break;
      case K::Global: value = *slot.global; break;
      // The file keeps whole numbers only: an acceleration of 1.6 is stored as 2 and plays back as
      // 2.0.
      case K::Acceleration: value = SaturatingRound(Live.acceleration); break;
      case K::Reserved: break;
    }
    AppendLe32(out, value);
  }
}

// Precondition: bytes holds four bytes for each slot. ReadLogRecord meets it by reading the full
// record length first.
void DecodeRecordSlots(std::span<const LogRecordSlot> slots, std::string_view bytes,
                       std::size_t callAfter, void (*afterSlot)()) {
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const LogRecordSlot& slot = slots[i];
    const int32_t value = DecodeLe32(bytes, i * 4);
    switch (slot.kind) {
      case K::Member: Live.*slot.member = value; break;
      case K::Global: *slot.global = value; break;
      case K::Acceleration: Live.acceleration = static_cast<float>(value); break;
      case K::Reserved: break;
    }
    // The callback runs in the middle of the record: it sees new values for the slots up to this
    // one and those of the previous record for the slots after it.
    if (i == callAfter && afterSlot != nullptr) afterSlot();
  }
}

void EncodeLogRecord(std::string& out, int32_t firmware) {
  EncodeRecordSlots(std::span(kLogRecordSlots).first(LogRecordLongs(firmware)), out);
}

void DecodeLogRecord(std::string_view bytes, int32_t firmware) {
  // gearSpeed has no slot in the record, so it is recomputed while decoding. Without the callback
  // the km/h corr channel would keep its old value during playback.
  DecodeRecordSlots(std::span(kLogRecordSlots).first(LogRecordLongs(firmware)), bytes,
                    kVehicleSpeedAfterSlot, ComputeVehicleSpeed);
}

bool WriteLogRecord() {
  std::string bytes;
  bytes.reserve(kLogRecordFullLongs * 4);
  // Uses the level noted with the header, so all records of one file have the same length. The
  // record is built completely and then handed over in one call.
  EncodeLogRecord(bytes, logRecordFirmwareVersion);
  return LogFile1.WriteRecord(bytes);
}

bool ReadLogRecord() {
  // Sized for the longest layout; only the part that belongs to the log's level is read and
  // decoded.
  std::array<char, kLogRecordFullLongs * 4> bytes{};
  const std::size_t size = LogRecordLongs(logRecordFirmwareVersion) * 4;
  // At the end of the file, or with only part of a record left, the result is false and Live keeps
  // the previous record.
  if (!LogFile1.ReadExact(bytes.data(), size)) return false;
  DecodeLogRecord(std::string_view(bytes.data(), size), logRecordFirmwareVersion);
  return true;
}

// ---- Creating and ending a recording -----------------------------------------------------------

bool CreateLogFileWithHeader(const std::string& path) {
  if (!LogFile1.Create(path)) return false;
  if (WriteLogFileHeader()) return true;
  // A header that is not whole makes no log: the file goes again, the reason stays.
  LogFile1.Close();
  // The error_code overload keeps a failed delete from throwing. Its outcome is ignored, as the
  // result is false either way.
  std::error_code ec;
  std::filesystem::remove(path, ec);
  return false;
}

bool CloseRecording(int32_t recordCount, int32_t durationMs) {
  // A file that lost its name meanwhile holds nothing once closed: that is a failure too.
  const bool written = LogFile1.Seek(0) && LogFile1.WriteLong(recordCount) && LogFile1.WriteLong(durationMs) &&
                       LogFile1.HasName();
  // Runs even when the lines above failed, so the file does not stay open; success needs both the
  // written longs and a good close.
  const bool closed = LogFile1.Close();
  return written && closed;
}

namespace {

// The whole records of `recordBytes` that file 1 holds after its header.
int64_t WholeRecords(int64_t recordBytes) {
  // An incomplete last record does not count: a body of 1200 bytes with records of 524 gives 2. A
  // body or record size that is not above 0 gives 0, which also avoids dividing by zero.
  const int64_t body = LogFile1.Size() - firstRecordOffset;
  return recordBytes > 0 && body > 0 ? body / recordBytes : 0;
}

}  // namespace

bool CloseCutRecording(int64_t recordBytes, int32_t durationMs) {
  if (!LogFile1.IsOpen()) return false;
  const int64_t records = WholeRecords(recordBytes);
  // Cuts off the partial record. With an offset of 2004 and two whole records of 524 bytes the
  // file ends at 2004 + 1048 = 3052.
  const bool cut = LogFile1.Truncate(firstRecordOffset + records * recordBytes);
  // The count and duration are still written when the cut failed, though the result is then false.
  // A log without a whole record gets duration 0.
  const bool closed = CloseRecording(static_cast<int32_t>(records), records > 0 ? durationMs : 0);
  return cut && closed;
}

void EndRecordingAfterWriteFailure(int64_t recordBytes, const FailedRecordTimes& times) {
  LoggingActive = 0;
  // Path and reason are copied before closing, because the seek, writes and close that follow work
  // on the same file object and could replace them.
  const std::string path = LogFile1.Path();
  const std::string reason = LogFile1.LastErrorText();
  // A write reported as failed may still have put its whole record into the file. If 10 records
  // stood before and 11 are whole now, the duration including the new one, keptMs, applies; with
  // 10 and a fragment it is cutMs. This must be settled while the file is still open.
  const bool keptWhole = LogFile1.IsOpen() && WholeRecords(recordBytes) > times.recordsBefore;
  CloseCutRecording(recordBytes, keptWhole ? times.keptMs : times.cutMs);
  ReportFileProblem(kLogWriteProblem, path, reason);
}

// Takes path and error text as LogFile1 holds them at the call, so it belongs before that object
// is put to another use.
void ReportLogFile1Problem(const FileProblem& problem) {
  ReportFileProblem(problem, LogFile1.Path(), LogFile1.LastErrorText());
}

}  // namespace k29
