// The power logging window (window 13): records a power run from the ECU's power-meter
// mode into a .plg file, plays a recorded run back through the power computation, shows
// the live values, the run times and the peaks, and exports a played run as CSV. Its
// 15-ms timer is OnPowerLoggingWindowTimer; its charts are drawn by the power charts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "logging/power_computation.h"

namespace k29 {

inline constexpr int kPowerStatusBar = 4;
inline constexpr int kPowerStatusWidths[4] = {200, 200, 200, 200};

// The 602 x 375 view of the charts, and the narrowest playback chart.
inline constexpr int32_t kPowerViewWidth = 602;
inline constexpr int32_t kPowerViewHeight = 375;

// ---- Window state (program-wide, kept between openings) -------------------------------------
extern int32_t powerChartWidth;   // width of the playback chart images 2786 / 2787
extern int32_t powerScrollX;      // left edge of the view within the playback chart
extern int32_t powerCursorOn;
extern int32_t powerCursorX;      // within the view
extern int32_t powerChartPage;    // pages the live chart has wrapped
// Records the played file really holds (after its header), 0 before any playback.
extern int64_t powerLogFileRecords;

// The width of the playback chart for a file whose header counts `headerCount` records:
// (count / factor / 40 × 40) × (zoom + 1) + 2, at least 602. The count is taken in 64 bits
// and bounded by the records the file holds and by the sample buffers, so a damaged header
// cannot ask for a chart wider than the run it can play.
int32_t PowerChartWidth(int64_t headerCount, int64_t fileRecords, int32_t spanFactor, int32_t zoom);

// The time-span box: samples per chart pixel and seconds per page of item `choice` (0 ... 5).
struct PowerSpan {
  int32_t factor;
  int32_t seconds;
};
PowerSpan PowerSpanOf(int32_t choice);

// A file name the "Load Data" requester may hand over: not empty, without control
// characters and without " \ / : * ? < > |.
bool IsAcceptablePowerLogName(const std::string& name);

// ---- Status bar 4 ------------------------------------------------------------------------------
// Field 3 from the PC clock; currentDateText / currentTimeText follow it.
void RefreshPowerLoggingStatusDateTime();
void RefreshPowerLoggingStatusConnection();
// " Log File: " + powerLogFileName + "   Play Data" / "   Log Data".
void RefreshPowerLoggingStatusLogFile();
// "Log Time: " + seconds with three decimals + " sec".
void RefreshPowerLoggingStatusLogTime();

// Empties the eight run-time texts, the six peak texts and the notes text.
void ClearPowerResultTexts();

// "samples missing: 3 gaps, longest 3.00 s at 16.80 s": how many gaps, the longest one's
// time missing and the time of the sample before it, in seconds to two decimals.
std::string FormatPowerGaps(const PowerGaps& gaps);
// What a run time marked with kAcrossGapSign is.
inline constexpr char kAcrossGapWords[] = "time estimated across a gap";
// Why a run that never stood still shows no run times.
inline constexpr char kNoStandstillWords[] = "no run times: no standstill at the start";
// The labels ("0-60" ... "0-200") of the run times shown that are estimates across a gap.
std::vector<std::string> PowerRunTimesAcrossGaps(const PowerRun& run);
// The line "~ time estimated across a gap" while a run time shown is such an estimate; else "".
std::string PowerAcrossGapLine(const PowerRun& run);
// The lines of the notes on `run`, two at most: FormatPowerGaps when it met a gap; then
// PowerAcrossGapLine when a "~" time is shown, or kNoStandstillWords while the run has not
// stood still (it shows no run time, so never both). None for a whole run from standstill.
std::vector<std::string> PowerNoteLines(const PowerRun& run);
// Those lines as the window's notes text shows them, one below the other.
std::string PowerNoteText(const PowerRun& run);
// The window's notes text (gadget 2090) from the played run.
void RefreshPowerNoteText();
// When a playback that met a gap ends (its file's end, "Stop", the window closed: each
// playback ends once): one line on standard error naming the file, the gaps, the longest
// and the run times estimated across a gap.
void ReportPowerPlaybackGaps();

// The buttons after "Stop Log": also shown when a recording could not be created or written.
void ShowPowerRecordingStopped();

intptr_t OpenPowerLoggingWindow();
void StartPowerLoggingWindowTimer();
void StopPowerLoggingWindowTimer();
// Runs window 13 until it is closed, then activates `caller`. Returns 0.
int RunPowerLoggingWindow(int caller);

}  // namespace k29
