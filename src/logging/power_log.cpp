/*
 * Turns the live values into fixed 84-byte records and back, and starts and ends the recordings
 * and playbacks that use them. One slot table gives the layout for both directions, so writing and
 * reading cannot drift apart. A recording goes from a free file name through the header and the
 * counters to one appended record per call, until closing writes the count and duration. A
 * playback checks the title and header, scans the record times and returns to the first record.
 * Both work on LogFile1, Live and logTimeMs, so one has to end before the other begins.
 */
#include "logging/power_log.h"

#include <array>

#include "core/calibration.h"
#include "core/calibration_snapshot.h"
#include "core/program_state.h"
#include "core/text_rules.h"
#include "ecu_link/link_state.h"
#include "ecu_link/live_values.h"
#include "logging/log_file_io.h"
#include "logging/logging_state.h"
#include "logging/power_computation.h"
#include "logging/recording_clock.h"
#include "logging/usb_log.h"
#include "platform/host.h"
#include "tuning/tuning_state.h"

namespace k29 {

std::string powerLogFileName;
std::string powerLogFolder;
int32_t powerLogTriggered = 0;
int32_t logStartEcuTimeMs = 0;
int32_t loadedLogRecordCount = 0;

namespace {

using K = LogSlotKind;
using L = LiveValues;

#define K29_M(m) LogRecordSlot{K::Member, &L::m, nullptr, #m}
#define K29_R LogRecordSlot{K::Reserved, nullptr, nullptr, {}}

// The order here is the order on disk, four bytes a slot. logTimeMs has to stay last, because
// ScanPowerLogPeriodMs takes the time straight from the last four bytes, at offset 80.
const LogRecordSlot kPowerSlots[] = {
    K29_M(engineRpm),     K29_M(vehicleSpeed), K29_M(afr),         K29_M(tpsPercent),
    K29_M(boostKpa),      K29_M(gear),         K29_M(airTemp),     K29_M(itcTemp),
    K29_M(exhaustTemp),   K29_M(injTime),      K29_M(ignTime),     K29_M(knockPeak),
    K29_M(boostPwm),      K29_M(rpmErrorCount), K29_M(ignErrorCount), K29_R,
    K29_R,                K29_R,               K29_R,              K29_M(logRecordNumber),
    LogRecordSlot{K::Global, nullptr, &logTimeMs, "logTimeMs"},
};

#undef K29_M
#undef K29_R

static_assert(std::size(kPowerSlots) == kPowerLogRecordLongs);

// Names tried before giving up on finding a free one.
constexpr int kMaxPowerLogNumber = 100000;

// Runs `body` with PowerMeterMode on, as the power log's header needs it.
template <typename F>
auto InPowerMeterMode(F body) {
  const int32_t saved = PowerMeterMode;
  PowerMeterMode = 1;
  auto result = body();
  // The old mode comes back whether `body` reported success or failure.
  PowerMeterMode = saved;
  return result;
}

}  // namespace

std::span<const LogRecordSlot> PowerLogRecordLayout() { return kPowerSlots; }

bool WritePowerLogRecord() {
  std::string bytes;
  bytes.reserve(kPowerLogRecordBytes);
  EncodeRecordSlots(kPowerSlots, bytes);
  return LogFile1.WriteRecord(bytes);
}

bool ReadPowerLogRecord() {
  std::array<char, kPowerLogRecordBytes> bytes{};
  if (!LogFile1.ReadExact(bytes.data(), bytes.size())) return false;
  DecodeRecordSlots(kPowerSlots, std::string_view(bytes.data(), bytes.size()));
  return true;
}

namespace {

// "stem_n.plg" as a plain file name. A stem so long that the name's bound would cut the
// number and extension is cut instead, so that every number still gives its own name.
std::string NumberedPowerLogName(const std::string& stem, int n) {
  const std::string suffix = "_" + std::to_string(n) + ".plg";
  const std::string name = PlainFileName(stem + suffix);
  if (name.ends_with(suffix)) return name;
  // For n = 12 the suffix "_12.plg" takes 7 characters, so the stem is cut to the limit less 7.
  std::string head = BoundText(PlainFileName(stem), kPlainFileNameMaxChars - suffix.size());
  // For a stem of blanks the search gives npos, and npos + 1 wraps to 0, which leaves an empty
  // head.
  head.resize(head.find_last_not_of(' ') + 1);
  return PlainFileName(head + suffix);
}

}  // namespace

std::string FirstFreePowerLogName(const std::string& folder, const std::string& stem) {
  // A number freed by a deleted file is used again: with _1 and _3 present the answer is _2.
  // `folder` is joined as it stands, so it must end with its separator.
  for (int n = 1; n <= kMaxPowerLogNumber; ++n) {
    const std::string name = NumberedPowerLogName(stem, n);
    if (!plat::FileExists(folder + name)) return name;
  }
  return {};
}

bool StartPowerRecording() {
  // A recording already running keeps its file, and the call counts as a success.
  if (LoggingActive != 0) return true;
  const std::string name = FirstFreePowerLogName(BaseFolder, mapFileStem);
  if (name.empty()) {
    LoggingActive = 0;
    ReportFileProblem(kLogCreateProblem, BaseFolder + mapFileStem + "_n.plg", "no free file name");
    return false;
  }
  const std::string path = BaseFolder + name;
  if (!InPowerMeterMode([&path] { return CreateLogFileWithHeader(path); })) {
    LoggingActive = 0;
    ReportLogFile1Problem(kLogCreateProblem);
    return false;
  }
  powerLogFileName = name;
  powerLogFolder = BaseFolder;
  LoggingActive = 1;
  Live.logRecordNumber = 0;
  logTimeMs = 0;
  powerLogTriggered = 0;
  logStartEcuTimeMs = Live.ecuTimeMs;
  LogRecordingClock.Begin(logTimeMs, Live.ecuTimeMs);
  return true;
}

bool RecordPowerLogRecord(int32_t previousTimeMs) {
  if (WritePowerLogRecord()) return true;
  // logRecordNumber counts this record already.
  const FailedRecordTimes times{int64_t{Live.logRecordNumber} - 1, logTimeMs, previousTimeMs};
  EndRecordingAfterWriteFailure(static_cast<int64_t>(kPowerLogRecordBytes), times);
  return false;
}

// After a failed write LoggingActive is already 0, so a later call leaves the file and its header
// alone.
void StopPowerRecording() {
  if (LoggingActive == 1) {
    LoggingActive = 0;
    if (!CloseRecording(Live.logRecordNumber, logTimeMs)) ReportLogFile1Problem(kLogWriteProblem);
  }
  LoggingActive = 0;
}

int32_t ScanPowerLogPeriodMs() {
  const int64_t first = LogFile1.Position();
  PowerPeriodFinder finder;
  std::array<char, kPowerLogRecordBytes> bytes{};
  constexpr std::size_t kTimeOffset = kPowerLogRecordBytes - 4;
  for (int64_t k = 0; k < kPowerLogScanRecords && LogFile1.ReadExact(bytes.data(), bytes.size()); ++k) {
    finder.Add(DecodeLe32(std::string_view(bytes.data(), bytes.size()), kTimeOffset));
  }
  // Without this step back the playback would begin where the scan stopped and find no records in
  // a short file.
  LogFile1.Seek(first);
  return finder.PeriodMs();
}

PowerPlaybackStart StartPowerPlayback(const std::string& folder, const std::string& name) {
  // The window timer plays records only while EcuConnected is 0.
  EcuConnected = 0;
  if (!LogFile1.OpenRead(folder + name)) return PowerPlaybackStart::NotOpened;
  loadedLogRecordCount = LogFile1.ReadLong();
  loadedLogDurationMs = LogFile1.ReadLong();
  // The header is read only when the title matches; the two longs before it have moved the
  // position there.
  if (LogFile1.ReadLine() != kPowerLogFileTitle ||
      !InPowerMeterMode([] { return ReadLogFileHeader(); })) {
    LogFile1.Close();
    return PowerPlaybackStart::Corrupt;
  }
  powerLogFolder = folder;
  powerLogFileName = name;
  SwitchFlagsRefresh = 1;
  PlaybackRunning = 1;
  PlaybackPaused = 0;
  PowerRunReset(ProgramPowerRun());
  ProgramPowerRun().periodMs = ScanPowerLogPeriodMs();
  return PowerPlaybackStart::Started;
}

}  // namespace k29
