// The real-time tuning window's cell: the four one-step edits with the lines they send
// (read from the far end of a pseudo-terminal), and the texts of the active map set.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/calibration.h"
#include "core/map_catalogue.h"
#include "core/program_state.h"
#include "ecu_link/live_values.h"
#include "ecu_link/serial_port.h"
#include "live/realtime_cells.h"
#include "support/program_fixture.h"
#include "support/pty_fixture.h"
#include "support/sim_link.h"
#include "tuning/tuning_test_support.h"

namespace k29 {
namespace {

// The live cell of a map set is edited by one step, and the result is checked in three places: the
// return value, the record in memory and the bytes arriving at the far end of the port. The cell
// is not passed in: it follows from the set and the indexes in Live, so a test fills those before
// the call. The records are globals that the fixture clears before and after a test. A sent line
// ends in LF CR and is followed by this run of thirteen CRs.
const std::string kRun(13, '\r');

// The bounds of the records as a test sets them by hand: injection 15..200, ignition
// -10..42 with the calibration's limits at -10 and 35.
void SetHandBounds() {
  injectionMap.valueMin = 15;
  injectionMap.valueMax = 200;
  ignitionMap.valueMin = -10;
  ignitionMap.valueMax = 42;
  for (CurveTable* curve : {&idleInjectionCurve, &wotInjectionCurve}) {
    curve->valueMin = 15;
    curve->valueMax = 200;
  }
  for (CurveTable* curve : {&idleIgnitionCurve, &wotIgnitionCurve}) {
    curve->valueMin = -10;
    curve->valueMax = 42;
  }
  // The advance limit lies below valueMax, 35 against 42, so a step stopping at 35 shows that the
  // limit decided. On the retard side both bounds are -10.
  maxIgnitionAdvanceDeg = 35;
  maxIgnitionRetardDeg = -10;
}

class RealTimeCells : public testing::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // A fatal failure here keeps the test body from running, so no edit is sent without the port.
    ASSERT_TRUE(test::OpenEcuPortOnPty(pty_));
    testing::ClearCatalogueRecords();
    Live = LiveValues{};
    SetHandBounds();
  }
  void TearDown() override {
    Live = LiveValues{};
    testing::ClearCatalogueRecords();
    ProgramTest::TearDown();
  }
  test::PseudoTerminal pty_;
};

// The record and cell an edit case looks at.
int32_t& Cell(const char* record, int32_t index) {
  // The reference points into the record itself, so the tests can set a cell through it as well as
  // read it. The id has to be a known one and the index within the record, since neither is
  // checked here.
  return RecordValues(*FindRecordById(record))[static_cast<std::size_t>(index)];
}

// One edit with its expected effect. Where before and after are equal the line is empty, because a
// refused step sends nothing.
struct EditCase {
  const char* name;
  int32_t set;
  int32_t index;      // the live index of every set
  CellEdit edit;
  const char* record; // where the value stands
  int32_t before;
  int32_t after;
  const char* line;   // sent, without its LF CR; "" for nothing
};

TEST_F(RealTimeCells, EditsStepWithinTheirBoundsAndSendOnlyAChange) {
  // A line is the record's three letters, the index in three digits, the sign and the value in
  // three digits: -4 retarded at index 4 of the idle curve becomes igi004-005. A value already
  // above the advance limit, 40 against 35, stays where it is and is not pulled down.
  const EditCase cases[] = {
      {"Inj + on the VE map", 0, 37, CellEdit::InjectionUp, "injectionMap", 104, 105, "inj037+105"},
      {"Inj + at valueMax", 0, 37, CellEdit::InjectionUp, "injectionMap", 200, 200, ""},
      {"Inj - at valueMin", 0, 37, CellEdit::InjectionDown, "injectionMap", 15, 15, ""},
      {"Inj - on the VE map", 0, 0, CellEdit::InjectionDown, "injectionMap", 16, 15, "inj000+015"},
      {"Inj - on the WOT curve", 2, 15, CellEdit::InjectionDown, "wotInjectionCurve", 100, 99, "jwt015+099"},
      {"Inj + on the idle curve", 1, 9, CellEdit::InjectionUp, "idleInjectionCurve", 50, 51, "ini009+051"},
      {"Ign ret on the idle curve", 1, 4, CellEdit::IgnitionRetard, "idleIgnitionCurve", -4, -5, "igi004-005"},
      {"Ign ret at the retard limit", 0, 37, CellEdit::IgnitionRetard, "ignitionMap", -10, -10, ""},
      {"Ign adv stops at the advance limit below valueMax", 0, 37, CellEdit::IgnitionAdvance, "ignitionMap", 35, 35,
       ""},
      {"Ign adv above the advance limit", 0, 37, CellEdit::IgnitionAdvance, "ignitionMap", 40, 40, ""},
      {"Ign adv on the WOT curve", 2, 3, CellEdit::IgnitionAdvance, "wotIgnitionCurve", 34, 35, "gwt003+035"},
      {"Ign adv on the last map cell", 0, 215, CellEdit::IgnitionAdvance, "ignitionMap", 0, 1, "ign215+001"},
  };
  std::string expected;
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    Live.activeMapSet = c.set;
    // The three indexes get the same number, so a case need not say which of them its set reads.
    Live.liveCellMain = Live.liveIndexCurve10 = Live.liveIndexCurve16 = c.index;
    Cell(c.record, c.index) = c.before;
    const bool sent = *c.line != '\0';
    EXPECT_EQ(ApplyRealTimeCellEdit(c.edit, c.set), sent);
    EXPECT_EQ(Cell(c.record, c.index), c.after);
    if (sent) expected += std::string(c.line) + "\n\r" + kRun;
  }
  // The lines of the whole table are read in one go, which checks their order too. The silence
  // afterwards shows that the refused edits sent nothing.
  EXPECT_EQ(pty_.ReadExactly(expected.size()), expected);
  EXPECT_EQ(pty_.ReadFor(100), "");
}

TEST_F(RealTimeCells, EditsTouchOnlyTheValue) {
  Live.activeMapSet = 0;
  Live.liveCellMain = 37;
  injectionMap.values[37] = 104;
  injectionMap.compareCopy[37] = 104;
  injectionMap.changeColour[37] = 0xFFFFFF;
  injectionMap.markLayer[37] = 0xFFFFFF;
  ASSERT_TRUE(ApplyRealTimeCellEdit(CellEdit::InjectionUp, 0));
  EXPECT_EQ(injectionMap.values[37], 105);
  // The comparison copy must stay at 104, or the difference made by the edit could no longer be
  // seen. The colours and MapChanged stay as well.
  EXPECT_EQ(injectionMap.compareCopy[37], 104);
  EXPECT_EQ(injectionMap.changeColour[37], 0xFFFFFFu);
  EXPECT_EQ(injectionMap.markLayer[37], 0xFFFFFFu);
  EXPECT_EQ(MapChanged, 0);
}

TEST_F(RealTimeCells, SetsWithoutACellAndIndexesOutsideTheRecordsDoNothing) {
  struct Case {
    const char* name;
    int32_t set;
    int32_t index;
  };
  // The indexes 216, 10 and 16 are the first ones past the end of the map, the idle curve and the
  // WOT curve; the last valid ones, 215, 9 and 15, are edited in the test above.
  const Case cases[] = {
      {"crank", 3, 37}, {"ALS", 4, 37}, {"unknown set", 5, 37}, {"negative set", -1, 37},
      {"map index 216", 0, 216}, {"map index -1", 0, -1}, {"map index 1000", 0, 1000},
      {"idle curve index 10 (ten points)", 1, 10}, {"WOT curve index 16 (sixteen points)", 2, 16},
      {"curve index 18", 2, 18}, {"curve index -1", 1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Live.activeMapSet = c.set;
    Live.liveCellMain = Live.liveIndexCurve10 = Live.liveIndexCurve16 = c.index;
    for (CellEdit edit : {CellEdit::InjectionUp, CellEdit::InjectionDown, CellEdit::IgnitionAdvance,
                          CellEdit::IgnitionRetard}) {
      EXPECT_FALSE(ApplyRealTimeCellEdit(edit, c.set));
    }
  }
  // The sets without a cell leave every record as it was.
  for (const char* record : {"injectionMap", "ignitionMap"}) EXPECT_EQ(Cell(record, 37), 0) << record;
  // Eleven cases with four edits each, and not one byte was sent.
  EXPECT_EQ(pty_.ReadFor(150), "");
}

TEST_F(RealTimeCells, ActiveMapSetTexts) {
  // Every source gets a different number, so a text taken from the wrong record would be noticed.
  injectionMap.values[37] = 104;
  ignitionMap.values[37] = -3;
  idleInjectionCurve.values[4] = 60;
  idleIgnitionCurve.values[4] = 12;
  wotInjectionCurve.values[15] = 180;
  wotIgnitionCurve.values[15] = 28;
  crankInjection = 250;
  crankIgnitionDeg = 10;
  alsInjectionTime = 120;
  alsIgnitionRetardDeg = -8;
  struct Case {
    int32_t set;
    int32_t index;
    std::optional<ActiveMapTexts> texts;
  };
  // Crank and ALS have single values and show a name in place of the index. A bad index is still
  // shown as a number, with dashes for its values, while an unknown set yields no texts at all.
  const Case cases[] = {
      {0, 37, ActiveMapTexts{"VE", "37", "104", "-3"}},
      {1, 4, ActiveMapTexts{"IDLE", "4", "60", "12"}},
      {2, 15, ActiveMapTexts{"WOT", "15", "180", "28"}},
      {3, 37, ActiveMapTexts{"CRANK", "Crank", "250", "10"}},
      {4, 37, ActiveMapTexts{"ALS", "ALS", "120", "-8"}},
      {5, 37, std::nullopt},
      {-1, 37, std::nullopt},
      {0, 216, ActiveMapTexts{"VE", "216", "-", "-"}},
      {0, -1, ActiveMapTexts{"VE", "-1", "-", "-"}},
      {1, 10, ActiveMapTexts{"IDLE", "10", "-", "-"}},
      {2, 16, ActiveMapTexts{"WOT", "16", "-", "-"}},
      {2, 100000, ActiveMapTexts{"WOT", "100000", "-", "-"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "set " << c.set << " index " << c.index);
    Live.activeMapSet = c.set;
    Live.liveCellMain = Live.liveIndexCurve10 = Live.liveIndexCurve16 = c.index;
    EXPECT_EQ(ActiveMapSetTexts(c.set), c.texts);
  }
}

}  // namespace
}  // namespace k29
