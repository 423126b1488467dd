// What the receiver feeds into three windows of the live displays:
// - the statistics lines ("rr1" ... "gr2"), the ECU's answer to "Send Statistic", into the
//   four statistics tables;
// - the terminal echo: while the TerminalWindow shows the stream, every received line
//   becomes a 13-character token, six tokens (or fewer, when an rpm line ends the row
//   early) make a numbered row at the top of the terminal's editor;
// - the error-list step: while the ErrorListWindow lists errors, each "err" line loses its
//   tag and goes to the top of the error list's editor.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/program_state.h"
#include "ecu_link/receiver.h"
#include "live/live_state.h"

namespace k29 {

// Every statistics line kind, for the receiver's dispatch.
std::span<const LineHandler> StatisticsLineHandlers();

// The low parts and maxima of the last "1" line of each table, as received. A "2" line
// combines its high parts with these, so a repeated or early "2" line cannot divide a
// value twice.
extern std::array<int32_t, 10> StatisticsRpmLow;
extern std::array<int32_t, 10> StatisticsBoostLow;
extern std::array<int32_t, 10> StatisticsSpeedLow;
extern std::array<int32_t, 6> StatisticsGearLow;
// Clears the four tables and the stored low parts.
void ClearStatistics();

// The statistics tables under the names the statistic window uses.
inline std::array<int32_t, 11>& RpmStatistic = StatisticsRpmTable;
inline std::array<int32_t, 11>& BoostStatistic = StatisticsBoostTable;
inline std::array<int32_t, 11>& SpeedStatistic = StatisticsSpeedTable;
inline std::array<int32_t, 11>& GearStatistic = StatisticsGearTable;

// ---- Terminal echo and error list ---------------------------------------------------------
inline constexpr int kTerminalEditorGadget = 2075;
inline constexpr int kErrorListEditorGadget = 2079;
inline constexpr std::size_t kTerminalTokenWidth = 13;
inline constexpr int32_t kTerminalTokensPerRow = 6;
inline constexpr std::string_view kErrorLinePrefix = "err";

// The terminal row being collected, its token count, and the number written before the
// next row (also advanced by each listed error line). The two windows set the counters
// to 0 when they open and on their Clear buttons.
extern std::string TerminalRowText;
extern int32_t TerminalRowTokenCount;
extern int32_t TerminalLineNumber;
// The same state under the names the terminal and error-list windows use.
inline int32_t& TerminalEcho = TerminalEchoOn;
inline int32_t& ErrorListEcho = ErrorListEchoOn;
inline int32_t& TerminalFieldCount = TerminalRowTokenCount;
inline int32_t& TerminalRowNumber = TerminalLineNumber;

// Inserts a line at the top of an editor gadget. By default the toolkit's editor; the
// editors keep at most their newest rows themselves.
extern void (*InsertEditorLineAtTop)(int gadget, const std::string& text);
// Puts the toolkit's editor back as the target.
void UseToolkitEditors();

// The terminal's token of a line: every blank replaced by "0", then blanks appended up to
// 13 characters (a longer line keeps its length).
std::string TerminalToken(std::string_view line);
// Adds a received line to the terminal (the line itself is dispatched unchanged).
void EchoTerminalLine(std::string_view line);
// Lists an "err" line without its tag in the error list and returns the shortened line,
// which the dispatch then takes.
std::string_view ListErrorLine(std::string_view line);

}  // namespace k29
