/*
 * Turns the ECU's statistics lines into table values and copies received lines into two editors.
 * The receiver takes its handlers from StatisticsLineHandlers, and each handler finds its table
 * through the row pointer it carries. A "1" line has to come before its "2" line, because the
 * second adds high parts to the fields the first stored. EchoTerminalLine and ListErrorLine share
 * one line number and both write through InsertEditorLineAtTop.
 */
#include "ecu_link/statistics_lines.h"

#include <vector>

#include "core/number_reader.h"
#include "platform/ui.h"

namespace k29 {

std::array<int32_t, 10> StatisticsRpmLow{};
std::array<int32_t, 10> StatisticsBoostLow{};
std::array<int32_t, 10> StatisticsSpeedLow{};
std::array<int32_t, 6> StatisticsGearLow{};

std::string TerminalRowText;
int32_t TerminalRowTokenCount = 0;
int32_t TerminalLineNumber = 0;

namespace {

// The terminal and the error list keep the newest rows only, so an ECU that talks for
// hours cannot fill the memory.
constexpr int kEditorRowLimit = 5000;

void InsertIntoToolkitEditor(int gadget, const std::string& text) {
  plat::SetEditorLineLimit(gadget, kEditorRowLimit);
  plat::AddGadgetItem(gadget, 0, text);
}

// ---- Statistics ----------------------------------------------------------------------------

constexpr std::size_t kStatisticFieldWidth = 5;
// The ECU counts band time in units of 1 / 4.63 s; the high part counts 10000 units.
constexpr double kStatisticTicksPerSecond = 4.63;
constexpr int64_t kStatisticHighUnit = 10000;

struct StatisticRow {
  std::string_view tag;
  std::size_t length;      // the whole line, tag included
  std::size_t fieldCount;
  std::array<int32_t, 11>* table;
  std::span<int32_t> low;  // the raw fields of the "1" line
  bool highPart;           // a "2" line
};

// Each length is the 3-character tag plus 5 characters per field: 3 + 10 * 5 = 53, 3 + 9 * 5 = 48,
// 3 + 6 * 5 = 33. A changed field count needs a changed length.
const StatisticRow kStatisticLines[] = {
    {"rr1", 53, 10, &StatisticsRpmTable, StatisticsRpmLow, false},
    {"rr2", 48, 9, &StatisticsRpmTable, StatisticsRpmLow, true},
    {"br1", 53, 10, &StatisticsBoostTable, StatisticsBoostLow, false},
    {"br2", 48, 9, &StatisticsBoostTable, StatisticsBoostLow, true},
    {"kr1", 53, 10, &StatisticsSpeedTable, StatisticsSpeedLow, false},
    {"kr2", 48, 9, &StatisticsSpeedTable, StatisticsSpeedLow, true},
    {"gr1", 33, 6, &StatisticsGearTable, StatisticsGearLow, false},
    {"gr2", 33, 6, &StatisticsGearTable, StatisticsGearLow, true},
};

void HandleStatistic(const LineHandler& handler, std::string_view line) {
  const auto& row = *static_cast<const StatisticRow*>(handler.row);
  if (!AcceptLineLength(line, row.length)) return;
  const std::string_view rest = ValueText(handler, line);
  for (std::size_t k = 0; k < row.fieldCount && k < row.low.size(); ++k) {
    const int32_t field = FieldAt(rest, k * kStatisticFieldWidth, kStatisticFieldWidth);
    if (row.highPart) {
      // With 2500 stored and a high field of 3 the sum is 2500 + 3 * 10000 = 32500 ticks, and
      // 32500 / 4.63 is about 7019 seconds.
      const int64_t ticks = int64_t{row.low[k]} + int64_t{field} * kStatisticHighUnit;
      (*row.table)[k] = SaturatingRound(static_cast<double>(ticks) / kStatisticTicksPerSecond);
    } else {
      // The table holds the raw field until a "2" line replaces it; the tenth field has no high
      // part and stays as received.
      row.low[k] = field;
      (*row.table)[k] = field;
    }
  }
}

std::vector<LineHandler> BuildHandlers() {
  std::vector<LineHandler> list;
  for (const StatisticRow& row : kStatisticLines) list.push_back({row.tag, HandleStatistic, &row});
  return list;
}

}  // namespace

void (*InsertEditorLineAtTop)(int gadget, const std::string& text) = InsertIntoToolkitEditor;

void UseToolkitEditors() { InsertEditorLineAtTop = InsertIntoToolkitEditor; }

std::span<const LineHandler> StatisticsLineHandlers() {
  // Built on the first call and kept for the program's life, so the returned span stays valid.
  static const std::vector<LineHandler> handlers = BuildHandlers();
  return handlers;
}

void ClearStatistics() {
  StatisticsRpmTable.fill(0);
  StatisticsBoostTable.fill(0);
  StatisticsSpeedTable.fill(0);
  StatisticsGearTable.fill(0);
  // The low parts go too, otherwise a "2" line arriving next would add its high parts to old ones.
  StatisticsRpmLow.fill(0);
  StatisticsBoostLow.fill(0);
  StatisticsSpeedLow.fill(0);
  StatisticsGearLow.fill(0);
}

// ---- Terminal and error list --------------------------------------------------------------

std::string TerminalToken(std::string_view line) {
  std::string token(line);
  for (char& c : token) {
    // Blanks are replaced before the padding, so the padding stays blank: "r01 850" becomes
    // "r010850" and six blanks.
    if (c == ' ') c = '0';
  }
  if (token.size() < kTerminalTokenWidth) token.resize(kTerminalTokenWidth, ' ');
  return token;
}

void EchoTerminalLine(std::string_view line) {
  TerminalRowText += TerminalToken(line);
  ++TerminalRowTokenCount;
  if (line.find("r01") != std::string_view::npos) {
    // An rpm line ends the row early; the numbered empty line inserted first shows below
    // the row as the separator between cycles of the stream.
    InsertEditorLineAtTop(kTerminalEditorGadget, std::to_string(TerminalLineNumber) + ": ");
    CountOne(TerminalLineNumber);
    // Filling the count makes the step below write the row even when this token is its first.
    TerminalRowTokenCount = kTerminalTokensPerRow;
  }
  if (TerminalRowTokenCount >= kTerminalTokensPerRow) {
    InsertEditorLineAtTop(kTerminalEditorGadget,
                          std::to_string(TerminalLineNumber) + ": " + TerminalRowText);
    TerminalRowText.clear();
    TerminalRowTokenCount = 0;
    CountOne(TerminalLineNumber);
  }
}

std::string_view ListErrorLine(std::string_view line) {
  // The tag is cut by length without being checked, so the caller must pass an "err" line; a bare
  // tag lists an empty row. The result is a view into the caller's buffer.
  const std::string_view rest =
      line.size() > kErrorLinePrefix.size() ? line.substr(kErrorLinePrefix.size()) : std::string_view();
  InsertEditorLineAtTop(kErrorListEditorGadget, std::string(rest));
  CountOne(TerminalLineNumber);
  return rest;
}

}  // namespace k29
