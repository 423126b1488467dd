// The data logging window (window 9): records the live values into a LogFile, plays back
// a LogFile, an RTC LogFile or a UsbLogFile through the same displays, and shows sixteen
// channels of the user's choice as numbers and as traces in four graph fields. Its timer
// (90 ms) records or plays one record a tick through the log session engine; "Stop" after
// a playback writes a CsvLogExport beside the played log.
#pragma once

#include <cstdint>
#include <string>

namespace k29 {

// Gadgets of window 9 that the handlers and tests name.
enum DataLoggingGadget : int {
  kDlExit = 1587,
  kDlStartLog = 1574,
  kDlStopLog = 1576,
  kDlLoadData = 1578,
  kDlPlayData = 1579,
  kDlSlow = 1580,
  kDlStep = 1581,
  kDlStop = 1582,
  kDlClear = 1583,
  kDlSpan = 1584,
  kDlSetup = 1585,
  kDlPrintscreen = 1586,
  kDlLiveCell = 1588,
  kDlCursorLabel = 1589,
};
inline constexpr int kDataLoggingTimer = 2;
inline constexpr int kDataLoggingTimerMs = 90;
inline constexpr const char* kDataLoggingHelpTopic = "Logging_Window.htm";

// This window's injector duty in percent: ((injTime + openTime) x 10) / (600000 / rpm) / 2
// with the open time (0.1 ms) added in its stored units, truncating divisions, no upper
// limit; 0 unless rpm and injTime are above 0 and while 600000 / rpm is 0. 64-bit inside,
// saturated to 32 bits.
int32_t DataLoggingInjectorDuty(int32_t injTime, int32_t injectorOpenTime, int32_t engineRpm);
// The lambda correction in percent while recording: 0 when injCalcTime is not above 0;
// the correction itself above firmware 20; else correction x 100 / injCalcTime, truncated.
int32_t DataLoggingLambdaPercent(int32_t injLambdaCorr, int32_t injCalcTime, int32_t firmwareLevel);

// A user's file choice of "Load Data": true (logFileName and logFolder set) for a path
// whose file part is a valid file name; false (logFileName emptied) otherwise.
bool ChooseDataLogFile(const std::string& path);

// Builds window 9 hidden, shows it and returns its handle; 0 when it cannot be made.
intptr_t OpenDataLoggingWindow();
// Runs the window to its end, then activates `caller`. Result 0.
int RunDataLoggingWindow(int caller);

// The window's handlers, as its loop calls them (also for tests with the window open):
// a gadget event, a menu event (popup items and the shortcuts F10 / Escape); each
// returns true when it ends the loop.
bool OnDataLoggingGadget(int gadget);
bool OnDataLoggingMenu(int item);
// The start and end steps of the loop around the handlers.
void BeginDataLoggingWindow();
void EndDataLoggingWindow();

void StartDataLoggingWindowTimer();
void StopDataLoggingWindowTimer();
// One tick: status bar, one record recorded or played (or a single step), the channels,
// the slot texts, the live cell text and the traces; then a pending print request.
void OnDataLoggingWindowTimer();

}  // namespace k29
