// The statistics answer, the terminal echo and the error list.
#include "ecu_link/statistics_lines.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/window_loop.h"
#include "ecu_link/receiver_test_support.h"
#include "platform/ui.h"

namespace k29 {
namespace {

using test::EditorInserts;
using test::ReceiverTest;
using StatisticsLinesTest = ReceiverTest;

// Builds the body of a line as the ECU sends it, five digits per value without separators: {7,
// 463} becomes "0000700463". Values must lie between 0 and 99999, because a sixth digit would make
// the padding length wrap around.
std::string Fields(const std::vector<int32_t>& values) {
  std::string text;
  for (const int32_t v : values) {
    std::string digits = std::to_string(v);
    text += std::string(5 - digits.size(), '0') + digits;
  }
  return text;
}

// Feeds a low line and then a high line and checks (low + high x 10000) / 4.63, rounded to the
// nearest second.
TEST_F(StatisticsLinesTest, BandTimesCombineLowAndHighPartsIntoSeconds) {
  struct Case {
    int32_t low;
    int32_t high;
    int32_t seconds;
  };
  // The small values pin the rounding: 2 / 4.63 = 0.43 gives 0, 3 gives 0.65 and so 1, and 7 gives
  // 1.51 and so 2. With 12345 and 3 the sum is 42345, which gives 9146. The last row is the
  // largest high part, 999990000 before the division, which still fits in 32 bits.
  const Case cases[] = {
      {463, 0, 100},    {0, 1, 2160},     {0, 0, 0},         {2, 0, 0},     {3, 0, 1},
      {7, 0, 2},        {99999, 0, 21598}, {12345, 3, 9146}, {0, 99999, 215980562},
  };
  for (const Case& c : cases) {
    // Calling the fixture's SetUp again gives each case cleared tables and counters; otherwise the
    // high line would work on the previous case's result.
    SetUp();
    FeedLine("rr1" + Fields({c.low, 0, 0, 0, 0, 0, 0, 0, 0, 7200}));
    FeedLine("rr2" + Fields({c.high, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(StatisticsRpmTable[0], c.seconds) << c.low << " + " << c.high;
    EXPECT_EQ(StatisticsRpmTable[9], 7200);  // the maximum, not divided
    EXPECT_EQ(StatisticsRpmTable[10], 0);
    EXPECT_EQ(TransferErrorCount, 0);
    EXPECT_EQ(ProgressCount, 0);
  }
}

// Checks both stages of a pair: after the low line the table holds the raw counts, and only the
// high line turns the bands into seconds. The other three tables must stay at zero throughout.
TEST_F(StatisticsLinesTest, EachPairFillsItsOwnTable) {
  struct Case {
    const char* low;
    const char* high;
    std::array<int32_t, 11>* table;
    // The field counts differ because the low line of the first three tables carries the maximum
    // as a tenth field, while both gear lines carry six bands.
    std::size_t lowFields;
    std::size_t highFields;
  };
  const Case cases[] = {
      {"rr1", "rr2", &StatisticsRpmTable, 10, 9},
      {"br1", "br2", &StatisticsBoostTable, 10, 9},
      {"kr1", "kr2", &StatisticsSpeedTable, 10, 9},
      {"gr1", "gr2", &StatisticsGearTable, 6, 6},
  };
  for (const Case& c : cases) {
    SetUp();
    std::vector<int32_t> low, high;
    // Multiples of 463 divide evenly by 4.63, so band k must become exactly 100 x (k + 1) and
    // rounding plays no part.
    for (std::size_t k = 0; k < c.lowFields; ++k) low.push_back(463 * static_cast<int32_t>(k + 1));
    for (std::size_t k = 0; k < c.highFields; ++k) high.push_back(0);
    FeedLine(c.low + Fields(low));
    for (std::size_t k = 0; k < c.lowFields; ++k) EXPECT_EQ((*c.table)[k], low[k]) << c.low << k;
    FeedLine(c.high + Fields(high));
    for (std::size_t k = 0; k < c.highFields; ++k) {
      EXPECT_EQ((*c.table)[k], 100 * static_cast<int32_t>(k + 1)) << c.high << k;
    }
    // Covers the maximum, which the high line must leave as it came. For the gear table both
    // counts are 6 and the loop does not run.
    for (std::size_t k = c.highFields; k < c.lowFields; ++k) EXPECT_EQ((*c.table)[k], low[k]);
    EXPECT_EQ(TransferErrorCount, 0) << c.low;
    int32_t others = 0;
    for (auto* t : {&StatisticsRpmTable, &StatisticsBoostTable, &StatisticsSpeedTable,
                    &StatisticsGearTable}) {
      if (t != c.table) {
        for (const int32_t v : *t) others += v;
      }
    }
    EXPECT_EQ(others, 0) << c.low;
  }
}

// The division belongs to a low line that has not been converted yet. A second high line must
// leave 200 as it is instead of dividing it again, and a high line that comes first counts with a
// low part of 0, so 10000 / 4.63 gives 2160, also when repeated.
TEST_F(StatisticsLinesTest, RepeatedOrEarlyHighLineDoesNotDivideTwice) {
  FeedLine("rr1" + Fields({926, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  FeedLine("rr2" + Fields({0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(StatisticsRpmTable[0], 200);
  FeedLine("rr2" + Fields({0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(StatisticsRpmTable[0], 200);

  SetUp();
  FeedLine("gr2" + Fields({1, 0, 0, 0, 0, 0}));  // before any "gr1"
  EXPECT_EQ(StatisticsGearTable[0], 2160);
  FeedLine("gr2" + Fields({1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(StatisticsGearTable[0], 2160);
}

// The length decides whether a line is accepted: one field or even one character too many or too
// few rejects the whole line. It then counts as one transfer error and no band is stored, not even
// from the fields that would have been readable.
TEST_F(StatisticsLinesTest, LinesOfAnotherLengthChangeNothing) {
  const std::string lines[] = {
      "rr1" + Fields({1, 2, 3, 4, 5, 6, 7, 8, 9}),        // 48: the length of "rr2"
      "rr2" + Fields({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}),    // 53
      "gr1" + Fields({1, 2, 3, 4, 5}),
      "gr2" + Fields({1, 2, 3, 4, 5, 6}) + "0",
      "kr1" + Fields({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) + " ",
  };
  for (const std::string& line : lines) {
    SetUp();
    FeedLine(line);
    EXPECT_EQ(TransferErrorCount, 1) << line;
    int32_t all = 0;
    for (auto* t : {&StatisticsRpmTable, &StatisticsBoostTable, &StatisticsSpeedTable,
                    &StatisticsGearTable}) {
      for (const int32_t v : *t) all += v;
    }
    EXPECT_EQ(all, 0) << line;
  }
}

// ---- Terminal ------------------------------------------------------------------------------------

TEST(TerminalToken, ReplacesBlanksAndPadsTo13) {
  struct Case {
    const char* line;
    const char* token;
  };
  // Blanks inside the line become "0", while the padding up to 13 characters stays blank. A line
  // of 13 or more keeps its full length, so a long one widens the row instead of being cut.
  const Case cases[] = {
      {"ad0 123 456", "ad001230456  "},
      {"abcd", "abcd         "},
      {"i01 1 2", "i010102      "},
      {"exactly13char", "exactly13char"},
      {"a line longer than 13", "a0line0longer0than013"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TerminalToken(c.line), c.token) << c.line;
  }
}

// Rows are gathered token by token and reach the editor only with the sixth line. The row takes
// the current number, 4, and the counter moves on to 5 afterwards, with the token count and text
// emptied for the next row.
TEST_F(StatisticsLinesTest, SixLinesMakeOneNumberedRow) {
  TerminalEchoOn = 1;
  TerminalLineNumber = 4;
  const char* lines[] = {"ad012341234", "ad112341234", "ad312341234",
                         "ad412341234", "ad612341234", "ad712341234"};
  std::string row;
  for (const char* line : lines) {
    FeedLine(line);
    // The lines are 11 characters long, so two blanks bring each token to its width of 13.
    row += std::string(line) + "  ";
  }
  ASSERT_EQ(EditorInserts().size(), 1u);
  EXPECT_EQ(EditorInserts()[0].first, kTerminalEditorGadget);
  EXPECT_EQ(EditorInserts()[0].second, "4: " + row);
  EXPECT_EQ(TerminalLineNumber, 5);
  EXPECT_EQ(TerminalRowTokenCount, 0);
  EXPECT_EQ(TerminalRowText, "");
  EXPECT_EQ(Live.mafMv, 1234);  // the lines are dispatched as well
}

// The rpm line is also the sixth token here, yet the row must be inserted only once. The separator
// goes in first and takes number 0, then the row takes 1; since lines are inserted at the top, the
// row ends up above the separator. Both use up a number, so the counter stands at 2.
TEST_F(StatisticsLinesTest, RpmLineEndsTheRowWithASeparator) {
  TerminalEchoOn = 1;
  const char* lines[] = {"ad012341234", "ad112341234", "ad312341234", "ad412341234",
                         "ad612341234", "r01030000900"};
  for (const char* line : lines) FeedLine(line);
  // Two new lines at the top: the numbered empty line, then the row above it.
  ASSERT_EQ(EditorInserts().size(), 2u);
  EXPECT_EQ(EditorInserts()[0].second, "0: ");
  EXPECT_EQ(EditorInserts()[1].second,
            "1: ad012341234  ad112341234  ad312341234  ad412341234  ad612341234  r01030000900 ");
  EXPECT_EQ(TerminalLineNumber, 2);
  EXPECT_EQ(Live.engineRpm, 3000);

  // An rpm line alone closes a row of one token.
  EditorInserts().clear();
  FeedLine("r01030000900");
  ASSERT_EQ(EditorInserts().size(), 2u);
  EXPECT_EQ(EditorInserts()[1].second, "3: r01030000900 ");
}

// With the terminal off, only lines tagged "err" reach the list, so the second line adds nothing
// and takes no number: two entries move the counter from 2 to 4. The third line becomes a valid
// rpm line once its tag is removed, which shows that the dispatch sees the shortened text.
TEST_F(StatisticsLinesTest, ErrorLinesAreListedWithoutTheirTag) {
  ErrorListEchoOn = 1;
  TerminalLineNumber = 2;
  FeedLine("err 12 water sensor");
  FeedLine("not an error line");
  FeedLine("errr01030000900");
  ASSERT_EQ(EditorInserts().size(), 2u);
  EXPECT_EQ(EditorInserts()[0], std::make_pair(kErrorListEditorGadget, std::string(" 12 water sensor")));
  EXPECT_EQ(EditorInserts()[1].second, "r01030000900");
  EXPECT_EQ(TerminalLineNumber, 4);
  // The shortened line goes on through the dispatch.
  EXPECT_EQ(Live.engineRpm, 3000);
}

// The terminal has priority when both flags are set. It produces two inserts, separator and row,
// where the error list produces one, so the count alone tells which path ran.
TEST_F(StatisticsLinesTest, WhichWindowGetsTheLines) {
  struct Case {
    int32_t terminal;
    int32_t errorList;
    std::size_t inserts;
    int gadget;
  };
  const Case cases[] = {
      {0, 0, 0, 0},                         // both closed or paused
      {0, 1, 1, kErrorListEditorGadget},
      {1, 0, 2, kTerminalEditorGadget},
      {1, 1, 2, kTerminalEditorGadget},     // both open: the terminal only
  };
  for (const Case& c : cases) {
    SetUp();
    TerminalEchoOn = c.terminal;
    ErrorListEchoOn = c.errorList;
    // The rpm tag stands in the middle of this line, so the row is closed by its presence in the
    // text and not only at the start.
    FeedLine("err r01 fault");  // an rpm text closes the terminal row at once
    ASSERT_EQ(EditorInserts().size(), c.inserts) << c.terminal << c.errorList;
    for (const auto& insert : EditorInserts()) EXPECT_EQ(insert.first, c.gadget);
  }
}

// Writes through one name and reads through the other, which works only if both refer to the same
// variable; separate copies would keep their old values.
TEST_F(StatisticsLinesTest, AliasesShareTheState) {
  TerminalFieldCount = 3;
  TerminalRowNumber = 9;
  TerminalEcho = 1;
  EXPECT_EQ(TerminalRowTokenCount, 3);
  EXPECT_EQ(TerminalLineNumber, 9);
  EXPECT_EQ(TerminalEchoOn, 1);
  EXPECT_EQ(&RpmStatistic, &StatisticsRpmTable);
}

}  // namespace
}  // namespace k29

namespace k29 {
namespace {

// The real editor behind the terminal keeps the newest 5000 rows, the newest on top.
TEST(TerminalEditor, KeepsTheNewest5000Rows) {
  plat::ShutdownToolkit();
  ASSERT_NE(plat::OpenWindow(TerminalWindowNo, 0, 0, 300, 200, "terminal"), 0);
  ASSERT_TRUE(plat::EditorGadget(2075, 0, 0, 300, 200));
  // The hook is global, so it is saved before the toolkit version goes in and restored before the
  // checks. A failing check then cannot leave it changed for later tests.
  auto* const saved = InsertEditorLineAtTop;
  UseToolkitEditors();
  // Ten rows more than the editor keeps, so rows 0 to 9 must drop off the bottom. The newest,
  // 5009, is then at index 0 and the oldest one left at index 4999 is 5009 - 4999 = 10.
  for (int i = 0; i < 5010; ++i) InsertEditorLineAtTop(2075, "row " + std::to_string(i));
  InsertEditorLineAtTop = saved;
  EXPECT_EQ(plat::CountGadgetItems(2075), 5000);
  EXPECT_EQ(plat::GetGadgetItemText(2075, 0), "row 5009");
  EXPECT_EQ(plat::GetGadgetItemText(2075, 4999), "row 10");
  plat::ShutdownToolkit();
}

}  // namespace
}  // namespace k29
