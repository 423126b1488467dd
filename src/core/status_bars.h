// The status bars of the launcher (1), the tuning window (2) and the logging window
// (3): link state, map and log files, printer, and the date and time, which also
// become `currentDateText` / `currentTimeText` for files and printouts.
#pragma once

#include <cstdint>
#include <string>

namespace k29 {

inline constexpr int kLauncherStatusBar = 1;
inline constexpr int kTuningStatusBar = 2;
inline constexpr int kDataLoggingStatusBar = 3;

// Field widths of each bar, left to right.
inline constexpr int kLauncherStatusWidths[4] = {150, 150, 250, 250};
inline constexpr int kTuningStatusWidths[4] = {150, 200, 250, 200};
inline constexpr int kDataLoggingStatusWidths[4] = {150, 250, 200, 200};

// Creates status bar `number` on `window` with the four field widths.
void CreateStatusBarFields(int number, int window, const int (&widths)[4]);

struct ClockReading {
  int32_t day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
};

// The date-and-time rule: the ECU clock (two-digit year + 2000, parts joined with ":")
// when the firmware level is above 21 and the ECU is connected or the log/play strip
// plays a log; otherwise the PC clock ("dd.mm.yyyy", "hh:mm:ss"). Sets
// currentDateText and currentTimeText and returns the field text
// " Date: <date>      Time: <time>".
std::string FormatStatusDateTime(bool ecuConnected, bool logPlayPlaying, int32_t firmwareLevel,
                                 const ClockReading& ecuClock, const ClockReading& pcClock);
// The same, from the program's current state and the PC clock.
std::string CurrentStatusDateTime();

std::string StatusConnectionText();   // " Status: ECU connect" / " Status: ECU not connect"
std::string StatusLogFileText();      // " Log File: " + name [+ "   Play Data" / "   Log Data"]
std::string StatusLogFileTextFor(const std::string& name);   // the same for another log's name
std::string StatusMapFileText();      // " Map File: " + name; nothing after it without a file
std::string StatusLogTimeText();      // "Time: " + seconds with one decimal + " sec"

void InitLauncherStatusBar();
void RefreshLauncherStatusConnection();
void RefreshLauncherStatusCpuLoad();
void RefreshLauncherStatusPrinter();
void RefreshLauncherStatusDateTime();

void InitTuningStatusBar();
void RefreshTuningStatusConnection();
void RefreshTuningStatusMapFile();
void RefreshTuningStatusLogFile();
void RefreshTuningStatusDateTime();

void RefreshDataLoggingStatusConnection();
void RefreshDataLoggingStatusLogFile();
void RefreshDataLoggingStatusLogTime();
void RefreshDataLoggingStatusDateTime();

}  // namespace k29
