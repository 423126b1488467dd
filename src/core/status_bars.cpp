/*
 * Composes the texts of the status-bar fields from the program's shared state and writes each into
 * a bar and field chosen by number. The Status functions only build strings, and each Refresh
 * function passes one of them to one field, so a field goes on showing its old text until its own
 * refresh is called. The date-and-time text is the exception to plain reading: composing it also
 * overwrites currentDateText and currentTimeText, whichever bar it is for.
 */
#include "core/status_bars.h"

#include <cstdio>

#include "core/calibration.h"
#include "core/printing.h"
#include "core/program_state.h"
#include "ecu_link/link_state.h"
#include "ecu_link/live_values.h"
#include "logging/logging_state.h"
#include "platform/host.h"
#include "platform/ui.h"
#include "core/number_text.h"

namespace k29 {

namespace {

// Pads to at least two digits but never cuts: 7 gives "07", 123 gives "123". The buffer holds any
// 32-bit value with its sign.
std::string TwoDigits(int32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

void SetField(int bar, int field, const std::string& text) { plat::SetStatusBarText(bar, field, text); }
// A field that shows a name from outside (a file or printer name, which may be long): the
// name keeps its font and is cut at the field's edge.
void SetNameField(int bar, int field, const std::string& text) {
  plat::SetStatusBarText(bar, field, text, plat::AlignLeft | plat::LongText);
}

}  // namespace

// Fields are appended left to right, so a width's position in the array is the field index used by
// the setters below. If the bar cannot be created, no fields are added.
void CreateStatusBarFields(int number, int window, const int (&widths)[4]) {
  if (!plat::CreateStatusBar(number, window)) return;
  for (int w : widths) plat::AddStatusBarField(number, w);
}

std::string FormatStatusDateTime(bool ecuConnected, bool logPlayPlaying, int32_t firmwareLevel,
                                 const ClockReading& ecuClock, const ClockReading& pcClock) {
  // Level 21 itself still takes the PC clock, even while connected.
  const bool useEcuClock = (ecuConnected || logPlayPlaying) && firmwareLevel > 21;
  if (useEcuClock) {
    // The year is widened to 64 bits before 2000 is added, so an extreme clock value cannot
    // overflow. Day 5, month 3, year 9 gives "05:03:2009".
    currentDateText = TwoDigits(ecuClock.day) + ":" + TwoDigits(ecuClock.month) + ":" +
                      std::to_string(static_cast<int64_t>(ecuClock.year) + 2000);
    currentTimeText =
        TwoDigits(ecuClock.hour) + ":" + TwoDigits(ecuClock.minute) + ":" + TwoDigits(ecuClock.second);
  } else {
    char date[32];
    std::snprintf(date, sizeof date, "%02d.%02d.%04d", pcClock.day, pcClock.month, pcClock.year);
    currentDateText = date;
    currentTimeText =
        TwoDigits(pcClock.hour) + ":" + TwoDigits(pcClock.minute) + ":" + TwoDigits(pcClock.second);
  }
  return " Date: " + currentDateText + "      Time: " + currentTimeText;
}

std::string CurrentStatusDateTime() {
  const plat::LocalDateTime now = plat::Now();
  // Both readings are filled by position, so the values must keep the member order of
  // ClockReading; a swapped pair would still compile.
  const ClockReading pc{now.day, now.month, now.year, now.hour, now.minute, now.second};
  const ClockReading ecu{Live.ecuClockDay,  Live.ecuClockMonth,  Live.ecuClockYear,
                         Live.ecuClockHour, Live.ecuClockMinute, Live.ecuClockSecond};
  return FormatStatusDateTime(EcuConnected == 1, LogPlayPlaybackOn == 1, firmwareVersion, ecu, pc);
}

std::string StatusConnectionText() {
  return EcuConnected == 1 ? " Status: ECU connect" : " Status: ECU not connect";
}

std::string StatusLogFileText() { return StatusLogFileTextFor(logFileName); }

std::string StatusLogFileTextFor(const std::string& name) {
  // A single blank marks "no log file" and ends here, so no activity suffix follows it.
  if (name == " ") return " Log File: ";
  std::string text = " Log File: " + name;
  // Playback takes precedence when both flags are 1. The flags are global, so the suffix describes
  // the current activity whichever name was passed.
  if (PlaybackRunning == 1) text += "   Play Data";
  else if (LoggingActive == 1) text += "   Log Data";
  return text;
}

std::string StatusMapFileText() {
  if (mapFileName == kNoMapFile) return " Map File: ";
  return " Map File: " + mapFileName;
}

std::string StatusLogTimeText() {
  // Dividing as float keeps the fraction: 1500 ms gives 1.5, where integer division would give 1.
  const float seconds = static_cast<float>(logTimeMs) / 1000.0f;
  return "Time: " + FixedText(seconds, 1) + " sec";
}

// Fields 1 and 2 are left untouched until their own refreshes write them.
void InitLauncherStatusBar() {
  SetField(kLauncherStatusBar, 0, " Status: ");
  SetField(kLauncherStatusBar, 3, " Time: ");
}

void RefreshLauncherStatusConnection() { SetField(kLauncherStatusBar, 0, StatusConnectionText()); }

void RefreshLauncherStatusCpuLoad() {
  SetField(kLauncherStatusBar, 1, " CPU : " + std::to_string(CpuLoadPercent) + "%");
}

void RefreshLauncherStatusPrinter() {
  SetNameField(kLauncherStatusBar, 2, " Printer : " + printerName + " / " + std::to_string(printerDpi) + " dpi");
}

void RefreshLauncherStatusDateTime() { SetField(kLauncherStatusBar, 3, CurrentStatusDateTime()); }

// Writes bare labels; calling it after a refresh would wipe the values shown.
void InitTuningStatusBar() {
  SetField(kTuningStatusBar, 0, " Status: ");
  SetField(kTuningStatusBar, 1, " Map File: ");
  SetField(kTuningStatusBar, 2, " Log File: ");
  SetField(kTuningStatusBar, 3, " Time: ");
}

void RefreshTuningStatusConnection() { SetField(kTuningStatusBar, 0, StatusConnectionText()); }
void RefreshTuningStatusMapFile() { SetNameField(kTuningStatusBar, 1, StatusMapFileText()); }
void RefreshTuningStatusLogFile() { SetNameField(kTuningStatusBar, 2, StatusLogFileText()); }
void RefreshTuningStatusDateTime() { SetField(kTuningStatusBar, 3, CurrentStatusDateTime()); }

void RefreshDataLoggingStatusConnection() { SetField(kDataLoggingStatusBar, 0, StatusConnectionText()); }
// The log file is field 1 on this bar but field 2 on the tuning bar.
void RefreshDataLoggingStatusLogFile() { SetNameField(kDataLoggingStatusBar, 1, StatusLogFileText()); }
void RefreshDataLoggingStatusLogTime() { SetField(kDataLoggingStatusBar, 2, StatusLogTimeText()); }
void RefreshDataLoggingStatusDateTime() { SetField(kDataLoggingStatusBar, 3, CurrentStatusDateTime()); }

}  // namespace k29
