#include "logging/power_logging_timer.h"

#include <algorithm>
#include <string>

#include "core/number_reader.h"
#include "core/printing.h"
#include "core/window_loop.h"
#include "ecu_link/link_state.h"
#include "ecu_link/live_values.h"
#include "logging/log_file_io.h"
#include "logging/power_charts.h"
#include "logging/logging_state.h"
#include "logging/power_computation.h"
#include "logging/power_lines.h"
#include "logging/power_log.h"
#include "logging/recording_clock.h"
#include "logging/power_window.h"
#include "platform/host.h"
#include "platform/ui.h"

namespace k29 {

int32_t powerStatusTick = 0;
int32_t powerTextTick = 0;
int32_t powerChartTick = 0;

namespace {

constexpr int32_t kStatusEvery = 10;
constexpr int32_t kRecordingTextEvery = 10;
constexpr int32_t kPlaybackTextEvery = 5;
constexpr int32_t kLiveChartEvery = 2;

struct ValueText {
  int gadget;
  int32_t LiveValues::* member;
  int decimals;  // the value is shown divided by 10^decimals
};

using L = LiveValues;
constexpr ValueText kValueTexts[] = {
    {1753, &L::engineRpm, 0},   {1756, &L::vehicleSpeed, 1}, {1759, &L::afr, 1},
    {1762, &L::tpsPercent, 0},  {1765, &L::boostKpa, 0},     {1768, &L::gear, 0},
    {1771, &L::airTemp, 1},     {1774, &L::itcTemp, 1},      {1806, &L::exhaustTemp, 0},
    {1809, &L::injTime, 2},     {1812, &L::ignTime, 0},      {1815, &L::boostPwm, 0},
    {1824, &L::knockPeak, 0},   {1843, &L::rpmErrorCount, 0}, {1845, &L::ignErrorCount, 0},
};

// The run-time texts of the marks 60 ... 200 km/h.
constexpr int kRunTimeTexts[] = {1790, 1792, 1794, 1796, 1798, 1800, 1802, 1804};
constexpr int kHpText = 1818;
constexpr int kNmText = 1821;
constexpr int kPeakHpText = 1829, kPeakHpRpmText = 1831, kPeakHpBoostText = 1837;
constexpr int kPeakNmText = 1833, kPeakNmRpmText = 1835, kPeakNmBoostText = 1839;

std::string Whole(float v) { return std::to_string(SaturatingRound(v)); }

void ShowSampleResult(const PowerRun& run, const PowerSampleResult& r) {
  if (r.gapMet) RefreshPowerNoteText();
  if (r.hpTextDue) {
    // A sample without a figure shows none: not the 0 or the half-filled window behind it.
    plat::SetGadgetText(kHpText, r.hasFigure ? Whole(Live.horsepower) : "");
    plat::SetGadgetText(kNmText, r.hasFigure ? Whole(Live.torqueNm) : "");
  }
  if (r.peakHpChanged) {
    plat::SetGadgetText(kPeakHpText, Whole(run.peakHp));
    plat::SetGadgetText(kPeakHpRpmText, std::to_string(run.peakHpRpm));
    plat::SetGadgetText(kPeakHpBoostText, std::to_string(run.peakHpBoost));
  }
  if (r.peakNmChanged) {
    plat::SetGadgetText(kPeakNmText, Whole(run.peakNm));
    plat::SetGadgetText(kPeakNmRpmText, std::to_string(run.peakNmRpm));
    plat::SetGadgetText(kPeakNmBoostText, std::to_string(run.peakNmBoost));
  }
}

// The samples of this tick that have been given a time so far.
int32_t timedThisTick = 0;

// One record of the values as they stand: the trigger judged on them, then the record's
// number and time, the record, the live chart. False when the recording ended here (a record
// that cannot be written ends it, reported once; the window shows the state after "Stop
// Log").
bool RecordPowerSample() {
  if (PowerLogTriggerOn == 0) {
    powerLogTriggered = 1;
  } else if (Live.tpsPercent > PowerLogTriggerLevel) {
    powerLogTriggered = 1;
    logStartEcuTimeMs = 0;
  }
  if (powerLogTriggered != 1) return true;

  Live.logRecordNumber = Live.logRecordNumber < INT32_MAX ? Live.logRecordNumber + 1 : INT32_MAX;
  const int32_t previous = logTimeMs;
  // The ECU clock by the rule of every recording; while the link is lost the time stays
  // where the ECU clock left it. The samples of one tick were read in one go.
  RecordingTimeSource source = CurrentRecordingTimeSource(OfflineTime::Unchanged);
  source.readWithPrevious = timedThisTick++ > 0;
  logTimeMs = LogRecordingClock.Next(source);
  if (!RecordPowerLogRecord(previous)) {
    ShowPowerRecordingStopped();
    return false;
  }
  if (logTimeMs != previous && ++powerChartTick >= kLiveChartEvery) {
    DrawPowerLiveChart();
    powerChartTick = 0;
  }
  return true;
}

// Every sample the ECU sent since the last tick becomes a record of its own, in order, with
// its own time: a program held up for a moment loses none. A tick without a new sample
// records the values as they stand (the playback passes over the repeat).
void RecordingTick() {
  timedThisTick = 0;
  if (ReceivePowerModeLines(RecordPowerSample) == 0) {
    // Until the new run's first sample comes, nothing of the old one is recorded or fires
    // the trigger.
    if (PowerModeLinesHeld()) return;
    if (!RecordPowerSample()) return;
  }
  if (LoggingActive != 1 || powerLogTriggered != 1) return;
  if (++powerTextTick >= kRecordingTextEvery) {
    RefreshPowerLoggingStatusLogTime();
    RefreshPowerValueTexts();
    powerTextTick = 0;
  }
}

void PlaybackTick() {
  if (LogFile1.AtEnd()) {
    EndPowerPlayback();
    return;
  }
  PowerRun& run = ProgramPowerRun();
  const int32_t previous = logTimeMs;
  if (!ReadPowerLogRecord()) {  // a record not wholly there ends the file
    EndPowerPlayback();
    return;
  }
  const bool first = run.firstRecordPending == 1;
  if (first) {
    run.firstRecordTimeMs = logTimeMs;
    run.firstRecordPending = 0;
  }
  logTimeMs = SaturateInt32(int64_t{logTimeMs} - run.firstRecordTimeMs);
  // A record with the time of the one before repeats its sample; the first one is always new.
  if (!first && logTimeMs == previous) return;

  if (run.sampleCount < kPowerSampleCapacity) {
    const PowerSampleResult r = ComputePowerSample(run, Live, logTimeMs, CurrentPowerCarData());
    ++run.sampleCount;
    ShowSampleResult(run, r);
  }
  const int32_t chartEvery = PowerSpanScale > 0 ? PowerSpanScale : 1;
  if (++powerChartTick >= chartEvery) {
    DrawPowerPlaybackChart();
    powerChartTick = 0;
  }
  if (++powerTextTick >= kPlaybackTextEvery) {
    RefreshPowerLoggingStatusLogTime();
    RefreshPowerValueTexts();
    RefreshPowerRunTimeTexts();
    powerTextTick = 0;
  }
}

}  // namespace

std::string FormatPowerValue(int64_t value, int decimals) {
  if (decimals <= 0) return std::to_string(value);
  uint64_t scale = 1;
  for (int k = 0; k < decimals && k < 18; ++k) scale *= 10;
  const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::string fraction = std::to_string(magnitude % scale);
  fraction.insert(0, static_cast<std::size_t>(std::min(decimals, 18)) - fraction.size(), '0');
  return (value < 0 ? "-" : "") + std::to_string(magnitude / scale) + "." + fraction;
}

void RefreshPowerValueTexts() {
  for (const ValueText& t : kValueTexts) {
    plat::SetGadgetText(t.gadget, FormatPowerValue(Live.*t.member, t.decimals));
  }
}

void RefreshPowerRunTimeTexts() {
  const PowerRun& run = ProgramPowerRun();
  // A run that has not stood still has no time from standstill to show.
  const bool fromStandstill = RunTimesFromStandstill(run);
  for (std::size_t k = 0; k < run.marks.size(); ++k) {
    const AccelerationMark& mark = run.marks[k];
    if (mark.timeMs == 0 || !fromStandstill) {
      plat::SetGadgetText(kRunTimeTexts[k], "");
    } else if (mark.passed == 1) {
      plat::SetGadgetText(kRunTimeTexts[k], FormatPowerRunTime(run, k));
    }
  }
  // The notes' words for the marked times, or for the times left out, follow the times shown:
  // a run that rolled and then stood still drops the words for the times left out.
  RefreshPowerNoteText();
}

std::string FormatPowerRunTime(const PowerRun& run, std::size_t k) {
  if (k >= run.marks.size() || !RunTimesFromStandstill(run)) return "";
  const std::string time = FormatPowerValue(SaturateInt32(int64_t{run.marks[k].timeMs} - run.start.timeMs), 3);
  return RunTimeAcrossGap(run, k) ? kAcrossGapSign + time : time;
}

void EndPowerPlayback() {
  PlaybackRunning = 0;
  PlaybackPaused = 0;
  LogFile1.Close();
  ReportPowerPlaybackGaps();
  for (const int gadget : {1749, 1750, 1751, 1778, 1848, 1847, 1827}) plat::DisableGadget(gadget, false);
  plat::SetGadgetText(1778, "Play Data");
}

void OnPowerLoggingWindowTimer() {
  lastClockReadMs = plat::ClockRead();
  if (++powerStatusTick >= kStatusEvery) {
    RefreshPowerLoggingStatusDateTime();
    RefreshPowerLoggingStatusConnection();
    RefreshPowerLoggingStatusLogFile();
    powerStatusTick = 0;
  }
  if (LoggingActive == 1) RecordingTick();
  if (PlaybackRunning == 1 && EcuConnected == 0) PlaybackTick();
  if (PrintRequest != 0) {
    PrintRequest = 0;
    PrintWindowScreenshot(CurrentWindow);
  }
}

}  // namespace k29
